#pragma once

// What the lead screens share: one write or operation at a time on a
// worker, and the page stack a page was pushed on.

#include <QObject>
#include <QString>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>

#include "features/ventes/screens/cash_screen_support.h"

namespace tavrin {
class PageStack;
}

namespace tavrin::crm {

// Jobs run one after the other, each on a worker, so that two changes of
// one lead can never land out of order. A job's result reaches the main
// thread only while the owner lives; the queue dies with its owner.
class LeadJobQueue {
public:
    explicit LeadJobQueue(QObject* owner) : load_(owner) {}

    using Work = std::function<std::function<void()>()>;

    void run(Work work, std::function<void(const QString&)> onError = {}) {
        pending_.push_back({std::move(work), {}, std::move(onError)});
        if (!busy_) next();
    }
    // `prepare` runs on the main thread when the job's turn comes and gives
    // the work, so that it can copy what the jobs before it left.
    void runPrepared(std::function<Work()> prepare, std::function<void(const QString&)> onError = {}) {
        pending_.push_back({{}, std::move(prepare), std::move(onError)});
        if (!busy_) next();
    }
    bool busy() const { return busy_; }

private:
    struct Job {
        Work work;
        std::function<Work()> prepare;
        std::function<void(const QString&)> onError;
    };
    void next() {
        if (pending_.empty()) {
            busy_ = false;
            return;
        }
        busy_ = true;
        Job job = std::move(pending_.front());
        pending_.pop_front();
        auto work = job.prepare ? job.prepare() : std::move(job.work);
        auto onError = std::move(job.onError);
        load_.start(
            [this, work]() -> std::function<void()> {
                auto apply = work();
                return [this, apply] {
                    if (apply) apply();
                    next();
                };
            },
            [this, onError](const QString& e) {
                if (onError) onError(e);
                next();
            });
    }

    ventes::LatestLoad load_;
    std::deque<Job> pending_;
    bool busy_ = false;
};

// The page stack above a page, if it was pushed on one.
PageStack* leadPageStackOf(QWidget* page);
// Pushes the page on the stack above `from`, else shows it as a window of its own.
void leadOpenPage(QWidget* from, QWidget* page);
// Takes the page off its stack (or closes its window).
void leadClosePage(QWidget* page);

}  // namespace tavrin::crm
