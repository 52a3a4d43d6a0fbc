#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

namespace tavrin::tresorerie {

// A painted donut: sections in their colours with a gap between them, each
// labelled in white with its share, and two lines of text in the hole.
class DonutChart : public QWidget {
    Q_OBJECT
public:
    struct Section {
        double valeur = 0;
        QColor couleur;
        QString libelle;  // "62%"
    };
    DonutChart(int trou, int anneau, QWidget* parent = nullptr);
    void setData(std::vector<Section> sections, QString centre, QString sousCentre);
    const std::vector<Section>& sections() const { return sections_; }
    QString centre() const { return centre_; }
    QString sousCentre() const { return sousCentre_; }
    QSize sizeHint() const override { return QSize(2 * (trou_ + anneau_) + 8, 2 * (trou_ + anneau_) + 8); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int trou_;
    int anneau_;
    std::vector<Section> sections_;
    QString centre_;
    QString sousCentre_;
};

// The two curves of the last seven days (entries green, exits red) over a
// light grid, the days as "dd/MM" under the axis; hovering a day shows
// both values.
class EvolutionChart : public QWidget {
    Q_OBJECT
public:
    explicit EvolutionChart(QWidget* parent = nullptr);
    void setData(std::vector<double> entrees, std::vector<double> sorties, QStringList jours);
    double maximum() const;
    const QStringList& jours() const { return jours_; }
    // "Entree: 1 500 FCFA" and "Sortie: ..." of day x.
    QStringList tooltip(int x) const;

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* e) override;

private:
    QRectF zone() const;
    QPointF point(int x, double v) const;

    std::vector<double> entrees_;
    std::vector<double> sorties_;
    QStringList jours_;
};

}  // namespace tavrin::tresorerie
