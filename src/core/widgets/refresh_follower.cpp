#include "core/widgets/refresh_follower.h"

#include <QPointer>
#include <QWidget>

#include "core/repository/data_repository_feed.h"
#include "platform/dispatcher.h"

namespace tavrin {

RefreshFollower::RefreshFollower(QWidget* screen, PostedValueNotifier<int>* counter, std::function<void()> reload)
    : QObject(screen), screen_(screen), reload_(std::move(reload)) {
    if (!counter) counter = &DataRepositoryFeed::instance().refreshCounter();
    QPointer<RefreshFollower> self(this);
    subscription_ = counter->listen([self](const int&) {
        if (!self) return;
        const std::uint64_t mine = ++self->generation_;
        // Queued: a burst of ticks gives one reload, the newest.
        Dispatcher::main().post([self, mine] {
            if (!self || mine != self->generation_) return;
            if (!self->screen_->isVisible()) return;
            self->reload_();
        });
    });
}

}  // namespace tavrin
