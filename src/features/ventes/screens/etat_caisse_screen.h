#pragma once

#include <set>
#include <string>

#include <QDialog>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include "features/users/models/user.h"
#include "features/ventes/models/session_caisse.h"
#include "features/ventes/models/vente.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/subscription.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QTableWidget;

namespace tavrin::ventes {

// The state of one session while the cashier works: its header, four
// figures, the table of its sales with filter chips, the detail of a sale,
// its cancellation and the cash-state ticket. It only reads: the session's
// totals move with the sales counted in it, each in its own transaction.
class EtatCaisseScreen : public QWidget {
    Q_OBJECT
public:
    explicit EtatCaisseScreen(SessionCaisse session, CashScreenServices services = {}, QWidget* parent = nullptr);
    ~EtatCaisseScreen() override;

    const SessionCaisse& session() const { return session_; }
    const std::vector<Vente>& ventes() const { return ventes_; }
    std::vector<Vente> ventesFiltrees() const;
    bool isLoading() const { return isLoading_; }
    bool canAnnuler() const { return canAnnuler_; }
    bool canImprimer() const { return canImprimer_; }
    const QString& filtre() const { return filtre_; }
    void setFiltre(const QString& key);

    void loadVentes(bool silent = false);
    void showVenteDetail(const Vente& vente);
    void annulerVente(const Vente& vente);
    void printEtatCaisse();

private:
    void loadPermissions();
    void onDataRefresh();
    void refreshView();
    void refreshTable();

    SessionCaisse session_;
    CashScreenServices services_;
    LatestLoad load_{this};
    Subscription refreshWatch_;
    std::vector<Vente> ventes_;
    bool isLoading_ = true;
    QString filtre_ = QStringLiteral("toutes");
    std::optional<users::User> currentUser_;
    bool canAnnuler_ = false;
    bool canImprimer_ = false;

    QLabel* statusPill_;
    QPushButton* printButton_;
    QStackedWidget* body_;
    QLabel* statTotal_;
    QLabel* statPayees_;
    QLabel* statAnnulees_;
    QLabel* statFond_;
    std::vector<QPushButton*> chips_;
    QStackedWidget* tableStack_;
    QTableWidget* table_;
};

// The read-only detail of one sale.
class VenteDetailDialog : public QDialog {
    Q_OBJECT
public:
    explicit VenteDetailDialog(const Vente& vente, QWidget* parent = nullptr);
};

// Status label and colour of a sale on the cash state.
QString etatStatutLabel(StatutVente s);

}  // namespace tavrin::ventes
