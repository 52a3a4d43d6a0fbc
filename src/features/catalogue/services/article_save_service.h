#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <optional>
#include <string>
#include <vector>

#include "features/catalogue/models/article.h"
#include "features/catalogue/models/article_groupe_prix.h"
#include "features/users/models/user.h"
#include "features/stocks/models/article_entrepot.h"
#include "features/stocks/models/emplacement.h"
#include "features/stocks/models/stock_emplacement.h"
#include "platform/date_time.h"
#include "platform/json.h"

namespace tavrin {
class IsarDatabaseService;
class RecordPatchSession;
struct RecordPatch;
class ImageSyncService;
class LanOperationRegistry;
}  // namespace tavrin

namespace tavrin::stocks {
class ArticleEntrepotService;
class EntrepotService;
class EmplacementService;
}  // namespace tavrin::stocks

namespace tavrin::parametres {
class ParametresService;
}

namespace tavrin::catalogue {

// A copy of what the article form holds when the user saves: the texts as
// typed, the switches, the lists being edited. The save reads nothing else of
// the form, so it runs on a worker and is tested without widgets.
struct ArticleFormState {
    struct AutreEmplacement {
        std::optional<std::string> entrepotId;
        std::optional<std::string> emplacementId;
        std::string quantite = "0";
    };
    struct PrixAutreEntrepot {
        std::optional<std::string> entrepotId;
        std::string prixAchat = "0";
        std::string prixVente = "0";
        std::string tva = "20";
    };

    std::optional<Article> article;  // the edited article; none while creating

    std::string codeBarre, codeProduit, nom, description;
    std::string prixAchat = "0", prixVente = "0", tva = "20", pointsFidelite = "0";
    std::string stockMinimum = "0", stockActuel = "0", unite = "pièce";

    std::optional<std::string> categorieId;
    bool actif = true;
    TypeArticle typeArticle = TypeArticle::bien;
    bool attribuablePrestataire = false;
    bool hasVariantes = false;
    std::vector<ArticleVariante> variantes;
    std::vector<Prix> prix;
    // The price per group, one per groupePrixId, in the order they were set.
    std::vector<ArticleGroupePrix> groupesPrix;

    std::optional<std::string> imagePath;
    bool imageChanged = false;

    std::optional<std::string> compteVenteId, compteAchatId, compteStockId;
    bool estDansZoneImpression = false;
    std::optional<std::string> zoneImpressionId;
    bool generePass = false;
    std::optional<DateTime> periodeActiviteDebut, periodeActiviteFin;

    bool prixParEntrepotActif = false;
    std::optional<std::string> emplacementTravailId, entrepotTravailId, emplacementPrincipalId;
    std::vector<AutreEmplacement> autresEmplacements;
    std::vector<PrixAutreEntrepot> autresPrix;
    std::vector<stocks::ArticleEntrepot> prixEntrepots;  // the stored ones, as loaded
    // What the form loaded of the edited article's own rows: the base its save
    // patches from (none read yet: the article's own list, none).
    std::optional<std::vector<ArticleVariante>> variantesOuvertes;
    std::vector<ArticleGroupePrix> groupesPrixOuverts;
    // The form's saves across presses (a conflict's values, the pending key).
    std::shared_ptr<RecordPatchSession> patchSession;

    bool isEdit() const { return article.has_value(); }
    // The form's readings of its texts: a text that is no number counts as
    // the default given.
    static double nombre(const std::string& text, double siIllisible);
    static std::int64_t entier(const std::string& text, std::int64_t siIllisible);
};

// A text typed as a price: empty, or a decimal number written with a point.
// Answers the message to show under the field, none when it is accepted.
std::optional<std::string> validerPrix(const std::string& text);


// Where a new good's stock goes when the user has no working location.
struct ChoixEmplacement {
    std::string entrepotId;
    std::string emplacementId;
};

// The identifier and code of a new article, drawn once per form: a further
// attempt after a failure (or an answer lost on the way back from the server
// machine) writes the same article again rather than a second one.
struct ArticleIdentite {
    std::string id;
    std::string code;
};

// Everything the save writes in one go, built on the user's machine from the
// form's state; the server machine applies it whole for a client machine.
struct ArticleEcriture {
    Article article;
    bool creation = true;
    bool variantesActives = false;  // variants on and listed: kept, the others deleted
    std::vector<ArticleVariante> variantes;
    std::vector<ArticleGroupePrix> groupesPrix;
    std::vector<stocks::StockEmplacement> lignesStock;
    std::vector<stocks::ArticleEntrepot> prixEntrepots;
    std::vector<std::string> entrepotsSansPrix;  // warehouses whose price of the article goes

    Json toJson() const;
    static ArticleEcriture fromJson(const Json& j);
};

// What the write found before it wrote.
struct ArticleEcrit {
    bool existait = false;                       // an article of that id was stored
    std::optional<std::string> ancienneZoneId;   // its print zone then

    Json toJson() const;
    static ArticleEcrit fromJson(const Json& j);
};

// The whole write on this machine's database, in the caller's transaction:
// the article (updated when an article of its id is stored, keeping its
// creation), its variants, group prices, stock rows and per-warehouse prices.
// Variants and group prices no longer listed are deleted once an article of
// the id exists. The price cache is not told (the caller does, after commit).
ArticleEcrit appliquerEcritureArticle(IsarDatabaseService& db, const ArticleEcriture& e);

// The operation a client machine has the server machine run for the write,
// once for its key.
inline constexpr const char* kOpEnregistrerArticle = "catalogue.enregistrerArticle";
void registerArticleSaveLanOperations(LanOperationRegistry& registry);

// A right of the user refuses the save; nothing was stored.
class ArticleSaveRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The save of the article form, from a copy of its state. Runs on a worker:
// the picture copy and every write happen here; the choice of a location
// for a new good (a dialog) is made by the form before, into the state.
class ArticleSaveService {
public:
    struct Deps {
        IsarDatabaseService& db;
        stocks::ArticleEntrepotService& prixEntrepot;
        // Null: no print-zone count is kept and accounting counts as off.
        parametres::ParametresService* parametres = nullptr;
        // Null: the picture value is stored as the form holds it.
        ImageSyncService* images = nullptr;
        // Null: the application clock.
        std::function<DateTime()> now{};
    };

    explicit ArticleSaveService(Deps deps) : d_(std::move(deps)) {}

    // The stored article. identite is the form's: drawn here on the first
    // attempt of a creation and kept by the form for the next ones. Throws
    // ArticleSaveRefused for a missing right, std::runtime_error otherwise;
    // what was stored before a failure stays stored (on a client machine the
    // server stores all of it or nothing).
    Article enregistrer(const ArticleFormState& s, const std::optional<users::User>& user,
                        std::optional<ArticleIdentite>& identite);

    // "PDT" and six digits: the count of articles plus one, then upwards
    // past every code already in use.
    std::string genererCode();

    // A new good without a working location needs one chosen before the save.
    static bool demandeEmplacement(const ArticleFormState& s);
    // With a single active warehouse, its first active location (natural
    // order); none with no warehouse, several, or no active location.
    static std::optional<ChoixEmplacement> emplacementUnique(const stocks::EntrepotService& entrepots,
                                                             const stocks::EmplacementService& emplacements);

    // The write the state makes, for the article built from it.
    ArticleEcriture preparer(const ArticleFormState& s, const Article& article) const;
    // An edit's write as patches from what the form opened: the article with
    // its variants, the group prices and the per-warehouse prices it changed.
    // The stock, the variants' stock and whatever others changed meanwhile
    // stay as stored.
    static std::vector<RecordPatch> patchesEdition(const ArticleFormState& s, const ArticleEcriture& e,
                                                   const RecordPatchSession& session);

private:
    DateTime now() const;
    std::optional<std::string> image(const ArticleFormState& s, const std::string& articleId) const;
    void compterZones(const ArticleFormState& s, const ArticleEcrit& avant);

    Deps d_;
};

}  // namespace tavrin::catalogue
