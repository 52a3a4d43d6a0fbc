#pragma once

#include <httplib.h>

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/services/embedded_couch_server_native_limits.h"
#include "platform/phase_trace.h"

namespace tavrin {

struct LanRequest;
struct LanAnswer;

// The LAN server's sockets. One thread waits on every connection at once
// (epoll): new ones, kept-alive ones between requests, ones still sending
// their headers and ones still sending their body. A request whose
// credential needs a password hash has it checked first on a small pool of
// its own (see setSlowCheck). A connection gets a worker only once its
// whole request, headers and body, is in: the worker answers through the
// routes of routes() and hands the connection back, so that a body that
// trickles in holds no worker. Long-polls of the
// change feed are offered to the park hook first: a parked poll holds no
// thread at all, and its answer, once given, is written by the thread that
// gives it (the epoll thread writes what the socket did not take at once).
// The polls the hook declines run on a pool of their own, so that they
// never take the workers that answer requests.
//
// Every accepted socket has TCP_NODELAY; answers go out in one write when
// they fit, and the acknowledgement of each read is sent at once, so that a
// client writing its headers and body in two writes without TCP_NODELAY
// waits for no delayed acknowledgement.
// The time of each phase of the requests the LAN servers of this process
// served on their workers (parked polls aside), summed since its last reset:
// for the benchmarks.
phase_trace::Totals& lanRequestPhases();

// Runs fn once the answer of the request this thread serves has left (its
// last byte written to the socket), or at once on a thread that serves none:
// for what a request sets going that its caller need not wait for, such as
// the change feed answering the polls it holds.
void lanAfterAnswer(std::function<void()> fn);

class LanHttpTransport;

// While one lives on a thread, the parked polls that thread answers are
// written in one go: each distinct answer is framed once, and their
// connections go back to the reactor together at its end (one lock, one
// wake) rather than one by one between the writes.
class LanParkedAnswers {
public:
    LanParkedAnswers();
    ~LanParkedAnswers();
    LanParkedAnswers(const LanParkedAnswers&) = delete;
    LanParkedAnswers& operator=(const LanParkedAnswers&) = delete;

private:
    friend class LanHttpTransport;
    LanParkedAnswers* outer_;
    const LanAnswer* answer_ = nullptr;
    bool keepAlive_ = false;
    std::string bytes_;
    std::vector<std::pair<LanHttpTransport*, void*>> back_;
};

class LanHttpTransport {
public:
    explicit LanHttpTransport(LanConnectionLimits limits);
    ~LanHttpTransport();
    LanHttpTransport(const LanHttpTransport&) = delete;
    LanHttpTransport& operator=(const LanHttpTransport&) = delete;

    // Where handlers are registered, before start().
    httplib::Server& routes();
    // Offered every long-poll before it is routed (GET, no body). Returning
    // true, the hook owns the request and calls done exactly once, from any
    // thread, with the whole answer; false: the routes answer it.
    using ParkHook = std::function<bool(const LanRequest&, std::function<void(const LanAnswer&)> done)>;
    void setParkHook(ParkHook hook);
    // Asked for every request that declares a body, once its headers are in
    // and before any of the body is read (the request it sees has no body).
    // Returning true with a refusal, the refusal is answered, the body is
    // never read and the connection is closed.
    using RefuseHook = std::function<bool(const LanRequest&, LanAnswer& refusal)>;
    void setRefuseHook(RefuseHook hook);
    // The most a request's body may hold, asked once its headers are in and
    // the refuse hook let it through: a longer declared body, or a chunked
    // one growing beyond it, is answered 413 and the connection closed.
    using BodyLimitHook = std::function<std::size_t(const LanRequest& head)>;
    void setBodyLimitHook(BodyLimitHook hook);
    // A check that may be slow (a password hash), run before a request goes
    // any further. `needed` is asked on the epoll thread once a request's
    // headers are in; when it answers true, `run` is called on a pool of
    // LanConnectionLimits::credentialWorkers threads, and the request goes
    // on once it returned (what run learnt, the hooks and routes find
    // remembered). With credentialQueue checks already waiting, the
    // request is answered busy() at once and its connection closed.
    struct SlowCheck {
        std::function<bool(const LanRequest& head)> needed;
        std::function<void(const LanRequest& head)> run;
        std::function<LanAnswer()> busy;
    };
    void setSlowCheck(SlowCheck check);
    // Binds the listening socket; port 0 chooses one. Answers the bound port,
    // throws std::runtime_error when it cannot bind.
    int bind(const std::string& address, int port);
    void start();
    // Closes the listening socket and every waiting connection, lets the
    // requests in progress end, and returns once every worker stopped.
    void stop();

    // Open connections (waiting, or with a worker).
    std::size_t connections() const;

    struct Connection;

private:
    class Routes;
    class Pool;
    void react();
    void accept();
    void readFrom(std::unique_ptr<Connection> c);
    void dispatch(std::unique_ptr<Connection> c);
    // On the epoll thread: a request past its slow check is refused before
    // its body, or reads its body, or goes to a worker.
    void proceed(std::unique_ptr<Connection> c);
    void readBody(std::unique_ptr<Connection> c);
    void bodyStep(std::unique_ptr<Connection> c, bool watched);
    // A whole request: to a worker, or to wait for its peer's place.
    void schedule(std::unique_ptr<Connection> c);
    // A slow check ended: the request goes on on the epoll thread.
    void resume(std::unique_ptr<Connection> c);
    // At the bound on connections: closes the connection idle the longest
    // (no request begun); false when none is.
    bool closeOldestIdle();
    // Bodies' bytes against LanConnectionLimits::bodyBytes: false when they
    // do not fit; given back once a worker takes the request, or it is
    // refused or closed.
    bool reserve(Connection& c, std::size_t bytes);
    void unreserve(Connection& c);
    static LanAnswer bodiesBusy();
    void serve(std::unique_ptr<Connection> c, bool counted);
    // A peer's request left its worker: the next one it has waiting takes
    // the place.
    void release(const std::string& peer);
    // A refusal that ends the connection, from the reactor's thread.
    void refuseOnReactor(std::unique_ptr<Connection> c, const LanAnswer& answer);
    void drain(std::unique_ptr<Connection> c);
    bool tryPark(std::unique_ptr<Connection>& c);
    void answerParked(std::unique_ptr<Connection> c, const LanAnswer& answer);
    void sendParked(std::unique_ptr<Connection> c, std::string bytes);
    void sendParkedNow(std::unique_ptr<Connection> c, std::string_view bytes);
    friend class LanParkedAnswers;
    void handBack(std::unique_ptr<Connection> c);
    void handBackAll(std::vector<std::unique_ptr<Connection>> cs);
    // Queues the connection for the reactor's thread and wakes it (closes
    // the connection when the transport is stopping).
    void toReactor(std::vector<std::unique_ptr<Connection>>& queue, std::unique_ptr<Connection> c);
    void close(std::unique_ptr<Connection> c);
    void watch(std::unique_ptr<Connection> c);
    void wakeReactor();

    const LanConnectionLimits limits_;
    std::unique_ptr<Routes> routes_;
    std::unique_ptr<Pool> requestPool_;
    std::unique_ptr<Pool> pollPool_;
    ParkHook park_;
    RefuseHook refuse_;
    BodyLimitHook bodyLimit_;
    SlowCheck slowCheck_;
    std::unique_ptr<Pool> checkPool_;
    std::size_t perPeerInService_ = 1;
    int listener_ = -1;
    int epoll_ = -1;
    int wake_ = -1;
    std::thread reactor_;
    std::atomic<bool> stopping_{false};

    mutable std::mutex mutex_;
    std::map<std::string, std::size_t, std::less<>> perPeer_;
    std::size_t open_ = 0;
    std::size_t bodyBytes_ = 0;
    // Connections handed back by workers, for the reactor to watch again.
    std::vector<std::unique_ptr<Connection>> returned_;
    // Answers of parked polls, for the reactor to write.
    std::vector<std::pair<std::unique_ptr<Connection>, std::string>> answers_;
    // Requests whose slow check ended, for the reactor to take on.
    std::vector<std::unique_ptr<Connection>> resumed_;
    // Requests in service per peer, and the ones waiting for a place.
    std::map<std::string, std::size_t, std::less<>> inService_;
    std::map<std::string, std::deque<std::unique_ptr<Connection>>, std::less<>> queued_;
    // Watched by the reactor, by socket; touched by its thread only.
    std::map<int, std::unique_ptr<Connection>> waiting_;
};

}  // namespace tavrin
