// Queries, indicators, exits and supply requests of the stock service. The
// destocking decisions and the receptions live in stock_service_demandes.cpp.
#include "features/stocks/services/stock_service.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <unordered_map>
#include <unordered_set>

#include "core/database/isar_database_service_native.h"
#include "core/database/isar_models/catalogue/article_isar.h"
#include "core/repository/data_repository_interface.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/lan_operations.h"
#include "core/services/mongo_sync_service.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/expression_besoin/services/expression_besoin_service.h"
#include "features/parametres/services/parametres_service.h"
#include "features/stocks/services/emplacement_session_service.h"
#include "features/stocks/services/stock_ecriture.h"
#include "features/stocks/services/stock_lan_operations.h"
#include "features/stocks/services/stock_service_batch.h"
#include "features/stocks/services/stock_valeur.h"
#include "features/users/services/user_service.h"
#include "features/ventes/services/ventes_service.h"
#include "platform/dispatcher.h"
#include "platform/log.h"
#include "platform/sqlite.h"
#include "platform/timed_id.h"

namespace tavrin::stocks {

namespace {

// An ordinary generator: references make no claim of uniqueness.
int stockTirage(int max) {
    // One generator for each thread, seeded at its first use: std::mt19937 must not be drawn from
    // by two threads at once, and this avoids a lock.
    thread_local std::mt19937 gen{std::random_device{}()};
    return std::uniform_int_distribution<int>(0, max)(gen);
}

// Builds the prefix, the UTC date as eight digits, a hyphen and a draw padded to six digits: a
// draw of 4211 ends the reference with "-004211". A four-letter prefix gives 19 characters, well
// within the buffer, and snprintf would cut a longer one rather than overrun.
std::string stockReference(const char* prefix) {
    const DateTime t = MongoSyncService::now().toUtc();
    char buf[48];
    std::snprintf(buf, sizeof buf, "%s%04d%02d%02d-%06d", prefix, t.year(), t.month(), t.day(), stockTirage(999998));
    return buf;
}

// Takes the list by value and filters it in place, so the kept elements stay in their order. The
// predicate says what to keep, hence the negation for erase_if, which removes what matches.
template <class T, class Pred>
std::vector<T> stockGarder(std::vector<T> all, Pred pred) {
    std::erase_if(all, [&](const T& x) { return !pred(x); });
    return all;
}

// An identifier that is absent and one that is empty mean the same thing here: none given.
bool stockRenseigne(const std::optional<std::string>& s) { return s && !s->empty(); }

// An article in low stock, as every screen counts it: goods (a service keeps
// no stock) still in stock at or under their minimum; an article at 0 or
// below is out of stock, not low.
bool enStockBas(bool service, double quantite, double minimum) { return !service && quantite > 0 && quantite <= minimum; }
// Judges by the article's own figure. With a minimum of 5, a stock of 5 is low, 6 is not, and 0 is
// out of stock. getStockStats uses the other form because it counts on the valued quantity.
bool enStockBas(const catalogue::Article& a) {
    return enStockBas(a.typeArticle == catalogue::TypeArticle::service, a.stockActuel, a.stockMinimum);
}

// The identifiers of the catalogue's services (a few rows, read by their
// type alone on the machine that holds the file).
std::unordered_set<std::string> servicesDuCatalogue(IsarDatabaseService& db) {
    std::unordered_set<std::string> out;
    // Without a local file, as on a client machine, there is nothing to query directly, so the
    // articles are read through the repository and filtered here.
    if (!db.hasDatabase()) {
        for (const auto& a : db.getArticles())
            if (a.typeArticle == catalogue::TypeArticle::service) out.insert(a.id);
        return out;
    }
    db.isar().withReadConnection([&](SqliteConnection& c) {
        // Only the identifiers are read, which avoids building every article of the catalogue just
        // to know its type.
        auto& st = c.prepare("SELECT \"businessId\" FROM " + quoteIdentifier(ArticleIsar::schema().name()) +
                             " WHERE \"typeArticle\" = 'service'");
        while (st.step()) out.insert(st.columnText(0));
        // The statement is held by reference and belongs to the connection; the reset ends its
        // read so that it does not stay open after this call.
        st.reset();
    });
    return out;
}

// A movement the system records from a selection of articles: its totals
// from the lines, stamped now; validee records its validation with its
// creation.
MouvementStock mouvementDuSysteme(std::vector<LigneMouvement> lignes, TypeMouvement type, std::string id,
                                  std::string reference, const std::string& magasin,
                                  const std::optional<std::string>& notes, double tva, StatutDemande statut,
                                  bool validee) {
    MouvementStock m;
    // The lines are moved into the movement first, and from here on only m.lignes may be read: the
    // parameter has been emptied.
    m.lignes = std::move(lignes);
    double total = 0;
    for (const auto& l : m.lignes) total += l.quantite * l.prixUnitaire;
    // The clock is read once, so that the date, the creation date and the timestamps of the
    // operations all carry the same instant.
    const DateTime now = MongoSyncService::now();
    const std::string iso = now.toIso8601String();
    m.id = std::move(id);
    m.type = type;
    m.reference = std::move(reference);
    m.date = now;
    m.createdAt = now;
    m.magasin = magasin;
    m.notes = notes;
    m.userId = "Système";
    m.montantTotal = total;
    m.tva = tva;
    // tva is a percentage, not an amount: a total of 1000 at 20 gives 1200, and at 0 the two
    // totals are equal.
    m.montantTTC = total + total * tva / 100;
    m.statut = statut;
    Json quand{{"creation", iso}}, qui{{"creation", "Système"}};
    // An exit is validated by the act of recording it, so it gets both stamps at once. A draft
    // supply request gets its creation stamp only.
    if (validee) {
        quand["validation"] = iso;
        qui["validation"] = "Système";
    }
    m.timestampsOperations = std::move(quand);
    m.utilisateursOperations = std::move(qui);
    return m;
}

}  // namespace

StockService::StockService(IsarDatabaseService& db, expression_besoin::ExpressionBesoinService& expressions,
                           EmplacementSessionService& session, ActeurStock acteur, Aval aval)
    : db_(db), expressions_(expressions), session_(session), acteur_(std::move(acteur)), aval_(std::move(aval)) {
    // Registered only when both services are present, since the callback needs the sales as well
    // as the books. It captures this, so the registration must not outlive the service; this is
    // also passed as the owner under which the destructor withdraws it.
    if (aval_.comptabilite && aval_.ventes)
        aval_.comptabilite->ajouterReposteur(kNatureDestockage, this,
                                             [this](const std::string& id) { refaireSuiteVente(id); });
}

StockService::~StockService() {
    // Tests the same condition as the constructor, so that what was registered is withdrawn and
    // nothing else is. Without this, the accounting service would keep a callback into a destroyed
    // object.
    if (aval_.comptabilite && aval_.ventes) aval_.comptabilite->retirerReposteur(kNatureDestockage, this);
}

StockService& StockService::instance() {
    auto& db = IsarDatabaseService::instance();
    // Built at the first call and shared afterwards. The signed-in user and the two settings are
    // passed as functions, not values, so a change of user or of settings is seen at the next
    // check without rebuilding the service.
    static StockService service(db, expression_besoin::ExpressionBesoinService::instance(),
                                EmplacementSessionService::instance(),
                                [] { return users::UserService::instance().signedInUser(); },
                                Aval{.comptabilite = &comptabilite::ComptabiliteService::instance(),
                                     .ventes = &ventes::VentesService::instance(),
                                     .prixParEntrepot = [] {
                                         return parametres::ParametresService::instance().isPrixParEntrepotActive();
                                     },
                                     .gestionEntrepots = [] {
                                         // The general settings may be absent, in which case
                                         // warehouse management counts as off.
                                         const auto g = parametres::ParametresService::instance().parametresGeneraux();
                                         return g && g->stocks.gestionEntrepots;
                                     }});
    return service;
}

// One counter shared by all the instances. Its value means nothing by itself: it only has to
// differ from the last one for listeners to be told that stock has changed.
ValueNotifier<std::int64_t>& StockService::stockChangeNotifier() {
    static ValueNotifier<std::int64_t> notifier(0);
    return notifier;
}

void StockService::notifyStockChange() {
    // Posted to the main dispatcher because writes may come from other threads while listeners run
    // there. The counter is read and raised inside the task, so two notifications cannot start
    // from the same value. The task captures nothing and may run after the service is gone.
    Dispatcher::main().post([] {
        auto& n = stockChangeNotifier();
        n.set(n.value() + 1);
    });
}

// Refuses by default: no actor function, no signed-in user or no matching "stocks" permission all
// end in the same StockRefusee. An administrator passes without holding the permission.
void StockService::exigerDroit(const char* feature) const {
    const auto user = acteur_ ? acteur_() : std::nullopt;
    if (!user || !(user->isAdmin || user->hasFeaturePermission("stocks", feature)))
        throw StockRefusee(kStockPermissionRefusee);
}

// --- identifiers and references ------------------------------------------------------

std::string StockService::generateId(const std::string& prefix) { return timedId(prefix, MongoSyncService::now()); }
std::string StockService::generateSortieReference() { return stockReference("SOR-"); }
std::string StockService::generateDemandeReference() { return stockReference("DA-"); }
// An entry takes the DA- prefix of supply requests, since a supply request is stored as an entry
// movement.
std::string StockService::generateMouvementReference(TypeMouvement type) {
    switch (type) {
        case TypeMouvement::entree: return generateDemandeReference();
        case TypeMouvement::sortie: return generateSortieReference();
        case TypeMouvement::transfert: return stockReference("TRF-");
    }
    // Reached only by a value outside the enumeration; it still yields a usable reference.
    return generateSortieReference();
}

// --- queries ----------------------------------------------------------------------------

std::vector<MouvementStock> StockService::getMouvements() { return db_.getMouvementsStock(); }

std::vector<MouvementStock> StockService::getMouvementsByType(TypeMouvement type) {
    return db_.getMouvementsStockByType(type);
}

// Newest first. The sort is stable, so movements of the same date keep the order in which they
// were read.
std::vector<MouvementStock> StockService::getEntreesFournisseur(const std::string& fournisseurCode) {
    auto list = db_.getEntreesStockFournisseur(fournisseurCode);
    // The server's list on a client machine keeps the document's order.
    std::stable_sort(list.begin(), list.end(),
                     [](const MouvementStock& a, const MouvementStock& b) { return b.date < a.date; });
    return list;
}

std::optional<MouvementStock> StockService::getMouvementById(const std::string& id) {
    return db_.getMouvementStockById(id);
}

std::vector<MouvementStock> StockService::getMouvementsForArticle(const std::string& articleId) {
    return db_.getMouvementsStockForArticle(articleId);
}

std::vector<MouvementStock> StockService::getMouvementsForPeriod(const DateTime& debut, const DateTime& fin) {
    // The period is widened by a day on each side, so the list can hold movements from just
    // outside it. getMouvementStatsByPeriod uses the exact bounds; its counts therefore need not
    // match the length of this list.
    return db_.getMouvementsStockBetween(debut - std::chrono::hours(24), fin + std::chrono::hours(24));
}

std::vector<MouvementStock> StockService::getSorties() { return db_.getMouvementsStockByType(TypeMouvement::sortie); }

// Supply requests are entry movements told apart by their status: creerDemandeApprovisionnement
// stores them as brouillon, and those already submitted are found here under soumise.
std::vector<MouvementStock> StockService::getDemandesSoumises() {
    return db_.getMouvementsStockByTypeAndStatut(TypeMouvement::entree, StatutDemande::soumise);
}

std::vector<MouvementStock> StockService::getDemandesEnBrouillon() {
    return db_.getMouvementsStockByTypeAndStatut(TypeMouvement::entree, StatutDemande::brouillon);
}

std::vector<catalogue::Article> StockService::getArticles() { return db_.getArticles(); }

std::vector<catalogue::Article> StockService::getArticlesStockBas() {
    return stockGarder(db_.getArticles(), [](const catalogue::Article& a) { return enStockBas(a); });
}

std::vector<catalogue::Article> StockService::getArticlesEnRupture() {
    return stockGarder(db_.getArticles(), [](const catalogue::Article& a) { return a.stockActuel <= 0; });
}

// --- indicators ---------------------------------------------------------------------------

Json StockService::getStockStats() {
    // The valued articles are matched to this set by identifier, so that services can be left out
    // of the low-stock count.
    const auto services = servicesDuCatalogue(db_);
    const std::int64_t totalMouvements = db_.countMouvementsStock();
    const std::int64_t brouillons = db_.countMouvementsStockByTypeAndStatut(TypeMouvement::entree, StatutDemande::brouillon);
    const std::int64_t soumises = db_.countMouvementsStockByTypeAndStatut(TypeMouvement::entree, StatutDemande::soumise);
    const std::int64_t sorties = db_.countMouvementsStockByTypeAndStatut(TypeMouvement::sortie, std::nullopt);
    // The stock valued as the stock screen and the books count it
    // (valeurEnStock), so that every screen shows one value.
    const auto valorises = articlesValorises(db_, aval_.prixParEntrepot && aval_.prixParEntrepot());
    std::int64_t bas = 0, rupture = 0;
    for (const auto& a : valorises) {
        // Counted on the quantity valued, so that the counts and the value agree.
        if (enStockBas(services.contains(a.id), a.stock.quantite, a.stockMinimum)) ++bas;
        if (a.stock.quantite <= 0) ++rupture;
    }
    Json out = Json::object();
    out["totalArticles"] = static_cast<std::int64_t>(valorises.size());
    out["articlesStockBas"] = bas;
    out["articlesEnRupture"] = rupture;
    out["valeurTotale"] = valeurDuStock(valorises);
    out["totalMouvements"] = totalMouvements;
    out["demandesEnBrouillon"] = brouillons;
    out["demandesSoumises"] = soumises;
    out["sortiesEffectuees"] = sorties;
    return out;
}

// Sums the amounts with tax. A transfer counts in totalMouvements but in neither sum, as it brings
// nothing in or out: an entry of 1200, an exit of 500 and a transfer give 3 movements and a
// balance of 700.
Json StockService::getMouvementStatsByPeriod(const DateTime& debut, const DateTime& fin) {
    const auto kept = db_.getMouvementsStockBetween(debut, fin);
    std::int64_t nEntrees = 0, nSorties = 0;
    double mEntrees = 0, mSorties = 0;
    for (const auto& m : kept) {
        if (m.type == TypeMouvement::entree) {
            ++nEntrees;
            mEntrees += m.montantTTC;
        } else if (m.type == TypeMouvement::sortie) {
            ++nSorties;
            mSorties += m.montantTTC;
        }
    }
    Json out = Json::object();
    out["periode"] = Json{{"debut", debut.toIso8601String()}, {"fin", fin.toIso8601String()}};
    out["totalMouvements"] = static_cast<std::int64_t>(kept.size());
    out["entrees"] = Json{{"count", nEntrees}, {"montantTotal", mEntrees}};
    out["sorties"] = Json{{"count", nSorties}, {"montantTotal", mSorties}};
    out["balance"] = mEntrees - mSorties;
    return out;
}

// --- exits ----------------------------------------------------------------------------------

// A variant that keeps its own stock is the one lowered, with its "se_v_"
// row; a variant drawing on the article's stock lowers the article. The row
// taken from carries its owner's figure with it; only goods held without
// any row lower the figure alone.
StockService::LieuDeSortie StockService::lieuDeSortie(const std::string& articleId,
                                                     const std::optional<std::string>& varianteDemandee,
                                                     const std::optional<std::string>& emplacementId) {
    LieuDeSortie lieu;
    // The variant is kept as the owner of the stock unless it is stored and marked as drawing on
    // the article's. A variant that cannot be found is thus treated as having its own stock, and
    // the article's is left alone.
    if (stockRenseigne(varianteDemandee))
        if (const auto v = db_.getArticleVarianteById(*varianteDemandee); !v || !v->stockLieAuProduit)
            lieu.varianteId = varianteDemandee;
    // A place without a row for these goods counts as holding 0.
    const auto quantiteA = [&](const std::string& emplacement) {
        const auto row = lieu.varianteId ? db_.getStockEmplacementByVarianteAndEmplacement(*lieu.varianteId, emplacement)
                                         : db_.getStockEmplacementByArticleAndEmplacement(articleId, emplacement);
        return row ? row->quantite : 0.0;
    };
    // A place named by the caller is final: the exit is taken there even if another row holds
    // more, and the search below is not run.
    if (stockRenseigne(emplacementId)) {
        lieu.emplacementId = emplacementId;
        lieu.stockAvant = quantiteA(*emplacementId);
        return lieu;
    }
    // The largest positive row (the first stored among equals), read inside
    // the write so that two exits never both pick a row one of them empties.
    auto rows = lieu.varianteId ? db_.getStocksEmplacementByVariante(*lieu.varianteId)
                                : stockGarder(db_.getStocksEmplacementByArticle(articleId),
                                              [](const StockEmplacement& r) { return !stockRenseigne(r.varianteId); });
    // Points into rows, which must not change until the result is filled. The comparison is
    // strict, so with 5 at E1, 8 at E2 and 8 at E3 it stays on E2, the first of the two equals.
    const StockEmplacement* best = nullptr;
    for (const auto& r : rows)
        if (r.quantite > 0 && (!best || r.quantite > best->quantite)) best = &r;
    if (best) {
        lieu.emplacementId = best->emplacementId;
        lieu.stockAvant = best->quantite;
        return lieu;
    }
    // No row holds it: the figure alone goes down.
    if (lieu.varianteId) {
        // emplacementId stays empty on this path, which is how the change built by sortieDeLigne
        // says that no row is concerned.
        if (const auto v = db_.getArticleVarianteById(*lieu.varianteId)) lieu.stockAvant = v->stockActuel;
    } else if (const auto a = db_.getArticleById(articleId)) {
        lieu.stockAvant = a->stockActuel;
    }
    return lieu;
}

// Turns a line into a signed change: an exit of 3 becomes -3. The variant comes from the place
// found, not from the line, because the line keeps the variant the user chose even when the stock
// lowered is the article's.
ChangementStock StockService::sortieDeLigne(const LigneMouvement& ligne, const LieuDeSortie& lieu) {
    return {.articleId = ligne.articleId,
            .varianteId = lieu.varianteId,
            .emplacementId = lieu.emplacementId,
            .quantite = -ligne.quantite};
}

// No active location gives nullopt, which lieuDeSortie takes as leave to pick the row itself.
std::optional<std::string> StockService::emplacementDeSortie() const {
    const auto& e = session_.emplacementActif();
    return e ? std::optional<std::string>(e->id) : std::nullopt;
}

// Accepts a reference drawn elsewhere only if it starts with SOR-, has at most 40 characters and
// uses nothing but ASCII letters, digits and hyphens. Those of generateSortieReference, 19
// characters long, pass. The ranges are written out so that the answer does not depend on the
// locale.
bool StockService::referenceDeSortieRecevable(const std::string& reference) {
    if (!reference.starts_with("SOR-") || reference.size() > 40) return false;
    return std::all_of(reference.begin(), reference.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
    });
}

std::string StockService::effectuerSortie(const std::vector<ArticleSelectionne>& articles,
                                          const std::optional<std::string>& beneficiaire, const std::string& magasin,
                                          const std::string& motif, const std::optional<std::string>& notes,
                                          const std::optional<std::string>& mouvementId,
                                          const std::optional<std::string>& reference) {
    // Checked before the branch, so a user without the right is refused on a client machine before
    // any request is sent.
    exigerDroit("sortie_stock");
    EmplacementSource source;
    // The working location belongs to this machine's session, so it is read here and sent along.
    // The server's session may be at another place, and the goods would then leave from there.
    if (const auto& e = session_.emplacementActif()) source = {.id = e->id, .nom = e->nom};
    // A client machine stores nothing itself: the whole exit is sent as one operation. Optional
    // arguments are left out when absent, so that the receiver can tell "none given" from an empty
    // text.
    if (!db_.hasDatabase()) {
        Json args{{"articles", articlesSelectionnesVersJson(articles)}, {"magasin", magasin}, {"motif", motif}};
        if (beneficiaire) args["beneficiaire"] = *beneficiaire;
        if (notes) args["notes"] = *notes;
        if (mouvementId) args["mouvementId"] = *mouvementId;
        if (reference) args["reference"] = *reference;
        if (source.id) args["emplacementSourceId"] = *source.id;
        if (source.nom) args["emplacementSourceNom"] = *source.nom;
        // The movement id serves twice: as the key under which a repeated request meets its first
        // result, and in the arguments as the id of the movement to store.
        const Json r = stockSurServeur(db_, kOpEffectuerSortie, mouvementId, args);
        notifyStockChange();
        return r.at("mouvementId").get<std::string>();
    }
    return effectuerSortieDepuis(articles, beneficiaire, magasin, motif, notes, mouvementId, source, reference);
}

std::string StockService::effectuerSortieDepuis(const std::vector<ArticleSelectionne>& articles,
                                                const std::optional<std::string>& beneficiaire,
                                                const std::string& magasin, const std::string& motif,
                                                const std::optional<std::string>& notes,
                                                const std::optional<std::string>& mouvementId,
                                                const EmplacementSource& source,
                                                const std::optional<std::string>& reference) {
    // Checked here as well, because this method takes the source from its caller and can be
    // entered without going through effectuerSortie.
    exigerDroit("sortie_stock");
    bool dejaLa = false;
    // The lookup, the reading of prices and stock, the movement and the stock changes form one
    // write: a failure at any step leaves neither a movement without its stock change nor the
    // reverse.
    const std::string id = enUnTout([&] {
        // The search for an earlier result is made inside the write, so two tries with the same id
        // cannot both find nothing and both take the goods out. A repeated call returns the stored
        // id and changes nothing.
        if (mouvementId)
            if (const auto stockee = db_.getMouvementStockById(*mouvementId)) {
                dejaLa = true;
                return stockee->id;
            }
        // The price and the stock before as stored, read in this write: the
        // selection's copies are the screen's, taken earlier (another
        // machine's exit meanwhile, or a till's figures), and the entry
        // values the goods at this price.
        std::vector<LigneMouvement> lignes;
        // Runs parallel to lignes: the place at index i is where line i takes its goods. Both must
        // be filled in the same pass, as the changes are built from the pairs.
        std::vector<LieuDeSortie> lieux;
        for (const auto& a : articles) {
            const LieuDeSortie lieu = lieuDeSortie(a.articleId, a.varianteId, source.id);
            const auto stocke = db_.getArticleById(a.articleId);
            // An article that is no longer stored falls back on the selection's price, name and
            // code, so that the line can still be written.
            const double prix = stocke ? stocke->prixAchat : a.prixAchat;
            lignes.push_back(LigneMouvement{.articleId = a.articleId,
                                            .articleNom = stocke ? stocke->nom : a.nom,
                                            .articleCode = stocke ? stocke->code : a.code,
                                            .quantite = a.quantite,
                                            .prixUnitaire = prix,
                                            .stockAvant = lieu.stockAvant,
                                            .stockApres = lieu.stockAvant - a.quantite,
                                            .varianteId = a.varianteId,
                                            .varianteNom = a.varianteNom});
            lieux.push_back(lieu);
        }
        // A reference that is not acceptable is replaced by a new one, not refused. The exit
        // carries no tax and is recorded as delivered and validated, since the goods leave at
        // once.
        MouvementStock m = mouvementDuSysteme(std::move(lignes), TypeMouvement::sortie,
                                              mouvementId.value_or(generateId("SOR")),
                                              reference && referenceDeSortieRecevable(*reference)
                                                  ? *reference
                                                  : generateSortieReference(),
                                              magasin, notes, 0, StatutDemande::livree, true);
        m.motif = motif;
        m.beneficiaire = beneficiaire;
        // The working location of the session, if any. Without one these two fields stay empty,
        // and the row each line was taken from is known only through lieux.
        m.emplacementSourceId = source.id;
        m.emplacementSourceNom = source.nom;
        db_.addMouvementStock(m);
        std::vector<ChangementStock> changements;
        // Reads m.lignes because lignes was moved into the movement above. Taking the places
        // already found, rather than searching again, keeps each change in line with the
        // stockAvant written on its line.
        for (std::size_t i = 0; i < m.lignes.size(); ++i) changements.push_back(sortieDeLigne(m.lignes[i], lieux[i]));
        // The entry joins the exit's commit, as a savepoint that fails alone.
        changerStock(db_, aval_.comptabilite, changements, PosteStock::mouvement, &m);
        return m.id;
    });
    // Told only after the write has ended, so that a listener reading the stock finds the new
    // figures. A repeated call moved nothing and tells no one, and a failed write throws before
    // reaching this line.
    if (!dejaLa) notifyStockChange();
    return id;
}

std::string StockService::creerDemandeApprovisionnement(const std::vector<ArticleSelectionne>& articles,
                                                        const std::string& magasin,
                                                        const std::optional<std::string>& notes, double tva,
                                                        const std::optional<std::string>& mouvementId) {
    // On a client machine the request is drafted by the server, under the movement id when the
    // screen drew one. The prices sent serve only for articles the server does not have stored.
    if (!db_.hasDatabase()) {
        Json args{{"articles", articlesSelectionnesVersJson(articles)}, {"magasin", magasin}, {"tva", tva}};
        if (notes) args["notes"] = *notes;
        if (mouvementId) args["mouvementId"] = *mouvementId;
        const Json r = stockSurServeur(db_, kOpCreerDemandeApprovisionnement, mouvementId, args);
        notifyStockChange();
        return r.at("mouvementId").get<std::string>();
    }
    const std::string id = db_.runBatchedSyncEvents([&] {
        // A repeated press with the same id gets the first draft's id back, whatever its articles
        // now say. The check is made in the same batch as the write that stores the draft.
        if (mouvementId && db_.getMouvementStockById(*mouvementId)) return *mouvementId;
        std::vector<LigneMouvement> lignes;
        for (const auto& a : articles) {
            // Starts from the screen's copies and replaces them with the stored price and stock
            // when the article is found, as the copies may be out of date.
            double prix = a.prixAchat, stock = a.stockDisponible;
            if (const auto stocke = db_.getArticleById(a.articleId)) {
                prix = stocke->prixAchat;
                stock = stocke->stockActuel;
            }
            // stockAvant and stockApres are the same figure because a request moves nothing: with
            // 500 in stock and 4 requested, both say 500.
            lignes.push_back(LigneMouvement{.articleId = a.articleId,
                                            .articleNom = a.nom,
                                            .articleCode = a.code,
                                            .quantite = a.quantite,
                                            .prixUnitaire = prix,
                                            .stockAvant = stock,
                                            .stockApres = stock});
        }
        // Stored as a draft entry with no validation stamp; the tax rate given by the caller goes
        // into the total with tax.
        const MouvementStock m = mouvementDuSysteme(std::move(lignes), TypeMouvement::entree,
                                                    mouvementId.value_or(generateId("DA")),
                                                    generateDemandeReference(), magasin, notes, tva,
                                                    StatutDemande::brouillon, false);
        db_.addMouvementStock(m);
        return m.id;
    });
    notifyStockChange();
    return id;
}

// --- JSON forms between machines --------------------------------------------------------------

Json articlesSelectionnesVersJson(const std::vector<ArticleSelectionne>& articles) {
    // Writes an array even for an empty selection. The two variant keys appear only when set, so
    // that the reading side gets them back as absent rather than as empty strings.
    Json out = Json::array();
    for (const auto& a : articles) {
        Json j{{"articleId", a.articleId}, {"nom", a.nom},         {"code", a.code},
               {"prixAchat", a.prixAchat}, {"prixVente", a.prixVente}, {"stockDisponible", a.stockDisponible},
               {"quantite", a.quantite}};
        if (a.varianteId) j["varianteId"] = *a.varianteId;
        if (a.varianteNom) j["varianteNom"] = *a.varianteNom;
        out.push_back(std::move(j));
    }
    return out;
}

// The counterpart of articlesSelectionnesVersJson. Anything but an array gives an empty selection,
// and a missing number reads as 0: a line without a quantity arrives with 0, a quantity the tests
// expect to be refused.
std::vector<ArticleSelectionne> articlesSelectionnesDepuisJson(const Json& j) {
    std::vector<ArticleSelectionne> out;
    if (!j.is_array()) return out;
    for (const auto& a : j)
        out.push_back(ArticleSelectionne{.articleId = json::stringOr(a, "articleId", ""),
                                         .nom = json::stringOr(a, "nom", ""),
                                         .code = json::stringOr(a, "code", ""),
                                         .prixAchat = a.value("prixAchat", 0.0),
                                         .prixVente = a.value("prixVente", 0.0),
                                         .stockDisponible = a.value("stockDisponible", 0.0),
                                         .quantite = a.value("quantite", 0.0),
                                         .varianteId = json::optString(a, "varianteId"),
                                         .varianteNom = json::optString(a, "varianteNom")});
    return out;
}

}  // namespace tavrin::stocks
