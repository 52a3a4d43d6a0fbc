/*
 * Lets a test act as the cashier at the counter. The test fills the database through the helpers,
 * queues the answers to the coming dialogs, then calls demarrer and works on the state it returns.
 * Questions from the state land in dialogs, which answers from its queues and keeps what was
 * proposed. Reads run at once or, with retenir set, wait in travaux so that the test picks their
 * order; what they post reaches the state when main is drained. The services are given one
 * another, so SetUp builds them in order of need and TearDown drops them in reverse.
 */
#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "comptabilite_fixture.h"
#include "core/repository/dadud_service.h"
#include "core/repository/list_channel.h"
#include "core/repository/posted_value_notifier.h"
#include "features/catalogue/services/promotion_service.h"
#include "features/messagerie/services/messaging_service.h"
#include "features/parametres/services/parametres_service.h"
#include "features/stocks/services/article_entrepot_service.h"
#include "features/stocks/services/emplacement_session_service.h"
#include "features/stocks/services/entrepot_service.h"
#include "features/ventes/screens/pos_state.h"
#include "features/ventes/services/caisse_notices.h"
#include "features/ventes/services/caisse_service.h"
#include "features/ventes/services/stock_reservation_service.h"
#include "features/ventes/services/ventes_service.h"
#include "platform/dispatcher.h"
#include "platform/plugins/secure_key_store.h"

namespace tavrin::testing {

// The choices of a cashier, scripted: each dialog takes the next answer
// queued for it (none queued: cancelled) and is counted.
class PosDialogsStandIn : public ventes::pos::PosDialogs {
public:
    // Oldest first, each with its kind. Nothing here empties it, so a test checking that a second
    // action stays silent compares the size before and after, not dernierMessage.
    std::vector<std::pair<std::string, ventes::pos::PosMessage>> messages;
    // A nullopt entry is a cancel at a chosen place: with {nullopt, "e2"} the first dialog is
    // cancelled and the second picks "e2".
    std::deque<std::optional<std::string>> emplacements;  // by id
    std::deque<std::optional<std::string>> entrepots;
    std::deque<std::optional<std::string>> variantes;  // by id
    std::deque<std::optional<double>> prix;
    std::deque<bool> confirmations;
    std::deque<std::optional<ventes::pos::ClientChoix>> clients;
    // One entry for each opening of the dialog, even one then cancelled, holding the ids in the
    // order offered.
    std::vector<std::vector<std::string>> emplacementsProposes, entrepotsProposes;
    int prixDemandes = 0, variantesDemandees = 0;
    std::function<void()> pendantDialogue;  // runs inside the next dialog

    std::string dernierMessage() const { return messages.empty() ? "" : messages.back().first; }
    void message(const std::string& t, ventes::pos::PosMessage k) override { messages.push_back({t, k}); }
    std::optional<ventes::pos::EmplacementChoix> selectEmplacement(
        const std::string&, const std::vector<stocks::Emplacement>& l, const std::map<std::string, double>&) override {
        std::vector<std::string> ids;
        for (const auto& e : l) ids.push_back(e.id);
        emplacementsProposes.push_back(ids);
        auto id = pop(emplacements);
        if (!id) return std::nullopt;
        // The queued id has to be among the locations offered: any other id ends as nullopt, just
        // like a cancel.
        for (const auto& e : l)
            if (e.id == *id) return ventes::pos::EmplacementChoix{e.id, e.nom};
        return std::nullopt;
    }
    std::optional<std::string> selectEntrepot(
        const std::string&, const std::vector<std::pair<std::string, std::vector<stocks::Emplacement>>>& g,
        const std::map<std::string, double>&, const std::function<std::string(const std::string&)>&) override {
        std::vector<std::string> ids;
        for (const auto& p : g) ids.push_back(p.first);
        entrepotsProposes.push_back(ids);
        // Returned as queued, without a look at the groups: unlike selectEmplacement, it can
        // answer with a warehouse that was not offered.
        return pop(entrepots);
    }
    std::optional<catalogue::ArticleVariante> selectVariante(
        const catalogue::Article&, const std::vector<ventes::pos::VarianteOffre>& offres) override {
        ++variantesDemandees;
        auto id = pop(variantes);
        if (!id) return std::nullopt;
        // A variant that is offered but not choisissable can't be picked: queuing its id gives
        // nullopt.
        for (const auto& o : offres)
            if (o.variante.id == *id && o.choisissable) return o.variante;
        return std::nullopt;
    }
    std::optional<personnel::Personnel> selectPrestataire(const std::string&,
                                                          const std::vector<personnel::Personnel>& l) override {
        // Not scripted: takes the first person offered, and cancels when there is none.
        return l.empty() ? std::nullopt : std::optional<personnel::Personnel>(l.front());
    }
    std::optional<double> demanderPrix(const std::string&) override {
        ++prixDemandes;
        return pop(prix);
    }
    // Shares one queue with confirmer, so a test that meets both questions queues their answers in
    // the order they will be asked. With nothing queued the answer is no.
    bool stockAlloueEpuise(const catalogue::Formule&) override { return popBool(); }
    bool confirmer(const std::string&, const std::string&, const std::string&) override { return popBool(); }
    std::optional<ventes::pos::ClientChoix> selectClient(bool, bool, bool,
                                                        const std::optional<clients::Client>&) override {
        return pop(clients);
    }
    std::optional<std::optional<clients::TableSalle>> selectTable(const std::vector<clients::TableSalle>& t,
                                                                   const std::optional<std::string>&) override {
        // The outer optional is empty only when there are no tables; otherwise the first table is
        // chosen, so the inner one is always filled here.
        if (t.empty()) return std::nullopt;
        return std::optional<clients::TableSalle>(t.front());
    }

private:
    template <class T>
    std::optional<T> pop(std::deque<std::optional<T>>& q) {
        // The hook is cleared before it is called, so it runs once even if it opens another dialog
        // itself. It runs before the queue is read, so it may still queue the answer to the dialog
        // it interrupts. The yes/no questions, selectPrestataire and selectTable don't pass
        // through here and leave it waiting.
        if (pendantDialogue) std::exchange(pendantDialogue, nullptr)();
        if (q.empty()) return std::nullopt;
        auto v = q.front();
        q.pop_front();
        return v;
    }
    bool popBool() {
        if (confirmations.empty()) return false;
        bool b = confirmations.front();
        confirmations.pop_front();
        return b;
    }
};

// The counter's state over a real database file, the real sales, cash and
// settings services, a fixed local clock, reads run inline and their results
// queued on a manual main dispatcher that the test drains.
class PosTest : public ComptaTest {
protected:
    void SetUp() override {
        ComptaTest::SetUp();
        seed();
        treso->creerCompteDefaut();
        main = std::make_shared<ManualDispatcher>();
        Dispatcher::setMain(main);
        notices = std::make_unique<ventes::CaisseNotices>(*service, messaging);
        // The user is read at each call, not when the service is built: a test can change or clear
        // user later and the next call sees it.
        caisse = std::make_unique<ventes::CaisseService>(*service, *treso, *compta, *notices,
                                                         [this] { return user; });
        session = std::make_unique<EmplacementSessionService>(*service);
        reservation = std::make_unique<ventes::StockReservationService>(*service, ventes::parametresStockes(*service));
        // Needs session and reservation, so both are built before it and dropped after it.
        ventesService = std::make_unique<ventes::VentesService>(*service, ventes::parametresStockes(*service), *session,
                                                                *reservation);
        // The validation counts its sale in the cashier's session, as the application wires it.
        ventesService->setServicesAval({.caisse = caisse.get()});
        parametres = std::make_unique<parametres::ParametresService>(
            parametres::ParametresService::Options{.database = service.get(), .connection = &connection});
        promotions = std::make_unique<catalogue::PromotionService>(*service);
        prixEntrepot = std::make_unique<stocks::ArticleEntrepotService>(*service);
        entrepots = std::make_unique<stocks::EntrepotService>(*service);
        emplacements = std::make_unique<stocks::EmplacementService>(*service);
        // The helpers pointDeVente and ouvrirCaisse write "u1" literally: a test that changes this
        // id has to set up the location and the cash session for the new one itself.
        user = users::User{.id = "u1", .firstName = "Awa", .lastName = "Diallo", .isAdmin = true};
        auto modules = parametres::ParametresModules::defaut();
        service->saveParametresModules(modules);
        settings(false);
    }
    void TearDown() override {
        // The state goes first because it was given references to the services and pointers to the
        // notifiers. The rest follows in the reverse of SetUp, so ventesService, which holds a
        // pointer to caisse, is gone before it.
        state.reset();
        emplacements.reset();
        entrepots.reset();
        prixEntrepot.reset();
        promotions.reset();
        parametres.reset();
        ventesService.reset();
        reservation.reset();
        session.reset();
        caisse.reset();
        notices.reset();
        Dispatcher::setMain(nullptr);
        ComptaTest::TearDown();
    }

    // Starts again from the defaults at each call, so nothing carries over from an earlier one:
    // settings(false, true) and then settings(true) leaves multi-warehouse sales off.
    void settings(bool negatifs, bool multi = false) {
        auto p = parametres::ParametresGeneraux::defaut();
        p.stocks.gestionStocks = true;
        p.stocks.stocksNegatifs = negatifs;
        p.stocks.gestionEntrepots = true;
        p.ventes.venteMultiEntrepot = multi;
        service->saveParametres(p);
        // Saving writes to the database only through service; the settings service has to load
        // again to follow. The test on the pointer allows a call before that service is built.
        if (parametres) parametres->chargerParametres();
    }
    // A warehouse "w1" (which makes its own default location) with the
    // locations given, the cashier working at the first.
    void pointDeVente(const std::vector<std::string>& emps, const std::string& w = "w1",
                      stocks::TypeEmplacement type = stocks::TypeEmplacement::pointVente, bool travail = true) {
        service->addEntrepot(stocks::Entrepot{.id = w, .nom = "Magasin " + w, .code = w, .type = type});
        bool first = true;
        for (const auto& e : emps) {
            stocks::Emplacement emp{.id = e, .entrepotId = w, .code = e, .nom = "Rayon " + e};
            service->addEmplacement(emp);
            // Only the first location becomes the active one, and after it has been added: {"e1",
            // "e2"} sets "e1". With an empty list or travail false the session is left as it was.
            if (first && travail) session->setEmplacementActif("u1", emp);
            first = false;
        }
    }
    // Every text field derives from the id, so a test can search by any of them: "a1" gets code
    // "Ca1", barcode "EANa1" and name "Article a1". stockActuel is only the article's own figure;
    // quantities by location are given through stock.
    catalogue::Article article(const std::string& id, double prix, double stockActuel = 0,
                               catalogue::TypeArticle type = catalogue::TypeArticle::bien) {
        catalogue::Article a;
        a.id = id;
        a.code = "C" + id;
        a.codeBarre = "EAN" + id;
        a.nom = "Article " + id;
        a.prixVente = prix;
        a.tva = 19.25;
        a.typeArticle = type;
        a.stockActuel = stockActuel;
        a.categorieId = "cat1";
        service->addArticle(a);
        return a;
    }
    void stock(const std::string& articleId, const std::string& emp, double q) {
        service->updateStockForEmplacement(articleId, emp, q);
    }
    void ouvrirCaisse() { caisse->ouvrirCaisse("u1", "Awa Diallo", 0); }

    // Call it once the data, settings, user and retenir are as wanted, since start may read them
    // at once. A second call builds the new state before the old one is destroyed, then points
    // courant at the new one.
    ventes::pos::PosState& demarrer() {
        state = std::make_unique<ventes::pos::PosState>(
            ventes::pos::PosState::Services{
                .db = *service, .ventes = *ventesService, .caisse = *caisse, .emplacementSession = *session,
                .parametres = *parametres, .promotions = *promotions, .articleEntrepot = *prixEntrepot,
                .entrepots = *entrepots, .emplacements = *emplacements, .preferences = prefs,
                .currentUser = [this] { return user; },
                .worker = retenir ? std::function<void(std::function<void()>)>(
                                        [this](std::function<void()> f) { travaux.push_back(std::move(f)); })
                                  : nullptr,
                .main = main,
                .refreshCounter = &compteurRafraichi,
                .articleStream = &fluxArticles,
                .lanOnline = &enLigne},
            dialogs);
        courant = state.get();
        state->start();
        // Delivers what start has posted so far. With retenir set the held reads have not run yet,
        // so their results come later, through executer.
        main->drain();
        return *state;
    }
    // With retenir set, the reads wait in travaux until the test runs them.
    std::size_t enAttente() const {
        // Slots already run stay in travaux as empty functions, so that the indexes of the others
        // don't move: of three reads, after executer(0) two are waiting and the last is still
        // number 2.
        return static_cast<std::size_t>(
            std::count_if(travaux.begin(), travaux.end(), [](const auto& f) { return static_cast<bool>(f); }));
    }
    void executer(std::size_t i) {
        ASSERT_LT(i, travaux.size());
        ASSERT_TRUE(travaux[i]);
        // Taken out of its slot before it runs, because the read may add others to travaux and
        // move the vector's storage. The emptied slot also makes a second run of the same index
        // fail the assertion above.
        auto f = std::exchange(travaux[i], nullptr);
        f();
        main->drain();
    }
    void toutExecuter() {
        // The size is read again at each turn, so reads added by the ones being run are run too.
        // Iterators would not survive that growth.
        for (std::size_t i = 0; i < travaux.size(); ++i)
            if (travaux[i]) executer(i);
    }
    const catalogue::Article& art(const std::string& id) {
        const auto* a = courant->articleById(id);
        EXPECT_NE(a, nullptr) << id;
        // A missing article fails the test through EXPECT_NE but still returns a valid reference,
        // so the test goes on instead of following a null pointer.
        static catalogue::Article vide;
        return a ? *a : vide;
    }
    std::vector<std::string> lignes() const {
        std::vector<std::string> out;
        if (!courant || !courant->venteEnCours()) return out;
        for (const auto& l : courant->venteEnCours()->lignes) {
            // Two of article "a1" at 1500 from location "e1" read "a1x2@1500/e1"; without a
            // location the part from the slash is left out. The casts cut fractions, so a quantity
            // of 2.5 also shows as x2: check the line itself when decimals matter.
            std::string s = l.articleId + "x" + std::to_string(static_cast<int>(l.quantite)) + "@" +
                            std::to_string(static_cast<long long>(l.prixUnitaireHT));
            if (l.emplacementId) s += "/" + *l.emplacementId;
            out.push_back(s);
        }
        return out;
    }

    MessagingService messaging{MessagingService::Options{"http://127.0.0.1:1", "X", std::chrono::seconds(1)}};
    InMemorySecureKeyStore secrets;
    // Takes the addresses of prefs and secrets, so secrets has to stay declared above it: members
    // are built in the order of declaration and destroyed in reverse.
    DadudService connection{{.preferences = &prefs, .secrets = &secrets}};
    std::shared_ptr<ManualDispatcher> main;
    std::unique_ptr<ventes::CaisseNotices> notices;
    std::unique_ptr<ventes::CaisseService> caisse;
    std::unique_ptr<EmplacementSessionService> session;
    std::unique_ptr<ventes::StockReservationService> reservation;
    std::unique_ptr<ventes::VentesService> ventesService;
    std::unique_ptr<parametres::ParametresService> parametres;
    std::unique_ptr<catalogue::PromotionService> promotions;
    std::unique_ptr<stocks::ArticleEntrepotService> prixEntrepot;
    std::unique_ptr<stocks::EntrepotService> entrepots;
    std::unique_ptr<stocks::EmplacementService> emplacements;
    std::optional<users::User> user;
    PosDialogsStandIn dialogs;
    // Looked at only in demarrer, when the state gets its worker: changing it later has no effect
    // on a state already started.
    bool retenir = false;
    std::vector<std::function<void()>> travaux;
    // What the counter follows: the repository's refresh counter, its article stream, the server's answers.
    PostedValueNotifier<int> compteurRafraichi{0};
    ListChannel<catalogue::Article> fluxArticles;
    PostedValueNotifier<bool> enLigne{true};
    std::unique_ptr<ventes::pos::PosState> state;
    ventes::pos::PosState* courant = nullptr;  // the state the helpers read
};

}  // namespace tavrin::testing
