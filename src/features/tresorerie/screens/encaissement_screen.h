#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/facturation/models/facture.h"
#include "features/facturation/models/mode_reglement.h"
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

// The cash-in page's payment sheet: one payment (whole or part) of one
// invoice into one account. The payment's id is drawn once when the sheet
// opens and sent with every press, so a press repeated after a lost answer
// stores nothing twice. The sheet stays open while it saves; on success it
// runs onSuccess, on a refusal it shows "Erreur: " and keeps what was typed.
class PayerSheet : public QDialog {
public:
    PayerSheet(facturation::Facture facture, std::vector<CompteTresorerie> comptes,
               std::optional<std::string> compteId, TresoScreenServices services, std::function<void()> onSuccess,
               QWidget* parent = nullptr);
    ~PayerSheet() override;

    // Validates the amount and the account, then records the payment on a worker.
    void submit();
    // The amount's refusal under the field, empty when none.
    QString montantError() const;
    bool saving() const { return saving_; }
    const std::string& idPaiement() const { return idPaiement_; }
    const std::optional<std::string>& compteId() const { return compteId_; }

    // "Montant invalide", "Dépasse le reste à payer (…)" or empty.
    static QString validerMontant(const QString& texte, double reste);

    void setOnSuccess(std::function<void()> f) { onSuccess_ = std::move(f); }

    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void setSaving(bool on);

    facturation::Facture facture_;
    std::vector<CompteTresorerie> comptes_;
    std::optional<std::string> compteId_;
    TresoScreenServices services_;
    std::function<void()> onSuccess_;
    std::string idPaiement_;
    bool saving_ = false;
    std::unique_ptr<ventes::LatestLoad> save_;

    NumberField* montant_;
    QLabel* montantError_;
    QComboBox* mode_;
    QComboBox* compte_ = nullptr;
    QLineEdit* reference_;
    QPushButton* confirm_;
};

// The page on which money received is recorded against customer invoices:
// the invoices to cash (searchable, unpaid first) beside the chosen one's
// summary and progress, and the payment sheet. An invoice id given at
// creation is selected after the first load.
class EncaissementScreen : public QWidget {
    Q_OBJECT
public:
    explicit EncaissementScreen(TresoScreenServices services = {},
                                std::optional<std::string> factureInitiale = std::nullopt, QWidget* parent = nullptr);
    ~EncaissementScreen() override;

    void loadData(bool silent = false);
    bool loading() const { return loading_; }
    const std::vector<facturation::Facture>& factures() const { return factures_; }
    const std::vector<facturation::Facture>& shownFactures() const { return shown_; }
    const std::vector<CompteTresorerie>& comptes() const { return comptes_; }
    const std::optional<facturation::Facture>& selectedFacture() const { return selected_; }
    const std::optional<std::string>& selectedCompteId() const { return compteId_; }
    // Loaded invoices with more than 0.01 left, whatever the search.
    int pendingCount() const;

    void selectionnerFacture(const facturation::Facture& facture);
    // Opens the payment sheet of the selected invoice (null without one).
    PayerSheet* showPayerSheet();
    PayerSheet* payerSheet() const { return sheet_.data(); }

    // Trimmed, case-blind match of numero or clientNom, in the loaded order.
    static std::vector<facturation::Facture> applyFilter(const std::vector<facturation::Facture>& factures,
                                                         const QString& query);

private:
    void filtrerFactures(const QString& query);
    void showList();
    void showDetail();
    void showCounts();

    TresoScreenServices services_;
    std::optional<std::string> factureInitiale_;
    bool loading_ = true;
    std::vector<facturation::Facture> factures_;
    std::vector<facturation::Facture> shown_;
    std::vector<CompteTresorerie> comptes_;
    std::optional<facturation::Facture> selected_;
    std::optional<std::string> compteId_;

    std::unique_ptr<ventes::LatestLoad> load_;
    RefreshFollower* refresh_ = nullptr;
    QPointer<PayerSheet> sheet_;

    TresoFacturesPage page_;
    QStackedWidget* detailArea_ = nullptr;
    QWidget* detail_ = nullptr;
    QVBoxLayout* detailColumn_ = nullptr;
};

}  // namespace tavrin::tresorerie
