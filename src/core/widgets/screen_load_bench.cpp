// A screen's save on a client machine whose LAN server (on 127.0.0.1) answers
// 300 ms late: the longest stall of the main thread's event loop while the
// save runs through a BusyPress (on a worker), beside the same save made on
// the main thread, taking turns in the same run. Reports each one's median
// and worst stall; the target for the worker road is 50 ms.
#include <benchmark/benchmark.h>

#include "bench_essai.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/database/isar_database_service_native.h"
#include "core/services/sync_change_log_service.h"
#include "core/widgets/screen_load.h"
#include "features/notifications/models/app_notification.h"
#include "bench_kit.h"
#include "platform/preferences.h"

namespace tavrin {
namespace {

// The longest gap between two turns of the event loop, as a 1 ms timer sees it.
class SlStallMeter {
public:
    SlStallMeter() {
        clock_.start();
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.elapsed();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
        timer_.start(1);
    }
    double longestMs() const { return static_cast<double>(longest_); }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

void BM_EnregistrementPosteClientServeurLent(benchmark::State& state) {
    banc::applicationBanc();
    const auto dir = std::filesystem::temp_directory_path() / "tavrin-bench-presse-lente";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "poste");
    {
        Preferences prefs(dir / "preferences.json");
        SyncChangeLogService changeLog;
        IsarDatabaseService db({.directory = dir, .preferences = &prefs, .changeLog = &changeLog});
        db.initialize(true, false);
        banc::PosteClientBanc machine(db, prefs, dir / "poste", {.relais = true});
        if (!machine.pret()) {
            state.SkipWithError("serveur LAN non démarré");
            return;
        }
        IsarDatabaseService& poste = machine.poste();
        machine.relais().delayAnswers(std::chrono::milliseconds(300));

        QWidget ecran;
        IsarDatabaseService* base = &poste;
        banc::AttenteDesEcrans attente;
        // A notice of the bell's list, a document client machines still write whole.
        const auto avis = [](int k) {
            const std::string n = std::to_string(k);
            return notifications::AppNotification{.id = "n" + n, .title = "Avis " + n, .userId = "admin",
                                                  .createdAt = DateTime::now()};
        };
        std::vector<double> travailleur, principal;
        int k = 0;
        for (auto _ : state) {
            {
                // The screen's road: the press returns at once, the save on a worker.
                BusyPress press(&ecran);
                SlStallMeter meter;
                const auto c = avis(k++);
                press.run(
                    [base, c]() -> std::function<void()> {
                        base->addNotification(c);
                        return {};
                    },
                    {});
                while (press.busy()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
                travailleur.push_back(meter.longestMs());
            }
            {
                // The road it replaced: the same save from the main thread.
                SlStallMeter meter;
                bool fait = false;
                const auto c = avis(k++);
                QTimer::singleShot(0, [&] {
                    base->addNotification(c);
                    fait = true;
                });
                while (!fait) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                principal.push_back(meter.longestMs());
            }
        }
        state.counters["travailleur_p50_ms"] = banc::centile(travailleur, 50);
        state.counters["travailleur_max_ms"] = banc::centile(travailleur, 100);
        state.counters["fil_principal_p50_ms"] = banc::centile(principal, 50);
        state.counters["fil_principal_max_ms"] = banc::centile(principal, 100);
        machine.arreter();
        db.switchToClientMode();
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_EnregistrementPosteClientServeurLent)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(10));

}  // namespace
}  // namespace tavrin
