#include "features/catalogue/services/article_save_service.h"
#include "features/catalogue/models/catalogue_rights.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "core/database/isar_database_service_native.h"
#include "core/database/record_patch.h"
#include "core/repository/data_repository_interface.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/image_sync_service.h"
#include "core/services/lan_operation_declarations.h"
#include "core/services/lan_operations.h"
#include "features/users/services/lan_operation_acteur.h"
#include "core/services/mongo_sync_service.h"
#include "features/parametres/services/parametres_service.h"
#include "features/catalogue/services/catalogue_ecritures.h"
#include "features/stocks/services/article_entrepot_service.h"
#include "features/stocks/services/entrepot_service.h"
#include "features/stocks/services/stock_ecriture.h"
#include "platform/dispatcher.h"
#include "platform/number_format.h"
#include "platform/text.h"

namespace tavrin::catalogue {

namespace {

constexpr const char* kDroitArticles = "gerer_articles";
constexpr const char* kCategorieImages = "articles";

std::optional<std::string> texteOuRien(const std::string& t) {
    if (t.empty()) return std::nullopt;
    return t;
}

template <class T>
Json listeJson(const std::vector<T>& v) {
    Json out = Json::array();
    for (const auto& x : v) out.push_back(x.toJson());
    return out;
}

template <class T>
std::vector<T> listeDe(const Json& j, const char* cle) {
    std::vector<T> out;
    if (const Json* a = json::find(j, cle); a && a->is_array())
        for (const auto& x : *a) out.push_back(T::fromJson(x));
    return out;
}

}  // namespace

double ArticleFormState::nombre(const std::string& text, double siIllisible) {
    // The form writes "3 800" and "19,25"; a point is read too.
    return parseInput(text::trim(text)).value_or(siIllisible);
}

std::int64_t ArticleFormState::entier(const std::string& text, std::int64_t siIllisible) {
    // "1 000" points as the form shows them; a count has no decimals.
    const auto v = readTypedNumber(text, countRule()).value;
    return v ? static_cast<std::int64_t>(*v) : siIllisible;
}

std::optional<std::string> validerPrix(const std::string& text) {
    if (text.empty()) return std::string("Obligatoire");
    // "12,5" and "12.5" are the same price; a text that reads as no number is refused.
    if (!parseInput(text::trim(text))) return std::string("Prix invalide");
    return std::nullopt;
}


// --- the write as a document -----------------------------------------------------------------

Json ArticleEcriture::toJson() const {
    Json sans = Json::array();
    for (const auto& id : entrepotsSansPrix) sans.push_back(id);
    return Json{{"article", article.toJson()},
                {"creation", creation},
                {"variantesActives", variantesActives},
                {"variantes", listeJson(variantes)},
                {"groupesPrix", listeJson(groupesPrix)},
                {"lignesStock", listeJson(lignesStock)},
                {"prixEntrepots", listeJson(prixEntrepots)},
                {"entrepotsSansPrix", sans}};
}

ArticleEcriture ArticleEcriture::fromJson(const Json& j) {
    json::requireObject(j);
    ArticleEcriture e;
    e.article = Article::fromJson(j.at("article"));
    e.creation = j.value("creation", true);
    e.variantesActives = j.value("variantesActives", false);
    e.variantes = listeDe<ArticleVariante>(j, "variantes");
    e.groupesPrix = listeDe<ArticleGroupePrix>(j, "groupesPrix");
    e.lignesStock = listeDe<stocks::StockEmplacement>(j, "lignesStock");
    e.prixEntrepots = listeDe<stocks::ArticleEntrepot>(j, "prixEntrepots");
    if (const Json* a = json::find(j, "entrepotsSansPrix"); a && a->is_array())
        for (const auto& x : *a) e.entrepotsSansPrix.push_back(x.get<std::string>());
    return e;
}

Json ArticleEcrit::toJson() const {
    Json j{{"existait", existait}};
    if (ancienneZoneId) j["ancienneZoneId"] = *ancienneZoneId;
    return j;
}

ArticleEcrit ArticleEcrit::fromJson(const Json& j) {
    ArticleEcrit e;
    e.existait = j.value("existait", false);
    e.ancienneZoneId = json::optString(j, "ancienneZoneId");
    return e;
}

namespace {

ArticleEcrit ecrireArticleEtSesVariantes(IsarDatabaseService& db, const ArticleEcriture& e) {
    ArticleEcrit avant;
    // Rows a variant got before it was stored (from its own form, its
    // opening stock entered then, booked by the save that makes its
    // article) are its goods: it starts at what they hold.
    const auto dejaEnStock = [&](const ArticleVariante& v) {
        double q = 0;
        if (!v.stockLieAuProduit && !v.id.empty())
            for (const auto& r : db.getStocksEmplacementByVariante(v.id)) q += r.quantite;
        return q;
    };
    Article article = e.article;
    const auto stocke = db.getArticleById(article.id);
    if (stocke) {
        avant.existait = true;
        // Only a zone the article was counted in: a zone kept with the switch
        // off was already taken off its count.
        avant.ancienneZoneId = stocke->estDansZoneImpression ? stocke->zoneImpressionId : std::nullopt;
        // Its code and its creation are the stored article's, whatever the
        // write carries (a creation whose first attempt got through stays
        // that creation).
        article.code = stocke->code;
        article.createdAt = stocke->createdAt;
        article.createdBy = stocke->createdBy;
        article.createdByName = stocke->createdByName;
        // The stock is the stock operations' own, here and in each variant
        // already stored; variants stored meanwhile stay.
        article.stockActuel = stocke->stockActuel;
        for (auto& v : article.variantes)
            if (const auto sv = db.getArticleVarianteById(v.id)) v.stockActuel = sv->stockActuel;
        for (const auto& v : db.getArticleVariantesByArticle(article.id))
            if (e.variantesActives && !article.conserveVariante(v.id)) article.variantes.push_back(v);
        // A creation written again may carry another cost than its first
        // attempt stored: the goods it holds move in the books with it.
        stocks::ecrireAuCoutDuStock(db, article.id, article.nom, [&] { db.updateArticle(article); });
    } else {
        // A new article holds no stock until its opening stock enters below.
        article.stockActuel = 0;
        for (auto& v : article.variantes) {
            const auto sv = v.id.empty() ? std::nullopt : db.getArticleVarianteById(v.id);
            v.stockActuel = sv ? sv->stockActuel : dejaEnStock(v);
        }
        db.addArticle(article);
    }

    // Variants: the listed ones are written with the article's id (their
    // stock as stored), and the stock rows a variant got before its article
    // existed follow it. This write makes an article or writes a creation
    // again; an edit is a patch (ArticleSaveService::patchesEdition).
    if (e.variantesActives) {
        for (auto v : e.variantes) {
            if (const auto sv = v.id.empty() ? std::nullopt : db.getArticleVarianteById(v.id)) {
                v.stockActuel = sv->stockActuel;
                // So does a stored variant's own cost (one stored before
                // its article brings its goods with the opening entry below).
                const auto ecrire = [&] { db.updateArticleVariante(v); };
                if (stocke && sv->articleId == article.id)
                    stocks::ecrireAuCoutDuStock(db, article.id, v.varianteNom.value_or(v.id), ecrire);
                else
                    ecrire();
            } else {
                v.stockActuel = dejaEnStock(v);
                db.addArticleVariante(v);
            }
            if (v.stockLieAuProduit) continue;
            for (auto row : db.getStocksEmplacementByVariante(v.id)) {
                if (row.articleId == article.id) continue;
                row.updatedAt = article.updatedAt;
                stocks::nommerArticleDeLaLigne(db, std::move(row), article.id);
            }
            // The article made now makes the goods its variant's form entered the shop's.
            if (!stocke && !v.id.empty()) posterStockInitialDeLaVariante(db, v.id);
        }
    } else if (stocke) {
        // Variants turned off: a variant holding its own goods stays until
        // they leave by a stock exit, which the books follow.
        const auto stockees = db.getArticleVariantesByArticle(article.id);
        for (const auto& v : stockees)
            if (stocks::detientDuStock(db, article.id, v.id))
                throw std::runtime_error("La variante " + v.varianteNom.value_or(v.id) +
                                         " a encore du stock : sortez-la du stock avant de retirer les variantes");
        for (const auto& v : stockees) db.deleteArticleVariante(v.id);
    }

    for (const auto& g : e.groupesPrix) db.upsertArticleGroupePrix(g);

    // The opening stock of the article this write creates, by its entry
    // movements; a stored article's rows move by stock operations only.
    if (!stocke && !e.lignesStock.empty()) {
        // The article's own rows, then each variant's (a copy carries both).
        std::map<std::optional<std::string>, std::vector<StockInitialVariante>> parProprietaire;
        for (const auto& row : e.lignesStock)
            parProprietaire[row.varianteId].push_back({row.emplacementId, row.quantite});
        for (auto& [varianteId, lignes] : parProprietaire)
            entrerStockInitial(db, {.articleId = article.id, .articleNom = article.nom, .articleCode = article.code,
                                    .varianteId = varianteId, .lignes = std::move(lignes),
                                    .userId = article.createdBy, .prixAchat = article.prixAchat});
    }

    for (const auto& p : e.prixEntrepots) db.saveArticleEntrepot(p);
    for (const auto& w : e.entrepotsSansPrix) db.deleteArticleEntrepot(stocks::ArticleEntrepot::buildId(article.id, w));
    return avant;
}

}  // namespace

ArticleEcrit appliquerEcritureArticle(IsarDatabaseService& db, const ArticleEcriture& e) {
    // The article, its variants and the entries of the goods it makes the
    // shop's commit together.
    ArticleEcrit avant;
    db.runInWriteTransaction([&] { avant = ecrireArticleEtSesVariantes(db, e); });
    return avant;
}

namespace {

// A write names the records of its own article only: its variants (new, or
// stored under it), its group prices, its warehouse prices, and opening
// stock rows of the article or of the variants it lists.
void articleEcritureBornee(IsarDatabaseService& db, const ArticleEcriture& e) {
    const std::string& id = e.article.id;
    for (const auto& v : e.variantes)
        if (const auto stockee = v.id.empty() ? std::nullopt : db.getArticleVarianteById(v.id);
            stockee && !stockee->articleId.empty() && stockee->articleId != id)
            throw LanOperationRefused("Cette variante appartient à un autre article");
    for (const auto& g : e.groupesPrix)
        if (g.articleId != id) throw LanOperationRefused("Prix de groupe d'un autre article");
    for (const auto& p : e.prixEntrepots)
        if (p.articleId != id || p.id != stocks::ArticleEntrepot::buildId(id, p.entrepotId))
            throw LanOperationRefused("Prix d'entrepôt d'un autre article");
    for (const auto& row : e.lignesStock) {
        const bool saVariante = !row.varianteId || std::any_of(e.variantes.begin(), e.variantes.end(), [&](const auto& v) {
            return v.id == *row.varianteId;
        });
        if (row.articleId != id || !saVariante) throw LanOperationRefused("Stock initial d'un autre article");
    }
}

}  // namespace

void registerArticleSaveLanOperations(LanOperationRegistry& registry) {
    // A client machine's edit patches the per-warehouse prices: the server's
    // own counter reads them from its cache, told on its main thread.
    static const bool suivi = [] {
        RecordPatchKinds::instance().suivre(patch_collections::kArticleEntrepots, [](const Json& d, bool supprime) {
            const auto p = stocks::ArticleEntrepot::fromJson(d);
            Dispatcher::main().post([p, supprime] {
                auto& cache = stocks::ArticleEntrepotService::instance();
                if (supprime)
                    cache.oublierPrix(p.articleId, p.entrepotId);
                else
                    cache.retenirPrix(p);
            });
        });
        return true;
    }();
    (void)suivi;
    registry.add(kOpEnregistrerArticle, LanOperationRight::feature("catalogue", "gerer_articles"),
                 [](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args) {
        auto e = ArticleEcriture::fromJson(args.at("ecriture"));
        // The asking account's rights, not only the client's own check.
        const auto acteur = users::acteurDeLOperation(db, caller);
        if (!acteur || (!acteur->isAdmin && !acteur->hasFeaturePermission(kModuleCatalogue, kDroitArticles)))
            throw LanOperationRefused(e.creation ? "Vous n'avez pas le droit de créer des produits"
                                                 : "Vous n'avez pas le droit de modifier des produits");
        // Its creator (or its editor) is the account asking; a machine names
        // the user signed in at its till.
        if (!caller.machine) {
            if (e.creation) {
                e.article.createdBy = acteur->id;
                e.article.createdByName = acteur->fullName();
            } else {
                e.article.updatedBy = acteur->id;
                e.article.updatedByName = acteur->fullName();
            }
        }
        const auto stocke = db.getArticleById(e.article.id);
        if (e.creation && stocke) {
            // The same creation pressed again after its answer was lost: the
            // article stands as first stored, nothing is written over it.
            ArticleEcrit deja;
            deja.existait = true;
            deja.ancienneZoneId = stocke->estDansZoneImpression ? stocke->zoneImpressionId : std::nullopt;
            return deja.toJson();
        }
        if (!e.creation && !stocke) throw LanOperationRefused("Article introuvable");
        articleEcritureBornee(db, e);
        // Its variants' rows are dated by the server's clock as the article
        // is (the route stamped its change): a stored one keeps its making.
        for (auto& v : e.variantes) {
            const auto sv = v.id.empty() ? std::nullopt : db.getArticleVarianteById(v.id);
            v.createdAt = sv ? sv->createdAt : e.article.updatedAt;
            v.updatedAt = e.article.updatedAt;
        }
        ArticleEcrit avant;
        try {
            avant = appliquerEcritureArticle(db, e);
        } catch (const LanOperationRefused&) {
            throw;
        } catch (const std::runtime_error& err) {
            throw LanOperationRefused(err.what());
        }
        // The server's own counter reads its cache: told on its main thread,
        // after the route's transaction has ended.
        Dispatcher::main().post([e] {
            auto& cache = stocks::ArticleEntrepotService::instance();
            for (const auto& p : e.prixEntrepots) cache.retenirPrix(p);
            for (const auto& w : e.entrepotsSansPrix) cache.oublierPrix(e.article.id, w);
        });
        return avant.toJson();
    });
    // A creation never lands on a stored article: its id stored is the same
    // creation pressed again, answered as stored. An edit (creation false)
    // names the stored article by the same id, which the handler reads in the
    // transaction and refuses when it is not stored.
    // An article's stock, and each of its variants', moves by movements
    // only; when it and its variants were made and changed is the server's
    // clock. Its codes, rates, thresholds, a linked variant's share of the
    // article's stock and its prices' validity are typed on its form.
    lanRecordServerFields({.collection = "articles", .madeAt = {"createdAt", "variantes[].createdAt"},
                           .changedAt = {"updatedAt", "variantes[].updatedAt"},
                           .byOperation = {"stockActuel", "variantes[].stockActuel", "createdBy", "createdByName",
                                           "updatedBy", "updatedByName"},
                           .userFields = {"code", "tva", "stockMinimum", "pointsFidelite", "variantes[].code",
                                          "variantes[].tva", "variantes[].stockMinimum",
                                          "variantes[].pourcentageStock", "prix[].dateDebut", "prix[].dateFin"}});
    lanOperationCreates(registry, kOpEnregistrerArticle,
                        {.collection = "articles", .idArgument = "ecriture.article.id",
                         .exists = "Cet article existe déjà", .pressAgainAnswered = true});
}

// --- the save --------------------------------------------------------------------------------

DateTime ArticleSaveService::now() const { return d_.now ? d_.now() : MongoSyncService::now(); }

std::string ArticleSaveService::genererCode() {
    // Deletions and imports leave gaps and out-of-order codes: the count is
    // only where the search starts.
    for (std::int64_t n = d_.db.countArticles() + 1;; ++n) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "PDT%06lld", static_cast<long long>(n));
        if (!d_.db.getArticleByCode(buf)) return buf;
    }
}

bool ArticleSaveService::demandeEmplacement(const ArticleFormState& s) {
    return !s.isEdit() && s.typeArticle == TypeArticle::bien && !s.emplacementTravailId;
}

std::optional<ChoixEmplacement> ArticleSaveService::emplacementUnique(const stocks::EntrepotService& entrepots,
                                                                      const stocks::EmplacementService& emplacements) {
    const auto actifs = entrepots.entrepotsActifs();
    if (actifs.size() != 1) return std::nullopt;
    for (const auto& e : emplacements.getEmplacementsByEntrepot(actifs.front().id))
        if (e.actif) return ChoixEmplacement{actifs.front().id, e.id};
    return std::nullopt;
}

std::optional<std::string> ArticleSaveService::image(const ArticleFormState& s, const std::string& articleId) const {
    if (!s.imageChanged || !s.imagePath || !d_.images) return s.imagePath;
    try {
        if (ImageSyncService::isWebUrl(s.imagePath))
            return d_.images->saveImageFromUrl(kCategorieImages, articleId, *s.imagePath);
        std::ifstream in(*s.imagePath, std::ios::binary);
        if (!in) return s.imagePath;
        std::ostringstream bytes;
        bytes << in.rdbuf();
        if (!in.good() && !in.eof()) return s.imagePath;
        return d_.images->saveImage(bytes.str(), kCategorieImages, articleId);
    } catch (const std::exception&) {
        // The picture is not worth losing the article: it keeps what the form holds.
        return s.imagePath;
    }
}

ArticleEcriture ArticleSaveService::preparer(const ArticleFormState& s, const Article& article) const {
    ArticleEcriture e;
    e.article = article;
    e.creation = !s.isEdit();
    const DateTime t = article.updatedAt;
    const std::string& id = article.id;

    e.variantesActives = s.hasVariantes && !s.variantes.empty();
    if (e.variantesActives)
        for (const auto& v : s.variantes) e.variantes.push_back(v.copyWith({.articleId = id}));
    // The stored article lists what stays stored: its variants under its id,
    // none once they are switched off.
    e.article.variantes = e.variantes;

    for (auto g : s.groupesPrix) {
        g.articleId = id;
        e.groupesPrix.push_back(std::move(g));
    }

    if (e.creation && s.typeArticle == TypeArticle::bien) {
        const auto principal = s.emplacementPrincipalId ? s.emplacementPrincipalId : s.emplacementTravailId;
        if (principal) {
            const bool toutesPropres =
                e.variantesActives && std::all_of(s.variantes.begin(), s.variantes.end(),
                                                  [](const ArticleVariante& v) { return !v.stockLieAuProduit; });
            stocks::StockEmplacement row;
            row.id = stocks::StockEmplacement::buildId(id, *principal);
            row.articleId = id;
            row.emplacementId = *principal;
            row.quantite = toutesPropres ? 0 : ArticleFormState::nombre(s.stockActuel, 0);
            row.createdAt = t;
            row.updatedAt = t;
            e.lignesStock.push_back(row);
        }
        for (const auto& a : s.autresEmplacements) {
            if (!a.emplacementId) continue;
            stocks::StockEmplacement row;
            row.id = stocks::StockEmplacement::buildId(id, *a.emplacementId);
            row.articleId = id;
            row.emplacementId = *a.emplacementId;
            row.quantite = ArticleFormState::nombre(a.quantite, 0);
            row.createdAt = t;
            row.updatedAt = t;
            // Same location twice: the later row is the one kept, in its place.
            auto same = std::find_if(e.lignesStock.begin(), e.lignesStock.end(),
                                     [&](const stocks::StockEmplacement& r) { return r.id == row.id; });
            if (same != e.lignesStock.end())
                *same = row;
            else
                e.lignesStock.push_back(row);
        }
    }

    auto prix = [&](const std::string& entrepotId, const std::string& achat, const std::string& vente,
                    const std::string& tva, const DateTime& creation) {
        stocks::ArticleEntrepot p;
        p.id = stocks::ArticleEntrepot::buildId(id, entrepotId);
        p.articleId = id;
        p.entrepotId = entrepotId;
        p.prixAchat = ArticleFormState::nombre(achat, 0);
        p.prixVente = ArticleFormState::nombre(vente, 0);
        p.tva = ArticleFormState::nombre(tva, 20);
        p.unite = s.unite;
        p.createdAt = creation;
        p.updatedAt = t;
        return p;
    };
    std::set<std::string> entrepotsGardes;
    if (s.entrepotTravailId) {
        DateTime creation = t;
        for (const auto& p : s.prixEntrepots)
            if (p.entrepotId == *s.entrepotTravailId) {
                creation = p.createdAt;
                break;
            }
        e.prixEntrepots.push_back(prix(*s.entrepotTravailId, s.prixAchat, s.prixVente, s.tva, creation));
        entrepotsGardes.insert(*s.entrepotTravailId);
    }
    for (const auto& r : s.autresPrix)
        if (r.entrepotId) entrepotsGardes.insert(*r.entrepotId);
    if (!e.creation) {
        std::set<std::string> vus;
        for (const auto& p : s.prixEntrepots)
            if (!entrepotsGardes.contains(p.entrepotId) && vus.insert(p.entrepotId).second)
                e.entrepotsSansPrix.push_back(p.entrepotId);
    }
    for (const auto& r : s.autresPrix)
        if (r.entrepotId) e.prixEntrepots.push_back(prix(*r.entrepotId, r.prixAchat, r.prixVente, r.tva, t));
    return e;
}

std::vector<RecordPatch> ArticleSaveService::patchesEdition(const ArticleFormState& s, const ArticleEcriture& e,
                                                           const RecordPatchSession& session) {
    namespace pc = patch_collections;
    std::vector<RecordPatch> out;
    Article base = *s.article;
    if (s.variantesOuvertes) base.variantes = *s.variantesOuvertes;
    out.push_back(session.vers(pc::kArticles, base.id, base.toJson(), e.article.toJson()));

    for (const auto& g : e.groupesPrix) {
        const auto ouvert = std::find_if(s.groupesPrixOuverts.begin(), s.groupesPrixOuverts.end(),
                                         [&](const ArticleGroupePrix& o) { return o.id == g.id; });
        if (ouvert == s.groupesPrixOuverts.end())
            out.push_back(RecordPatch::creation(pc::kArticleGroupesPrix, g.id, g.toJson()));
        else
            out.push_back(session.vers(pc::kArticleGroupesPrix, g.id, ouvert->toJson(), g.toJson()));
    }
    for (const auto& o : s.groupesPrixOuverts)
        if (std::none_of(e.groupesPrix.begin(), e.groupesPrix.end(),
                         [&](const ArticleGroupePrix& g) { return g.groupePrixId == o.groupePrixId; }))
            out.push_back(RecordPatch::suppression(pc::kArticleGroupesPrix, o.id));

    for (auto p : e.prixEntrepots) {
        const auto ouvert = std::find_if(s.prixEntrepots.begin(), s.prixEntrepots.end(),
                                         [&](const stocks::ArticleEntrepot& o) { return o.id == p.id; });
        if (ouvert == s.prixEntrepots.end()) {
            out.push_back(RecordPatch::creation(pc::kArticleEntrepots, p.id, p.toJson()));
            continue;
        }
        p.createdAt = ouvert->createdAt;
        out.push_back(session.vers(pc::kArticleEntrepots, p.id, ouvert->toJson(), p.toJson()));
    }
    for (const auto& w : e.entrepotsSansPrix)
        out.push_back(RecordPatch::suppression(pc::kArticleEntrepots, stocks::ArticleEntrepot::buildId(base.id, w)));
    std::erase_if(out, [](const RecordPatch& p) { return p.vide() && p.collection != pc::kArticles; });
    return out;
}

Article ArticleSaveService::enregistrer(const ArticleFormState& s, const std::optional<users::User>& user,
                                        std::optional<ArticleIdentite>& identite) {
    if (!user) throw std::runtime_error("Utilisateur non connecté");
    if (!user->isAdmin && !user->hasFeaturePermission(kModuleCatalogue, kDroitArticles))
        throw ArticleSaveRefused(s.isEdit() ? "Vous n'avez pas le droit de modifier des produits"
                                            : "Vous n'avez pas le droit de créer des produits");
    if (!s.categorieId) throw std::runtime_error("Veuillez sélectionner une catégorie");

    if (s.isEdit())
        identite = ArticleIdentite{s.article->id, s.article->code};
    else if (!identite)
        identite = ArticleIdentite{IsarDatabaseService::generateId("art"), genererCode()};
    const bool comptabilite = d_.parametres && d_.parametres->isComptabiliteActive();

    const DateTime t = now();
    const Article* edite = s.article ? &*s.article : nullptr;
    Article a;
    a.id = identite->id;
    a.code = identite->code;
    a.categorieId = *s.categorieId;
    a.nom = s.nom;
    a.description = texteOuRien(s.description);
    a.codeBarre = texteOuRien(s.codeBarre);
    a.codeProduit = texteOuRien(s.codeProduit);
    if (s.prixParEntrepotActif) {
        // The fields then edit the working warehouse's prices, not the article's own.
        a.prixAchat = edite ? edite->prixAchat : 0;
        a.prixVente = edite ? edite->prixVente : 0;
        a.tva = edite ? edite->tva : 20;
    } else {
        a.prixAchat = ArticleFormState::nombre(s.prixAchat, 0);
        a.prixVente = ArticleFormState::nombre(s.prixVente, 0);
        a.tva = ArticleFormState::nombre(s.tva, 20);
    }
    a.pointsFidelite = ArticleFormState::entier(s.pointsFidelite, 0);
    a.unite = s.unite;
    a.stockMinimum = ArticleFormState::nombre(s.stockMinimum, 0);
    a.stockActuel = edite ? edite->stockActuel : 0;
    a.image = image(s, a.id);
    a.actif = s.actif;
    a.typeArticle = s.typeArticle;
    a.attribuablePrestataire = s.attribuablePrestataire;
    a.variantes = s.variantes;
    a.prix = s.prix;
    if (comptabilite) {
        a.compteVenteId = s.compteVenteId;
        a.compteAchatId = s.compteAchatId;
        a.compteStockId = s.compteStockId;
    }
    a.estDansZoneImpression = s.estDansZoneImpression;
    a.zoneImpressionId = s.zoneImpressionId;
    a.generePass = s.generePass;
    a.periodeActiviteDebut = s.periodeActiviteDebut;
    a.periodeActiviteFin = s.periodeActiviteFin;
    a.createdAt = edite ? edite->createdAt : t;
    a.createdBy = edite ? edite->createdBy : user->id;
    a.createdByName = edite ? edite->createdByName : user->fullName();
    a.updatedAt = t;
    if (edite) {
        a.updatedBy = user->id;
        a.updatedByName = user->fullName();
    }
    if (edite) {
        // Entries of the stored row that could not be read are kept as they were.
        a.variantesIllisibles = edite->variantesIllisibles;
        a.prixIllisibles = edite->prixIllisibles;
    }

    const ArticleEcriture e = preparer(s, a);
    ArticleEcrit avant;
    if (edite) {
        // What the user changed since the form opened, on the article as stored now.
        const auto session = s.patchSession ? s.patchSession : std::make_shared<RecordPatchSession>();
        const auto ecrit = session->appliquer(d_.db, patchesEdition(s, e, *session));
        avant.existait = true;
        avant.ancienneZoneId = edite->estDansZoneImpression ? edite->zoneImpressionId : std::nullopt;
        for (const auto& p : e.prixEntrepots) d_.prixEntrepot.retenirPrix(p);
        for (const auto& w : e.entrepotsSansPrix) d_.prixEntrepot.oublierPrix(a.id, w);
        compterZones(s, avant);
        if (!ecrit.empty() && ecrit.front().is_object()) return Article::fromJson(ecrit.front());
        return a;
    }
    if (d_.db.hasDatabase()) {
        d_.db.runBatchedSyncEvents([&] { avant = appliquerEcritureArticle(d_.db, e); });
    } else {
        // A client machine: the server machine writes all of it in one
        // transaction, once for the key of this user action.
        const Json r = d_.db.repository().runOperation(kOpEnregistrerArticle, lanOperationKey(kOpEnregistrerArticle),
                                                       Json{{"ecriture", e.toJson()}});
        avant = ArticleEcrit::fromJson(r);
    }
    for (const auto& p : e.prixEntrepots) d_.prixEntrepot.retenirPrix(p);
    for (const auto& w : e.entrepotsSansPrix) d_.prixEntrepot.oublierPrix(a.id, w);

    compterZones(s, avant);
    return a;
}

void ArticleSaveService::compterZones(const ArticleFormState& s, const ArticleEcrit& avant) {
    if (!d_.parametres) return;
    // What the stored article held before this write: a retried creation
    // already counted itself. The counts move by their own operation, where
    // the settings are stored, never by a save of the settings copy held here.
    std::map<std::string, int> ecarts;
    const auto& ancienne = avant.ancienneZoneId;
    if (s.estDansZoneImpression && s.zoneImpressionId) {
        if (avant.existait && ancienne == s.zoneImpressionId) return;
        ecarts[*s.zoneImpressionId] += 1;
        if (avant.existait && ancienne) ecarts[*ancienne] -= 1;
    } else if (!s.estDansZoneImpression && avant.existait && ancienne) {
        ecarts[*ancienne] -= 1;
    }
    if (!ecarts.empty()) d_.parametres->compterZones(ecarts);
}

}  // namespace tavrin::catalogue
