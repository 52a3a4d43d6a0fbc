/*
 * Holds a cancel callback with a single owner and runs it at most once, when the handle is reset,
 * destroyed or assigned over.
 */
#pragma once

#include <functional>
#include <utility>

namespace tavrin {

// RAII handle of a watcher, stream or timer: cancels on destruction or reset().
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    Subscription(Subscription&& o) noexcept : cancel_(std::exchange(o.cancel_, nullptr)) {}
    Subscription& operator=(Subscription&& o) noexcept {
        if (this != &o) {
            reset();
            cancel_ = std::exchange(o.cancel_, nullptr);
        }
        return *this;
    }
    ~Subscription() { reset(); }

    void reset() {
        // The member is emptied before the call, so a callback that calls reset() again on this
        // handle finds nothing to run.
        if (auto c = std::exchange(cancel_, nullptr)) c();
    }
    bool active() const { return static_cast<bool>(cancel_); }

private:
    std::function<void()> cancel_;
};

}  // namespace tavrin
