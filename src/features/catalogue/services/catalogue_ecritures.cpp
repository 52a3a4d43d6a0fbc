#include "features/catalogue/services/catalogue_ecritures.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/database/isar_database_service_native.h"
#include "core/repository/data_repository_interface.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/journal_operation_service.h"
#include "core/services/lan_operations.h"
#include "core/services/mongo_sync_service.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/catalogue/models/catalogue_rights.h"
#include "features/stocks/models/emplacement.h"
#include "features/stocks/models/mouvement_stock.h"
#include "features/stocks/services/stock_ecriture.h"
#include "features/users/services/lan_operation_acteur.h"
#include "features/users/services/user_service.h"
#include "platform/date_time.h"
#include "platform/log.h"
#include "platform/timed_id.h"

namespace tavrin::catalogue {

namespace {

constexpr const char* kEcrituresDroitArticles = "gerer_articles";
// More locations than any site holds: a larger list is not a user's press.
constexpr std::size_t kEcrituresLignesMax = 1000;
constexpr std::size_t kEcrituresIdMax = 200;

std::string ecrituresId(const Json& args, const char* cle) {
    const Json* v = args.is_object() ? json::find(args, cle) : nullptr;
    if (!v || !v->is_string()) throw LanOperationRefused(std::string("Argument manquant: ") + cle);
    auto id = v->get<std::string>();
    if (id.empty() || id.size() > kEcrituresIdMax) throw LanOperationRefused(std::string("Argument invalide: ") + cle);
    return id;
}

bool peutGererArticles(const std::optional<users::User>& user) {
    return user && (user->isAdmin || user->hasFeaturePermission(kModuleCatalogue, kEcrituresDroitArticles));
}

// The stored article's name and price go first; a variant of an article
// not stored yet is named and valued by its form (the stored variant's own
// price, when it is stored, goes before both).
void appliquerStocksInitiaux(IsarDatabaseService& db, const std::string& articleId, const std::string& varianteId,
                             const std::vector<StockInitialVariante>& lignes, std::optional<std::string> userId,
                             const VarianteNouvelle& variante) {
    std::string nom = variante.articleNom, code;
    double prixAchat = std::isfinite(variante.prixAchat) && variante.prixAchat > 0 ? variante.prixAchat : 0;
    if (const auto article = articleId.empty() ? std::nullopt : db.getArticleById(articleId)) {
        nom = article->nom;
        code = article->code;
        if (!(prixAchat > 0)) prixAchat = article->prixAchat;
    }
    entrerStockInitial(db, {.articleId = articleId, .articleNom = nom, .articleCode = code, .varianteId = varianteId,
                            .lignes = lignes, .userId = std::move(userId), .prixAchat = prixAchat,
                            .varianteNom = variante.varianteNom});
}

// What each deletion reads, journals and removes, and the right it needs.
struct SuppressionDecrite {
    const char* operation;
    const char* droit;
    const char* collectionJournal;  // null: not journalled
    const char* collection;         // as the document route names it
    const char* absent;             // the refusal of a record no longer stored
    std::optional<std::string> (*nomStocke)(IsarDatabaseService&, const std::string&);
    void (*supprimer)(IsarDatabaseService&, const std::string&);
};

template <class R>
std::optional<std::string> ecrituresNomDe(const std::optional<R>& r) {
    if (r) return r->nom;
    return std::nullopt;
}

template <class R>
std::optional<std::string> ecrituresNomDans(const std::vector<R>& liste, const std::string& id) {
    for (const auto& r : liste)
        if (r.id == id) return r.nom;
    return std::nullopt;
}

void ecrituresSupprimerGrille(IsarDatabaseService& db, const std::string& id) {
    // As on the price grids page of the server machine: the grid alone goes;
    // clients and article prices naming it are left as they are.
    db.deleteGroupe(id);
}

const SuppressionDecrite& suppressionDecrite(SuppressionCatalogue quoi) {
    using Db = IsarDatabaseService;
    static const SuppressionDecrite categorie{
        kOpSupprimerCategorie, "gerer_categories", "categories", "categories",
        "Cette catégorie a été supprimée entre-temps",
        [](Db& db, const std::string& id) { return ecrituresNomDe(db.getCategorieById(id)); },
        [](Db& db, const std::string& id) { db.deleteCategorie(id); }};
    static const SuppressionDecrite famille{
        kOpSupprimerFamille, "gerer_familles", "familles", "familles", "Cette famille a été supprimée entre-temps",
        [](Db& db, const std::string& id) { return ecrituresNomDans(db.getFamilles(), id); },
        [](Db& db, const std::string& id) { db.deleteFamille(id); }};
    static const SuppressionDecrite promotion{
        kOpSupprimerPromotion, "gerer_promotions", "promotions", "promotions",
        "Cette promotion a été supprimée entre-temps",
        [](Db& db, const std::string& id) { return ecrituresNomDe(db.getPromotionById(id)); },
        [](Db& db, const std::string& id) { db.deletePromotion(id); }};
    static const SuppressionDecrite grille{
        kOpSupprimerGrillePrix, "gerer_groupes_prix", nullptr, "groupes_clients",
        "Cette grille tarifaire a été supprimée entre-temps",
        [](Db& db, const std::string& id) { return ecrituresNomDans(db.getGroupes(), id); }, &ecrituresSupprimerGrille};
    switch (quoi) {
        case SuppressionCatalogue::categorie: return categorie;
        case SuppressionCatalogue::famille: return famille;
        case SuppressionCatalogue::promotion: return promotion;
        case SuppressionCatalogue::grillePrix: break;
    }
    return grille;
}

// Inside the caller's transaction: journalled first, so that an identifier
// the journal refuses stops the deletion.
void appliquerSuppression(IsarDatabaseService& db, const SuppressionDecrite& d, const std::string& id,
                          JournalOperationService& journal, const JournalActeur& acteur) {
    const auto nom = d.nomStocke(db, id);
    if (!nom) return;
    if (d.collectionJournal) journal.logDelete(d.collectionJournal, id, acteur.id, acteur.nom, *nom);
    d.supprimer(db, id);
}

}  // namespace

// A movement of the catalogue's: goods that come in without a purchase (an
// opening stock, a count above what the location held) enter the books as
// such; an exit posts as every exit does. The stock stays as counted
// whatever the books say.
static stocks::PosteStock posteDuMouvementCatalogue(const stocks::MouvementStock& m) {
    return m.type == stocks::TypeMouvement::entree ? stocks::PosteStock::entreeSansAchat : stocks::PosteStock::mouvement;
}

void entrerStockInitial(IsarDatabaseService& db, const StockInitial& s) {
    double prix = std::isfinite(s.prixAchat) && s.prixAchat > 0 ? s.prixAchat : 0;
    std::string nom = s.articleNom;
    std::optional<std::string> varianteNom;
    if (s.varianteId) {
        const auto v = db.getArticleVarianteById(*s.varianteId);
        if (v && std::isfinite(v->prixAchat) && v->prixAchat > 0) prix = v->prixAchat;
        // The movement names the goods, the variant after its article.
        if (v && v->varianteNom && !v->varianteNom->empty()) varianteNom = v->varianteNom;
        else if (!s.varianteNom.empty()) varianteNom = s.varianteNom;
        if (varianteNom) nom = nom.empty() ? *varianteNom : nom + " — " + *varianteNom;
        // A variant stored under another article is none of this one's.
        if (v && !v->articleId.empty() && v->articleId != s.articleId)
            throw std::runtime_error("Cette variante appartient à un autre article");
        if ((v && v->stockActuel != 0) || !db.getStocksEmplacementByVariante(*s.varianteId).empty())
            throw std::runtime_error("Le stock initial de cette variante est déjà enregistré");
    }
    // A variant of an article not stored yet holds none of the shop's goods:
    // its entry waits for the article's save.
    const bool sansArticle = s.varianteId && (s.articleId.empty() || !db.getArticleById(s.articleId));
    const auto lieux = db.getEmplacements();
    const DateTime now = MongoSyncService::now();
    int rang = 0;
    // Two entries for one location give one row: the later quantity wins,
    // at the place of the first entry.
    std::vector<StockInitialVariante> lignes;
    for (const auto& l : s.lignes) {
        auto meme = std::find_if(lignes.begin(), lignes.end(),
                                 [&](const StockInitialVariante& x) { return x.emplacementId == l.emplacementId; });
        if (meme == lignes.end()) lignes.push_back(l);
        else meme->quantite = l.quantite;
    }
    for (const auto& l : lignes) {
        if (!std::isfinite(l.quantite) || l.quantite < 0)
            throw std::runtime_error("Le stock initial doit être un nombre positif ou nul");
        const auto lieu = std::find_if(lieux.begin(), lieux.end(), [&](const auto& e) { return e.id == l.emplacementId; });
        if (lieu == lieux.end()) throw std::runtime_error("Emplacement introuvable");
        const auto row = s.varianteId ? db.getStockEmplacementByVarianteAndEmplacement(*s.varianteId, l.emplacementId)
                                      : db.getStockEmplacementByArticleAndEmplacement(s.articleId, l.emplacementId);
        if (row) throw std::runtime_error("Le stock initial de cet emplacement est déjà enregistré");
        std::optional<stocks::MouvementStock> mouvement;
        if (l.quantite > 0) {
            stocks::MouvementStock m;
            m.id = timedId("STI", now, "_" + s.varianteId.value_or(s.articleId) + "_" + std::to_string(++rang));
            m.type = stocks::TypeMouvement::entree;
            m.reference = m.id;
            m.date = now;
            m.createdAt = now;
            m.motif = stocks::kMotifStockInitial;
            m.emplacementDestinationId = lieu->id;
            m.emplacementDestinationNom = lieu->nom;
            m.userId = s.userId;
            m.statut = stocks::StatutDemande::livree;
            m.lignes.push_back({.articleId = s.articleId, .articleNom = nom, .articleCode = s.articleCode,
                                .quantite = l.quantite, .prixUnitaire = prix, .stockAvant = 0, .stockApres = l.quantite,
                                .quantiteRecue = l.quantite, .varianteId = s.varianteId,
                                .varianteNom = varianteNom});
            // Valued at its purchase price, paid to nobody: no amount due.
            m.montantTotal = prix * l.quantite;
            db.addMouvementStock(m);
            mouvement = std::move(m);
        }
        stocks::changerStock(db, nullptr,
                             {{.articleId = s.articleId, .varianteId = s.varianteId, .emplacementId = l.emplacementId,
                               .quantite = l.quantite}},
                             sansArticle ? stocks::PosteStock::sansArticle : stocks::PosteStock::entreeSansAchat,
                             mouvement ? &*mouvement : nullptr);
        // A variant's row names its article once the article is stored.
        if (!s.varianteId || s.articleId.empty()) continue;
        if (auto stored = db.getStockEmplacementByVarianteAndEmplacement(*s.varianteId, l.emplacementId);
            stored && stored->articleId.empty())
            stocks::nommerArticleDeLaLigne(db, *stored, s.articleId);
    }
}

void posterStockInitialDeLaVariante(IsarDatabaseService& db, const std::string& varianteId) {
    const auto variante = db.getArticleVarianteById(varianteId);
    const auto article = variante ? db.getArticleById(variante->articleId) : std::nullopt;
    if (!article) return;
    // The goods enter at the cost they are stored at now, as the stock
    // screens value them, whatever price the variant's form had then.
    const double cout = variante->coutUnitaire(article->prixAchat);
    std::optional<comptabilite::ComptabiliteService> compta;
    for (auto m : db.getMouvementsStockByType(stocks::TypeMouvement::entree)) {
        if (m.motif != stocks::kMotifStockInitial ||
            std::none_of(m.lignes.begin(), m.lignes.end(), [&](const auto& l) { return l.varianteId == varianteId; }))
            continue;
        for (auto& l : m.lignes) {
            l.prixUnitaire = cout;
            l.prixUnitaireReel.reset();
        }
        if (!compta) compta.emplace(db);
        // Posted once: an entry already made (by the article's save before, or
        // with an article stored at the time) is left as it stands.
        compta->posterOuGarder("entree", m.id, "l'entrée de stock " + m.reference,
                               [&] { compta->genererEcritureEntreeSansAchat(m); });
    }
}

std::optional<stocks::MouvementStock> compterStock(IsarDatabaseService& db, const StockCompte& c) {
    if (!std::isfinite(c.quantite) || c.quantite < 0)
        throw std::runtime_error("Le stock doit être un nombre positif ou nul");
    const auto article = db.getArticleById(c.articleId);
    if (!article) throw std::runtime_error("Article introuvable");
    const auto lieux = db.getEmplacements();
    const auto lieu = std::find_if(lieux.begin(), lieux.end(), [&](const auto& e) { return e.id == c.emplacementId; });
    if (lieu == lieux.end()) throw std::runtime_error("Emplacement introuvable");
    // Read in this write: the count replaces what the location holds now.
    const auto row = db.getStockEmplacementByArticleAndEmplacement(c.articleId, c.emplacementId);
    const double avant = row ? row->quantite : 0;
    const double ecart = c.quantite - avant;
    if (ecart == 0) return std::nullopt;
    const bool sortie = ecart < 0;
    // Goods given to an article that never held any are its opening stock,
    // the owner's contribution, not goods a count found.
    const bool ouverture = !sortie && stocks::jamaisEnStock(db, article->id);
    if (sortie && !(c.acteur && (c.acteur->isAdmin || c.acteur->hasFeaturePermission("stocks", "sortie_stock"))))
        throw StockCompteRefuse(kSortieSansDroit);

    const DateTime now = MongoSyncService::now();
    stocks::MouvementStock m;
    m.id = timedId("IMP", now, "_" + c.articleId + "_" + c.emplacementId);
    m.type = sortie ? stocks::TypeMouvement::sortie : stocks::TypeMouvement::entree;
    m.reference = m.id;
    m.date = now;
    m.createdAt = now;
    m.motif = ouverture ? stocks::kMotifStockInitial : kMotifImportCatalogue;
    (sortie ? m.emplacementSourceId : m.emplacementDestinationId) = lieu->id;
    (sortie ? m.emplacementSourceNom : m.emplacementDestinationNom) = lieu->nom;
    if (c.acteur) m.userId = c.acteur->id;
    m.statut = stocks::StatutDemande::livree;
    // Valued at the stored purchase price, as every exit is; an entry is
    // paid to nobody, so it has no amount due.
    const double prix = std::isfinite(article->prixAchat) && article->prixAchat > 0 ? article->prixAchat : 0;
    m.lignes.push_back({.articleId = c.articleId, .articleNom = article->nom, .articleCode = article->code,
                        .quantite = std::abs(ecart), .prixUnitaire = prix, .stockAvant = avant,
                        .stockApres = c.quantite, .quantiteRecue = sortie ? std::nullopt : std::optional(ecart)});
    m.montantTotal = prix * std::abs(ecart);
    if (sortie) m.montantTTC = m.montantTotal;
    db.addMouvementStock(m);
    stocks::changerStock(db, nullptr, {{.articleId = c.articleId, .emplacementId = c.emplacementId, .quantite = ecart}},
                         posteDuMouvementCatalogue(m), &m);
    return m;
}

JournalActeur journalActeur(const std::optional<users::User>& user) {
    return user ? JournalActeur{user->id, user->fullName()} : JournalActeur{};
}

void nommerActeur(Json& args, const std::optional<users::User>& user) {
    const auto a = journalActeur(user);
    args["userId"] = a.id;
    args["userName"] = a.nom;
}

JournalActeur acteurDeLaSuppression(const Json& args, const LanOperationCaller& caller,
                                    const std::optional<users::User>& acteur) {
    Json a = args;
    for (const char* cle : {"userId", "userName"}) {
        const Json* v = json::find(a, cle);
        if (v && (!v->is_string() || v->get<std::string>().size() > kEcrituresIdMax))
            throw LanOperationRefused(std::string("Argument invalide: ") + cle);
    }
    users::enregistrerAuNomDeLAppelant(a, caller, acteur, "userId", "userName");
    return {json::stringOr(a, "userId", ""), json::stringOr(a, "userName", "")};
}

void supprimerDuCatalogue(IsarDatabaseService& db, SuppressionCatalogue quoi, const std::string& id,
                          JournalOperationService& journal, const std::optional<users::User>& acteur) {
    const SuppressionDecrite& d = suppressionDecrite(quoi);
    // The server refuses it too: a record without an id is none of its own.
    if (id.empty() || id.size() > kEcrituresIdMax) throw std::invalid_argument("Argument invalide: id");
    if (db.hasDatabase()) {
        db.runBatchedSyncEvents([&] { appliquerSuppression(db, d, id, journal, journalActeur(acteur)); });
        return;
    }
    Json args{{"id", id}};
    nommerActeur(args, acteur);
    db.repository().runOperation(d.operation, lanOperationKey(d.operation), args);
}

bool peutGererFormules(const std::optional<users::User>& user) {
    return user && (users::UserService::isEffectiveAdmin(*user) || user->hasFeaturePermission(kModuleCatalogue, kDroitGererFormules));
}

void supprimerFormule(IsarDatabaseService& db, const std::string& formuleId) {
    if (db.hasDatabase()) {
        if (db.getFormuleById(formuleId)) db.deleteFormule(formuleId);
        return;
    }
    db.repository().runOperation(kOpSupprimerFormule, lanOperationKey(kOpSupprimerFormule),
                                 Json{{"formuleId", formuleId}});
}

void creerStocksInitiauxVariante(IsarDatabaseService& db, const std::string& articleId, const std::string& varianteId,
                                 const std::vector<StockInitialVariante>& lignes, const VarianteNouvelle& variante) {
    if (lignes.empty()) return;
    if (db.hasDatabase()) {
        db.runBatchedSyncEvents(
            [&] { appliquerStocksInitiaux(db, articleId, varianteId, lignes, std::nullopt, variante); });
        return;
    }
    Json liste = Json::array();
    for (const auto& l : lignes) liste.push_back(Json{{"emplacementId", l.emplacementId}, {"quantite", l.quantite}});
    db.repository().runOperation(kOpStocksInitiauxVariante, lanOperationKey(kOpStocksInitiauxVariante),
                                 Json{{"articleId", articleId},
                                      {"varianteId", varianteId},
                                      {"lignes", std::move(liste)},
                                      {"articleNom", variante.articleNom},
                                      {"varianteNom", variante.varianteNom},
                                      {"prixAchat", variante.prixAchat}});
}

void registerCatalogueEcrituresLanOperations(LanOperationRegistry& registry) {
    registry.add(kOpSupprimerFormule, LanOperationRight::feature(kModuleCatalogue, kDroitGererFormules),
                 [](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args) {
        if (!peutGererFormules(users::acteurDeLOperation(db, caller))) throw LanOperationRefused(kFormuleDroitRefuse);
        // The route read the set menu as stored, in this transaction.
        db.deleteFormule(ecrituresId(args, "formuleId"));
        return Json::object();
    });
    registry.actsOn(kOpSupprimerFormule, {.collection = "formules", .idArgument = "formuleId",
                                          .missing = "Cette formule a été supprimée entre-temps"});
    registry.add(kOpStocksInitiauxVariante, LanOperationRight::feature(kModuleCatalogue, kEcrituresDroitArticles),
                 [](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args) {
        const auto acteur = users::acteurDeLOperation(db, caller);
        if (!peutGererArticles(acteur)) throw LanOperationRefused("Vous n'avez pas le droit de modifier des produits");
        // A variant the article form holds before its article is stored names none.
        const Json* article = args.is_object() ? json::find(args, "articleId") : nullptr;
        if (article && (!article->is_string() || article->get<std::string>().size() > kEcrituresIdMax))
            throw LanOperationRefused("Argument invalide: articleId");
        const std::string articleId = article ? article->get<std::string>() : std::string();
        const std::string varianteId = ecrituresId(args, "varianteId");
        const Json* liste = json::find(args, "lignes");
        if (!liste || !liste->is_array() || liste->size() > kEcrituresLignesMax)
            throw LanOperationRefused("Argument invalide: lignes");
        std::vector<StockInitialVariante> lignes;
        for (const auto& l : *liste) {
            if (!l.is_object()) throw LanOperationRefused("Argument invalide: lignes");
            const Json* q = json::find(l, "quantite");
            if (!q || !q->is_number() || !std::isfinite(q->get<double>()))
                throw LanOperationRefused("Argument invalide: quantite");
            lignes.push_back({ecrituresId(l, "emplacementId"), q->get<double>()});
        }
        const double prix = json::doubleOr(args, "prixAchat", 0);
        if (!std::isfinite(prix) || prix < 0) throw LanOperationRefused("Argument invalide: prixAchat");
        const VarianteNouvelle variante{.articleNom = json::stringOr(args, "articleNom", "").substr(0, kEcrituresIdMax),
                                        .varianteNom = json::stringOr(args, "varianteNom", "").substr(0, kEcrituresIdMax),
                                        .prixAchat = prix};
        try {
            appliquerStocksInitiaux(db, articleId, varianteId, lignes, acteur ? std::optional(acteur->id) : std::nullopt,
                                    variante);
        } catch (const LanOperationRefused&) {
            throw;
        } catch (const std::runtime_error& e) {
            throw LanOperationRefused(e.what());
        }
        return Json::object();
    });
    // The opening stock names the stored article its variant belongs to
    // (none while that article is new) and stored locations; the variant
    // itself is new or without stock, which the handler reads.
    registry.actsOn(kOpStocksInitiauxVariante, {.collection = "emplacements", .idArgument = "lignes[].emplacementId",
                                                .missing = "Emplacement introuvable"});
    registry.actsOn(kOpStocksInitiauxVariante, {.collection = "articles", .idArgument = "articleId",
                                                .missing = "Article introuvable", .whenGiven = true});
    for (const auto quoi : {SuppressionCatalogue::categorie, SuppressionCatalogue::famille,
                            SuppressionCatalogue::promotion, SuppressionCatalogue::grillePrix}) {
        const SuppressionDecrite& d = suppressionDecrite(quoi);
        registry.add(d.operation, LanOperationRight::feature(kModuleCatalogue, d.droit),
                     [&d](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args) {
            const auto acteur = users::acteurDeLOperation(db, caller);
            if (!acteur || !(users::UserService::isEffectiveAdmin(*acteur) ||
                             acteur->hasFeaturePermission(kModuleCatalogue, d.droit)))
                throw LanOperationRefused(kFormuleDroitRefuse);
            // The server's own journal: written once with the deletion, however
            // often a lost answer makes the press come again.
            appliquerSuppression(db, d, ecrituresId(args, "id"), JournalOperationService::instance(),
                                 acteurDeLaSuppression(args, caller, acteur));
            return Json::object();
        });
        registry.actsOn(d.operation, {.collection = d.collection, .idArgument = "id", .missing = d.absent});
    }
}

}  // namespace tavrin::catalogue
