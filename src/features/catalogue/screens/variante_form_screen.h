#pragma once

#include <QDialog>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/repository/lan_operation_key.h"
#include "core/database/record_patch.h"
#include "features/catalogue/models/article.h"
#include "features/catalogue/models/article_variante.h"
#include "features/catalogue/models/type_article.h"
#include "features/catalogue/models/variante.h"
#include "features/clients/models/groupe.h"
#include "features/fournisseurs/models/fournisseur.h"
#include "features/stocks/models/emplacement.h"
#include "features/stocks/models/entrepot.h"
#include "features/stocks/models/stock_emplacement.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace tavrin {
class IsarDatabaseService;
class EmplacementSessionService;
class ImageSyncService;
}  // namespace tavrin
namespace tavrin::stocks {
class EntrepotService;
class EmplacementService;
}  // namespace tavrin::stocks
namespace tavrin::users {
class UserService;
}
namespace tavrin::parametres {
class ParametresService;
}
namespace tavrin::facturation {
class FacturationService;
}
namespace tavrin::ventes {
class LatestLoad;
}

namespace tavrin::catalogue {

// What the article form hands to the variant form. Creating: no variante
// (and no articleVariante); editing: both. The article is the one stored
// when the article form opened, none while the article itself is new; the
// prices and the VAT rate are the article form's current ones, given only
// when above 0.
struct VarianteFormParams {
    std::optional<Variante> variante;
    std::optional<ArticleVariante> articleVariante;
    std::optional<Article> article;
    std::optional<double> prixAchatArticle;
    std::optional<double> prixVenteArticle;
    std::optional<double> tvaArticle;
    TypeArticle typeArticle = TypeArticle::bien;
};

// The services the form uses; each null is the process-wide one.
struct VarianteFormServices {
    IsarDatabaseService* database = nullptr;
    users::UserService* users = nullptr;
    stocks::EntrepotService* entrepots = nullptr;
    stocks::EmplacementService* emplacements = nullptr;
    EmplacementSessionService* session = nullptr;
    parametres::ParametresService* parametres = nullptr;
    facturation::FacturationService* facturation = nullptr;
    ImageSyncService* images = nullptr;
    // The active suppliers (none: the suppliers service's list).
    std::function<std::vector<fournisseurs::Fournisseur>()> fournisseursActifs;
    // Opens the article's sheet; none keeps the title bar's button
    // "Voir les détails de l'article" hidden.
    std::function<void(QWidget* context, const Article&)> ouvrirFicheArticle;
};

// The variant form: creates or edits one variant of an article, its shared
// definition (name, description, barcode, picture, active flag) and the
// article's own variant (prices, stock mode, group prices). Open it as a
// dialog and read the stored variant when it is accepted:
//
//     VarianteFormScreen form({.article = article, .prixVenteArticle = 2500}, {}, this);
//     form.ouvrir();  // 80 % of the screen's width, 90 % of its height
//     ...             // on accepted(): form.resultat() is the ArticleVariante
//
// Creating on a new article stores the shared definition and the stock rows
// at once (with an empty article identifier) and answers the article variant
// for the article form's own save; editing a variant of a stored article
// stores both records. An existing variant's stock is changed only by a
// supply ("Faire un approvisionnement"), never by its save.
class VarianteFormScreen : public QDialog {
    Q_OBJECT
public:
    VarianteFormScreen(VarianteFormParams params, VarianteFormServices services = {}, QWidget* parent = nullptr);
    ~VarianteFormScreen() override;

    // Shows the form as a modal dialog of 80 % × 90 % of the screen.
    void ouvrir();
    bool isEdit() const { return params_.variante.has_value(); }
    // The stored article variant, once the save went through.
    const std::optional<ArticleVariante>& resultat() const { return resultat_; }

    // Read by tests and by the article form.
    double marge() const;
    double margePercent() const;
    // The variant's price per client group, in the order they were set.
    const std::vector<std::pair<std::string, double>>& prixParGroupe() const { return prixParGroupe_; }
    const std::optional<std::string>& emplacementPrincipalId() const { return emplacementPrincipalId_; }
    std::vector<stocks::Emplacement> emplacementsFeuillesDe(const std::optional<std::string>& entrepotId) const;
    bool isSaving() const { return isSaving_; }

    // The group price dialog, the group creation dialog and the supply
    // dialog (each opens without waiting; found by object name).
    void editGroupePrix(const clients::Groupe& groupe);
    void removeGroupePrix(const std::string& groupeId);
    void createNewGroupe();
    void ouvrirApprovisionnement();
    // A picture picked as a file or validated as a web address: copied into
    // the image folder at the save.
    void choisirImage(const std::string& cheminOuAdresse);
    void save();
    // Nothing closes the form while its save runs.
    void reject() override;

private:
    struct AutreEmplacement;

    void buildUi();
    void charger();
    template <class D>
    void appliquerChargement(D donnees);
    void updateMarge();
    void setStockLie(bool on);
    void refreshStockPart();
    void refreshEmplacementPrincipal();
    void addAutreEmplacement(std::optional<std::string> entrepotId, std::optional<std::string> emplacementId,
                             const QString& quantite);
    void refreshAutresEmplacements();
    void refreshGroupes();
    void refreshImage();
    void setSaving(bool saving);
    std::optional<std::string> chemin(const std::string& emplacementId) const;
    bool valider();
    void creerGroupe(const std::string& nom, std::optional<std::string> description, double remise);

    VarianteFormParams params_;
    VarianteFormServices services_;
    std::optional<ArticleVariante> resultat_;

    std::optional<std::string> imagePath_;
    bool imageChanged_ = false;
    bool actif_ = true;
    bool isSaving_ = false;
    bool stockLieAuProduit_ = false;
    std::vector<stocks::Entrepot> entrepots_;
    std::map<std::string, std::vector<stocks::Emplacement>> emplacementsParEntrepot_;
    std::map<std::string, std::string> chemins_;
    std::vector<std::unique_ptr<AutreEmplacement>> autresEmplacements_;
    std::optional<std::string> emplacementTravailId_;
    std::optional<std::string> entrepotTravailId_;
    std::optional<std::string> entrepotTravailNom_;
    std::optional<std::string> emplacementPrincipalId_;
    std::vector<fournisseurs::Fournisseur> fournisseurs_;
    bool gestionEntrepots_ = false;
    bool afficherMarge_ = false;
    std::vector<clients::Groupe> groupes_;
    std::vector<std::pair<std::string, double>> prixParGroupe_;
    bool showAllGroupes_ = false;

    QLabel* titre_ = nullptr;
    QPushButton* info_ = nullptr;
    QLineEdit* nom_ = nullptr;
    QLabel* nomErreur_ = nullptr;
    QPlainTextEdit* description_ = nullptr;
    QLineEdit* prixAchat_ = nullptr;
    QLabel* prixAchatErreur_ = nullptr;
    QLineEdit* prixVente_ = nullptr;
    QLabel* prixVenteErreur_ = nullptr;
    QLineEdit* tva_ = nullptr;
    QLabel* marge_ = nullptr;
    QLineEdit* codeBarre_ = nullptr;
    QLabel* serviceNote_ = nullptr;
    QWidget* stockLieBox_ = nullptr;
    QCheckBox* stockLie_ = nullptr;
    QLabel* stockLieSousTitre_ = nullptr;
    QWidget* pourcentageBox_ = nullptr;
    QLineEdit* pourcentage_ = nullptr;
    QLabel* pourcentageErreur_ = nullptr;
    QWidget* stockPropreBox_ = nullptr;
    QLabel* emplacementActifLabel_ = nullptr;
    QComboBox* emplacementActif_ = nullptr;
    QLabel* stockLabel_ = nullptr;
    QLineEdit* stock_ = nullptr;
    QWidget* autresBox_ = nullptr;
    QVBoxLayout* autresRows_ = nullptr;
    QLabel* autresHint_ = nullptr;
    QPushButton* appro_ = nullptr;
    QVBoxLayout* groupesRows_ = nullptr;
    QLabel* imageNom_ = nullptr;
    QPushButton* imageSupprimer_ = nullptr;
    QPushButton* imageAjouter_ = nullptr;
    QCheckBox* actifSwitch_ = nullptr;
    QPushButton* annuler_ = nullptr;
    QPushButton* enregistrer_ = nullptr;
    ventes::LatestLoad* saveLoad_ = nullptr;
    // The saves of the opened variant, as patches of what it opened with.
    std::shared_ptr<RecordPatchSession> patchSession_ = std::make_shared<RecordPatchSession>();
    // A new variant's ids, drawn at the first press: a press after a failure
    // creates that same variant, never a second one.
    std::string nouvelleVarianteId_, nouvelleLigneId_;
    // The opening stock's write not yet through keeps its key for the next press.
    std::shared_ptr<LanActionsParDocument> stocksInitiaux_ = std::make_shared<LanActionsParDocument>();
    ventes::LatestLoad* groupeLoad_ = nullptr;
    ventes::LatestLoad* chargement_ = nullptr;  // what the form shows besides its record
};

}  // namespace tavrin::catalogue
