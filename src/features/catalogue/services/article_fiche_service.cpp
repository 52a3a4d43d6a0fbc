/*
 * Copies and deletes articles, either straight in the local database or, on a machine without one,
 * by sending a keyed operation to the server machine. A copy is first assembled in memory by
 * preparerCopie, then written as a whole by dupliquer, which feeds the price cache last. A
 * deletion goes from supprimer to supprimerArticle and ends in appliquerSuppressionArticle, which
 * the registered operation also runs on the server for its clients. The right is checked at both
 * ends: in the service before anything is sent, and again in the operation for the account that
 * asks.
 */
#include "features/catalogue/services/article_fiche_service.h"

#include <stdexcept>

#include "core/database/isar_database_service_native.h"
#include "core/repository/data_repository_interface.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/journal_operation_service.h"
#include "core/services/lan_operations.h"
#include "core/services/mongo_sync_service.h"
#include "features/catalogue/models/catalogue_rights.h"
#include "features/catalogue/services/catalogue_ecritures.h"
#include "features/stocks/services/article_entrepot_service.h"
#include "features/stocks/services/stock_ecriture.h"
#include "features/users/services/lan_operation_acteur.h"
#include "platform/dispatcher.h"
#include "platform/ids.h"

namespace tavrin::catalogue {

namespace {

// registerArticleFicheLanOperations spells this right and its module out as literals, so a renamed
// right has to change in both places.
constexpr const char* kFicheDroitArticles = "gerer_articles";
// Counted in bytes, as std::string::size does: an id of 200 bytes passes, one of 201 is refused.
constexpr std::size_t kFicheIdMax = 200;
// More variants than any article holds: a longer list is not a user's press.
constexpr std::size_t kFicheVariantesMax = 1000;

// The missing user is tested first because peutGerer also answers false without one, and the
// caller would then read about a right instead of a login.
void ficheExigerDroit(const std::optional<users::User>& user, const char* refus) {
    if (!user) throw ArticleSaveRefused("Utilisateur non connecté");
    if (!ArticleFicheService::peutGerer(user)) throw ArticleSaveRefused(refus);
}

}  // namespace

// Opens no transaction of its own: supprimerArticle wraps it in a batch. The checks come first,
// then the journal, then the deletions, so a refusal for stock leaves both the journal and the
// records untouched.
void appliquerSuppressionArticle(IsarDatabaseService& db, const std::string& articleId,
                                 const std::vector<std::string>& varianteIds, JournalOperationService& journal,
                                 const JournalActeur& acteur) {
    // The stored article is read for its name too, which the journal entry keeps after the article
    // is gone.
    const auto stocke = db.getArticleById(articleId);
    if (!stocke) return;
    // Its goods would leave the stock screens and stay in the stock account:
    // they leave by a stock exit first, which the books follow.
    if (stocks::detientDuStock(db, articleId)) throw ArticleSaveRefused(kArticleAvecStock);
    // The whole list is checked before the first deletion: if the third variant holds goods, the
    // first two must still be there after the refusal.
    for (const auto& id : varianteIds)
        if (stocks::detientDuStock(db, articleId, id)) throw ArticleSaveRefused(kArticleAvecStock);
    // The journal first: an identifier it refuses leaves the article in place.
    journal.logDelete("articles", articleId, acteur.id, acteur.nom, stocke->nom);
    for (const auto& id : varianteIds) db.deleteArticleVariante(id);
    db.deleteArticle(articleId);
}

// Checks no right itself: supprimer does so before calling it, and the server's operation does so
// again for a client.
void supprimerArticle(IsarDatabaseService& db, const std::string& articleId, const std::vector<std::string>& varianteIds,
                      JournalOperationService& journal, const std::optional<users::User>& acteur) {
    // The server refuses it too: an article without an id is none of its own.
    if (articleId.empty() || articleId.size() > kFicheIdMax) throw std::invalid_argument("Argument invalide: articleId");
    if (db.hasDatabase()) {
        // One batch holds the journal call, the variants and the article, so the deletions stand
        // or fall together.
        db.runBatchedSyncEvents(
            [&] { appliquerSuppressionArticle(db, articleId, varianteIds, journal, journalActeur(acteur)); });
        return;
    }
    // The registered operation reads these two names back and refuses the request if either is
    // absent or of another type.
    Json args{{"articleId", articleId}, {"variantes", varianteIds}};
    nommerActeur(args, acteur);
    // journal plays no part on this path; the entry is written on the server, in its own journal.
    db.repository().runOperation(kOpSupprimerArticle, lanOperationKey(kOpSupprimerArticle), args);
}

void registerArticleFicheLanOperations(LanOperationRegistry& registry) {
    // The arguments come from another machine, so each is checked for presence, type and size
    // before use. A refusal leaves as LanOperationRefused, and the answer to a success is an empty
    // object.
    registry.add(kOpSupprimerArticle, LanOperationRight::feature("catalogue", "gerer_articles"),
                 [](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args) {
        // The asking account's right, as on the server's own screens.
        const auto acteur = users::acteurDeLOperation(db, caller);
        if (!ArticleFicheService::peutGerer(acteur))
            throw LanOperationRefused("Vous n'avez pas le droit de supprimer des produits");
        // Arguments that are not an object give null here and are refused below like a missing
        // field.
        const Json* article = args.is_object() ? json::find(args, "articleId") : nullptr;
        const Json* liste = args.is_object() ? json::find(args, "variantes") : nullptr;
        if (!article || !article->is_string() || article->get<std::string>().empty() ||
            article->get<std::string>().size() > kFicheIdMax)
            throw LanOperationRefused("Argument invalide: articleId");
        if (!liste || !liste->is_array() || liste->size() > kFicheVariantesMax)
            throw LanOperationRefused("Argument invalide: variantes");
        std::vector<std::string> variantes;
        for (const auto& v : *liste) {
            // One bad entry refuses the whole request; nothing has been deleted yet, as the list
            // is read to its end first.
            if (!v.is_string() || v.get<std::string>().size() > kFicheIdMax)
                throw LanOperationRefused("Argument invalide: variantes");
            variantes.push_back(v.get<std::string>());
        }
        // The server's own journal, for the account that asked: written once
        // with the deletion, however often a lost answer makes it asked again.
        try {
            appliquerSuppressionArticle(db, article->get<std::string>(), variantes,
                                        JournalOperationService::instance(), acteurDeLaSuppression(args, caller, acteur));
        } catch (const ArticleSaveRefused& e) {
            // Keeps the text, so that the user at the client reads the same reason, such as goods
            // still in stock, as on the server machine.
            throw LanOperationRefused(e.what());
        }
        return Json::object();
    });
    registry.actsOn(kOpSupprimerArticle, {.collection = "articles", .idArgument = "articleId",
                                          .missing = "Cet article a été supprimé entre-temps"});
}

bool ArticleFicheService::peutGerer(const std::optional<users::User>& user) {
    return user && (user->isAdmin || user->hasFeaturePermission(kModuleCatalogue, kFicheDroitArticles));
}

DateTime ArticleFicheService::now() const { return d_.now ? d_.now() : MongoSyncService::now(); }

// Only reads the database and builds the write in memory; dupliquer stores it. Each record starts
// as a full copy of its source and then has its identity and dates replaced, so a field added to a
// model is carried over unless it is reset here.
ArticleEcriture ArticleFicheService::preparerCopie(const Article& source, const users::User& user,
                                                   const ArticleIdentite& identite, const DateTime& t) {
    ArticleEcriture e;
    e.creation = true;

    // Keeps each source variant beside its copy, because the stock rows below are looked up by the
    // old id and written under the new one.
    std::vector<std::pair<ArticleVariante, ArticleVariante>> paires;  // source, copy
    for (const auto& v : d_.db.getArticleVariantesByArticle(source.id)) {
        ArticleVariante c = v;
        c.id = generateId("artvar");
        c.articleId = identite.id;
        c.createdAt = c.updatedAt = t;
        paires.emplace_back(v, c);
        e.variantes.push_back(c);
    }
    e.variantesActives = !e.variantes.empty();

    Article a = source;
    a.id = identite.id;
    a.code = identite.code;
    a.nom = source.nom + " (copie)";
    // The copy starts without a barcode, so a scan of the source's code does not also match it.
    // The variants' own barcodes are left as they are.
    a.codeBarre.reset();
    a.createdAt = a.updatedAt = t;
    a.createdBy = user.id;
    a.createdByName = user.fullName();
    a.updatedBy.reset();
    a.updatedByName.reset();
    // The same list as in the write itself, so the article and the variant records agree on the
    // new ids.
    a.variantes = e.variantes;
    e.article = a;

    for (const auto& row : d_.db.getStocksEmplacementByArticle(source.id)) {
        // The look-up by article also returns its variants' rows. They are handled below with the
        // variant's new id; taken here they would be entered as the article's own stock.
        if (row.varianteId) continue;
        stocks::StockEmplacement c = row;
        // The id is derived from article and location, so look-ups that build it find the copy's
        // row. The quantity is carried over: 7 at E1 gives the copy 7 at E1.
        c.id = stocks::StockEmplacement::buildId(a.id, row.emplacementId);
        c.articleId = a.id;
        c.createdAt = t;
        c.updatedAt = t;
        e.lignesStock.push_back(c);
    }
    for (const auto& [v, copie] : paires) {
        // A variant that shares the article's stock has no quantity of its own to copy.
        if (v.stockLieAuProduit) continue;
        auto rows = d_.db.getStocksEmplacementByVariante(v.id);
        // Falls back to rows that hold the variant's id as their article id. Their copies get both
        // ids set properly below.
        if (rows.empty()) rows = d_.db.getStocksEmplacementByArticle(v.id);
        for (const auto& row : rows) {
            stocks::StockEmplacement c = row;
            c.id = stocks::StockEmplacement::buildVarianteId(copie.id, row.emplacementId);
            c.articleId = a.id;
            c.varianteId = copie.id;
            c.createdAt = t;
            c.updatedAt = t;
            e.lignesStock.push_back(c);
        }
    }
    for (const auto& g : d_.db.getArticleGroupesPrixByArticle(source.id)) {
        ArticleGroupePrix c = g;
        // A group price takes a generated id, while the warehouse price below builds its id from
        // article and warehouse.
        c.id = generateId("agp");
        c.articleId = a.id;
        c.createdAt = c.updatedAt = t;
        e.groupesPrix.push_back(c);
    }
    for (const auto& p : d_.prixEntrepot.getPrixArticle(source.id)) {
        stocks::ArticleEntrepot c = p;
        c.id = stocks::ArticleEntrepot::buildId(a.id, p.entrepotId);
        c.articleId = a.id;
        c.createdAt = t;
        c.updatedAt = t;
        e.prixEntrepots.push_back(c);
    }
    return e;
}

Article ArticleFicheService::dupliquer(const Article& source, const std::optional<users::User>& user,
                                       std::optional<ArticleEcriture>& copie) {
    ficheExigerDroit(user, "Vous n'avez pas le droit de créer des produits");
    // Id, code and date are fixed once. On a retry the kept copy is used as it stands, even if the
    // source or the clock has moved since.
    if (!copie) {
        const ArticleIdentite identite{generateId("art"),
                                       ArticleSaveService({.db = d_.db, .prixEntrepot = d_.prixEntrepot}).genererCode()};
        copie = preparerCopie(source, *user, identite, now());
    }
    const ArticleEcriture& e = *copie;
    if (d_.db.hasDatabase()) {
        d_.db.runBatchedSyncEvents([&] { appliquerEcritureArticle(d_.db, e); });
    } else {
        // The server machine writes the copy whole, once for this action's key.
        d_.db.repository().runOperation(kOpEnregistrerArticle, lanOperationKey(kOpEnregistrerArticle),
                                        Json{{"ecriture", e.toJson()}});
    }
    // The price cache learns the copy's rows only once they are stored.
    for (const auto& p : e.prixEntrepots) d_.prixEntrepot.retenirPrix(p);
    return e.article;
}

void ArticleFicheService::supprimer(const Article& article, const std::vector<ArticleVariante>& variantes,
                                    const std::optional<users::User>& user) {
    // Unlike dupliquer, a missing user gets the same message here as a user without the right.
    if (!peutGerer(user)) throw ArticleSaveRefused("Vous n'avez pas le droit de supprimer des produits");
    std::vector<std::string> ids;
    for (const auto& v : variantes) ids.push_back(v.id);
    supprimerArticle(d_.db, article.id, ids, d_.journal ? *d_.journal : JournalOperationService::instance(), user);
}

}  // namespace tavrin::catalogue
