#pragma once

// Where a served request's time goes, phase by phase, measured on the thread
// that serves it: the server opens a Scope for each request and the code on
// its way marks the end of each phase it goes through. A mark costs a clock
// read and an add, and nothing at all on a thread that serves no request, so
// the marks stay in the code for good and the benchmarks read the totals to
// choose the next cut from figures rather than guesses.
#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace tavrin::phase_trace {

// The phases of one request, in the order it goes through them. A phase a
// request skips costs nothing; its time, if any, counts in the next one marked.
enum class Phase : std::size_t {
    read,        // from its first byte to its handler: the request read and its head parsed
    credential,  // the credential checked
    parse,       // the body parsed
    checks,      // the rights and the stored records checked
    apply,       // the records written (not yet committed)
    commit,      // the commit, on disk
    event,       // the watchers and the change feed told
    answer,      // the answer made and written to the socket
};
inline constexpr std::size_t kPhases = 8;
inline constexpr std::array<const char*, kPhases> kPhaseNames = {"read",  "credential", "parse",  "checks",
                                                                 "apply", "commit",     "event", "answer"};

// The sums over every request traced since the last reset.
class Totals {
public:
    void add(const std::array<std::int64_t, kPhases>& ns) {
        for (std::size_t i = 0; i < kPhases; ++i) ns_[i].fetch_add(ns[i], std::memory_order_relaxed);
        requests_.fetch_add(1, std::memory_order_relaxed);
    }
    void reset() {
        for (auto& n : ns_) n.store(0, std::memory_order_relaxed);
        requests_.store(0, std::memory_order_relaxed);
    }
    std::int64_t requests() const { return requests_.load(std::memory_order_relaxed); }
    // The mean time of a phase over the requests traced, in milliseconds.
    double meanMs(Phase p) const {
        const std::int64_t n = requests();
        return n ? static_cast<double>(ns_[static_cast<std::size_t>(p)].load(std::memory_order_relaxed)) / 1e6 /
                       static_cast<double>(n)
                 : 0.0;
    }

private:
    std::array<std::atomic<std::int64_t>, kPhases> ns_{};
    std::atomic<std::int64_t> requests_{0};
};

class Scope;
namespace detail {
inline thread_local Scope* current = nullptr;
}

// One request traced on this thread, from `start` (its first byte) to the
// scope's end, whose time goes to the last phase marked before it.
class Scope {
public:
    Scope(Totals& into, std::chrono::steady_clock::time_point start)
        : into_(into), last_(start), outer_(detail::current) {
        detail::current = this;
    }
    ~Scope() {
        detail::current = outer_;
        into_.add(ns_);
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

    void mark(Phase p) {
        const auto now = std::chrono::steady_clock::now();
        ns_[static_cast<std::size_t>(p)] += std::chrono::duration_cast<std::chrono::nanoseconds>(now - last_).count();
        last_ = now;
    }

private:
    Totals& into_;
    std::chrono::steady_clock::time_point last_;
    Scope* outer_;
    std::array<std::int64_t, kPhases> ns_{};
};

// Ends phase p of the request this thread serves: the time since the last
// mark counts as p. Nothing when this thread serves none.
inline void mark(Phase p) {
    if (detail::current) detail::current->mark(p);
}

}  // namespace tavrin::phase_trace
