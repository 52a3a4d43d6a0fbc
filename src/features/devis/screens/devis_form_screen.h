#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include "features/catalogue/models/article.h"
#include "features/clients/models/contact.h"
#include "features/devis/models/devis.h"
#include "features/devis/screens/devis_screen_support.h"
#include "features/facturation/models/taxe.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/subscription.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QStringListModel;
class QTableWidget;

#include <memory>

#include "core/database/record_patch.h"

namespace tavrin::facturation {
class FieldErrorLabel;
}

namespace tavrin::devis {

// At most one of the two: the quote to edit, or the client of a new quote.
struct DevisFormOuverture {
    std::optional<std::string> devisId{};
    std::optional<clients::Contact> client{};
};

// Creates a quote or edits a stored one: header, client, lines, global
// discount and notes, with the totals worked out as the user types.
class DevisFormScreen : public QWidget {
    Q_OBJECT
public:
    using Ouverture = DevisFormOuverture;

    explicit DevisFormScreen(Ouverture ouverture = {}, DevisScreenServices services = {}, QWidget* parent = nullptr);
    ~DevisFormScreen() override;

    bool isLoading() const { return isLoading_; }
    bool mayEdit() const { return mayEdit_; }
    bool isEditMode() const { return ouverture_.devisId.has_value(); }
    const std::vector<clients::Contact>& clients() const { return clients_; }
    const std::optional<clients::Contact>& selectedClient() const { return selectedClient_; }
    const std::vector<LigneDevis>& lignes() const { return lignes_; }
    std::int64_t dureeValidite() const { return dureeValidite_; }
    DateTime dateDevis() const { return dateDevis_; }
    void setDateDevis(const DateTime& d);
    DateTime dateValidite() const;

    // The totals of the form as it stands, by the quote's own formulas.
    double sousTotalHT() const;
    double montantRemiseGlobale() const;
    double totalHT() const;
    double totalTVA() const;
    double totalTTC() const;

    // The VAT choices of the line dialog: (rate, label) by first appearance.
    std::vector<std::pair<double, QString>> choixTva() const;

    void selectClient(const std::optional<clients::Contact>& client);
    void showAddLigneDialog();
    void removeLigne(int index);
    void saveDevis();
    // The back arrow: closes the form, asking first when what was typed would be lost.
    void quitter();
    QDialog* abandonDialog() const { return abandon_.data(); }

signals:
    // The form is done (saved, or left): whoever opened it takes it away.
    void closed();

private:
    // The id of the quote this form creates, the same at every press.
    std::string creationId_;
    void loadPermissions();
    void loadData(bool refresh);
    void applyQuote(const Devis& d);
    void refreshClientCard();
    void refreshLignes();
    void refreshTotals();
    void refreshValidite();
    void updateClientProposals(const QString& text);
    Devis currentValues() const;
    // What the user entered, as one text to compare with what the form opened with.
    QString saisie() const;
    QWidget* buildHeaderCard();
    QWidget* buildClientCard();
    QWidget* buildLignesCard();
    QWidget* buildNotesCard();
    QWidget* buildSummary();

    Ouverture ouverture_;
    DevisScreenServices services_;
    ventes::LatestLoad load_{this};
    Subscription refreshWatch_;
    bool isLoading_ = true;
    bool saving_ = false;
    bool mayEdit_ = false;
    bool quoteTaken_ = false;

    std::vector<clients::Contact> clients_;
    std::vector<catalogue::Article> articles_;
    std::vector<facturation::Taxe> taxes_;
    std::optional<Devis> loadedDevis_;
    std::shared_ptr<RecordPatchSession> patchSession_ = std::make_shared<RecordPatchSession>();
    std::optional<clients::Contact> selectedClient_;
    TypeDevis type_ = TypeDevis::devis;
    DateTime dateDevis_;
    std::int64_t dureeValidite_ = 30;
    std::vector<LigneDevis> lignes_;
    double remiseGlobale_ = 0;
    std::string remiseGlobaleType_ = "pourcentage";

    QLabel* title_;
    QPushButton* saveButton_;
    QProgressBar* savingIndicator_;
    QStackedWidget* body_;
    QComboBox* typeCombo_ = nullptr;
    QDateEdit* dateEdit_ = nullptr;
    QLineEdit* dureeField_ = nullptr;
    QLabel* dureeError_ = nullptr;
    QLabel* dateValiditeLabel_ = nullptr;
    QStackedWidget* clientStack_ = nullptr;
    QLineEdit* clientSearch_ = nullptr;
    QListView* clientProposals_ = nullptr;
    QStringListModel* clientProposalsModel_ = nullptr;
    std::vector<int> clientProposalRows_;
    QLabel* clientBadge_ = nullptr;
    QLabel* clientName_ = nullptr;
    QLabel* clientEmail_ = nullptr;
    QLabel* clientPhone_ = nullptr;
    QStackedWidget* lignesStack_ = nullptr;
    QTableWidget* lignesTable_ = nullptr;
    QPlainTextEdit* notesField_ = nullptr;
    QLineEdit* remiseField_ = nullptr;
    facturation::FieldErrorLabel* remiseErreur_ = nullptr;
    QPushButton* remisePourcent_ = nullptr;
    QPushButton* remiseMontant_ = nullptr;
    QWidget* remiseRow_ = nullptr;
    QLabel* remiseValue_ = nullptr;
    QLabel* sousTotalValue_ = nullptr;
    QLabel* totalHTValue_ = nullptr;
    QLabel* tvaValue_ = nullptr;
    QLabel* totalTTCValue_ = nullptr;
    QPushButton* panelSaveButton_ = nullptr;
    QString saisieInitiale_;
    QPointer<QDialog> abandon_;
};

}  // namespace tavrin::devis
