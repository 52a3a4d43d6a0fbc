#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "core/repository/lan_http.h"
#include "platform/dispatcher.h"
#include "platform/subscription.h"

namespace tavrin {

// A value that screens watch, for state that workers change (unlike
// platform/value_notifier.h, which lives on the main thread). It may be set from any thread; its listeners
// are called on the main thread (through the main dispatcher) with the value
// it holds when they run, and only when it changed. They run as the
// machine's own doing when the change was (LanBackgroundScope).
template <class T>
class PostedValueNotifier {
public:
    explicit PostedValueNotifier(T initial = T{}) : state_(std::make_shared<State>()) { state_->value = initial; }

    T value() const {
        std::lock_guard lock(state_->mutex);
        return state_->value;
    }

    void set(T v) {
        {
            std::lock_guard lock(state_->mutex);
            if (state_->value == v) return;
            state_->value = v;
        }
        std::weak_ptr<State> weak = state_;
        Dispatcher::main().post([weak, own = LanBackgroundScope::active()] {
            auto state = weak.lock();
            if (!state) return;
            const LanBackgroundScope mark(own);
            std::map<std::uint64_t, std::function<void(const T&)>> listeners;
            T current;
            {
                std::lock_guard lock(state->mutex);
                listeners = state->listeners;
                current = state->value;
            }
            for (auto& [id, fn] : listeners) fn(current);
        });
    }

    Subscription listen(std::function<void(const T&)> fn) {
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
        T value{};
        std::uint64_t nextId = 1;
        std::map<std::uint64_t, std::function<void(const T&)>> listeners;
    };
    std::shared_ptr<State> state_;
};

}  // namespace tavrin
