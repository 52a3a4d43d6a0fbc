// A three-line sale validated by a client machine through the LAN server on
// 127.0.0.1, beside the same validation on the server machine itself, on one
// store of 100 000 articles with their stock rows (full durability), the
// two taking turns in the same run. Reports each one's median and 99th
// percentile, and the median of one round trip of the till (a small POST
// over a new connection, as every request of the till makes).
#include <benchmark/benchmark.h>

#include "bench_essai.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/database/isar_database_service_native.h"
#include "core/repository/lan_http.h"
#include "core/services/lan_operations.h"
#include "core/services/sync_change_log_service.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/facturation/services/facturation_service.h"
#include "features/stocks/services/emplacement_session_service.h"
#include "features/users/services/user_service.h"
#include "features/ventes/models/session_caisse.h"
#include "features/ventes/services/stock_reservation_service.h"
#include "features/ventes/services/ventes_lan_operations.h"
#include "features/ventes/services/ventes_service.h"
#include "platform/clock.h"
#include "platform/preferences.h"
#include "bench_kit.h"

namespace tavrin {
namespace {

const int kPosteBenchArticles = ::tavrin::banc::echelle<int>(100000);

ventes::Vente ventePoste(int k) {
    const std::string n = std::to_string(k);
    ventes::Vente v{.id = "v" + n, .reference = "BR-" + n, .date = DateTime::now(), .emplacementId = "E1"};
    for (int l = 0; l < 3; ++l)
        v.lignes.push_back({.id = "l" + n + "_" + std::to_string(l),
                            .articleId = "a" + std::to_string((k * 3 + l) % kPosteBenchArticles),
                            .articleNom = "Article", .quantite = 1, .prixUnitaireHT = 1180, .tva = 18,
                            .emplacementId = "E1"});
    if (k % 2) v.clientId = "cli-1";
    v.paiements.push_back({.id = "p" + n, .type = ventes::TypePaiement::especes, .montant = 3540});
    return v;
}

void BM_ValiderVentePosteClient(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / "tavrin-bench-validation-poste";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "poste");
    // No event loop here: the server's change-feed timers run on a clock nobody moves.
    Clock::setInstance(std::make_shared<ManualClock>(DateTime::nowUtc()));
    {
        Preferences prefs(dir / "preferences.json");
        SyncChangeLogService changeLog;
        IsarDatabaseService db({.directory = dir, .preferences = &prefs, .changeLog = &changeLog});
        db.initialize(true, false);
        comptabilite::ComptabiliteService compta(db);
        compta.initialize();
        users::UserService users(users::UserService::Options{.database = &db});
        users.setCurrentUser(users::User{.id = "admin", .username = "admin", .isAdmin = true});
        facturation::FacturationService fs({.database = &db, .compta = &compta, .users = &users});
        fs.initialize();
        db.runInWriteTransaction([&] {
            banc::semerArticlesEnStockEtClient(db, kPosteBenchArticles,
                                               [](catalogue::Article& a) { a.pointsFidelite = 1; });
            // The till's sales are counted in its cashier's open session.
            ventes::SessionCaisse s;
            s.id = "session-admin";
            s.reference = "POS-1";
            s.caissierId = "admin";
            s.caissierNom = "Caissier";
            s.dateOuverture = DateTime::now();
            db.addSessionCaisse(s);
        });
        const auto admin = [] { return std::optional(users::User{.id = "admin", .username = "admin", .isAdmin = true}); };
        // The server machine's own services.
        EmplacementSessionService session(db);
        ventes::StockReservationService reservation(db, ventes::parametresStockes(db));
        ventes::VentesService serveur(db, ventes::parametresStockes(db), session, reservation);
        serveur.setServicesAval({&fs, &compta, nullptr});
        serveur.setActingUser(admin);
        // Its LAN server, and a till connected to it.
        ventes::registerVentesLanOperations(LanOperationRegistry::instance());
        banc::PosteClientBanc machine(db, prefs, dir / "poste");
        if (!machine.pret()) {
            state.SkipWithError("serveur LAN non démarré");
            return;
        }
        IsarDatabaseService& poste = machine.poste();
        const auto [user, password] = machine.identifiants();
        const std::string url = machine.urlServeur();
        EmplacementSessionService sessionPoste(poste);
        ventes::StockReservationService reservationPoste(poste, ventes::parametresStockes(poste));
        ventes::VentesService client(poste, ventes::parametresStockes(poste), sessionPoste, reservationPoste);
        client.setActingUser(admin);

        std::vector<double> msServeur, msClient, msAllerRetour;
        int k = 0;
        const LanEndpoint endpoint{url, user, password};
        const std::string sequence = R"({"counter":"compta","key":"BENCH"})";
        for (auto _ : state) {
            auto t0 = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(serveur.validerVente(ventePoste(k++), std::nullopt, "admin", "Caissier"));
            msServeur.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            t0 = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(client.validerVente(ventePoste(k++), std::nullopt, "admin", "Caissier"));
            msClient.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            t0 = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(
                lanRequest(endpoint, "POST", "/tavrin_erp/_sequence", sequence, std::chrono::seconds(10)));
            msAllerRetour.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
        state.counters["serveur_p50_ms"] = banc::centile(msServeur, 50);
        state.counters["serveur_p99_ms"] = banc::centile(msServeur, 99);
        state.counters["poste_p50_ms"] = banc::centile(msClient, 50);
        state.counters["poste_p99_ms"] = banc::centile(msClient, 99);
        state.counters["aller_retour_p50_ms"] = banc::centile(msAllerRetour, 50);
        // The target: the till's median within twice the server's plus one round trip.
        state.counters["cible_p50_ms"] = 2 * banc::centile(msServeur, 50) + banc::centile(msAllerRetour, 50);
        machine.arreter();
        db.switchToClientMode();
    }
    Clock::setInstance(nullptr);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ValiderVentePosteClient)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(200));

}  // namespace
}  // namespace tavrin
