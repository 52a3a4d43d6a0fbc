#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/subscription.h"

namespace tavrin {

// An observable value of the main thread: listeners are called after each
// change, in the order they subscribed; screens bridge them to Qt signals.
// set() tells them only when the value differs, notify() always.
template <class T>
class ValueNotifier {
public:
    using Listener = std::function<void(const T&)>;

    explicit ValueNotifier(T initial = T{}) : value_(std::move(initial)), listeners_(std::make_shared<Listeners>()) {}
    ValueNotifier(const ValueNotifier&) = delete;
    ValueNotifier& operator=(const ValueNotifier&) = delete;

    const T& value() const { return value_; }

    void set(T v) {
        if (v == value_) return;
        value_ = std::move(v);
        notify();
    }

    void notify() {
        // A copy, so that a listener may unsubscribe (or subscribe) while being told.
        std::vector<Listener> current;
        for (const auto& [id, fn] : listeners_->byId) current.push_back(fn);
        for (const auto& fn : current) fn(value_);
    }

    // The subscription may outlive the notifier: cancelling it then does nothing.
    [[nodiscard]] Subscription addListener(Listener fn) {
        const std::uint64_t id = listeners_->nextId++;
        listeners_->byId.emplace(id, std::move(fn));
        std::weak_ptr<Listeners> weak = listeners_;
        return Subscription([weak, id] {
            if (auto l = weak.lock()) l->byId.erase(id);
        });
    }

    std::size_t listenerCount() const { return listeners_->byId.size(); }

private:
    struct Listeners {
        std::uint64_t nextId = 1;
        std::map<std::uint64_t, Listener> byId;
    };
    T value_;
    std::shared_ptr<Listeners> listeners_;
};

}  // namespace tavrin
