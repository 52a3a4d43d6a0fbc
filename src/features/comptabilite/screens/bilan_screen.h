#pragma once

#include <QDate>
#include <QWidget>

#include <optional>

#include "features/comptabilite/screens/balance_screen.h"
#include "features/comptabilite/services/rapport_service.h"
#include "platform/subscription.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QVBoxLayout;

namespace tavrin::ventes {
class LatestLoad;
}

namespace tavrin::comptabilite {

// The balance sheet at a date and the income statement of a period, on two
// tabs. Both are read together on a worker whichever date changed; a
// failed read leaves the statements shown.
class BilanScreen : public QWidget {
    Q_OBJECT
public:
    explicit BilanScreen(RapportScreenServices services = {}, QWidget* parent = nullptr);
    ~BilanScreen() override;

    void loadData(bool silent = false);
    bool loading() const { return loading_; }
    // Chosen days: the balance-sheet date and the period's end count their
    // whole day; the period's start begins at 00:00.
    void setBilanDay(const QDate& jour);
    void setPeriodStartDay(const QDate& jour);
    void setPeriodEndDay(const QDate& jour);
    const std::optional<DateTime>& bilanDate() const { return dateBilan_; }
    const std::optional<BilanData>& bilan() const { return bilan_; }
    const std::optional<CompteResultatData>& compteResultat() const { return resultat_; }
    QTabWidget* tabs() const { return tabs_; }

private:
    void choose(std::optional<DateTime>& held, bool finDeJour);
    void redraw();

    RapportScreenServices services_;
    bool loading_ = false;
    std::optional<DateTime> dateBilan_;
    std::optional<DateTime> debut_;
    std::optional<DateTime> fin_;
    std::optional<BilanData> bilan_;
    std::optional<CompteResultatData> resultat_;

    Subscription refresh_;
    ventes::LatestLoad* load_;
    QStackedWidget* body_;
    QTabWidget* tabs_;
    QPushButton* bilanButton_;
    QPushButton* debutButton_;
    QPushButton* finButton_;
    QStackedWidget* bilanArea_;
    QVBoxLayout* actif_;
    QVBoxLayout* passif_;
    QStackedWidget* resultatArea_;
    QVBoxLayout* sections_;
};

}  // namespace tavrin::comptabilite
