/*
 * Runs a screen's reads on a worker and hands each result back, numbering the starts so that an
 * overtaken result is dropped. A load wraps the caller's done in a delivery that checks the owner,
 * the shared counter and the number. A press sits on top of one load, adds a busy flag and turns
 * exceptions into messages. The flag, the counter and the thread list have no lock, so calls
 * belong on the owner's thread.
 */
#include "features/users/screens/admin_screen_load.h"

#include <algorithm>
#include <exception>
#include <optional>

namespace tavrin::users {

AdminScreenLoad::AdminScreenLoad(QObject* owner, AdminLoadWorker worker) : owner_(owner), worker_(std::move(worker)) {}

AdminScreenLoad::~AdminScreenLoad() {
    for (const auto& t : running_)
        if (t) t->wait();
}

void AdminScreenLoad::start(std::function<void()> work, std::function<void()> done) {
    // Two starts in a row get 1 and 2: the first delivery then reads 2, differs and drops its
    // result.
    const std::uint64_t generation = ++*generation_;
    // The generation counter is shared, not the load: a delivery that
    // outlives the screen finds the owner gone and does nothing.
    auto deliver = [owner = owner_, counter = std::weak_ptr<std::uint64_t>(generation_), generation,
                    done = std::move(done)] {
        const auto current = counter.lock();
        if (!owner || !current || *current != generation) return;
        done();
    };
    if (worker_) {
        worker_(std::move(work), std::move(deliver));
        return;
    }
    QThread* thread = QThread::create(std::move(work));
    std::erase_if(running_, [](const QPointer<QThread>& t) { return t.isNull(); });
    running_.push_back(thread);
    QObject::connect(thread, &QThread::finished, owner_.data(), std::move(deliver));
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

void AdminScreenPress::run(std::function<std::function<void()>()> work, std::function<void(const QString&)> onError) {
    if (busy_) {
        onError(QStringLiteral("Une opération est déjà en cours"));
        return;
    }
    busy_ = true;
    struct Outcome {
        std::function<void()> apply;
        std::optional<QString> error;
    };
    auto out = std::make_shared<Outcome>();
    load_.start(
        [work = std::move(work), out] {
            try {
                out->apply = work();
            } catch (const std::exception& e) {
                out->error = QString::fromUtf8(e.what());
            }
        },
        [this, out, onError = std::move(onError)] {
            // Cleared before either callback runs, so that a callback may itself start the next
            // press.
            busy_ = false;
            if (out->error)
                onError(*out->error);
            else if (out->apply)
                out->apply();
        });
}

}  // namespace tavrin::users
