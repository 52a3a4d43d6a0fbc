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

namespace tavrin {

struct LanRequest;
struct LanAnswer;

// The LAN server's sockets. One thread waits on every connection at once
// (epoll): new ones, kept-alive ones between requests and ones still
// sending their headers. A connection gets a worker only once its request
// line and headers are all in; the worker reads the body, answers through
// the routes of routes(), and hands the connection back. Long-polls of the
// change feed are offered to the park hook first: a parked poll holds no
// thread at all, and its answer, once given, is written by the epoll
// thread. The polls the hook declines run on a pool of their own, so that
// they never take the workers that answer requests.
//
// Every accepted socket has TCP_NODELAY; answers go out in one write when
// they fit, and the acknowledgement of each read is sent at once, so that a
// client writing its headers and body in two writes without TCP_NODELAY
// waits for no delayed acknowledgement.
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
    void serve(std::unique_ptr<Connection> c, bool counted);
    // A peer's request left its worker: the next one it has waiting takes
    // the place.
    void release(const std::string& peer);
    void refuseBeforeBody(std::unique_ptr<Connection> c, const LanAnswer& answer);
    // The same from the reactor's thread, for framing refused at once.
    void refuseOnReactor(std::unique_ptr<Connection> c, const LanAnswer& answer);
    void drain(std::unique_ptr<Connection> c);
    bool tryPark(std::unique_ptr<Connection>& c);
    void answerParked(std::unique_ptr<Connection> c, const LanAnswer& answer);
    void sendParked(std::unique_ptr<Connection> c, std::string bytes);
    void handBack(std::unique_ptr<Connection> c);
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
    std::size_t perPeerInService_ = 1;
    int listener_ = -1;
    int epoll_ = -1;
    int wake_ = -1;
    std::thread reactor_;
    std::atomic<bool> stopping_{false};

    mutable std::mutex mutex_;
    std::map<std::string, std::size_t, std::less<>> perPeer_;
    std::size_t open_ = 0;
    // Connections handed back by workers, for the reactor to watch again.
    std::vector<std::unique_ptr<Connection>> returned_;
    // Answers of parked polls, for the reactor to write.
    std::vector<std::pair<std::unique_ptr<Connection>, std::string>> answers_;
    // Requests in service per peer, and the ones waiting for a place.
    std::map<std::string, std::size_t, std::less<>> inService_;
    std::map<std::string, std::deque<std::unique_ptr<Connection>>, std::less<>> queued_;
    // Watched by the reactor, by socket; touched by its thread only.
    std::map<int, std::unique_ptr<Connection>> waiting_;
};

}  // namespace tavrin
