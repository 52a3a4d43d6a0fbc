/*
 * Declares a page that keeps the invoice being written as separate values (client, payment terms,
 * dates, lines, discount) beside the widgets that show them. The arguments choose between a new
 * invoice and an existing one, and the lists of clients, articles, terms and taxes are held as the
 * form's own vectors. The refresh methods each cover one part of the page, and brouillonCourant()
 * gives the current state as one Facture without changing the form.
 */
#pragma once

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include "features/catalogue/models/article.h"
#include "features/clients/models/contact.h"
#include "features/facturation/models/condition_paiement.h"
#include "features/facturation/models/facture.h"
#include "features/facturation/models/taxe.h"
#include "features/facturation/screens/facturation_screen_support.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/subscription.h"

// Forward declarations are enough here because the class holds these widgets by pointer, so files
// that include this header do not pull in the widget headers.
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;

#include <memory>

#include "core/database/record_patch.h"

namespace tavrin::facturation {

class FieldErrorLabel;

struct FactureFormArgs {
    std::optional<std::string> factureId{};   // the invoice to edit
    std::optional<clients::Contact> client{};  // preselected for a new invoice
    std::string type{};                        // "proforma" opens a pro-forma
};

// The full-page form that writes a client invoice by hand or edits one.
class FactureFormScreen : public QWidget {
    Q_OBJECT
public:
    FactureFormScreen(FacturationScreenServices services, FactureFormArgs args, QWidget* parent = nullptr);

    void loadData();
    void save();
    // Opens "Ajouter une ligne"; its lines join the form when it is accepted.
    void showAddLigneDialog();
    void addLignes(const std::vector<LigneFacture>& lignes);
    void removeLigne(int index);
    void selectClient(const std::optional<clients::Contact>& client);
    void selectCondition(int index);
    QStringList clientSuggestions(const QString& typed) const;

    // The mode comes from the arguments and not from edited_, so the answer is already right while
    // edited_ is still empty.
    bool isEditing() const { return args_.factureId.has_value(); }
    bool isLoading() const { return loading_; }
    bool isAllowed() const { return allowed_; }
    const std::optional<clients::Contact>& selectedClient() const { return client_; }
    const std::optional<ConditionPaiement>& selectedCondition() const { return condition_; }
    // Refers to the live list, so a reference or iterator to one of its lines must not be kept
    // across a change of the lines.
    const std::vector<LigneFacture>& lignes() const { return lignes_; }
    const std::vector<clients::Contact>& clients() const { return clients_; }
    // The invoice the form would store now (totals follow the model's rules).
    Facture brouillonCourant() const;

private:
    // The id of the invoice this form creates, the same at every press.
    std::string creationId_;
    void loadPermissions();
    void applyOpeningValues(const std::optional<Facture>& found);
    void refreshView();
    void refreshClientBox();
    void refreshLignes();
    void refreshTotals();
    void refreshConditions();
    void updateDateEcheance();

    FacturationScreenServices services_;
    FactureFormArgs args_;
    // Starts true, so isLoading() already answers true between construction and the first load.
    bool loading_ = true;
    bool loadedOnce_ = false;
    bool saving_ = false;
    bool allowed_ = false;
    std::vector<clients::Contact> clients_;
    std::vector<catalogue::Article> articles_;
    std::vector<ConditionPaiement> conditions_;
    std::vector<Taxe> taxes_;
    std::optional<Facture> edited_;
    // Each form creates its own session, so the pointer is set from the start. Ownership is
    // shared: a holder of a copy keeps the session alive after the form is gone.
    std::shared_ptr<RecordPatchSession> patchSession_ = std::make_shared<RecordPatchSession>();
    std::optional<clients::Contact> client_;
    std::optional<ConditionPaiement> condition_;
    TypeFacture type_ = TypeFacture::facture;
    DateTime dateFacture_;
    DateTime dateEcheance_;
    std::vector<LigneFacture> lignes_;
    // This number has no meaning without remiseGlobaleType_ below, which says how to read it, so
    // the two must change together.
    double remiseGlobale_ = 0;
    std::string remiseGlobaleType_ = "pourcentage";

    QLabel* title_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QComboBox* typeCombo_ = nullptr;
    QDateEdit* dateFactureEdit_ = nullptr;
    QComboBox* conditionCombo_ = nullptr;
    QDateEdit* dateEcheanceEdit_ = nullptr;
    QLineEdit* clientSearch_ = nullptr;
    QFrame* clientBox_ = nullptr;
    QLabel* clientInitiales_ = nullptr;
    QLabel* clientNom_ = nullptr;
    QLabel* clientDetails_ = nullptr;
    QStackedWidget* lignesStack_ = nullptr;
    QTableWidget* lignesTable_ = nullptr;
    QPlainTextEdit* notes_ = nullptr;
    QLineEdit* remiseField_ = nullptr;
    FieldErrorLabel* remiseErreur_ = nullptr;
    QPushButton* pourcentButton_ = nullptr;
    QPushButton* montantButton_ = nullptr;
    QLabel* sousTotal_ = nullptr;
    QWidget* remiseRow_ = nullptr;
    QLabel* remise_ = nullptr;
    QLabel* totalHT_ = nullptr;
    QLabel* tva_ = nullptr;
    QLabel* totalTTC_ = nullptr;
    QPushButton* summarySave_ = nullptr;
    // Takes the form's address while the form is still being built. Members are initialised in
    // declaration order and destroyed in reverse, so the state above exists before this member and
    // is still there when it goes.
    ventes::LatestLoad load_{this};
    Subscription refreshWatch_;
    Subscription termsWatch_;
};

}  // namespace tavrin::facturation
