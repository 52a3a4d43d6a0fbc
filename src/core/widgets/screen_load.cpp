#include "core/widgets/screen_load.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include <chrono>
#include <exception>

#include "core/repository/lan_http.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/screen_work.h"

namespace tavrin {

namespace {

// The application owns the pool and ends it (waiting for its workers) when
// it ends; whatever asks for it afterwards, a screen or a test's file ended
// with the process's statics, finds none.
QThreadPool* screenWorkersPool() {
    static QPointer<QThreadPool> pool = [] {
        auto* p = new QThreadPool(QCoreApplication::instance());
        p->setMaxThreadCount(2);
        return QPointer<QThreadPool>(p);
    }();
    return pool.data();
}

}  // namespace

void ScreenLoad::start(std::function<std::function<void()>()> work, std::function<void(const QString&)> onError) {
    const std::uint64_t mine = ++*generation_;
    auto generation = generation_;
    QPointer<QObject> guard(owner_);
    QThreadPool* pool = screenWorkersPool();
    if (!pool) return;  // the application has ended: nothing would apply the result
    // A load started by the screen itself (a reload after a change, a timer)
    // stays the machine's own doing on the worker that sends its requests.
    const bool own = LanBackgroundScope::active();
    pool->start([guard, generation, mine, own, work = std::move(work), onError = std::move(onError)] {
        const LanBackgroundScope mark(own);
        std::function<void()> apply;
        QString error;
        bool failed = false;
        try {
            apply = work();
        } catch (const std::exception& e) {
            failed = true;
            error = QString::fromUtf8(e.what());
        } catch (...) {
            failed = true;
            error = QStringLiteral("erreur inconnue");
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, generation, mine, own, apply = std::move(apply), onError, failed, error] {
                // A screen closed meanwhile, or a later load, drops this result.
                if (!guard || generation->load() != mine) return;
                // What the result starts in turn keeps the load's mark.
                const LanBackgroundScope mark(own);
                if (failed) {
                    if (onError) onError(error);
                } else if (apply) {
                    apply();
                }
            },
            Qt::QueuedConnection);
    });
}

void runOnScreenWorkers(std::function<void()> work, std::function<void()> done) {
    ScreenLoad(QCoreApplication::instance())
        .start([work = std::move(work), done = std::move(done)]() -> std::function<void()> {
            work();
            return done;
        });
}

void ScreenLoad::waitForTests() {
    // The main thread keeps delivering its events while the workers run: a
    // worker may itself wait on the main thread (a keychain read on a
    // service's first use), and a blocking wait would hold it to its deadline.
    QThreadPool* pool = screenWorkersPool();
    if (!pool) return;  // ended with the application, which waited for its workers
    for (int drained = 0; drained < 20;) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (!pool->waitForDone(2)) continue;
        ++drained;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (pool->activeThreadCount() == 0) {
            QCoreApplication::sendPostedEvents();
            if (pool->activeThreadCount() == 0) return;
        }
    }
}

BusyPress::BusyPress(QWidget* owner) : QObject(owner), owner_(owner), load_(this) { setObjectName("busyPress"); }

BusyPress* BusyPress::of(QWidget* owner) {
    if (auto* p = owner->findChild<BusyPress*>("busyPress", Qt::FindDirectChildrenOnly)) return p;
    return new BusyPress(owner);
}

bool BusyPress::run(std::function<std::function<void()>()> work, std::function<void(const QString&)> onError,
                    const QString& busyText, std::vector<QWidget*> controls) {
    if (busy_) return false;
    busy_ = true;
    greyed_.clear();
    for (QWidget* w : controls)
        if (w && w->isEnabled()) {
            w->setEnabled(false);
            greyed_.emplace_back(w);
        }
    setProperty("busyText", busyText);
    if (!busyText.isEmpty() && owner_) showMessage(owner_, busyText, MessageKind::info, std::chrono::seconds(30));
    QPointer<BusyPress> moi(this);
    load_.start(
        [work = std::move(work), moi]() -> std::function<void()> {
            auto apply = work();
            return [moi, apply = std::move(apply)] {
                if (!moi) return;
                moi->finish();
                if (apply) apply();
            };
        },
        [moi, onError = std::move(onError)](const QString& erreur) {
            if (!moi) return;
            moi->finish();
            if (onError) onError(erreur);
        });
    return true;
}

void BusyPress::finish() {
    busy_ = false;
    // The busy line goes; what the result shows takes its place.
    const QString busyText = property("busyText").toString();
    if (!busyText.isEmpty() && owner_)
        if (MessageBar* bar = MessageBar::of(owner_); bar && bar->text() == busyText) bar->dismiss();
    setProperty("busyText", QString());
    for (const auto& w : greyed_)
        if (w) w->setEnabled(true);
    greyed_.clear();
}

}  // namespace tavrin
