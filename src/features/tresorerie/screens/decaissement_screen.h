#pragma once

#include <QString>
#include <QWidget>

#include <memory>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "features/facturation/models/facture.h"
#include "features/tresorerie/models/compte_tresorerie.h"
#include "features/tresorerie/screens/tresorerie_screen_support.h"
#include "core/widgets/number_field.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace tavrin {
class RefreshFollower;
}
namespace tavrin::ventes {
class CardList;
class LatestLoad;
}

namespace tavrin::tresorerie {

// The page on which supplier invoices are paid out of a treasury account:
// the invoices still to pay (searchable) beside a cash-out panel with the
// chosen one's summary, the account, the amount (its exact remainder, not
// editable) and a reference. The payment's id is drawn once per chosen
// invoice and sent with every press, so a repeated press pays once.
class DecaissementScreen : public QWidget {
    Q_OBJECT
public:
    explicit DecaissementScreen(TresoScreenServices services = {}, QWidget* parent = nullptr);
    ~DecaissementScreen() override;

    void loadData();
    bool loading() const { return loading_; }
    bool saving() const { return saving_; }
    const std::vector<facturation::Facture>& factures() const { return factures_; }
    const std::vector<facturation::Facture>& shownFactures() const { return shown_; }
    const std::vector<CompteTresorerie>& comptes() const { return comptes_; }
    const std::optional<facturation::Facture>& selectedFacture() const { return selected_; }
    const std::optional<std::string>& selectedCompteId() const { return compteId_; }
    const std::string& idPaiement() const { return idPaiement_; }

    void selectionnerFacture(const facturation::Facture& facture);
    void enregistrerDecaissement();

private:
    void filtrerFactures(const QString& query);
    void showList();
    void showPanel();
    double exigible(const facturation::Facture& facture) const;
    void showCounts();

    TresoScreenServices services_;
    bool loading_ = true;
    bool saving_ = false;
    std::vector<facturation::Facture> factures_;
    std::vector<facturation::Facture> shown_;
    // What may be paid now of each listed invoice, read with the list.
    std::map<std::string, double> exigibles_;
    std::vector<CompteTresorerie> comptes_;
    std::optional<facturation::Facture> selected_;
    std::optional<std::string> compteId_;
    std::string idPaiement_;

    std::unique_ptr<ventes::LatestLoad> load_;
    std::unique_ptr<ventes::LatestLoad> save_;
    RefreshFollower* refresh_ = nullptr;

    TresoFacturesPage page_;
    QStackedWidget* panelArea_ = nullptr;
    QVBoxLayout* resume_ = nullptr;
    QComboBox* compte_ = nullptr;
    NumberField* montant_ = nullptr;
    QLabel* resteLine_ = nullptr;
    QLineEdit* reference_ = nullptr;
    QPushButton* enregistrer_ = nullptr;
};

}  // namespace tavrin::tresorerie
