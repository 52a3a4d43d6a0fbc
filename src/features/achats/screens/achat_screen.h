#pragma once

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/repository/lan_operation_key.h"
#include "features/achats/screens/achat_dialogs.h"
#include "features/achats/services/achat_actions_service.h"
#include "features/expression_besoin/models/expression_besoin.h"
#include "features/fournisseurs/models/fournisseur.h"
#include "features/users/models/user.h"
#include "platform/subscription.h"

class QComboBox;
class QDialog;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListView;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace tavrin {
class LanActionsParDocument;
class BusyPress;
class IsarDatabaseService;
template <class T>
class PostedValueNotifier;
}  // namespace tavrin
namespace tavrin::expression_besoin {
class ExpressionBesoinService;
}
namespace tavrin::facturation {
class FacturationService;
}
namespace tavrin::parametres {
struct ParametresImpression;
}
namespace tavrin::ventes {
class LatestLoad;
}

namespace tavrin::achats {

class AchatListModel;
class BonCommandePdfService;

// What the desk works with; a null or empty member is the process-wide one.
struct AchatScreenServices {
    expression_besoin::ExpressionBesoinService* expressions = nullptr;
    facturation::FacturationService* facturation = nullptr;
    IsarDatabaseService* db = nullptr;
    PostedValueNotifier<int>* refreshCounter = nullptr;
    const EmailService* email = nullptr;
    BonCommandePdfService* pdf = nullptr;
    std::function<std::optional<users::User>()> utilisateur;
    std::function<std::vector<fournisseurs::Fournisseur>()> fournisseursActifs;
    NouveauFournisseur nouveauFournisseur;
    // Asks first (title, text, the no and yes buttons, the yes colour); true only for yes.
    std::function<bool(QWidget* parent, const QString& titre, const QString& texte, const QString& non,
                       const QString& oui, const QColor& couleur)>
        confirmer;
    // Runs one of the desk's dialogs and answers its result code.
    std::function<int(QDialog& dialog)> executer;
    // Prints a purchase order in A4 only: context, title, settings (null when
    // not loaded), document name, bytes. Throws when the print fails.
    std::function<void(QWidget* context, const std::string& titre, const parametres::ParametresImpression* settings,
                       const std::string& document, const std::string& pdf)>
        imprimer;

    AchatScreenServices resolved() const;
};

// The purchasing desk: the requisitions past approval with their figures,
// status filter, search and supplier-invoice counts; the selected one in a
// side panel (a page of its own on mobile) with the actions its status and
// the user's rights allow. Loads run on a worker, only the latest applies;
// the refresh counter reloads silently while the desk is shown.
class AchatScreen : public QWidget {
    Q_OBJECT
public:
    explicit AchatScreen(AchatScreenServices services = {}, QWidget* parent = nullptr);
    ~AchatScreen() override;

    void loadData(bool silent = false);
    void setSearchText(const QString& text);
    void setStatusFilter(std::optional<expression_besoin::StatutExpressionBesoin> statut);
    // As a tap on the requisition's card (none: the panel's close control).
    void select(const std::optional<expression_besoin::ExpressionBesoin>& e);

    const std::vector<expression_besoin::ExpressionBesoin>& expressions() const { return expressions_; }
    std::vector<expression_besoin::ExpressionBesoin> filteredExpressions() const;
    const std::optional<expression_besoin::ExpressionBesoin>& selected() const { return selected_; }
    std::map<std::string, std::int64_t> computeStats() const;
    std::int64_t invoiceCount(const std::string& id) const;
    bool loading() const { return loading_; }
    bool mobileLayout() const;
    QWidget* detailPage() const { return page_; }

    // The supplier names of a card ("" when none), its invoice badge ("" for none).
    static QString fournisseursTexte(const expression_besoin::ExpressionBesoin& e);
    static QString factureBadge(std::int64_t n);

    // The panel's actions and the flows they start.
    void prendreEnCharge(const expression_besoin::ExpressionBesoin& e);
    void passerEnAttenteLivraison(const expression_besoin::ExpressionBesoin& e);
    void supprimerBonCommande(const expression_besoin::ExpressionBesoin& e, const expression_besoin::BonCommandeInfo& bc);
    void showAssocierPrixDialog(const expression_besoin::ExpressionBesoin& e);
    void showAssocierPrixChargesDialog(const expression_besoin::ExpressionBesoin& e);
    void showEnregistrerFactureDialog(const expression_besoin::ExpressionBesoin& e);
    void imprimerBonCommandeInfo(const expression_besoin::BonCommandeInfo& bc);
    void imprimerBonCommande(const expression_besoin::ExpressionBesoin& e);
    void envoyerBcParEmailInfo(const expression_besoin::BonCommandeInfo& bc);
    void envoyerBcParEmail(const expression_besoin::ExpressionBesoin& e);

    // The print of one order outside the desk (the requisition detail's follow-up card).
    static void imprimerBc(QWidget* context, const expression_besoin::BonCommandeInfo& bc,
                           AchatScreenServices services = {});

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void loadPermissions();
    void refreshView();
    void refreshPanel();
    void rebuildTerms();
    void openDetailPage();
    void closeDetailPage();
    // Reloads, then selects the reloaded copy of id (else fallback).
    void reloadAndSelect(const std::string& id, const expression_besoin::ExpressionBesoin& fallback,
                         std::function<void()> ensuite = {});
    void loadDataThen(bool silent, std::function<void()> apres);
    QWidget* buildDetailPanel(const expression_besoin::ExpressionBesoin& e);
    void buildActions(QWidget* panel, class QVBoxLayout* v, const expression_besoin::ExpressionBesoin& e);
    void preview(const QString& titre, const QString& sousTitre, const std::string& pdf, const std::string& numero,
                 const std::string& document, bool emailPossible, const QString& fournisseurNom,
                 std::function<void()> envoyer);
    void rapporterEnvoi(std::function<EmailResult()> envoi, const std::string& adresse);
    void afficher(const QString& texte, int genre);

    AchatScreenServices services_;
    std::shared_ptr<AchatActionsService> actions_;
    std::optional<users::User> user_;
    bool canPrendreEnCharge_ = false, canAssocierPrix_ = false, canPasserCommande_ = false,
         canEnregistrerFacture_ = false, canImprimerBc_ = false, canEnvoyerBc_ = false;
    std::vector<expression_besoin::ExpressionBesoin> expressions_;
    std::map<std::string, std::int64_t> invoiceCounts_;
    bool loading_ = true;
    QString search_;
    std::optional<expression_besoin::StatutExpressionBesoin> filter_;
    std::optional<expression_besoin::ExpressionBesoin> selected_;
    Subscription refresh_;
    Subscription terms_;
    ventes::LatestLoad* load_;
    // The desk's actions, on a worker.
    BusyPress* press_;
    // Each button keeps its key per requisition (and order) until it goes
    // through: pressed again after a lost answer, the server answers its
    // first result (the first order, the status it set) instead of refusing
    // a second run from a status that moved on.
    std::shared_ptr<LanActionsParDocument> enAttente_ = std::make_shared<LanActionsParDocument>();
    // The active suppliers read on a worker, then the pricing dialog of e.
    void avecFournisseurs(const expression_besoin::ExpressionBesoin& e,
                          std::function<void(const expression_besoin::ExpressionBesoin&,
                                             const std::vector<fournisseurs::Fournisseur>&)>
                              ouvrir);
    void lancer(std::function<std::function<void()>(QPointer<AchatScreen>)> travail);

    QLabel* title_;
    QLabel* badge_;
    QLineEdit* searchField_;
    QHBoxLayout* row1_;
    QHBoxLayout* row2_;
    QWidget* statsBar_;
    std::vector<QLabel*> statCards_;
    QToolButton* clearFilter_;
    QComboBox* statusFilter_;
    QStackedWidget* body_;
    QListView* list_;
    AchatListModel* model_;
    QLabel* emptyText_;
    QWidget* clearFilterButton_;
    QScrollArea* panel_;
    QWidget* page_ = nullptr;
    QScrollArea* pageBody_ = nullptr;
};

}  // namespace tavrin::achats
