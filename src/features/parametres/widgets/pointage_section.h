#pragma once

#include <QAbstractButton>
#include <QTime>

#include <functional>
#include <optional>
#include <vector>

#include "features/parametres/models/parametres_pointage.h"
#include "features/parametres/widgets/parametres_section.h"

class QLabel;
class QVariantAnimation;

namespace tavrin::parametres {

class ParamSwitch;
class ParamTextInput;

// One of the two punch-mode choices: tinted, outlined and ticked in its
// colour while chosen, the change of look eased over 180 ms.
class PointageModeOption : public QAbstractButton {
    Q_OBJECT
public:
    PointageModeOption(const QString& title, const QString& punches, const QString& caption, QColor color,
                       QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_, punches_, caption_;
    QColor color_;
    bool selected_ = false;
    qreal look_ = 0;  // 0 plain, 1 chosen
    QVariantAnimation* animation_;
};

// "Pointage & Présences": the time clock, its punch mode, the planned day
// and the tolerance. Switching the time clock also switches the module
// "pointage" of the module list.
class PointageSection : public ParametresSection {
    Q_OBJECT
public:
    // Asks for a time in 24-hour form with a help text; none when dismissed.
    using TimePicker = std::function<std::optional<QTime>(QTime current, const QString& help)>;

    explicit PointageSection(ParametresService& service, QWidget* parent = nullptr);
    const ParametresPointage& working() const { return working_; }
    void setTimePicker(TimePicker picker) { picker_ = std::move(picker); }

    // The derived values shown in the computed tiles.
    static std::int64_t pauseEffective(const ParametresPointage& p);
    static QString formatHeures(double hours);  // "8h", "7.5h"
    static QString formatHeure(std::int64_t h, std::int64_t m);  // "08:00"

private:
    struct TimeField {
        std::int64_t ParametresPointage::* hour;
        std::int64_t ParametresPointage::* minute;
        QString help;
    };
    struct TimeTile {
        QAbstractButton* button;
        QLabel* value;
        int field;
    };
    QWidget* timeTile(const QString& label, int field, const char* name);
    QWidget* computedTile(const QString& label, QLabel*& value, const char* name);
    ParamTextInput* minuteField(const QString& label, std::int64_t ParametresPointage::* field, const char* name);
    void pickTime(int field);
    void sauvegarder();
    void redraw();

    ParametresService& service_;
    ParametresPointage working_;
    TimePicker picker_;
    std::vector<TimeField> fields_;
    std::vector<TimeTile> tiles_;
    std::vector<std::pair<ParamTextInput*, std::int64_t ParametresPointage::*>> minutes_;
    ParamSwitch* actif_;
    ParamSwitch* import_;
    QWidget* optionsCard_;
    QWidget* modeBlock_;
    QWidget* horairesCard_;
    QWidget* layout2_;
    QWidget* layout4_;
    PointageModeOption* mode2_;
    PointageModeOption* mode4_;
    std::vector<QLabel*> heuresLabels_;
    QLabel* pauseLabel_ = nullptr;
};

}  // namespace tavrin::parametres
