/*
 * Holds the working state of a sales counter: catalogue, stock, prices, settings, cart and the
 * list of articles shown. Reads run through a worker into a result object, which a task posted to
 * the main queue applies to the members before the screen is told by bit flags what changed. Full
 * loads carry a generation number so that an older one cannot overwrite a newer one, while the
 * lighter article reload runs one at a time and remembers that another was asked for. When the
 * server stops answering, the data already read stays in place and a timer retries until a read
 * succeeds. The order in start matters, because the user found first decides which saved searches,
 * view mode and cart are taken up.
 */
#include "features/ventes/screens/pos_state.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <unordered_set>
#include <utility>

#include "core/database/isar_database_service_native.h"
#include "core/repository/data_repository_core.h"
#include "core/repository/lan_http.h"
#include "core/repository/list_channel.h"
#include "core/repository/posted_value_notifier.h"
#include "core/services/lan_operations.h"
#include "features/catalogue/services/promotion_service.h"
#include "features/parametres/services/parametres_service.h"
#include "features/personnel/services/personnel_service.h"
#include "features/stocks/services/article_entrepot_service.h"
#include "features/stocks/services/emplacement_session_service.h"
#include "features/stocks/services/entrepot_service.h"
#include "features/users/services/user_service.h"
#include "features/ventes/services/caisse_service.h"
#include "features/ventes/services/ventes_paiements_serveur.h"
#include "features/ventes/services/ventes_service.h"
#include "platform/clock.h"
#include "platform/dispatcher.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/preferences.h"
#include "platform/text.h"

namespace tavrin::ventes::pos {

using catalogue::Article;
using catalogue::ArticleVariante;
using catalogue::TypeArticle;

// Works out the rights once from the user. Without a user the struct keeps its default values; an
// effective administrator gets each right below without a look at the feature permissions.
PosPermissions PosPermissions::pour(const std::optional<users::User>& user) {
    PosPermissions p;
    if (!user) return p;
    const bool admin = users::UserService::isEffectiveAdmin(*user);
    // The test for an administrator comes first and short-circuits, so the keys matter for
    // ordinary users alone.
    auto f = [&](const char* key) { return admin || user->hasFeaturePermission("pos", key); };
    p.ajouterArticle = f("panier_ajouter_article");
    p.ajouterVariante = f("panier_ajouter_variante");
    p.ajouterAvecPrestataire = f("panier_ajouter_avec_prestataire");
    p.modifierQuantite = f("panier_modifier_quantite");
    p.supprimerLigne = f("panier_supprimer_ligne");
    p.viderPanier = f("panier_vider");
    p.remiseLigne = f("panier_remise_ligne");
    p.remiseGlobale = f("panier_remise_globale");
    p.saisirPrix = f(kDroitSaisirPrix);
    p.selectionnerClient = f("panier_selectionner_client");
    p.creerClient = f("pos_client_creer");
    p.modifierClient = f("pos_client_modifier");
    p.encaisser = f("paiement_encaisser");
    p.imprimerTicket = f("paiement_imprimer_ticket");
    p.voirHistorique = f("ventes_historique");
    p.fermerCaisse = f("caisse_fermer");
    p.ouvrirCaisse = f("caisse_ouvrir");
    p.consulterCaisse = f("caisse_consulter");
    p.creerCommande = f("commande_creer");
    p.consulterCommandes = f("commande_consulter");
    // Seeing all orders hangs on the same key as consulting them, so the two flags go on or off
    // together.
    p.voirToutesCommandes = f("commande_consulter");
    p.chargerCommandePanier = f("commande_charger_panier");
    p.encaisserCommande = f("commande_encaisser");
    return p;
}

// What a load reads away from the main thread.
struct PosState::LoadResult {
    std::vector<Article> articles;
    std::vector<ArticleVariante> variantes;
    std::vector<catalogue::Famille> familles;
    std::vector<catalogue::Categorie> categories;
    std::vector<catalogue::Formule> formules;
    std::vector<clients::TableSalle> tables;
    std::vector<personnel::Personnel> prestataires;
    PromotionsMap promotions;
    std::vector<stocks::Emplacement> emplacementsPdv, emplacementsStock;
    StockMap stockMap;
    std::unordered_map<std::string, double> vendus;
    // A new blank sale made with the load. applyLoad takes it over when the cart has no lines and
    // drops it otherwise.
    Vente brouillon;
    // Set when a read threw. The other fields may then be half filled, and applyLoad uses none of
    // them except serveurAbsent.
    std::optional<std::string> erreur;
    bool serveurAbsent = false;
};

// Carries the lighter reload, which leaves cart, session, families and settings alone. The
// variants travel both ways: copied in from the held index, given their new stock by the worker,
// then indexed again by applyRefresh.
struct PosState::RefreshResult {
    std::vector<Article> articles;
    std::vector<ArticleVariante> variantes;
    // Stays false without a working warehouse; applyRefresh then keeps the locations and the stock
    // map it already had.
    bool avecEmplacement = false;
    std::vector<stocks::Emplacement> emplacementsStock;
    StockMap stockMap;
    std::unordered_map<std::string, double> vendus;
    // Asked by the cashier: the Favoris take the counts read here.
    bool favoris = false;
    std::optional<std::string> erreur;
    bool serveurAbsent = false;
};

namespace {

// How often a counter that lost its server asks it whether it answers again.
constexpr std::chrono::seconds kSondeServeur{2};

// The server did not answer (as opposed to a refusal or unreadable data).
bool posServeurAbsent(const std::exception& e) {
    // Tells a lost server by the exception type or, for the error that has no type of its own
    // here, by its exact text. The conversion to std::string makes the comparison one of
    // characters and not of pointers.
    return dynamic_cast<const LanReadError*>(&e) || dynamic_cast<const LanConnectionError*>(&e) ||
           e.what() == std::string(DataRepositoryCore::kNotConnected);
}

// Cuts the first "Exception: " (11 characters) out of the text wherever it stands, so "Exception:
// Caisse fermée" is shown as "Caisse fermée". A text without it comes back unchanged.
std::string posTexteErreur(const std::exception& e) {
    std::string t = e.what();
    if (auto p = t.find("Exception: "); p != std::string::npos) t.erase(p, 11);
    return t;
}

// One pass over the stock rows, kept in two shapes: totaux sums by variant or article id across
// locations, lignes keeps the rows by location id. pdv holds the working warehouse's own
// locations, stock those whose quantities count.
struct PosLecturesStock {
    std::vector<stocks::Emplacement> pdv, stock;
    std::unordered_map<std::string, double> totaux;
    std::map<std::string, std::vector<stocks::StockEmplacement>> lignes;
};

// The counted locations of the working warehouse and their stock rows.
PosLecturesStock posLireStocks(IsarDatabaseService& db, const std::string& entrepotId, bool multi) {
    PosLecturesStock out;
    // With several warehouses the locations are read once and split below; with one, the query is
    // already narrowed to it and its result serves as the counted list too.
    const auto lus = multi ? db.getEmplacements() : db.getEmplacementsByEntrepot(entrepotId);
    for (const auto& e : lus)
        if (e.entrepotId == entrepotId) out.pdv.push_back(e);
    if (multi) {
        std::unordered_set<std::string> comptes;
        // A warehouse counts when it is active and either of the type entrepot or the working one
        // itself. An inactive working warehouse therefore still fills pdv but adds nothing to the
        // counted stock.
        for (const auto& w : db.getEntrepots())
            if (w.actif && (w.type == stocks::TypeEmplacement::entrepot || w.id == entrepotId)) comptes.insert(w.id);
        for (const auto& e : lus)
            if (comptes.count(e.entrepotId)) out.stock.push_back(e);
    } else {
        out.stock = lus;
    }
    for (const auto& e : out.stock) {
        auto rows = db.getStocksEmplacementByEmplacement(e.id);
        // A variant's row counts for the variant, not for its product. With rows of 3 and 2 for
        // article A in two locations and a row of 4 for its variant V, the totals are A = 5 and V
        // = 4.
        for (const auto& r : rows) out.totaux[r.varianteId ? *r.varianteId : r.articleId] += r.quantite;
        // The rows are moved out here, so the summing above has to come first.
        out.lignes[e.id] = std::move(rows);
    }
    return out;
}

}  // namespace

PosState::PosState(Services services, PosDialogs& dialogs) : s_(std::move(services)), dialogs_(dialogs) {}

PosState::~PosState() {
    // The cart is put away while the members are still whole. Lowering the flag afterwards turns
    // tasks that are still queued into no-ops.
    garderPanier();
    *alive_ = false;
}

namespace {
std::string gardeCle(const std::optional<users::User>& u) { return u ? u->id : std::string(); }
}  // namespace

// Hands the cart to the keeper under the user's id, or makes the keeper forget it when nothing
// should be taken up again. mainGarde_ is the value obtained in reprendrePanier, so that call has
// to come first.
void PosState::garderPanier() {
    if (!s_.garde) return;
    const std::string cle = gardeCle(currentUser_);
    // A payment under way may be stored already: its cart is not taken up
    // again as if unpaid. An empty cart leaves nothing to keep.
    if (busy_ || !venteEnCours_ || venteEnCours_->lignes.empty()) {
        s_.garde->oublier(cle, mainGarde_);
        return;
    }
    // The sale goes with what surrounds it: order, client, third-party cover, table and pending
    // validation. reprendrePanier puts back the same fields, so a field added here must be added
    // there as well, or it is lost when the counter reopens.
    s_.garde->garder(cle, PosPanierGarde::Panier{.vente = *venteEnCours_,
                                                 .commande = commandeChargee_,
                                                 .client = clientSelectionne_,
                                                 .nbVentesClient = nbVentesClient_,
                                                 .tiersPayant = tiersPayant_,
                                                 .tiersPayantNom = tiersPayantNom_,
                                                 .regles = reglesCouverture_,
                                                 .tableId = tableId_,
                                                 .tableNom = tableNom_,
                                                 .salleNom = salleNom_,
                                                 .validation = validationEnAttente_},
                     mainGarde_);
}

void PosState::reprendrePanier() {
    if (!s_.garde) return;
    // Taken before the look at a kept cart, so that garderPanier has its value even when there was
    // nothing to take up.
    mainGarde_ = s_.garde->prendreMain(gardeCle(currentUser_));
    auto p = s_.garde->reprendre(gardeCle(currentUser_));
    if (!p) return;
    venteEnCours_ = std::move(p->vente);
    commandeChargee_ = std::move(p->commande);
    clientSelectionne_ = std::move(p->client);
    nbVentesClient_ = p->nbVentesClient;
    tiersPayant_ = std::move(p->tiersPayant);
    tiersPayantNom_ = std::move(p->tiersPayantNom);
    reglesCouverture_ = std::move(p->regles);
    tableId_ = std::move(p->tableId);
    tableNom_ = std::move(p->tableNom);
    salleNom_ = std::move(p->salleNom);
    validationEnAttente_ = std::move(p->validation);
    changed(cPanier | cClient);
}

// The argument is a set of bits, so one call can announce several zones, as cPanier | cClient
// does. Without a listener it does nothing.
void PosState::changed(unsigned what) {
    if (onChanged_) onChanged_(what);
}

// Queues a task for the main thread. The flag is shared, so it outlives this object, and it is
// tested when the task runs rather than when it is queued: a screen closed in between receives
// nothing.
void PosState::post(std::function<void()> fn) {
    auto alive = alive_;
    auto task = [alive, fn = std::move(fn)] {
        if (*alive) fn();
    };
    if (s_.main)
        s_.main->post(std::move(task));
    else
        Dispatcher::main().post(std::move(task));
}

// Same delivery as post, but the function returned holds copies of the flag and the queue instead
// of this object. A worker can keep it and call it without touching a member.
std::function<void(std::function<void()>)> PosState::posteur() const {
    auto alive = alive_;
    auto main = s_.main;
    return [alive, main](std::function<void()> fn) {
        auto task = [alive, fn = std::move(fn)] {
            if (*alive) fn();
        };
        if (main)
            main->post(std::move(task));
        else
            Dispatcher::main().post(std::move(task));
    };
}

// Without a worker the read runs at once on the calling thread and is finished when this returns.
// The result still goes through the queue, so callers must not expect it to be applied yet.
void PosState::runWorker(std::function<void()> fn) {
    if (s_.worker)
        s_.worker(std::move(fn));
    else
        fn();
}

void PosState::start() {
    // Has to come first: it sets currentUser_, from which the keys of the saved searches, the view
    // mode and the kept cart are made.
    loadPermissions();
    loadSavedSearches();
    loadViewMode();
    // Comes before loadData, which copies the selected client to price the promotions. applyLoad
    // will also find the lines taken up here and leave them in place of its blank draft.
    reprendrePanier();
    loadParametres();
    loadData(false);
    // Subscriptions from an earlier start are dropped before new ones are added to the list.
    suivis_.clear();
    auto alive = alive_;
    if (s_.refreshCounter)
        suivis_.push_back(s_.refreshCounter->listen([this, alive](const int&) {
            if (*alive) suivreServeur();
        }));
    // The list sent by the stream is ignored. refreshArticles reads the articles again, because
    // they still need their group prices and the stock of the working warehouse.
    if (s_.articleStream)
        suivis_.push_back(s_.articleStream->listen([this, alive](const std::vector<Article>&) {
            if (*alive) refreshArticles();
        }));
    if (s_.lanOnline)
        suivis_.push_back(s_.lanOnline->listen([this, alive](const bool& online) {
            if (!*alive) return;
            if (online && (errorMessage_ || serveurAbsent_)) suivreServeur();
            // A machine the server removed hears it from the feed, as fast
            // as a price, and stops selling until it joins again.
            if (!online && posteRetire() && serveurAbsent_ != std::string(kLanPosteRetire)) {
                // Reached once for this reason: when it is already recorded, the test above fails,
                // so repeated offline notices do not redraw the screen.
                serveurPerdu(kLanPosteRetire);
                changed(cChargement);
            }
        }));
}

// Chooses the reload by what is held. After an error or a lost server, session, tables and
// families may be missing or old, which calls for the full load; otherwise the article reload is
// enough. A hidden counter does neither.
void PosState::suivreServeur() {
    if (!shown_) return;
    if (errorMessage_ || serveurAbsent_)
        loadData(true);
    else
        refreshArticles();
}

// Records why the server is gone and starts the repeating probe. A second call replaces the reason
// but leaves the running timer alone, so there are not two probes at a time.
void PosState::serveurPerdu(std::string raison) {
    serveurAbsent_ = std::move(raison);
    if (sondeServeur_.active()) return;
    auto alive = alive_;
    sondeServeur_ = Clock::instance().startTimer(std::chrono::duration_cast<Duration>(kSondeServeur), true,
                                                 [this, alive] {
                                                     // The till's own look at its server.
                                                     const LanBackgroundScope own;
                                                     if (*alive) sonderServeur();
                                                 });
}

// One tick of the probe. applyLoad and applyRefresh clear serveurAbsent_ without touching the
// timer, so it is this function that stops it, on the tick that follows.
void PosState::sonderServeur() {
    if (!serveurAbsent_) {
        sondeServeur_.reset();
        return;
    }
    // A read of the server on the worker; one at a time (a reload under way
    // takes this one with it). Its success clears the state.
    if (!shown_) return;
    // Until one load has been applied there is nothing for an article reload to build on, so the
    // full load is tried again.
    if (errorMessage_ || !donneesChargees_)
        loadData(true);
    else
        refreshArticles();
}

// A guard for actions that need the server. It asks nothing over the network: it goes by the last
// known state and shows the recorded reason as a warning when it refuses.
bool PosState::serveurJoignable() {
    if (!serveurAbsent_) return true;
    message("Erreur: " + *serveurAbsent_, PosMessage::warning);
    return false;
}

// The rights are computed here and then held, so a change in the user's permissions shows after
// the next call and not before.
void PosState::loadPermissions() {
    currentUser_ = s_.currentUser ? s_.currentUser() : std::nullopt;
    permissions_ = PosPermissions::pour(currentUser_);
}

void PosState::loadSavedSearches() {
    savedSearches_.clear();
    const auto key = savedSearchesKey(currentUser_ ? std::optional<std::string>(currentUser_->id) : std::nullopt);
    // An entry that cannot be parsed is left out of the list. The next persistSavedSearches writes
    // the list as it then stands, without that entry.
    if (auto list = s_.preferences.getStringList(key)) {
        for (const auto& t : *list)
            if (auto s = PosSavedSearch::fromJsonText(t)) savedSearches_.push_back(std::move(*s));
    }
    changed(cRecherches);
}

namespace {
// The position in this table is the numeric value of ViewMode, used as such for reading and
// writing. A new mode needs its name at the matching place and a larger bound in loadViewMode.
constexpr const char* kViewModes[] = {"grid", "list", "kanban"};
}  // namespace

void PosState::loadViewMode() {
    const auto key = viewModeKey(currentUser_ ? std::optional<std::string>(currentUser_->id) : std::nullopt);
    // The grid stands when nothing was stored or the stored word matches none of the names.
    viewMode_ = ViewMode::grid;
    if (auto mode = s_.preferences.getString(key))
        for (int i = 0; i < 3; ++i)
            if (*mode == kViewModes[i]) viewMode_ = static_cast<ViewMode>(i);
}

void PosState::setViewMode(ViewMode m) {
    viewMode_ = m;
    try {
        s_.preferences.setString(viewModeKey(currentUser_ ? std::optional<std::string>(currentUser_->id) : std::nullopt),
                                 kViewModes[static_cast<int>(m)]);
    } catch (const std::exception&) {
        // An unwritable preferences file: the view changes for this visit only.
    }
}

// The settings as a worker reads them; none of the flags when the read failed.
struct PosState::ParametresLus {
    bool ok = false;
    bool gestionCommandes = true, gestionAssignationServices = false, catalogueFamilles = true,
         gestionFormulesActive = false, stocksNegatifs = false, griserArticlesRupture = false,
         autoriserAcomptes = false, gestionEntrepots = false, gestionTables = false;
};

void PosState::loadParametres() {
    // Numbered on the main thread before the read starts, so that applyParametres can tell the
    // latest request from one overtaken by it.
    const std::uint64_t generation = ++generationParametres_;
    auto r = std::make_shared<ParametresLus>();
    auto& parametres = s_.parametres;
    auto poster = posteur();
    runWorker([this, r, generation, &parametres, poster] {
        try {
            parametres.initialize();
            const auto modules = parametres.parametresModules();
            // A local copy of the module list: the pointers that trouver returns lead into it and
            // stay valid until the end of this block.
            const std::vector<parametres::ParametreModule> liste = modules ? modules->modules : decltype(liste){};
            auto trouver = [&](const char* id) -> const parametres::ParametreModule* {
                for (const auto& m : liste)
                    if (m.id == id) return &m;
                return nullptr;
            };
            const auto* pos = trouver("pos");
            // A missing module fails the whole read rather than one switch, and the counter then
            // falls back on its defaults.
            if (!pos) throw std::runtime_error("Module POS non trouvé");
            const auto* cat = trouver("catalogue");
            if (!cat) throw std::runtime_error("Module catalogue non trouvé");
            // An absent or null value gives the default passed in. A value of another type throws,
            // so a text such as "oui" in one switch discards the settings read before it too.
            auto booleen = [](const Json& specifiques, const char* key, bool absent) {
                const Json* v = json::find(specifiques, key);
                if (!v || v->is_null()) return absent;
                if (!v->is_boolean()) throw std::runtime_error(std::string("Paramètre invalide: ") + key);
                return v->get<bool>();
            };
            r->catalogueFamilles = booleen(cat->parametresSpecifiques, "gestionFamillesActive", true);
            r->gestionFormulesActive = booleen(cat->parametresSpecifiques, "gestionFormulesActive", false);
            r->gestionAssignationServices = booleen(pos->parametresSpecifiques, "gestionAssignationServices", false);
            const auto g = parametres.parametresGeneraux();
            // Without general settings orders stay on, whereas the switches below turn off.
            r->gestionCommandes = g ? g->commandesRdv.gestionCommandes : true;
            r->stocksNegatifs = g && g->stocks.stocksNegatifs;
            r->griserArticlesRupture = g && g->ventes.griserArticlesRupture;
            r->autoriserAcomptes = g && g->ventes.autoriserAcomptes;
            r->gestionEntrepots = g && g->stocks.gestionEntrepots;
            r->gestionTables = g && g->clients.gestionTables;
            // Set last: an exception halfway leaves it false, and applyParametres then ignores the
            // values already read.
            r->ok = true;
        } catch (const std::exception& e) {
            log::warning(std::string("POS: paramètres: ") + e.what());
            r->ok = false;
        }
        // Posted after a failure as well, since the counter waits for this answer before it
        // settles parametresCharges_.
        poster([this, generation, r] { applyParametres(generation, r); });
    });
}

void PosState::applyParametres(std::uint64_t generation, std::shared_ptr<ParametresLus> r) {
    // A read started before a newer one brings older settings.
    if (!shown_ || generation != generationParametres_) return;
    if (r->ok) {
        gestionCommandes_ = r->gestionCommandes;
        gestionAssignationServices_ = r->gestionAssignationServices;
        catalogueFamilles_ = r->catalogueFamilles;
        gestionFormulesActive_ = r->gestionFormulesActive;
        stocksNegatifs_ = r->stocksNegatifs;
        griserArticlesRupture_ = r->griserArticlesRupture;
        autoriserAcomptes_ = r->autoriserAcomptes;
        gestionEntrepots_ = r->gestionEntrepots;
        gestionTables_ = r->gestionTables;
        // Follows the order switch on each applied read, which also undoes a panel opened or
        // closed since the last one.
        showCommandesPanel_ = gestionCommandes_;
    } else {
        // The counter still works on defaults; the set-menu switch keeps its value.
        gestionCommandes_ = true;
        showCommandesPanel_ = true;
        gestionAssignationServices_ = false;
        catalogueFamilles_ = true;
        stocksNegatifs_ = griserArticlesRupture_ = autoriserAcomptes_ = gestionEntrepots_ = gestionTables_ = false;
    }
    parametresCharges_ = true;
    // The cards' stock marks follow the stock switch.
    changed(cParametres | cArticles);
}

bool PosState::gestionFamillesActive() const {
    // Decided once both the settings and the data are in, whichever ends first:
    // families found in the data win over the catalogue switch.
    if (!parametresCharges_ || !donneesChargees_) return true;
    // With the catalogue switch off, one family in the data gives true and none gives false. With
    // the switch on the result is true either way.
    return !familles_.empty() || catalogueFamilles_;
}

// Either switch is enough, for sales or for orders. The answer decides whether the stock reads
// cover the other warehouses too.
bool PosState::multiEntrepot() const {
    const auto g = s_.parametres.parametresGeneraux();
    return g && (g->ventes.venteMultiEntrepot || g->ventes.commandeMultiEntrepot);
}

// The full load. User, working location, warehouse mode and client are copied here on the calling
// thread, so the worker sees one consistent set even if the cashier changes client meanwhile. A
// silent load does not raise the loading mark.
void PosState::loadData(bool silent) {
    if (!shown_) return;
    if (!silent) {
        isLoading_ = true;
        changed(cChargement);
    }
    const std::uint64_t generation = ++generation_;
    const auto user = s_.currentUser ? s_.currentUser() : std::nullopt;
    const auto actif = s_.emplacementSession.emplacementActif();
    const bool multi = multiEntrepot();
    const auto client = clientSelectionne_;
    auto r = std::make_shared<LoadResult>();
    auto session = std::make_shared<std::optional<SessionCaisse>>();
    runWorker([this, r, user, actif, multi, client, generation, silent, session] {
        auto& db = s_.db;
        // A server that does not answer is not an empty catalogue nor a closed session.
        const StrictLanReads strict;
        try {
            // On a client machine the session is a LAN read: it waits here too.
            *session = s_.caisse.getSessionActuelle(user ? std::optional<std::string>(user->id) : std::nullopt);
            s_.emplacements.initialize();
            s_.entrepots.initialize();
            s_.articleEntrepot.initialize();
            personnel::PersonnelService staff({}, db);
            for (auto& p : staff.loadPersonnelOrThrow())
                if (p.statut == "Actif" && p.offrePrestations) r->prestataires.push_back(std::move(p));
            auto articles = enrichirPrixGroupes(db.getArticlesActifs(), db.getArticleGroupesPrix());
            // One instant for the whole list, so that two articles with the same period cannot be
            // judged differently in one load.
            const DateTime now = DateTime::now();
            std::erase_if(articles, [&](const Article& a) { return !isArticleInActivePeriod(a, now); });
            r->variantes = db.getArticleVariantes();
            for (auto& f : db.getFamilles())
                if (f.actif) r->familles.push_back(std::move(f));
            for (auto& c : db.getCategories())
                if (c.actif && c.visibleAuPos) r->categories.push_back(std::move(c));
            for (auto& f : db.getFormules())
                if (f.actif) r->formules.push_back(std::move(f));
            r->tables = db.getTablesSalle();
            // Made on each load, even when a cart is under way, because the worker does not look
            // at the cart.
            r->brouillon = s_.ventes.creerNouvelleVente(user ? user->id : "unknown",
                                                        user ? user->fullName() : "Utilisateur");
            // The price group comes from the blank draft and the copied client. refreshPromotions
            // rebuilds the same map from the real cart when that is needed.
            r->promotions = buildPromotionsMap(s_.promotions.getPromotionsActives(), articles,
                                               groupeTarif(&r->brouillon, client ? &*client : nullptr));
            // Without a working warehouse the location lists and the stock map stay empty, and
            // applyLoad puts them in place as they are. getStock then gives 0 for every target.
            if (actif && !actif->entrepotId.empty()) {
                const auto cibles = collectStockIds(articles, indexVariantesByArticle(r->variantes));
                auto lus = posLireStocks(db, actif->entrepotId, multi);
                r->emplacementsPdv = std::move(lus.pdv);
                r->emplacementsStock = std::move(lus.stock);
                // Uses the list in the result, because lus.stock was moved from on the line above.
                r->stockMap = buildStockMapByTarget(r->emplacementsStock, cibles, lus.lignes);
                appliquerStocks(articles, r->variantes, lus.totaux);
            }
            for (const auto& [id, q] : db.getQuantitesVenduesParArticle()) r->vendus.emplace(id, q);
            // Moved last: the promotions, the stock targets and the stock figures above still work
            // on the local list.
            r->articles = std::move(articles);
        } catch (const std::exception& e) {
            r->erreur = posTexteErreur(e);
            r->serveurAbsent = posServeurAbsent(e);
        }
        post([this, generation, silent, r, session] {
            // After a failed read the session held before stays, so that a lost server does not
            // look like a closed till.
            if (!r->erreur) sessionCaisse_ = *session;
            applyLoad(generation, silent, r);
        });
    });
}

// Reads the stock rows for one product's sheet without touching the held map. fin runs on the main
// queue with the table and an empty text, or with no table and the error text; it is not called
// once this state is gone.
void PosState::lireStocksFiche(std::vector<std::string> cibles, std::string articleId,
                               std::function<void(std::optional<StockMap>, std::string)> fin) {
    auto poster = posteur();
    auto& db = s_.db;
    runWorker([&db, cibles = std::move(cibles), articleId = std::move(articleId), fin = std::move(fin), poster] {
        auto table = std::make_shared<std::optional<StockMap>>(StockMap{});
        auto erreur = std::make_shared<std::string>();
        try {
            for (const auto& c : cibles) {
                // The product's own id is looked up by article, the others by variant. A target
                // without rows gets no entry in the table, which the reader has to take as nothing
                // in stock.
                const auto rows = c == articleId ? db.getStocksEmplacementByArticle(c) : db.getStocksEmplacementByVariante(c);
                for (const auto& r : rows) {
                    // The product's own rows only: a variant's row is its variant's.
                    if (c == articleId && r.varianteId) continue;
                    (**table)[c][r.emplacementId] = r.quantite;
                }
            }
        } catch (const std::exception& e) {
            // A table filled halfway would show missing rows as zero stock, so it is withdrawn as
            // a whole.
            table->reset();
            *erreur = posTexteErreur(e);
        }
        poster([table, erreur, fin] { fin(std::move(*table), *erreur); });
    });
}

// Puts a finished load in place on the main thread. Errors are dealt with first: a lost server
// keeps earlier data on screen, while a refusal, or a first load that fails, shows an error
// message.
void PosState::applyLoad(std::uint64_t generation, bool silent, std::shared_ptr<LoadResult> r) {
    if (!shown_) return;
    if (r->erreur) {
        // Marks the loss and starts the probe in both cases, whether or not there is earlier data
        // to keep.
        if (r->serveurAbsent) serveurPerdu(*r->erreur);
        if (r->serveurAbsent && donneesChargees_) {
            // What was read stays on the counter, marked, until the server answers.
            isLoading_ = false;
            changed(cChargement | cSession);
            return;
        }
        errorMessage_ = "Erreur de chargement: " + *r->erreur;
        // A silent load did not raise the mark, so it leaves it to the load that did.
        if (!silent) isLoading_ = false;
        changed(cChargement);
        return;
    }
    // An older load finishing after a newer one brings nothing newer.
    if (generation < generationAppliquee_) return;
    // If loads 4 and 5 are under way and 5 finishes first, this becomes 5 and the later arrival of
    // 4 is dropped. A load with the same or a higher number goes through.
    generationAppliquee_ = generation;
    emplacementsPdv_ = std::move(r->emplacementsPdv);
    emplacementsStock_ = std::move(r->emplacementsStock);
    variantesParArticle_ = indexVariantesByArticle(r->variantes);
    stockMap_ = std::move(r->stockMap);
    familles_ = std::move(r->familles);
    categories_ = std::move(r->categories);
    // The map points into categories_, so it is rebuilt after the move. Whatever changes that
    // vector has to rebuild the map too.
    categoriesById_.clear();
    for (const auto& c : categories_) categoriesById_.emplace(c.id, &c);
    prestataires_ = std::move(r->prestataires);
    promotionsMap_ = std::move(r->promotions);
    formules_ = std::move(r->formules);
    tablesSalle_ = std::move(r->tables);
    quantitesVendues_ = std::move(r->vendus);
    // Needs the new sales counts set just above, and must come before setArticles, which hands the
    // ranking to the index.
    retenirFavoris(false);
    setArticles(std::move(r->articles));
    // In the tab's order, as every reload: tiles laid out in the order the
    // articles were read would move under the cashier at the next sale.
    articlesFiltres_ = applyFilters(searchText_);
    // A reload does not disturb a cart that has lines; the draft replaces a missing or an empty
    // one.
    if (!venteEnCours_ || venteEnCours_->lignes.empty()) venteEnCours_ = std::move(r->brouillon);
    errorMessage_.reset();
    // A removed machine's reads may still answer from its copies: it sells
    // again only once it joined again.
    if (!posteRetire()) serveurAbsent_.reset();
    isLoading_ = false;
    donneesChargees_ = true;
    ++loadsApplied_;
    changed(cArticles | cPanier | cSession | cChargement | cFiltres | cParametres);
    chargerStocksVirtuels();
    relancerEssaiPerdu();
}

// Replaces the articles with everything that depends on their place in memory: the map of
// pointers, the index and the cached price order. articlesFiltres_ holds positions in the former
// vector, so the caller must run applyFilters straight afterwards.
void PosState::setArticles(std::vector<Article> articles) {
    articles_ = std::move(articles);
    articlesById_.clear();
    articlesById_.reserve(articles_.size());
    for (const auto& a : articles_) articlesById_.emplace(a.id, &a);
    index_.rebuild(articles_, rangFavoris_);
    ordrePrixValide_ = false;
}

void PosState::refreshArticles() {
    // Requests made during a reload are merged. If three stock changes arrive while one is
    // running, applyRefresh starts a single further reload that covers the three.
    if (refreshEnCours_) {
        refreshDemande_ = true;
        return;
    }
    refreshEnCours_ = true;
    refreshDemande_ = false;
    const auto actif = s_.emplacementSession.emplacementActif();
    const bool multi = multiEntrepot();
    std::vector<ArticleVariante> variantes;
    // The variants are not read again here, just flattened into a copy that the worker can change.
    // A variant created elsewhere therefore appears with the next full load.
    for (const auto& [id, list] : variantesParArticle_) variantes.insert(variantes.end(), list.begin(), list.end());
    auto r = std::make_shared<RefreshResult>();
    r->variantes = std::move(variantes);
    // Takes the cashier's request and clears it, so it serves one reload. A request made while a
    // reload is running stays set for the one that follows.
    r->favoris = std::exchange(favorisDemandes_, false);
    runWorker([this, r, actif, multi] {
        auto& db = s_.db;
        const StrictLanReads strict;
        try {
            // The group prices go in again on every reload: prices held only
            // as group rows would vanish after the first sale otherwise.
            auto articles = enrichirPrixGroupes(db.getArticlesActifs(), db.getArticleGroupesPrix());
            const DateTime now = DateTime::now();
            std::erase_if(articles, [&](const Article& a) { return !isArticleInActivePeriod(a, now); });
            if (actif && !actif->entrepotId.empty()) {
                auto lus = posLireStocks(db, actif->entrepotId, multi);
                appliquerStocks(articles, r->variantes, lus.totaux);
                r->avecEmplacement = true;
                r->emplacementsStock = lus.stock;
                r->stockMap = buildStockMapByTarget(
                    lus.stock, collectStockIds(articles, indexVariantesByArticle(r->variantes)), lus.lignes);
            } else {
                r->stockMap = {};
            }
            r->vendus.clear();
            for (const auto& [id, q] : db.getQuantitesVenduesParArticle()) r->vendus.emplace(id, q);
            r->articles = std::move(articles);
        } catch (const std::exception& e) {
            r->erreur = posTexteErreur(e);
            r->serveurAbsent = posServeurAbsent(e);
        }
        post([this, r] { applyRefresh(r); });
    });
}

// Fixes the order of the Favoris for a day, so that tiles do not move as sales are counted. The
// ranking comes from memory, then from the preferences, then from the current counts; force skips
// the first two.
void PosState::retenirFavoris(bool force) {
    const DateTime now = DateTime::now();
    char jour[16];
    // Year, month and day padded with zeros take ten characters, which fit the buffer with the
    // terminator. The text serves as an equality key, both in memory and in the stored entry.
    std::snprintf(jour, sizeof jour, "%04d-%02d-%02d", now.year(), now.month(), now.day());
    if (!force && jourFavoris_ == jour) return;
    const auto key = favorisKey(currentUser_ ? std::optional<std::string>(currentUser_->id) : std::nullopt);
    if (!force) {
        // The counter closed and opened again the same day: the order it had.
        if (auto text = s_.preferences.getString(key)) {
            try {
                const Json j = Json::parse(*text);
                if (j.is_object() && j.value("jour", std::string()) == jour && j.contains("rang") &&
                    j.at("rang").is_object()) {
                    // Cleared once the stored entry is known to be of today and to hold an object,
                    // so an entry of another day leaves the ranking as it was. Values that are not
                    // numbers are skipped.
                    rangFavoris_.clear();
                    for (const auto& [id, q] : j.at("rang").items())
                        if (q.is_number()) rangFavoris_.emplace(id, q.get<double>());
                    jourFavoris_ = jour;
                    return;
                }
            } catch (const std::exception&) {
                // An unreadable entry: a new order is taken below.
            }
        }
    }
    // A copy and not a reference: quantitesVendues_ goes on changing with each reload while the
    // ranking stays still.
    rangFavoris_ = quantitesVendues_;
    jourFavoris_ = jour;
    Json rang = Json::object();
    for (const auto& [id, q] : rangFavoris_) rang[id] = q;
    Json j = Json::object();
    j["jour"] = std::string(jour);
    j["rang"] = std::move(rang);
    try {
        s_.preferences.setString(key, j.dump());
    } catch (const std::exception&) {
        // An unwritable preferences file: the order holds for this visit only.
    }
}

void PosState::actualiserFavoris() {
    // Set before the call: if a reload is already running, the request stays for its successor,
    // which reads fresh counts.
    favorisDemandes_ = true;
    refreshArticles();
}

void PosState::applyRefresh(std::shared_ptr<RefreshResult> r) {
    // Lowered whatever the outcome. Left up after an error or on a hidden counter, it would hold
    // back later reloads for good.
    refreshEnCours_ = false;
    if (shown_ && !r->erreur) {
        if (r->avecEmplacement) {
            emplacementsStock_ = std::move(r->emplacementsStock);
            stockMap_ = std::move(r->stockMap);
        }
        quantitesVendues_ = std::move(r->vendus);
        // Ranking, then articles, then filter: setArticles builds the index from the ranking, and
        // applyFilters reads that index.
        retenirFavoris(r->favoris);
        variantesParArticle_ = indexVariantesByArticle(r->variantes);
        setArticles(std::move(r->articles));
        articlesFiltres_ = applyFilters(searchText_);
        ++refreshesApplied_;
        // A reload that succeeds ends the absence, except for a machine that was removed. The
        // loading zone is redrawn in that case alone.
        const bool revenu = serveurAbsent_.has_value() && !posteRetire();
        if (revenu) serveurAbsent_.reset();
        changed(cArticles | cFiltres | (revenu ? cChargement : 0u));
        relancerEssaiPerdu();
    } else if (r->erreur) {
        log::warning("POS: rechargement des articles: " + *r->erreur);
        // A failed reload keeps the articles on screen. The loss is recorded when it is new, so a
        // failing probe does not redraw the counter on each tick.
        if (shown_ && r->serveurAbsent && !serveurAbsent_) {
            serveurPerdu(*r->erreur);
            changed(cChargement);
        }
    }
    // Comes last, when the result just read is in place, because the next reload copies its
    // variants from the members.
    if (refreshDemande_) refreshArticles();
}

// Computes how many of each set menu the default location can supply. Without such a location, or
// after a failed read, the figures already held stay.
void PosState::chargerStocksVirtuels() {
    auto emp = emplacementParDefaut();
    if (!emp) return;
    const std::string empId = emp->emplacementId;
    auto r = std::make_shared<std::optional<std::map<std::string, std::int64_t>>>();
    runWorker([this, r, empId] {
        try {
            std::map<std::string, std::int64_t> m;
            // Stays true when no active menu uses virtual stock. The result is then left empty and
            // the posted task changes nothing.
            bool aucune = true;
            for (const auto& f : s_.db.getFormules()) {
                if (!f.actif || !f.useStockVirtuel) continue;
                aucune = false;
                // A menu for which no figure can be computed is entered as 0 rather than left out
                // of the map.
                m[f.id] = s_.db.calculerStockVirtuelFormule(f, empId).value_or(0);
            }
            if (!aucune) *r = std::move(m);
        } catch (const std::exception& e) {
            log::warning(std::string("POS: stock virtuel: ") + e.what());
        }
        post([this, r] {
            if (!*r || !shown_) return;
            stocksVirtuels_ = std::move(**r);
            changed(cStocksVirtuels);
        });
    });
}

// Reads the promotions on the calling thread and rebuilds the map for the price group of the
// present cart and client. If the read fails, the promotions held before go on applying.
void PosState::refreshPromotions() {
    const auto groupe = groupeTarifActuel();
    std::vector<catalogue::Promotion> actives;
    try {
        actives = s_.promotions.getPromotionsActives();
    } catch (const std::exception& e) {
        log::warning(std::string("POS: promotions: ") + e.what());
        return;
    }
    promotionsMap_ = buildPromotionsMap(actives, articles_, groupe);
    // Resolved prices depend on the promotions, so the cached price order no longer holds.
    ordrePrixValide_ = false;
    changed(cArticles);
}

// --- article zone ----------------------------------------------------------------

void PosState::recomputeFiltres() {
    articlesFiltres_ = applyFilters(searchText_);
    changed(cFiltres);
}

void PosState::filterArticles(const std::string& text) {
    searchText_ = text;
    recomputeFiltres();
}

void PosState::selectTab(const std::string& key) {
    struct T {
        const char* key;
        int index;
        const char* tab;
        const char* prix;
    };
    // One key from the screen sets three members: the base order, the stock filter and the price
    // sort. "outstock", for instance, gives order 2, filter "outstock" and no price sort. A key
    // that is not in the table changes nothing.
    static const T tabs[] = {{"tous", 2, "all", "none"},        {"populaires", 0, "all", "none"},
                             {"recents", 1, "all", "none"},     {"instock", 2, "instock", "none"},
                             {"outstock", 2, "outstock", "none"}, {"prix", 2, "all", "asc"}};
    for (const auto& t : tabs) {
        if (key != t.key) continue;
        selectedTabIndex_ = t.index;
        selectedTabKey_ = t.tab;
        prixSort_ = t.prix;
        recomputeFiltres();
        return;
    }
}

// The reverse of the table in selectTab, and to be kept in step with it. The first two orders are
// tested first, since their other two members equal those of "tous".
std::string PosState::selectedTab() const {
    if (selectedTabIndex_ == 0) return "populaires";
    if (selectedTabIndex_ == 1) return "recents";
    if (selectedTabKey_ == "instock" || selectedTabKey_ == "outstock") return selectedTabKey_;
    return prixSort_ == "none" ? "tous" : "prix";
}

// Without families the screen's first row shows categories, so the id received is then a
// category's and is stored as one.
void PosState::filterByFamille(const std::optional<std::string>& id) {
    if (gestionFamillesActive()) {
        selectedFamilleId_ = id;
        selectedCategorieId_.reset();
    } else {
        selectedFamilleId_.reset();
        selectedCategorieId_ = id;
    }
    recomputeFiltres();
}

void PosState::filterByCategorie(const std::optional<std::string>& id) {
    selectedCategorieId_ = id;
    selectedFamilleId_.reset();
    recomputeFiltres();
}

// Unlike filterByCategorie, this keeps the family, so the screen can still show where the category
// belongs. applyFilters gives the category precedence while both are set.
void PosState::filterBySubCategorie(const std::optional<std::string>& id) {
    selectedCategorieId_ = id;
    recomputeFiltres();
}

// Sorted on demand and kept, because pricing each article is the costly part. setArticles and
// refreshPromotions drop it.
const std::vector<std::uint32_t>& PosState::ordrePrix() const {
    if (!ordrePrixValide_) {
        ordrePrix_ = ordreParPrix(articles_, index_, [this](const Article& a) { return resoudrePrix(a); });
        ordrePrixValide_ = true;
    }
    return ordrePrix_;
}

// Returns positions in articles_, in the order to be shown, so the result is valid until the next
// setArticles. It changes no filter itself; callers store what it returns.
std::vector<std::uint32_t> PosState::applyFilters(const std::string& text) const {
    const std::vector<std::uint32_t>* ordre = nullptr;
    if (selectedTabIndex_ == 0)
        ordre = &index_.ordre(PosArticleIndex::Ordre::populaires);
    else if (selectedTabIndex_ == 1)
        ordre = &index_.ordre(PosArticleIndex::Ordre::recents);
    else if (prixSort_ == "asc")
        ordre = &ordrePrix();
    else
        ordre = &index_.ordre(PosArticleIndex::Ordre::nom);
    PosFiltre f{.texte = text, .categorieId = selectedCategorieId_};
    if (!selectedCategorieId_ && selectedFamilleId_) {
        // The set is created before it is filled, so that a family without categories gives an
        // empty set and not the absence of a family filter.
        f.categoriesFamille.emplace();
        for (const auto& c : categories_)
            if (c.familleId == *selectedFamilleId_) f.categoriesFamille->insert(c.id);
    }
    if (selectedTabKey_ == "instock") f.stock = PosFiltre::Stock::enStock;
    if (selectedTabKey_ == "outstock") f.stock = PosFiltre::Stock::rupture;
    return filtrerArticles(articles_, index_, *ordre, f, [this](const Article& a) { return isArticleOutOfStock(a); });
}

// Adds the article when the search leaves exactly one. With none or several hits nothing happens,
// so the cashier goes on typing or picks a tile.
void PosState::onSearchSubmitted(const std::string& text) {
    if (text.empty() || articlesFiltres_.size() != 1) return;
    // A copy, because a reload replaces the vector that a reference would point into.
    const Article a = articles_[articlesFiltres_[0]];
    if (!canAddArticle(a)) {
        message(isArticleOutOfStockTotal(a) ? "Article en rupture totale" : "Article en rupture dans l'emplacement actuel",
                PosMessage::error);
        return;
    }
    // The search is emptied in the callback and not here, so the text stays in place until the
    // article has been added. The name is captured by value for the message.
    ajouterArticle(a, [this, nom = a.nom] {
        searchText_.clear();
        articlesFiltres_ = applyFilters("");
        changed(cFiltres);
        message("✓ " + nom + " ajouté", PosMessage::success);
    });
}

// Filters the set menus by the search text in name or code; family, category and tab play no part.
// The pointers lead into formules_ and are valid until the next full load replaces it.
std::vector<const catalogue::Formule*> PosState::formulesVisibles() const {
    std::vector<const catalogue::Formule*> out;
    if (!gestionFormulesActive_ || formules_.empty()) return out;
    const std::string needle = text::toLower(searchText_);
    for (const auto& f : formules_)
        if (needle.empty() || text::toLower(f.nom).find(needle) != std::string::npos ||
            text::toLower(f.code).find(needle) != std::string::npos)
            out.push_back(&f);
    std::stable_sort(out.begin(), out.end(), [](const catalogue::Formule* a, const catalogue::Formule* b) {
        return text::naturalCompare(a->nom, b->nom) < 0;
    });
    return out;
}

// The tab does not count: a search stores text, family and category, so a tab alone would leave
// nothing to save.
bool PosState::canSaveCurrentSearch() const {
    return !text::trim(searchText_).empty() || selectedFamilleId_ || selectedCategorieId_;
}

bool PosState::saveCurrentSearch(const std::optional<std::string>& name) {
    if (!canSaveCurrentSearch()) {
        message("Ajoutez une recherche ou un filtre avant de sauvegarder", PosMessage::warning);
        return false;
    }
    if (!name || text::trim(*name).empty()) return false;
    PosSavedSearch s{.id = std::to_string(Clock::instance().nowMicrosecondsUtc()), .name = text::trim(*name),
                     .query = text::trim(searchText_), .familleId = selectedFamilleId_, .categorieId = selectedCategorieId_};
    // A new search replaces one of the same name, compared without regard to case. The old entry
    // goes first, and the new one is then placed at the top.
    std::erase_if(savedSearches_, [&](const PosSavedSearch& x) { return text::equalsFolded(x.name, s.name); });
    savedSearches_.insert(savedSearches_.begin(), std::move(s));
    persistSavedSearches();
    changed(cRecherches);
    message("Favori enregistre", PosMessage::success);
    return true;
}

bool PosState::isSavedSearchActive(const PosSavedSearch& s) const {
    return text::trim(searchText_) == text::trim(s.query) && selectedFamilleId_ == s.familleId &&
           selectedCategorieId_ == s.categorieId;
}

// Works as a switch: choosing the search that is already active clears text, family and category
// instead of applying them again.
void PosState::applySavedSearch(const PosSavedSearch& s) {
    if (isSavedSearchActive(s)) {
        searchText_.clear();
        selectedFamilleId_.reset();
        selectedCategorieId_.reset();
    } else {
        searchText_ = s.query;
        selectedFamilleId_ = s.familleId;
        selectedCategorieId_ = s.categorieId;
    }
    recomputeFiltres();
    changed(cRecherches);
}

void PosState::deleteSavedSearch(const std::string& id) {
    std::erase_if(savedSearches_, [&](const PosSavedSearch& x) { return x.id == id; });
    persistSavedSearches();
    changed(cRecherches);
}

// Writes the whole list anew. If that fails, the cashier gets a message and the list in memory
// keeps the change for this visit.
void PosState::persistSavedSearches() {
    std::vector<std::string> list;
    for (const auto& s : savedSearches_) list.push_back(s.toJsonText());
    try {
        s_.preferences.setStringList(
            savedSearchesKey(currentUser_ ? std::optional<std::string>(currentUser_->id) : std::nullopt), list);
    } catch (const std::exception& e) {
        message(std::string("Erreur: ") + e.what(), PosMessage::error);
    }
}

// --- stock -----------------------------------------------------------------------

std::vector<std::string> PosState::getStockIdsForArticle(const Article& a) const {
    // A service has no stock, and the empty list is how this is told to callers.
    if (a.typeArticle == TypeArticle::service) return {};
    if (a.variantes.empty()) return {a.id};
    auto it = variantesParArticle_.find(a.id);
    const auto& candidates = (it != variantesParArticle_.end() && !it->second.empty()) ? it->second : a.variantes;
    // Active variants with a stock of their own are the targets. If V1 has its own stock and V2
    // shares the product's, the result is V1; with V2 alone the product's id is returned.
    std::vector<std::string> propres;
    for (const auto& v : candidates)
        if (v.actif && !v.stockLieAuProduit) propres.push_back(v.id);
    if (!propres.empty()) return propres;
    return {a.id};
}

// Sums a target over its locations: 3 in one and 2 in another give 5. An unknown target counts as
// 0, the same as an empty one.
double PosState::getStock(const std::string& target) const {
    auto it = stockMap_.find(target);
    if (it == stockMap_.end()) return 0;
    double total = 0;
    for (const auto& [emp, q] : it->second) total += q;
    return total;
}

bool PosState::isArticleOutOfStock(const Article& a) const {
    if (a.typeArticle == TypeArticle::service) return false;
    for (const auto& t : getStockIdsForArticle(a)) {
        const double s = getStock(t);
        // One target in stock is enough for the article to be sold. NaN is tested apart because
        // NaN > 0 is false, which would otherwise make an unknown quantity look like none.
        if (std::isnan(s) || s > 0) return false;
    }
    return true;
}

// Stricter than isArticleOutOfStock: it looks for one location with a positive quantity instead of
// a sum. With 3 in one location and -5 in another the sum is -2, so the article is out of stock,
// but not totally, since one location still holds 3.
bool PosState::isArticleOutOfStockTotal(const Article& a) const {
    if (a.typeArticle == TypeArticle::service) return false;
    const auto ids = getStockIdsForArticle(a);
    if (ids.empty()) return true;
    const auto& emps = emplacementsStock_.empty() ? emplacementsPdv_ : emplacementsStock_;
    for (const auto& t : ids) {
        auto it = stockMap_.find(t);
        if (it == stockMap_.end() || it->second.empty()) continue;
        for (const auto& e : emps) {
            auto q = it->second.find(e.id);
            if (q != it->second.end() && q->second > 0) return false;
        }
    }
    return true;
}

bool PosState::canAddArticle(const Article& a) const { return stocksNegatifs_ || !isArticleOutOfStock(a); }

// The shortage text comes before the mention of variants, and is left out when negative stock is
// allowed, since the article can then be sold anyway.
std::string PosState::stockSubtitle(const Article& a) const {
    if (a.typeArticle == TypeArticle::service) return a.code;
    if (!stocksNegatifs_ && isArticleOutOfStock(a))
        return a.code + (isArticleOutOfStockTotal(a) ? " · Rupture totale" : " · Rupture");
    if (!a.variantes.empty()) return a.code + " · Variantes dispo";
    return a.code + " · Stock: " + posQuantiteTexte(getStock(a.id));
}

// Gives 0 for services, articles with variants and a counter without a working location, so 0 here
// does not mean sold out. isArticleOutOfStock answers that question.
double PosState::stockAffiche(const Article& a) const {
    if (a.typeArticle == TypeArticle::service || !a.variantes.empty() || !s_.emplacementSession.emplacementActif())
        return 0;
    return getStock(a.id);
}

// --- prices ----------------------------------------------------------------------

std::optional<std::string> PosState::groupeTarifActuel() const {
    return groupeTarif(venteEnCours_ ? &*venteEnCours_ : nullptr, clientSelectionne_ ? &*clientSelectionne_ : nullptr);
}

namespace {
// The warehouse price lookup is set when the setting is on and a warehouse is chosen; otherwise
// PosTarifs receives an empty function. The result refers to the promotions map and the price
// service, so it is to be used at once and not stored.
PosTarifs posTarifs(const PromotionsMap& promotions, parametres::ParametresService& parametres,
                    EmplacementSessionService& session, stocks::ArticleEntrepotService& prixEntrepot) {
    PosTarifs::PrixEntrepot f;
    if (parametres.isPrixParEntrepotActive()) {
        const auto& actif = session.emplacementActif();
        if (actif && !actif->entrepotId.empty()) {
            // Copied into the lambda, because actif refers to the session's own value, which may
            // change.
            const std::string entrepotId = actif->entrepotId;
            f = [&prixEntrepot, entrepotId](const std::string& articleId) -> std::optional<double> {
                auto row = prixEntrepot.getPrix(articleId, entrepotId);
                // No row for this warehouse means no special price, which is different from a
                // price of 0.
                if (!row) return std::nullopt;
                return row->prixVente;
            };
        }
    }
    return PosTarifs(&promotions, std::move(f));
}
}  // namespace

PosTarifs PosState::tarifs() const {
    return posTarifs(promotionsMap_, s_.parametres, s_.emplacementSession, s_.articleEntrepot);
}

double PosState::resoudrePrix(const Article& a) const { return resoudrePrixAvecGroupe(a, groupeTarifActuel()); }

// The tariffs are built anew on each call, so a change of warehouse, setting or promotion counts
// from the next price on. The present moment is passed in too.
double PosState::resoudrePrixAvecGroupe(const Article& a, const std::optional<std::string>& groupe) const {
    return tarifs().resoudrePrixAvecGroupe(a, groupe, DateTime::now());
}

// A variant's price depends on the variant and the price group; neither the promotions map nor the
// warehouse price is passed in.
double PosState::resoudrePrixVariante(const ArticleVariante& v) const {
    return PosTarifs::resoudrePrixVariante(v, groupeTarifActuel());
}

bool PosState::estEnPromotion(const Article& a) const {
    return tarifs().estEnPromotion(a, groupeTarifActuel(), DateTime::now());
}

// The pointer leads into articles_ and is valid until the next setArticles, so it should not be
// kept across a reload.
const Article* PosState::articleById(const std::string& id) const {
    auto it = articlesById_.find(id);
    return it == articlesById_.end() ? nullptr : it->second;
}

// Looks through the variants in memory first and asks the database for one that is not among them,
// such as a variant created since the last full load.
std::optional<ArticleVariante> PosState::varianteParId(const std::string& id) const {
    for (const auto& [aid, list] : variantesParArticle_)
        for (const auto& v : list)
            if (v.id == id) return v;
    return s_.db.getArticleVarianteById(id);
}

// True for a session that is still open but was not opened today. Without a session, or with a
// closed one, the answer is false.
bool PosState::sessionExpiree() const {
    return sessionCaisse_ && sessionCaisse_->statut == StatutCaisse::ouverte && !sessionCaisse_->estDuJour();
}

// An empty name stands for three cases: no working location, a location without a warehouse, and a
// warehouse that is not found.
std::string PosState::getEntrepotActifNom() const {
    const auto& actif = s_.emplacementSession.emplacementActif();
    if (!actif || actif->entrepotId.empty()) return "";
    auto e = s_.entrepots.getEntrepotById(actif->entrepotId);
    return e ? e->nom : "";
}

}  // namespace tavrin::ventes::pos
