#include "core/widgets/refresh_follower.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

#include "core/repository/data_repository_feed.h"
#include "platform/dispatcher.h"

namespace tavrin {

namespace {

// A tick that came while the screen was covered (another page over it) is
// applied when it shows again: otherwise the screen would act on what it
// read before, with nothing telling it so.
class RefreshFollowerMissedTicks : public QObject {
public:
    RefreshFollowerMissedTicks(QWidget* screen, std::function<void()> reload)
        : QObject(screen), reload_(std::move(reload)) {
        screen->installEventFilter(this);
        shownOnce_ = screen->isVisible();
    }
    // Before its first showing the screen's own first load reads anyway.
    void missed() {
        if (shownOnce_) missed_ = true;
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            shownOnce_ = true;
            if (missed_) {
                missed_ = false;
                reload_();
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> reload_;
    bool shownOnce_ = false;
    bool missed_ = false;
};

}  // namespace

RefreshFollower::RefreshFollower(QWidget* screen, PostedValueNotifier<int>* counter, std::function<void()> reload)
    : QObject(screen), screen_(screen), reload_(std::move(reload)) {
    if (!counter) counter = &DataRepositoryFeed::instance().refreshCounter();
    QPointer<RefreshFollower> self(this);
    QPointer<RefreshFollowerMissedTicks> missed(new RefreshFollowerMissedTicks(screen, [self] {
        if (self) self->reload_();
    }));
    subscription_ = counter->listen([self, missed](const int&) {
        if (!self) return;
        const std::uint64_t mine = ++self->generation_;
        // Queued: a burst of ticks gives one reload, the newest.
        Dispatcher::main().post([self, mine, missed] {
            if (!self || mine != self->generation_) return;
            if (!self->screen_->isVisible()) {
                if (missed) missed->missed();
                return;
            }
            self->reload_();
        });
    });
}

}  // namespace tavrin
