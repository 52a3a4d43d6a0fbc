#pragma once

#include <QObject>
#include <QString>
#include <QPointer>
#include <QThread>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tavrin::users {

// Runs a load's reads (work), then hands its outcome to the main thread
// (done). Null: a thread of its own. Tests run both inline, or keep them
// to run later.
using AdminLoadWorker = std::function<void(std::function<void()> work, std::function<void()> done)>;

// The latest load of an administration screen: the reads run on the
// worker, and what they return is applied only while no later load
// started and the screen still exists.
class AdminScreenLoad {
public:
    AdminScreenLoad(QObject* owner, AdminLoadWorker worker);
    // Waits for the loads still reading: they hold the screen's services.
    ~AdminScreenLoad();
    AdminScreenLoad(const AdminScreenLoad&) = delete;
    AdminScreenLoad& operator=(const AdminScreenLoad&) = delete;

    void start(std::function<void()> work, std::function<void()> done);
    const AdminLoadWorker& worker() const { return worker_; }

private:
    QPointer<QObject> owner_;
    AdminLoadWorker worker_;
    std::shared_ptr<std::uint64_t> generation_ = std::make_shared<std::uint64_t>(0);
    std::vector<QPointer<QThread>> running_;
};

// A press of an administration screen whose operation may cross the LAN:
// work runs on the worker and returns what to apply on the main thread
// (dropped once the screen is gone); a failure's message goes to onError
// there. One press at a time: a press while one runs is told so.
class AdminScreenPress {
public:
    AdminScreenPress(QObject* owner, AdminLoadWorker worker) : load_(owner, std::move(worker)) {}
    bool busy() const { return busy_; }
    void run(std::function<std::function<void()>()> work, std::function<void(const QString&)> onError);

private:
    AdminScreenLoad load_;
    bool busy_ = false;
};

}  // namespace tavrin::users
