#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "core/repository/lan_http.h"
#include "platform/dispatcher.h"
#include "platform/subscription.h"

namespace tavrin {

// A broadcast channel of whole record lists. Workers publish from any
// thread; listeners are called on the main thread (through the main
// dispatcher). A listener gets only the lists published after it
// subscribed: nothing is replayed. A channel is never closed. What the
// listeners do is the machine's own doing when the publish was
// (LanBackgroundScope): a list the feed found changed reloads no session.
template <class T>
class ListChannel {
public:
    using Listener = std::function<void(const std::vector<T>&)>;

    ListChannel() : state_(std::make_shared<State>()) {}
    ListChannel(const ListChannel&) = delete;
    ListChannel& operator=(const ListChannel&) = delete;

    void publish(std::vector<T> list) {
        std::vector<std::uint64_t> ids;
        {
            std::lock_guard lock(state_->mutex);
            for (const auto& [id, fn] : state_->listeners) ids.push_back(id);
        }
        if (ids.empty()) return;
        std::weak_ptr<State> weak = state_;
        auto shared = std::make_shared<const std::vector<T>>(std::move(list));
        Dispatcher::main().post([weak, ids = std::move(ids), shared, own = LanBackgroundScope::active()] {
            auto state = weak.lock();
            if (!state) return;
            const LanBackgroundScope mark(own);
            for (std::uint64_t id : ids) {
                Listener fn;
                {
                    std::lock_guard lock(state->mutex);
                    const auto it = state->listeners.find(id);
                    if (it == state->listeners.end()) continue;
                    fn = it->second;
                }
                fn(*shared);
            }
        });
    }

    [[nodiscard]] Subscription listen(Listener fn) {
        std::lock_guard lock(state_->mutex);
        const std::uint64_t id = state_->nextId++;
        state_->listeners.emplace(id, std::move(fn));
        std::weak_ptr<State> weak = state_;
        return Subscription([weak, id] {
            if (auto state = weak.lock()) {
                std::lock_guard lock(state->mutex);
                state->listeners.erase(id);
            }
        });
    }

private:
    struct State {
        std::mutex mutex;
        std::uint64_t nextId = 1;
        std::map<std::uint64_t, Listener> listeners;
    };
    std::shared_ptr<State> state_;
};

}  // namespace tavrin
