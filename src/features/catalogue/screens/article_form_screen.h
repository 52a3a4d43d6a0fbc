/*
 * Declares the Qt widget that creates or edits one article, with one struct that hands it its
 * services and another that hands variant data to the variant form. Reads run on a worker and land
 * in plain members; the controls are refreshed from those, and etat() gathers the result for the
 * save. The constructor and save() therefore return before their work is finished: data appear
 * later, and closed() tells the end of a save. Dialogs owned by other screens are reached through
 * two static openers. Rows as first loaded are kept beside the edited ones, so the save can tell
 * what was changed here.
 */
#pragma once

#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "features/catalogue/models/article.h"
#include "features/catalogue/models/article_groupe_prix.h"
#include "features/catalogue/models/categorie.h"
#include "features/catalogue/models/variante.h"
#include "features/catalogue/services/article_save_service.h"
#include "features/clients/models/groupe.h"
#include "features/comptabilite/models/compte.h"
#include "features/parametres/models/parametres_ventes.h"
#include "features/stocks/models/article_entrepot.h"
#include "features/stocks/models/emplacement.h"
#include "features/stocks/models/entrepot.h"
#include "features/stocks/models/stock_emplacement.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/subscription.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class QBoxLayout;

#include <memory>

#include "core/database/record_patch.h"

namespace tavrin {
class IsarDatabaseService;
class ImageSyncService;
class SyncedImageWidget;
class EmplacementSessionService;
// A forward declaration is enough because ArticleFormServices holds only a pointer; code that
// builds or reads a notifier must include its header.
template <class T>
class PostedValueNotifier;
}  // namespace tavrin
namespace tavrin::users {
class UserService;
}
namespace tavrin::parametres {
class ParametresService;
}
namespace tavrin::stocks {
class EntrepotService;
class EmplacementService;
class ArticleEntrepotService;
}  // namespace tavrin::stocks
namespace tavrin::comptabilite {
class ComptabiliteService;
}
namespace tavrin::fournisseurs {
class FournisseurService;
}

namespace tavrin::catalogue {

class ImagePickerBox;

// What the form reads and writes through; null members are the process-wide
// instances (suppliers: read only when given or with every member null).
struct ArticleFormServices {
    // The pointers are borrowed: nothing here deletes them, so whoever fills the struct keeps the
    // services alive longer than the form. Callers use designated initialisers, which C++ requires
    // in declaration order, so reordering these members breaks them.
    IsarDatabaseService* db = nullptr;
    users::UserService* users = nullptr;
    parametres::ParametresService* parametres = nullptr;
    stocks::EntrepotService* entrepots = nullptr;
    stocks::EmplacementService* emplacements = nullptr;
    EmplacementSessionService* session = nullptr;
    stocks::ArticleEntrepotService* prixEntrepot = nullptr;
    comptabilite::ComptabiliteService* compta = nullptr;
    fournisseurs::FournisseurService* fournisseurs = nullptr;
    ImageSyncService* images = nullptr;
    PostedValueNotifier<int>* refreshCounter = nullptr;
};

// What the variant form is given when the article form opens it.
struct VarianteFormRequest {
    std::optional<Variante> variante;
    std::optional<ArticleVariante> articleVariante;
    std::optional<Article> article;
    // An absent value means the form had nothing to hand on. With a purchase price field reading
    // "0" and a VAT field reading "20", prixAchat arrives empty and tva arrives as 20.
    std::optional<double> prixAchat, prixVente, tva;
    TypeArticle typeArticle = TypeArticle::bien;
};

// The article form: creates an article, or edits the one it is given.
class ArticleFormScreen : public QWidget {
    Q_OBJECT
public:
    // The variant form and the category dialog live with their own screens:
    // the application installs how they open (tests too). The variant form
    // answers the variant it stored, none when closed; the category dialog
    // answers true once it stored a category. Not installed: nothing opens.
    using VarianteFormOpener = std::function<std::optional<ArticleVariante>(QWidget* parent, const VarianteFormRequest&)>;
    using CategorieFormOpener = std::function<bool(QWidget* parent)>;
    // The openers are static and so shared by the whole process. One that captures local objects
    // has to be replaced by an empty function before those objects go.
    static void setVarianteFormOpener(VarianteFormOpener opener);
    static void setCategorieFormOpener(CategorieFormOpener opener);

    // Loaded data are not there yet when the constructor returns. Code that looks at categories,
    // groups or prices straight away has to let the loads be applied first, as the tests do with
    // waitForTests().
    explicit ArticleFormScreen(std::optional<Article> article = std::nullopt,
                               std::optional<std::string> categorieId = std::nullopt, ArticleFormServices services = {},
                               QWidget* parent = nullptr);
    ~ArticleFormScreen() override;

    // Another article given to the open form: everything is read again as at opening.
    void setArticle(std::optional<Article> article, std::optional<std::string> categorieId = std::nullopt);

    // The mode is not stored on its own: it is whether article_ holds a value, so whatever sets
    // article_ also sets the mode.
    bool isEdit() const { return article_.has_value(); }
    // Already true when save() returns, with the save button disabled, and the result is still to
    // come at that point.
    bool isSaving() const { return isSaving_; }
    // The form's state as the save reads it.
    ArticleFormState etat() const;
    double marge() const;
    double margePercent() const;
    // These accessors return references to the form's own members. A reload changes what they show
    // and may invalidate elements taken from them, so copy anything that has to outlive the next
    // load.
    const std::vector<Categorie>& categories() const { return categories_; }
    const std::optional<std::string>& selectedCategorieId() const { return selectedCategorieId_; }
    const std::vector<ArticleVariante>& variantes() const { return variantes_; }
    const std::vector<clients::Groupe>& groupes() const { return groupes_; }
    const std::vector<ArticleGroupePrix>& articleGroupesPrix() const { return articleGroupesPrix_; }
    const std::optional<std::string>& emplacementPrincipalId() const { return emplacementPrincipalId_; }
    // Returns a new vector in natural name order, where "Rayon 2" comes before "Rayon 10". A
    // location that was deactivated does not appear in it.
    std::vector<stocks::Emplacement> leafEmplacements(const std::optional<std::string>& entrepotId) const;
    // The price fields stand in one row above this width of their card.
    static constexpr int kPrixEnLigneAu = 480;
    bool prixEnLigne() const;
    // The comparison is strict: 480 stacks the fields, 481 puts them in one row. Being static, the
    // limit can be checked without building a form.
    static bool prixEnLignePour(int largeur) { return largeur > kPrixEnLigneAu; }

    // The form's actions, as their controls run them.
    void selectCategorie(const std::string& idOrCreate);
    // A line feed at the end of the text marks a scan. "ABC123\n" becomes "ABC123" with the cursor
    // after the sixth character and is announced in the message bar; the same text without the
    // line feed is not announced.
    void onCodeBarreChanged();
    // Turning variants off while some are configured asks first. Cancelling keeps the variants and
    // leaves the switch checked.
    void setHasVariantes(bool on);
    void setTypeArticle(TypeArticle t);
    // The group is taken by value because callers pass an element of groupes(): the copy stays
    // valid even if that vector is replaced while the price dialog is open.
    void editGroupePrix(clients::Groupe g);
    void removeGroupePrix(const std::string& groupeId);
    // Both read the variant definitions on the worker first, then open their dialog.
    void showVarianteSelectorDialog();
    // The index counts in variantes(), so it names the intended row only as long as that list
    // keeps its order.
    void editVariantePrice(int index);
    void removeVariante(int index);
    void ajouterAutreEmplacement();
    void ajouterAutrePrix();
    // A field that cannot be read, a missing right or a value changed on both sides leaves the
    // article as stored and shows a message. After the last of these, pressing save again applies
    // the typed value. Without a working location and with several warehouses, a dialog asks where
    // the stock goes.
    void save();

    // Tests: waits for the loads and the save and applies their results.
    static void waitForTests();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

signals:
    // Closed after a save (true) or left (false).
    void closed(bool saved);

private:
    // The ids are empty until something is chosen. The quantity lives in the line edit and is not
    // copied here, so an entry is usable only while its row of widgets exists.
    struct EmplacementEntry {
        std::optional<std::string> entrepotId, emplacementId;
        QLineEdit* quantite = nullptr;
    };
    // Same rule as above: the typed prices stay in the widgets, and an entry must not outlive
    // them.
    struct PricingEntry {
        std::optional<std::string> entrepotId;
        QLineEdit *prixAchat = nullptr, *prixVente = nullptr, *tva = nullptr;
    };

    void fillFromArticle(bool fromSettings);
    // The settings the form follows (print zones, stock management, margin,
    // accounting, default VAT), read on the load worker and kept.
    void loadSettings();
    void startLoads();
    void loadCategories();
    // Reading the groups again must not wipe prices set in the form but not yet saved: creating a
    // group triggers such a read, and the price set before it has to remain.
    void loadGroupesPrix(bool avecPrixArticle);
    void loadArticleVariantes();
    void loadEmplacements();
    void loadComptesComptables();
    void reloadVarianteStocks(const std::string& id);
    // Definitions already used by a variant of the form are not offered: with V1 and V2 taken out
    // of four, V3 and V4 remain.
    void openVarianteSelector(std::vector<Variante> definitions);
    void openVariantePrice(int index, const std::optional<Variante>& definition);
    // The opener answers only whether a category was stored, not which one, so the category to
    // select has to come from the list itself. Its place there can be anywhere, since the list is
    // sorted.
    void openCreateCategorieModal();
    void createNewGroupe();

    QWidget* buildHeader();
    QWidget* buildMainForm();
    QWidget* buildSidePanel();
    void layoutBody();
    void refreshAll();
    void refreshCategories();
    void refreshPricing();
    void refreshStock();
    // The rows depend on one another: a location chosen in one row, or used as the working
    // location, is not offered in the others. A change in one row therefore concerns the lists of
    // the rest.
    void refreshAutresEmplacements();
    void refreshAutresPrix();
    void refreshVariantes();
    void refreshOptions();
    void refreshGroupes();
    void refreshComptes();
    void refreshApercu();
    void refreshHeader();
    QString articleTerm() const;

    std::optional<Article> article_;
    std::optional<std::string> categorieIdParam_;
    ArticleFormServices s_;
    IsarDatabaseService& db() const;

    // Each kind of read has its own LatestLoad, so a new request of one kind does not disturb the
    // others. Results read for an article that setArticle() has since replaced are dropped.
    ventes::LatestLoad loadCategories_{this}, loadGroupes_{this}, loadVariantes_{this}, loadEmplacements_{this},
        loadComptes_{this}, loadSave_{this}, loadSettings_{this}, loadVarianteStocks_{this}, loadDefinitions_{this}, saveGroupe_{this};
    Subscription refreshWatch_;
    Subscription termWatch_;
    std::optional<ArticleIdentite> identite_;

    std::optional<std::string> selectedCategorieId_;
    std::vector<Categorie> categories_;
    std::vector<Prix> prix_;
    std::vector<ArticleVariante> variantes_;
    std::map<std::string, std::vector<stocks::StockEmplacement>> variantesStocks_;
    std::vector<stocks::Entrepot> entrepots_;
    std::map<std::string, std::vector<stocks::Emplacement>> emplacementsParEntrepot_;
    std::vector<EmplacementEntry> autresEmplacements_;
    std::vector<stocks::ArticleEntrepot> prixEntrepots_;
    std::vector<PricingEntry> pricingEntries_;
    std::optional<std::string> emplacementTravailId_, entrepotTravailId_, entrepotTravailNom_, emplacementPrincipalId_;
    std::vector<clients::Groupe> groupes_, groupesTiersPayant_;
    std::vector<ArticleGroupePrix> articleGroupesPrix_;  // one per group, in the order set
    // What was loaded of the edited article's rows: the base of its save.
    std::optional<std::vector<ArticleVariante>> variantesOuvertes_;
    // Kept apart from articleGroupesPrix_, which changes as the user edits. Without an untouched
    // copy, a price changed here could not be told from one changed elsewhere.
    std::vector<ArticleGroupePrix> groupesPrixOuverts_;
    // Created along with the form, so it is set before anything uses it; shared ownership lets a
    // task holding a copy go on after the form is gone.
    std::shared_ptr<RecordPatchSession> patchSession_ = std::make_shared<RecordPatchSession>();
    bool showAllGroupes_ = false;
    bool actif_ = true;
    TypeArticle typeArticle_ = TypeArticle::bien;
    bool hasVariantes_ = false;
    bool attribuablePrestataire_ = false;
    bool isSaving_ = false;
    bool gestionPrixEntrepot_ = false;
    bool gestionStocks_ = false;
    bool gestionEntrepots_ = false;
    bool prixParEntrepotActif_ = false;
    bool afficherMarge_ = false;
    bool comptabiliteChargee_ = true;
    // Kept as text, as the VAT field shows it. It stands when no settings are loaded; loaded
    // settings put their own rate in the field, such as "19,25".
    std::string tvaParDefaut_ = "20";
    std::vector<comptabilite::Compte> comptesVente_, comptesAchat_, comptesStock_;
    std::optional<std::string> compteVenteId_, compteAchatId_, compteStockId_;
    bool estDansZoneImpression_ = false;
    bool generePass_ = false;
    std::optional<std::string> zoneImpressionId_;
    std::vector<parametres::ZoneImpression> zonesImpression_;
    std::optional<DateTime> periodeActiviteDebut_, periodeActiviteFin_;

    // Widgets.
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QWidget* bodyScroll_ = nullptr;
    QBoxLayout* body_ = nullptr;
    QWidget* mainColumn_ = nullptr;
    QWidget* sidePanel_ = nullptr;
    QComboBox* categorie_ = nullptr;
    QLabel* categorieError_ = nullptr;
    QLineEdit *nom_ = nullptr, *codeBarre_ = nullptr, *codeProduit_ = nullptr;
    QLabel* nomError_ = nullptr;
    QPlainTextEdit* description_ = nullptr;
    ImagePickerBox* image_ = nullptr;
    QWidget* prixCard_ = nullptr;
    QLabel* prixVariantesNote_ = nullptr;
    QWidget* prixFields_ = nullptr;
    // A plain QBoxLayout because its direction can be changed at run time, which lets the same
    // price fields go from a row to a stack.
    QBoxLayout* prixLayout_ = nullptr;
    QLineEdit *prixAchat_ = nullptr, *prixVente_ = nullptr, *tva_ = nullptr, *points_ = nullptr;
    QLabel *prixAchatError_ = nullptr, *prixVenteError_ = nullptr;
    QLabel* marge_ = nullptr;
    QWidget* autresPrixSection_ = nullptr;
    QVBoxLayout* autresPrixRows_ = nullptr;
    QWidget* stockCard_ = nullptr;
    QLabel* serviceBanner_ = nullptr;
    QLabel* stockWarning_ = nullptr;
    QLabel* stockVariantesNote_ = nullptr;
    QLineEdit *unite_ = nullptr, *stockMin_ = nullptr, *stockActuel_ = nullptr;
    QLabel* stockActuelLabel_ = nullptr;
    QComboBox* emplacementPrincipal_ = nullptr;
    QWidget* autresEmplacementsSection_ = nullptr;
    QVBoxLayout* autresEmplacementsRows_ = nullptr;
    QWidget* variantesCard_ = nullptr;
    QVBoxLayout* variantesList_ = nullptr;
    QCheckBox *actifSwitch_ = nullptr, *prestataireSwitch_ = nullptr, *variantesSwitch_ = nullptr,
              *zoneSwitch_ = nullptr, *passSwitch_ = nullptr;
    QLabel* typeLabel_ = nullptr;
    QPushButton *bienButton_ = nullptr, *serviceButton_ = nullptr;
    QLabel* periode_ = nullptr;
    QWidget* periodeRow_ = nullptr;
    QLabel* variantesInfo_ = nullptr;
    QComboBox* zone_ = nullptr;
    QLabel* aucuneZone_ = nullptr;
    QVBoxLayout* groupesRows_ = nullptr;
    QWidget* tiersCard_ = nullptr;
    QVBoxLayout* tiersRows_ = nullptr;
    QWidget* comptesCard_ = nullptr;
    QComboBox *compteVente_ = nullptr, *compteAchat_ = nullptr, *compteStock_ = nullptr;
    QLabel* compteStockLabel_ = nullptr;
    SyncedImageWidget* apercuImage_ = nullptr;
    QLabel *apercuNom_ = nullptr, *apercuCode_ = nullptr, *apercuPrix_ = nullptr, *apercuActif_ = nullptr;
};

}  // namespace tavrin::catalogue
