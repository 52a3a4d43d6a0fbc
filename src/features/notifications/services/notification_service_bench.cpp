// The notification and chat writes of a LAN machine against the site's real
// server on loopback, with 10 000 notifications in the document: a create
// (fresh read at its revision, the change, the write) and a bell load, each
// timed one by one for p50 and p99. The baseline is the bare GET of the same
// document, which every create and load contains. A chat send is timed with
// 5 and with 5 000 messages in its conversation: it never reads them.
#include <benchmark/benchmark.h>

#include "bench_essai.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>

#include "core/database/isar_database_service_native.h"
#include "core/repository/lan_http.h"
#include "core/services/lan_operations.h"
#include "core/services/sync_change_log_service.h"
#include "features/conversation/services/chat_service.h"
#include "features/notifications/services/notification_service.h"
#include "features/users/models/user.h"
#include "platform/clock.h"
#include "platform/preferences.h"
#include "bench_kit.h"

namespace tavrin {
namespace {

struct NotifBenchSite {
    explicit NotifBenchSite(const char* name) : dir(std::filesystem::temp_directory_path() / name) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "poste");
        // No application loop here: the server's timers wait on a driven clock.
        Clock::setInstance(std::make_shared<ManualClock>());
        db.initialize(true, false);
        machine = std::make_unique<banc::PosteClientBanc>(db, prefs, dir / "poste",
                                                          banc::PosteClientBanc::Options{.basePoste = false});
        if (!machine->serveurLan().isRunning()) throw std::runtime_error("serveur LAN non démarré");
        if (!machine->pret()) throw std::runtime_error("connexion LAN refusée");
    }
    ~NotifBenchSite() {
        machine.reset();
        db.switchToClientMode();
        Clock::setInstance(nullptr);
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
    Preferences prefs{dir / "preferences.json"};
    SyncChangeLogService changeLog;
    IsarDatabaseService db{{.directory = dir, .preferences = &prefs, .changeLog = &changeLog}};
    std::unique_ptr<banc::PosteClientBanc> machine;
    DadudService& connection() { return machine->connexion(); }
};

void notifBenchPercentiles(benchmark::State& state, std::vector<double>& ms) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) { return ms[std::min(ms.size() - 1, static_cast<std::size_t>(q * ms.size()))]; };
    state.counters["p50_ms"] = at(0.50);
    state.counters["p99_ms"] = at(0.99);
}

// 0: createNotification, 1: a bell load, 2: the bare GET (baseline).
void BM_NotificationsOnTenThousand(benchmark::State& state) {
    NotifBenchSite site("tavrin-bench-notifications");
    notifications::NotificationService service({.connection = &site.connection(), .database = &site.db});
    {
        // One write of the 10 000, as a site that has used the bell for years.
        DataRepositoryCore core({.connection = &site.connection(), .database = &site.db});
        const auto doc = core.readFresh(notifications::NotificationService::kFile);
        Json records = Json::array();
        for (int i = 0; i < ::tavrin::banc::echelle(10000); ++i)
            records.push_back(notifications::AppNotification{.id = "notif_seed_" + std::to_string(i),
                                                             .title = "Nouveau ticket assigné",
                                                             .message = "Ticket " + std::to_string(i) + ": imprimante",
                                                             .targetId = "ticket_" + std::to_string(i),
                                                             .userId = "user_" + std::to_string(i % 25),
                                                             .isRead = i % 3 == 0,
                                                             .createdAt = DateTime::now()}
                                  .toJson());
        Json body{{"_rev", doc ? DataRepositoryCore::revisionIn(*doc) : ""},
                  {notifications::NotificationService::kKey, std::move(records)}};
        const auto answer = lanRequest(*site.connection().endpoint(), "PUT", "/tavrin_erp/col:notifications.json",
                                       body.dump(), std::chrono::seconds(60));
        if (answer.status != 200) throw std::runtime_error(answer.body);
    }
    const auto endpoint = *site.connection().endpoint();
    std::vector<double> ms;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        switch (state.range(0)) {
            case 0:
                service.createNotification({.userId = "user_1", .title = "Lead assigné", .message = "Lead: boutique"});
                break;
            case 1: service.loadNotifications(); break;
            default:
                benchmark::DoNotOptimize(
                    lanRequest(endpoint, "GET", "/tavrin_erp/col:notifications.json", {}, std::chrono::seconds(8)));
        }
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    notifBenchPercentiles(state, ms);
}
BENCHMARK(BM_NotificationsOnTenThousand)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(::tavrin::banc::tours(40));

// A send into a conversation of 5 or 5 000 messages.
void BM_ChatSend(benchmark::State& state) {
    NotifBenchSite site("tavrin-bench-chat");
    // The server machine runs the chat's writes, for accounts it knows.
    conversation::registerChatLanOperations(LanOperationRegistry::instance());
    site.db.addUser(users::User{.id = "ua", .username = "ua", .firstName = "Awa", .lastName = "Diop"});
    site.db.addUser(users::User{.id = "ub", .username = "ub", .firstName = "Bala", .lastName = "Ndiaye"});
    notifications::NotificationService notif({.connection = &site.connection(), .database = &site.db});
    conversation::ChatService chat({.connection = &site.connection(),
                                    .database = &site.db,
                                    .notifications = &notif,
                                    .currentUserId = [] { return std::optional<std::string>("ua"); }});
    const auto conv = chat.getOrCreateConversation("Awa Diop", "Bala Ndiaye", "ua", "ub");
    // Seeded on the server's own database: no machine writes messages whole.
    for (int i = 0; i < state.range(0); ++i)
        site.db.addChatMessage(conversation::InternalMessage{.id = "msg_seed_" + std::to_string(i),
                                                             .conversationId = conv.id,
                                                             .senderId = i % 2 ? "ua" : "ub",
                                                             .senderName = "Awa Diop",
                                                             .text = "Message " + std::to_string(i),
                                                             .sentAt = DateTime::now()});
    std::vector<double> ms;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        chat.sendMessage(conv.id, "ub", "ua", "Awa Diop", "Le camion part à 8 h.");
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    notifBenchPercentiles(state, ms);
}
BENCHMARK(BM_ChatSend)->Arg(5)->Arg(::tavrin::banc::echelle<std::int64_t>(5000))->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(30));

}  // namespace
}  // namespace tavrin
