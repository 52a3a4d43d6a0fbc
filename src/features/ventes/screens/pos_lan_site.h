#pragma once

// A counter site over the LAN, as the counter's two-machine tests and its
// follow benchmark stand it up: the server machine's records, the services
// a counter stands on over one machine's database, and the threads its
// reads run on. Test and benchmark code only.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/database/isar_database_service_native.h"
#include "core/repository/dadud_service.h"
#include "core/repository/data_repository_feed.h"
#include "features/catalogue/services/promotion_service.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/messagerie/services/messaging_service.h"
#include "features/parametres/services/parametres_service.h"
#include "features/stocks/services/article_entrepot_service.h"
#include "features/stocks/services/emplacement_session_service.h"
#include "features/stocks/services/entrepot_service.h"
#include "features/tresorerie/services/tresorerie_service.h"
#include "features/ventes/screens/pos_state.h"
#include "features/ventes/services/caisse_notices.h"
#include "features/ventes/services/caisse_service.h"
#include "features/ventes/services/commandes_service.h"
#include "features/ventes/services/stock_reservation_service.h"
#include "features/ventes/services/ventes_service.h"
#include "platform/dispatcher.h"
#include "platform/password_hash.h"
#include "platform/preferences.h"

namespace tavrin::ventes::pos::lan_site {

// The cashier: an administrator, so that no right stands in the way of what
// the counter is measured or tested on.
inline users::User caissier() {
    return users::User{.id = "u1", .firstName = "Awa", .lastName = "Diallo", .isAdmin = true};
}

// The server machine: warehouse w1 and its counter location E1, articles
// a1..aN at 4 000 with 10 in stock at E1, the cashier's open session, and
// the account "caisse" / "secret-1" the client machine joins with, which
// outlives a restart of the LAN server (whose per-start credential does not).
inline void remplir(IsarDatabaseService& db, int articles = 1) {
    auto p = parametres::ParametresGeneraux::defaut();
    p.stocks.gestionStocks = true;
    p.stocks.gestionEntrepots = true;
    db.saveParametres(p);
    db.addEntrepot(stocks::Entrepot{.id = "w1", .nom = "Magasin", .code = "w1", .type = stocks::TypeEmplacement::pointVente});
    db.addEmplacement(stocks::Emplacement{.id = "E1", .entrepotId = "w1", .code = "E1", .nom = "Rayon E1"});
    for (int i = 1; i <= articles; ++i) {
        catalogue::Article a;
        a.id = "a" + std::to_string(i);
        a.code = "C" + a.id;
        a.nom = "Article " + a.id;
        a.prixVente = 4000;
        a.stockActuel = 10;
        db.addArticle(a);
        db.updateStockForEmplacement(a.id, "E1", 10);
    }
    users::User compte = caissier();
    compte.username = "caisse";
    compte.passwordHash = hashPassword("secret-1");
    db.addUser(compte);
    SessionCaisse s;
    s.id = "session-1";
    s.reference = "POS-1";
    s.caissierId = "u1";
    s.caissierNom = "Awa Diallo";
    s.dateOuverture = DateTime::now();
    db.addSessionCaisse(s);
}

// What a counter stands on, over one machine's database.
struct Services {
    Services(IsarDatabaseService& db, DadudService& connection)
        : db(db), parametres(parametres::ParametresService::Options{.database = &db, .connection = &connection}) {}
    IsarDatabaseService& db;
    comptabilite::ComptabiliteService compta{db};
    tresorerie::TresorerieService treso{
        db, compta, tresorerie::TresorerieDependances{.acteur = [] { return std::optional(caissier()); }}};
    MessagingService messaging{MessagingService::Options{"http://127.0.0.1:1", "X", std::chrono::seconds(1)}};
    CaisseNotices notices{db, messaging};
    CaisseService caisse{db, treso, compta, notices, [] { return std::optional(caissier()); }};
    EmplacementSessionService session{db};
    StockReservationService reservation{db, parametresStockes(db)};
    VentesService ventes{db, parametresStockes(db), session, reservation};
    CommandesService commandes{db, reservation, parametresStockes(db), [] { return std::optional(caissier()); }};
    parametres::ParametresService parametres;
    catalogue::PromotionService promotions{db};
    stocks::ArticleEntrepotService prixEntrepot{db};
    stocks::EntrepotService entrepots{db};
    stocks::EmplacementService emplacements{db};
};

// The counter's reads, each on a thread of its own, joined before what they
// use goes (joindre() in the owner's destructor, or this one's).
struct Travailleurs {
    ~Travailleurs() { joindre(); }
    void lancer(std::function<void()> f) {
        std::lock_guard lock(mutex);
        threads.emplace_back(std::move(f));
    }
    void joindre() {
        std::vector<std::thread> tous;
        {
            std::lock_guard lock(mutex);
            tous.swap(threads);
        }
        for (auto& t : tous) t.join();
    }
    std::mutex mutex;
    std::vector<std::thread> threads;
};

// One machine's open counter on those services, the cashier's at E1,
// following its repository's feed; Dialogues answers for the cashier.
template <class Dialogues>
struct Comptoir {
    Comptoir(IsarDatabaseService& db, DadudService& connection, Preferences& prefs, DataRepositoryFeed& feed,
             DataRepositoryChannels& channels, std::shared_ptr<Dispatcher> main)
        : services(db, connection) {
        services.ventes.setServicesAval({.caisse = &services.caisse});
        services.ventes.setActingUser([] { return std::optional(caissier()); });
        services.session.setEmplacementActif("u1", stocks::Emplacement{.id = "E1", .entrepotId = "w1", .code = "E1",
                                                                       .nom = "Rayon E1"});
        state = std::make_unique<PosState>(
            PosState::Services{.db = db, .ventes = services.ventes, .caisse = services.caisse,
                               .emplacementSession = services.session, .parametres = services.parametres,
                               .promotions = services.promotions, .articleEntrepot = services.prixEntrepot,
                               .entrepots = services.entrepots, .emplacements = services.emplacements,
                               .preferences = prefs,
                               .currentUser = [] { return std::optional(caissier()); },
                               .worker = [this](std::function<void()> f) { travailleurs.lancer(std::move(f)); },
                               .main = std::move(main),
                               .commandes = &services.commandes,
                               .refreshCounter = &feed.refreshCounter(),
                               .articleStream = &channels.articles,
                               .lanOnline = &feed.lanOnline(),
                               .posteRetire = [&connection] { return connection.removedFromServer(); }},
            dialogues);
    }
    ~Comptoir() { arreter(); }
    // The reads under way end before the counter goes.
    void arreter() {
        travailleurs.joindre();
        state.reset();
    }
    Services services;
    Dialogues dialogues;
    Travailleurs travailleurs;
    std::unique_ptr<PosState> state;
};

}  // namespace tavrin::ventes::pos::lan_site
