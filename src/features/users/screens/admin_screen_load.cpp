#include "features/users/screens/admin_screen_load.h"

#include <algorithm>

namespace tavrin::users {

AdminScreenLoad::AdminScreenLoad(QObject* owner, AdminLoadWorker worker) : owner_(owner), worker_(std::move(worker)) {}

AdminScreenLoad::~AdminScreenLoad() {
    for (const auto& t : running_)
        if (t) t->wait();
}

void AdminScreenLoad::start(std::function<void()> work, std::function<void()> done) {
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

}  // namespace tavrin::users
