// A client machine's open counter following the server machine, both on
// 127.0.0.1 with the shop's own feed settings: (a) from a price written on
// the server to the client's counter showing it, (b) from the server's LAN
// server answering again after a stop to the counter holding its articles
// and session again. Beside each, one plain read round trip of the articles
// document from the client machine, in the same run.
#include <benchmark/benchmark.h>

#include "bench_essai.h"

#include <QCoreApplication>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "bench_kit.h"
#include "features/ventes/screens/pos_lan_site.h"
#include "core/repository/data_repository_feed.h"
#include "core/repository/lan_http.h"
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
#include "features/ventes/services/stock_reservation_service.h"
#include "features/ventes/services/ventes_service.h"
#include "platform/dispatcher.h"
#include "platform/password_hash.h"

namespace tavrin::ventes::pos {
namespace {

using namespace std::chrono_literals;
using Ms = std::chrono::duration<double, std::milli>;


// The counter asks nothing of a cashier here.
struct SuiviDialogues : PosDialogs {
    void message(const std::string&, PosMessage) override {}
    std::optional<EmplacementChoix> selectEmplacement(const std::string&, const std::vector<stocks::Emplacement>&,
                                                      const std::map<std::string, double>&) override {
        return std::nullopt;
    }
    std::optional<std::string> selectEntrepot(const std::string&,
                                              const std::vector<std::pair<std::string, std::vector<stocks::Emplacement>>>&,
                                              const std::map<std::string, double>&,
                                              const std::function<std::string(const std::string&)>&) override {
        return std::nullopt;
    }
    std::optional<catalogue::ArticleVariante> selectVariante(const catalogue::Article&,
                                                             const std::vector<VarianteOffre>&) override {
        return std::nullopt;
    }
    std::optional<personnel::Personnel> selectPrestataire(const std::string&,
                                                          const std::vector<personnel::Personnel>&) override {
        return std::nullopt;
    }
    std::optional<double> demanderPrix(const std::string&) override { return std::nullopt; }
    bool stockAlloueEpuise(const catalogue::Formule&) override { return false; }
    bool confirmer(const std::string&, const std::string&, const std::string&) override { return false; }
    std::optional<ClientChoix> selectClient(bool, bool, bool, const std::optional<clients::Client>&) override {
        return std::nullopt;
    }
    std::optional<std::optional<clients::TableSalle>> selectTable(const std::vector<clients::TableSalle>&,
                                                                   const std::optional<std::string>&) override {
        return std::nullopt;
    }
};

void suiviRemplir(IsarDatabaseService& db) { lan_site::remplir(db, 200); }

// The site, the client machine joined with the cashier's account, its feed
// with the default settings, and its counter open and loaded.
struct SuiviSite {
    banc::SiteLanBanc site{std::filesystem::temp_directory_path() / "tavrin-bench-suivi-comptoir", suiviRemplir};
    std::filesystem::path dossierPoste = site.dossier / "client";
    Preferences prefs{(std::filesystem::create_directories(dossierPoste), dossierPoste / "preferences.json")};
    InMemorySecureKeyStore secrets;
    DadudService connection{{.preferences = &prefs, .secrets = &secrets}};
    DataRepositoryCore core{{.connection = &connection}};
    DataRepositoryChannels channels;
    DataRepository repository{core, channels};
    SyncChangeLogService changeLog;
    IsarDatabaseService db{{.preferences = &prefs, .repository = &repository, .changeLog = &changeLog}};
    DataRepositoryFeed feed{core, channels};
    int port = 0;

    std::unique_ptr<lan_site::Comptoir<SuiviDialogues>> comptoir;
    PosState* state = nullptr;
    bool pret = false;

    SuiviSite() {
        Dispatcher::setMain(std::make_shared<QtMainDispatcher>());
        port = site.server->port();
        if (!connection.connect(site.url(), "caisse", "secret-1")) return;
        db.initializeClientMode();
        feed.start();
        comptoir = std::make_unique<lan_site::Comptoir<SuiviDialogues>>(db, connection, prefs, feed, channels,
                                                                         std::make_shared<QtMainDispatcher>());
        state = comptoir->state.get();
        state->start();
        pret = attendre([&] { return state->loadsApplied() >= 1 && state->articleById("a1") && state->sessionCaisse(); });
    }
    ~SuiviSite() {
        feed.stop();
        comptoir.reset();
        QCoreApplication::processEvents();
        Dispatcher::setMain(nullptr);
    }
    // Turns the Qt loop (the feed's timers, the results coming back) until cond holds, at most `pendant`.
    static bool attendre(const std::function<bool()>& cond, std::chrono::milliseconds pendant = 30s) {
        const auto fin = std::chrono::steady_clock::now() + pendant;
        while (!cond()) {
            if (std::chrono::steady_clock::now() >= fin) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    double prixAffiche() {
        const auto* a = state->articleById("a1");
        return a ? state->resoudrePrix(*a) : -1;
    }
    // One plain read of the articles document, as the client machine asks it.
    double allerRetour() {
        const auto endpoint = connection.endpoint();
        if (!endpoint) return -1;
        const auto t = std::chrono::steady_clock::now();
        const LanResponse r = lanRequest(*endpoint, "GET", "/tavrin_erp/col:articles.json", {}, 5000ms, nullptr);
        benchmark::DoNotOptimize(r.body);
        return r.status == 200 ? Ms(std::chrono::steady_clock::now() - t).count() : -1;
    }
};

void rapporter(benchmark::State& state, std::vector<double> suivi, std::vector<double> base, double cible) {
    state.counters["median_ms"] = banc::centile(suivi, 50);
    state.counters["pire_ms"] = banc::centile(suivi, 100);
    state.counters["base_lecture_ms"] = banc::centile(base, 50);
    state.counters["cible_ms"] = cible;
}

// (a) A price written on the server machine, until the client's open counter shows it.
void BM_ComptoirClientSuitUnPrix(benchmark::State& state) {
    banc::applicationBanc();
    SuiviSite s;
    if (!s.pret) {
        state.SkipWithError("comptoir du poste non chargé");
        return;
    }
    std::vector<double> suivi, base;
    double prix = 4000;
    for (auto _ : state) {
        base.push_back(s.allerRetour());
        prix += 100;
        auto a = *s.site.service->getArticleById("a1");
        a.prixVente = prix;
        const auto t = std::chrono::steady_clock::now();
        s.site.service->updateArticle(a);
        if (!SuiviSite::attendre([&] { return s.prixAffiche() == prix; })) {
            state.SkipWithError("prix jamais affiché");
            return;
        }
        suivi.push_back(Ms(std::chrono::steady_clock::now() - t).count());
    }
    rapporter(state, suivi, base, 3000);
}
BENCHMARK(BM_ComptoirClientSuitUnPrix)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(10))->UseRealTime();

// (b) The server's LAN server stopped (3 s, then 0.45 s longer each time) while the price changes on the
// server machine, then answering again on its port, until the client's
// counter shows the new price with its session and no longer says it waits
// for the server.
void BM_ComptoirClientRetrouveLeServeur(benchmark::State& state) {
    banc::applicationBanc();
    SuiviSite s;
    if (!s.pret) {
        state.SkipWithError("comptoir du poste non chargé");
        return;
    }
    std::vector<double> suivi, base;
    double prix = 4000;
    for (auto _ : state) {
        base.push_back(s.allerRetour());
        s.site.server->stop();
        s.site.server.reset();
        SuiviSite::attendre([&] { return !s.feed.isLanOnline(); });
        prix += 100;
        auto a = *s.site.service->getArticleById("a1");
        a.prixVente = prix;
        s.site.service->updateArticle(a);
        // Stops of different lengths meet the feed's retry at different points of its wait.
        SuiviSite::attendre([] { return false; }, ::tavrin::banc::attente(3000ms + 450ms * static_cast<int>(suivi.size())));
        s.site.server = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
            .service = s.site.service.get(), .preferences = s.site.prefs.get(), .bindAddress = "127.0.0.1",
            .port = s.port});
        if (!s.site.server->start(false)) {
            state.SkipWithError("serveur LAN non redémarré");
            return;
        }
        const auto t = std::chrono::steady_clock::now();
        if (!SuiviSite::attendre([&] {
                return !s.state->serveurAbsent() && s.state->sessionCaisse() && s.prixAffiche() == prix;
            })) {
            state.SkipWithError("comptoir jamais revenu");
            return;
        }
        suivi.push_back(Ms(std::chrono::steady_clock::now() - t).count());
    }
    rapporter(state, suivi, base, 5000);
}
BENCHMARK(BM_ComptoirClientRetrouveLeServeur)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(6))->UseRealTime();

}  // namespace
}  // namespace tavrin::ventes::pos
