#pragma once

#include <QColor>
#include <QWidget>

#include <vector>

#include "features/parametres/models/parametres_pointage.h"
#include "features/pointage/models/pointage.h"
#include "features/pointage/models/pointage_resume.h"

namespace tavrin::pointage {

// The punctuality card of one member's month: early, on time and late shares
// of the complete records.
QWidget* pointageBuildPerformanceIndicators(const std::vector<Pointage>& records, const parametres::ParametresPointage& s);

// The three chart cards (arrivals ring, hours per day, cumulated hours),
// side by side above 800 px of width, stacked otherwise.
class PointageChartsSection : public QWidget {
    Q_OBJECT
public:
    PointageChartsSection(const std::vector<Pointage>& records, const PointageResume& resume,
                          const parametres::ParametresPointage& s, QWidget* parent = nullptr);
    bool sideBySide() const { return sideBySide_; }
    static bool sideBySideAt(int width) { return width > 800; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void layoutCards(bool sideBySide);
    std::vector<QWidget*> cards_;
    bool sideBySide_ = false;
};

// The dashed legend sample: 4-px dashes every 7 px on the middle line.
class PointageDashedLine : public QWidget {
public:
    explicit PointageDashedLine(QColor colour, QWidget* parent = nullptr);
    QColor colour() const { return colour_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor colour_;
};

}  // namespace tavrin::pointage
