#pragma once

// The counter's whole state without its widgets: the catalogue read for
// selling, the stock seen from the working location, the cart, the client and
// the session, the filters, the settings flags and the cashier's rights. The
// counter screen draws it and forwards the cashier's actions; tests drive it
// through the same calls. Reads run on a worker and come back through the
// main dispatcher, tagged with a generation.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "features/catalogue/models/article.h"
#include "features/catalogue/models/categorie.h"
#include "features/catalogue/models/famille.h"
#include "features/catalogue/models/formule.h"
#include "features/clients/models/client.h"
#include "features/clients/models/regle_couverture.h"
#include "features/clients/models/table_salle.h"
#include "features/clients/models/tiers_payant.h"
#include "features/personnel/models/personnel.h"
#include "features/stocks/models/emplacement.h"
#include "features/users/models/user.h"
#include "features/ventes/models/session_caisse.h"
#include "features/ventes/models/commande.h"
#include "features/ventes/models/vente.h"
#include "features/ventes/services/validation_en_attente.h"
#include "features/ventes/screens/pos_catalogue.h"
#include "features/ventes/services/pos_couverture.h"
#include "features/ventes/screens/pos_prix.h"
#include "platform/subscription.h"

namespace tavrin {
class Dispatcher;
template <class T>
class PostedValueNotifier;
template <class T>
class ListChannel;
class EmplacementSessionService;
class IsarDatabaseService;
class Preferences;

namespace parametres {
class ParametresService;
}
namespace catalogue {
class PromotionService;
}
namespace stocks {
class ArticleEntrepotService;
class EntrepotService;
class EmplacementService;
}  // namespace stocks
namespace personnel {
class PersonnelService;
}
}  // namespace tavrin

class QWidget;

namespace tavrin {
class PrintPreferencesService;
namespace parametres {
struct ModePaiementConfig;
struct TypeCommandeConfig;
}
namespace ventes {
class VentesService;
class CaisseService;
class CommandesService;
class TicketPdfService;
class PassEntreePdfService;
struct PassEntree;
}  // namespace ventes
}  // namespace tavrin


namespace tavrin::ventes::pos {

enum class PosMessage { warning, error, success };

// Said to a cart change while the server's answer to its payment is missing.
inline constexpr const char* kVenteEnAttenteDeReponse =
    "Cette vente attend la réponse du serveur : elle lui sera renvoyée dès qu'il répondra.";

struct EmplacementChoix {
    std::string emplacementId;
    std::string emplacementNom;
};

struct VarianteOffre {
    catalogue::ArticleVariante variante;
    double stock = 0;
    bool disponible = false;
    bool choisissable = false;
};

// The client picker's answer: the walk-in contact, or a client.
struct ClientChoix {
    bool passage = false;
    std::optional<clients::Client> client;
};

// What the counter asks the cashier. Each call waits for the answer; none
// means cancelled. The screen answers with its dialogs; headless tests with a
// scripted stand-in.
class PosDialogs {
public:
    virtual ~PosDialogs() = default;
    virtual void message(const std::string& text, PosMessage kind) = 0;
    virtual std::optional<EmplacementChoix> selectEmplacement(const std::string& sousTitre,
                                                              const std::vector<stocks::Emplacement>& emplacements,
                                                              const std::map<std::string, double>& stock) = 0;
    virtual std::optional<std::string> selectEntrepot(
        const std::string& sousTitre, const std::vector<std::pair<std::string, std::vector<stocks::Emplacement>>>& parEntrepot,
        const std::map<std::string, double>& stock, const std::function<std::string(const std::string&)>& nom) = 0;
    virtual std::optional<catalogue::ArticleVariante> selectVariante(const catalogue::Article& article,
                                                                     const std::vector<VarianteOffre>& offres) = 0;
    virtual std::optional<personnel::Personnel> selectPrestataire(const std::string& sousTitre,
                                                                  const std::vector<personnel::Personnel>& liste) = 0;
    virtual std::optional<double> demanderPrix(const std::string& nom) = 0;
    virtual bool stockAlloueEpuise(const catalogue::Formule& formule) = 0;
    virtual bool confirmer(const std::string& titre, const std::string& message, const std::string& bouton) = 0;
    virtual std::optional<ClientChoix> selectClient(bool requis, bool creer, bool modifier,
                                                    const std::optional<clients::Client>& courant) = 0;
    // Some(none) detaches, some(table) attaches, none leaves as is.
    virtual std::optional<std::optional<clients::TableSalle>> selectTable(const std::vector<clients::TableSalle>& tables,
                                                                           const std::optional<std::string>& courante) = 0;
    // The payment (or deposit) dialog: the payments to record, none when
    // cancelled. The automatic payer payments are passed in already built;
    // avoirClient is the client's credit as the counter holds it.
    virtual std::optional<std::vector<Paiement>> encaisser(bool acompte,
                                                           const std::vector<parametres::ModePaiementConfig>& modes,
                                                           const std::vector<Paiement>& automatiques,
                                                           const Vente& vente, std::optional<double> avoirClient) {
        (void)acompte, (void)modes, (void)automatiques, (void)vente, (void)avoirClient;
        return std::nullopt;
    }
    // The order-type choice of a new order; none when cancelled.
    virtual std::optional<std::size_t> typeLivraison(std::size_t lignesPanier,
                                                     const std::vector<parametres::TypeCommandeConfig>& types) {
        (void)lignesPanier, (void)types;
        return std::nullopt;
    }
};

struct PosPermissions {
    bool ajouterArticle = false, ajouterVariante = false, ajouterAvecPrestataire = false, modifierQuantite = false,
         supprimerLigne = false, viderPanier = false, remiseLigne = false, remiseGlobale = false,
         selectionnerClient = false, creerClient = false, modifierClient = false, encaisser = false,
         imprimerTicket = false, voirHistorique = false, fermerCaisse = false, ouvrirCaisse = false,
         consulterCaisse = false, creerCommande = false, consulterCommandes = false, voirToutesCommandes = false,
         chargerCommandePanier = false, encaisserCommande = false, saisirPrix = false;
    static PosPermissions pour(const std::optional<users::User>& user);
};

enum class ViewMode { grid, list, kanban };

// The carts counters were left with, per user: the sale being rung up, the
// order loaded into it, its client, payer and table. Leaving the counter for
// another screen and coming back takes the cart up again, for as long as the
// application runs. Main thread only.
class PosPanierGarde {
public:
    struct Panier {
        Vente vente;
        std::optional<Commande> commande;
        std::optional<clients::Client> client;
        std::optional<std::int64_t> nbVentesClient;
        std::optional<clients::TiersPayant> tiersPayant;
        std::optional<std::string> tiersPayantNom;
        std::vector<clients::RegleCouverture> regles;
        std::optional<std::string> tableId, tableNom, salleNom;
        // A payment whose answer was lost is retried under its first key.
        ValidationEnAttente validation;
    };
    // The newest counter of a user holds the cart: a counter opened while
    // the one it replaces still exists (the shell deletes the old one later)
    // takes the cart, and the old one's last word is then ignored, so that a
    // cart paid on the new counter never comes back from the old one.
    std::uint64_t prendreMain(const std::string& userId) { return ++mains_[userId]; }
    void garder(const std::string& userId, Panier panier, std::uint64_t main) {
        if (main == mains_[userId]) paniers_.insert_or_assign(userId, std::move(panier));
    }
    void oublier(const std::string& userId, std::uint64_t main) {
        if (main == mains_[userId]) paniers_.erase(userId);
    }
    // The user's kept cart, taken out of the store.
    std::optional<Panier> reprendre(const std::string& userId) {
        auto it = paniers_.find(userId);
        if (it == paniers_.end()) return std::nullopt;
        Panier p = std::move(it->second);
        paniers_.erase(it);
        return p;
    }

private:
    std::map<std::string, Panier> paniers_;
    std::map<std::string, std::uint64_t> mains_;
};

class PosState {
public:
    struct Services {
        IsarDatabaseService& db;
        VentesService& ventes;
        CaisseService& caisse;
        EmplacementSessionService& emplacementSession;
        parametres::ParametresService& parametres;
        catalogue::PromotionService& promotions;
        stocks::ArticleEntrepotService& articleEntrepot;
        stocks::EntrepotService& entrepots;
        stocks::EmplacementService& emplacements;
        Preferences& preferences;
        std::function<std::optional<users::User>()> currentUser;
        // Runs a task away from the main thread (inline in tests).
        std::function<void(std::function<void()>)> worker;
        // Where results come back to; the main dispatcher when null.
        std::shared_ptr<Dispatcher> main;
        // Checkout and printing; a counter without them cannot cash.
        CommandesService* commandes = nullptr;
        TicketPdfService* tickets = nullptr;
        PassEntreePdfService* passes = nullptr;
        const PrintPreferencesService* impression = nullptr;
        // The window print dialogs open over.
        std::function<QWidget*()> printContext{};
        // Tells the rest of the application that records changed.
        std::function<void()> donneesChangees{};
        // What the counter follows while it is open: the data repository's
        // refresh counter, its article stream and whether the server answers.
        // Null: not followed.
        PostedValueNotifier<int>* refreshCounter = nullptr;
        ListChannel<catalogue::Article>* articleStream = nullptr;
        PostedValueNotifier<bool>* lanOnline = nullptr;
        // Whether an answer of the server said this machine was removed
        // from it; asked when the feed loses the server. Null: never.
        std::function<bool()> posteRetire{};
        // Where the cart waits while the counter is closed; null: dropped with it.
        PosPanierGarde* garde = nullptr;
    };

    enum Change : unsigned {
        cArticles = 1, cPanier = 2, cClient = 4, cSession = 8, cChargement = 16, cFiltres = 32, cRecherches = 64,
        cParametres = 128, cStocksVirtuels = 256,
    };

    PosState(Services services, PosDialogs& dialogs);
    ~PosState();
    PosState(const PosState&) = delete;
    PosState& operator=(const PosState&) = delete;

    // Called with the kinds of change after each state change.
    void setOnChanged(std::function<void(unsigned)> fn) { onChanged_ = std::move(fn); }
    // Results are applied only while the counter is shown.
    void setShown(bool shown) { shown_ = shown; }
    // Leaves the cart in the store for the next counter (the counter is
    // hidden: covered by a page, or left for another screen); the cart stays
    // on this counter too.
    void garderPanier();
    // Shown again: the cart is this counter's alone again (a copy left in the
    // store would come back after a sale).
    void panierRevenu() {
        if (s_.garde) s_.garde->oublier(currentUser_ ? currentUser_->id : std::string(), mainGarde_);
    }

    // Permissions, saved searches, settings, then the first load.
    void start();
    void loadPermissions();
    void loadSavedSearches();
    // The view the cashier chose last, grid when none.
    void loadViewMode();
    void loadParametres();
    void loadData(bool silent = false);
    // The stock rows of an article (its own, or its variants' own) read on the
    // worker; fin runs on the main thread while this state lives, with the
    // rows per target and location, or the error's text.
    void lireStocksFiche(std::vector<std::string> cibles, std::string articleId,
                         std::function<void(std::optional<StockMap>, std::string erreur)> fin);
    // A sale, a refresh tick and a new article list all come here; one
    // running reload takes every request made meanwhile as one more.
    void refreshArticles();
    // The cashier asks for the Favoris order again: the articles are read
    // again and the tiles take the quantities sold up to now.
    void actualiserFavoris();
    void chargerStocksVirtuels();
    void refreshPromotions();

    // --- article zone ---------------------------------------------------------
    void filterArticles(const std::string& text);
    void selectTab(const std::string& key);
    std::string selectedTab() const;
    void filterByFamille(const std::optional<std::string>& id);
    void filterByCategorie(const std::optional<std::string>& id);
    void filterBySubCategorie(const std::optional<std::string>& id);
    // The shown articles, as indices into articles().
    std::vector<std::uint32_t> applyFilters(const std::string& text) const;
    void onSearchSubmitted(const std::string& text);
    std::vector<const catalogue::Formule*> formulesVisibles() const;

    bool canSaveCurrentSearch() const;
    // Warns when there is nothing to save; name none: the cashier cancelled.
    bool saveCurrentSearch(const std::optional<std::string>& name);
    bool isSavedSearchActive(const PosSavedSearch& s) const;
    void applySavedSearch(const PosSavedSearch& s);
    void deleteSavedSearch(const std::string& id);

    // --- stock ----------------------------------------------------------------
    std::vector<std::string> getStockIdsForArticle(const catalogue::Article& a) const;
    double getStock(const std::string& target) const;
    bool isArticleOutOfStock(const catalogue::Article& a) const;
    bool isArticleOutOfStockTotal(const catalogue::Article& a) const;
    bool canAddArticle(const catalogue::Article& a) const;
    std::string stockSubtitle(const catalogue::Article& a) const;
    // The figure on a card: 0 for a service, an article with variants or without a working location.
    double stockAffiche(const catalogue::Article& a) const;

    // --- prices ---------------------------------------------------------------
    std::optional<std::string> groupeTarifActuel() const;
    double resoudrePrix(const catalogue::Article& a) const;
    double resoudrePrixAvecGroupe(const catalogue::Article& a, const std::optional<std::string>& groupe) const;
    double resoudrePrixVariante(const catalogue::ArticleVariante& v) const;
    bool estEnPromotion(const catalogue::Article& a) const;

    // --- cart -----------------------------------------------------------------
    // siAjoute runs once the line is in the cart: some roads wait for a read
    // or a dialog, and a cancelled choice adds nothing.
    void ajouterArticle(const catalogue::Article& article, std::function<void()> siAjoute = {});
    void ajouterFormule(const catalogue::Formule& formule);
    void viderPanier();
    void appliquerRemiseGlobale(double pourcentage);
    void supprimerLigne(const std::string& ligneId);
    void modifierRemiseLigne(const std::string& ligneId, double pourcentage);
    void modifierQuantite(const std::string& ligneId, double quantite);

    // --- client and table -----------------------------------------------------
    void selectClient();
    void appliquerClientSelection(const clients::Client& client);
    void selectTable();
    double tauxCouvertureLigne(const LigneVente& ligne) const;
    double montantTiersCalcule() const;

    // --- scanner --------------------------------------------------------------
    // A character typed outside text fields; the 80 ms timer runs on the application clock.
    void scanCaractere(const std::string& text);
    // Enter: true when a buffer was submitted.
    bool scanEntree();
    void onBarcodeScanned(const std::string& text);

    // --- read access ----------------------------------------------------------
    const std::vector<catalogue::Article>& articles() const { return articles_; }
    const catalogue::Article* articleById(const std::string& id) const;
    const std::vector<std::uint32_t>& articlesFiltres() const { return articlesFiltres_; }
    const std::vector<catalogue::Famille>& familles() const { return familles_; }
    std::vector<catalogue::Famille>& famillesTriables() { return familles_; }
    const std::vector<catalogue::Categorie>& categories() const { return categories_; }
    std::vector<catalogue::Categorie>& categoriesTriables() { return categories_; }
    const std::vector<catalogue::Formule>& formules() const { return formules_; }
    const VariantesParArticle& variantesParArticle() const { return variantesParArticle_; }
    const StockMap& stockMap() const { return stockMap_; }
    const std::map<std::string, std::int64_t>& stocksVirtuels() const { return stocksVirtuels_; }
    const std::unordered_map<std::string, double>& quantitesVendues() const { return quantitesVendues_; }
    // The quantities the Favoris tiles are ordered by, as they were when the
    // counter opened or the cashier last asked for them.
    const std::unordered_map<std::string, double>& rangFavoris() const { return rangFavoris_; }
    const std::vector<stocks::Emplacement>& emplacementsPdv() const { return emplacementsPdv_; }
    const std::vector<stocks::Emplacement>& emplacementsStock() const { return emplacementsStock_; }
    const std::vector<clients::TableSalle>& tablesSalle() const { return tablesSalle_; }
    const std::vector<personnel::Personnel>& prestataires() const { return prestataires_; }
    const PromotionsMap& promotionsMap() const { return promotionsMap_; }
    const std::optional<Vente>& venteEnCours() const { return venteEnCours_; }
    const std::optional<clients::Client>& clientSelectionne() const { return clientSelectionne_; }
    std::optional<std::int64_t> nbVentesClient() const { return nbVentesClient_; }
    const std::optional<std::string>& tiersPayantNom() const { return tiersPayantNom_; }
    const std::optional<SessionCaisse>& sessionCaisse() const { return sessionCaisse_; }
    bool sessionExpiree() const;
    const std::optional<users::User>& currentUser() const { return currentUser_; }
    const PosPermissions& permissions() const { return permissions_; }
    const std::optional<std::string>& errorMessage() const { return errorMessage_; }
    // Set while the server does not answer the counter's reads: the counter
    // keeps what it last read, and says why it cannot cash.
    const std::optional<std::string>& serveurAbsent() const { return serveurAbsent_; }
    bool isLoading() const { return isLoading_; }
    const std::string& searchText() const { return searchText_; }
    void setSearchText(const std::string& t) { searchText_ = t; }
    const std::optional<std::string>& selectedFamilleId() const { return selectedFamilleId_; }
    const std::optional<std::string>& selectedCategorieId() const { return selectedCategorieId_; }
    const std::vector<PosSavedSearch>& savedSearches() const { return savedSearches_; }
    const std::optional<std::string>& tableId() const { return tableId_; }
    const std::optional<std::string>& tableNom() const { return tableNom_; }
    const std::optional<std::string>& salleNom() const { return salleNom_; }
    std::string getEntrepotActifNom() const;
    ViewMode viewMode() const { return viewMode_; }
    // The cashier's choice, kept in the machine's preferences for the next visit.
    void setViewMode(ViewMode m);
    bool showFilters() const { return showFilters_; }
    void setShowFilters(bool b) { showFilters_ = b; }

    // Settings flags.
    bool gestionCommandes() const { return gestionCommandes_; }
    // The setting that wants an order loaded before a sale is cashed.
    bool commandeObligatoire() const;
    bool gestionAssignationServices() const { return gestionAssignationServices_; }
    bool gestionFamillesActive() const;
    bool gestionFormulesActive() const { return gestionFormulesActive_; }
    bool stocksNegatifs() const { return stocksNegatifs_; }
    bool griserArticlesRupture() const { return griserArticlesRupture_; }
    bool autoriserAcomptes() const { return autoriserAcomptes_; }
    bool gestionEntrepots() const { return gestionEntrepots_; }
    bool gestionTables() const { return gestionTables_; }
    bool showCommandesPanel() const { return showCommandesPanel_; }
    void setShowCommandesPanel(bool b) { showCommandesPanel_ = b; }

    // --- checkout (pos_checkout.cpp) --------------------------------------------
    void payer();
    void enregistrerAcompte();
    std::vector<Paiement> buildPaiementsTiersAutomatiques(const Vente& vente) const;
    // Records the sale with the payments on a worker; the counter is busy
    // until the result is applied. A failure before the sale is stored shows
    // "Erreur: "; those after validation are warnings: the cart then holds the
    // validated sale so that a retry goes through the idempotent validation.
    void finaliserVenteAvecPaiements(const std::vector<Paiement>& paiements,
                                     const std::optional<std::string>& messageCommande,
                                     const std::optional<std::string>& messageSuccesVente);
    // Never fails towards its caller. The payer's name is the screen's
    // unless given (the cart may be reset before the ticket prints).
    void imprimerTicket(const Vente& vente);
    void imprimerTicket(const Vente& vente, const std::optional<std::string>& tiersNom);
    std::optional<std::string> getDernierStepId() const;
    // The passes of a sale's lines whose articles make passes, at most 50.
    static std::vector<PassEntree> passesPour(const Vente& vente, const std::vector<catalogue::Article>& articles,
                                              bool parQuantite);
    // --- orders at the counter (pos_commandes.cpp) ------------------------------
    void creerNouvelleCommande();
    void chargerCommandeDansPanier(const Commande& commande);
    void encaisserCommandeDepuisDetails(const Commande& commande);
    void sauvegarderModificationsCommande();
    void effectuerChargementCommande(const Commande& commande);

    // The cashier's session read again, after an opening or a closing, on a
    // worker; puis runs on the main thread once the session read is applied
    // (not after a failed read, which leaves the session as it was).
    void rechargerSession(std::function<void()> puis = nullptr);
    // Opens the client choice; false when a chosen client is still being
    // applied, suite then runs once it is.
    bool choisirClientPuis(std::function<void()> suite);
    bool busy() const { return busy_; }
    // The reference of the sale the counter is sending, or whose answer it
    // waits for (the server may have stored it); none otherwise.
    std::optional<std::string> venteEnAttente() const;
    int ordersRefreshKey() const { return ordersRefreshKey_; }
    const std::optional<Commande>& commandeChargee() const { return commandeChargee_; }
    void setCommandeChargee(std::optional<Commande> c) { commandeChargee_ = std::move(c); }

    // How many loads and reloads have applied their result (tests wait on it).
    int loadsApplied() const { return loadsApplied_; }
    int refreshesApplied() const { return refreshesApplied_; }
    bool parametresCharges() const { return parametresCharges_; }

private:
    struct LoadResult;
    struct RefreshResult;
    struct ParametresLus;
    struct StocksMultiLus;
    void applyParametres(std::uint64_t generation, std::shared_ptr<ParametresLus> r);
    // False, with the cashier told, when the cart holds a validated sale.
    bool panierModifiable();
    // False, with the cashier told, while a payment is under way.
    bool panierLibre();
    // The cart handed to the store when the counter closes, taken up at start.
    void reprendrePanier();
    // The client picker, the sale's client marked; applies the choice.
    void ouvrirChoixClient(const std::optional<clients::Client>& courant);
    // A new draft for the user, with the client the screen shows as selected.
    Vente nouveauPanier() const;
    // The payment or deposit dialog on the cart, then the finalisation. A
    // validated sale is asked only what its stored invoice still owes.
    void ouvrirEncaissement(bool acompte, const std::optional<std::string>& messageCommande,
                            const std::optional<std::string>& messageSuccesVente);
    struct Finalisation;
    // Sends the attempt on a worker; the counter is busy until its result is applied.
    void envoyerEssai(ValidationEnAttente::Essai essai);
    // The cart's last attempt went out and its answer never came back.
    bool essaiPerduDuPanier() const;
    // True, with the cashier told which sale holds the cart, while a sale is
    // being sent or waits for the server's answer: what (emptying the cart,
    // a second press) waits for the server to say what it did.
    bool retenuParVenteEnAttente(const std::string& quoi);
    // A press on a cart whose attempt lost its answer: that attempt sent
    // again (or said to wait for the server); false for any other cart.
    bool relancerSiPerdu();
    // That attempt sent again, once the server answers and nothing else runs.
    void relancerEssaiPerdu();
    void appliquerFinalisation(const Finalisation& r, const std::optional<Commande>& commande,
                               const std::optional<std::string>& messageCommande,
                               const std::optional<std::string>& messageSuccesVente);
    void applyLoad(std::uint64_t generation, bool silent, std::shared_ptr<LoadResult> r);
    void applyRefresh(std::shared_ptr<RefreshResult> r);
    // A refresh tick or the server answering again: a counter that failed or
    // waits for the server reads everything again, else its articles.
    void suivreServeur();
    // False, with the reason told, while the server does not answer.
    bool serveurJoignable();
    // The server did not answer: the counter says so and, until it answers
    // again, asks it every few seconds from its worker; a feed that went
    // quiet does not leave the counter refusing to sell.
    void serveurPerdu(std::string raison);
    bool posteRetire() const { return s_.posteRetire && s_.posteRetire(); }
    void sonderServeur();
    void setArticles(std::vector<catalogue::Article> articles);
    void recomputeFiltres();
    void changed(unsigned what);
    void post(std::function<void()> fn);
    // Posts to the main dispatcher without touching this state, for workers
    // that may end after it is gone; the task runs only while it is alive.
    std::function<void(std::function<void()>)> posteur() const;
    void runWorker(std::function<void()> fn);
    bool multiEntrepot() const;
    std::optional<EmplacementChoix> emplacementParDefaut() const;
    std::optional<EmplacementChoix> choisirEmplacementSimple(const std::string& sousTitre, const StockMap::mapped_type& stock,
                                                            bool variantePropre, const std::string& nomVariante);
    // nullopt: cancelled; some(none): no location.
    std::optional<std::optional<EmplacementChoix>> choisirEmplacementMulti(const catalogue::Article& a,
                                                                            const StocksMultiLus& lus);
    // The location chosen: the price, then the line.
    void terminerAjout(const catalogue::Article& a, const std::optional<EmplacementChoix>& emp,
                       const std::function<void()>& siAjoute);
    std::optional<std::optional<EmplacementChoix>> choisirEmplacementMultiMemoire(const std::string& sousTitre,
                                                                                  const StockMap::mapped_type& stock,
                                                                                  bool variantePropre);
    void showVariantSelector(const catalogue::Article& a, const std::function<void()>& siAjoute);
    void showPrestataireSelector(const catalogue::Article& a, const std::function<void()>& siAjoute);
    void ajouterArticleSansVerification(const catalogue::Article& a, std::function<void()> siAjoute);
    bool ajoutAutorise(const catalogue::Article& a, bool& refus);
    // The price the cashier types for an article sold without one; none
    // when cancelled or when the cashier may not set prices.
    std::optional<double> prixSaisi(const std::string& nom);
    std::optional<catalogue::ArticleVariante> varianteParId(const std::string& id) const;
    CouvertureContexte couvertureContexte() const;
    PosTarifs tarifs() const;
    std::vector<LigneVente> reprixer(const std::vector<LigneVente>& lignes, const std::optional<std::string>& groupe,
                                     const std::unordered_map<std::string, catalogue::ArticleVariante>* lues =
                                         nullptr) const;
    const std::vector<std::uint32_t>& ordrePrix() const;
    void persistSavedSearches();
    void message(const std::string& t, PosMessage k) { dialogs_.message(t, k); }
    std::string nomPrestataire(const personnel::Personnel& p) const { return p.prenom + " " + p.nom; }

    Services s_;
    PosDialogs& dialogs_;
    std::function<void(unsigned)> onChanged_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool shown_ = true;

    std::vector<catalogue::Article> articles_;
    std::unordered_map<std::string, const catalogue::Article*> articlesById_;
    PosArticleIndex index_;
    mutable std::vector<std::uint32_t> ordrePrix_;
    mutable bool ordrePrixValide_ = false;
    std::vector<std::uint32_t> articlesFiltres_;
    VariantesParArticle variantesParArticle_;
    std::vector<catalogue::Famille> familles_;
    std::vector<catalogue::Categorie> categories_;
    std::unordered_map<std::string, const catalogue::Categorie*> categoriesById_;
    std::vector<catalogue::Formule> formules_;
    PromotionsMap promotionsMap_;
    std::vector<personnel::Personnel> prestataires_;
    std::vector<clients::TableSalle> tablesSalle_;
    std::vector<stocks::Emplacement> emplacementsPdv_, emplacementsStock_;
    StockMap stockMap_;
    std::map<std::string, std::int64_t> stocksVirtuels_;
    std::unordered_map<std::string, double> quantitesVendues_;
    // Kept apart from the live counts: tiles that moved after every sale
    // would put another article under a cashier who taps by position.
    std::unordered_map<std::string, double> rangFavoris_;
    std::uint64_t mainGarde_ = 0;  // this counter's turn on the cart store
    bool favorisDemandes_ = false;
    std::string jourFavoris_;  // the local day rangFavoris_ was taken, "YYYY-MM-DD"
    // The Favoris order for this load: the day's, as taken at its first load
    // or at the cashier's last request; a new day, or force, takes a new one.
    void retenirFavoris(bool force);

    std::optional<Vente> venteEnCours_;
    std::optional<clients::Client> clientSelectionne_;
    std::optional<std::int64_t> nbVentesClient_;
    std::optional<clients::TiersPayant> tiersPayant_;
    std::optional<std::string> tiersPayantNom_;
    std::vector<clients::RegleCouverture> reglesCouverture_;
    std::optional<std::string> tableId_, tableNom_, salleNom_;
    std::optional<SessionCaisse> sessionCaisse_;
    std::optional<users::User> currentUser_;
    PosPermissions permissions_;

    bool isLoading_ = true;
    std::optional<std::string> errorMessage_;
    std::optional<std::string> serveurAbsent_;
    Subscription sondeServeur_;
    std::vector<Subscription> suivis_;
    bool showFilters_ = true;
    std::optional<std::string> selectedFamilleId_, selectedCategorieId_;
    int selectedTabIndex_ = 0;
    std::string selectedTabKey_ = "all";
    std::string prixSort_ = "none";
    ViewMode viewMode_ = ViewMode::grid;
    std::string searchText_;
    std::vector<PosSavedSearch> savedSearches_;
    bool showCommandesPanel_ = false;

    bool gestionCommandes_ = true, gestionAssignationServices_ = false, catalogueFamilles_ = true,
         gestionFormulesActive_ = false, stocksNegatifs_ = false, griserArticlesRupture_ = false,
         autoriserAcomptes_ = false, gestionEntrepots_ = false, gestionTables_ = false;
    bool parametresCharges_ = false, donneesChargees_ = false;

    std::uint64_t generation_ = 0, generationAppliquee_ = 0, generationParametres_ = 0;
    bool refreshEnCours_ = false, refreshDemande_ = false;
    int loadsApplied_ = 0, refreshesApplied_ = 0;

    bool busy_ = false;
    // The reference of the sale on its way to the server.
    std::optional<std::string> envoiEnCours_;
    // A client chosen from inside the checkout applies once its reads are
    // back; the checkout then goes on from there.
    bool selectionClientEnCours_ = false;
    std::function<void()> apresSelectionClient_;
    std::optional<Commande> commandeChargee_;
    // The order "Nouvelle commande" is making, with the cart it is made of,
    // until it is stored.
    std::optional<std::pair<std::string, Commande>> commandeEnCreation_;
    int ordersRefreshKey_ = 0;
    // Whether the payment under way is a deposit: a cart sent again at the
    // server's current prices reopens the same dialog.
    bool encaissementAcompte_ = false;
    // The cart's validation not known to have gone through, kept for a retry.
    ValidationEnAttente validationEnAttente_;
    // What the success of the attempt under way says (order, then sale).
    std::pair<std::optional<std::string>, std::optional<std::string>> messagesEssai_;

    std::string scanBuffer_;
    Subscription scanTimer_;
};

}  // namespace tavrin::ventes::pos
