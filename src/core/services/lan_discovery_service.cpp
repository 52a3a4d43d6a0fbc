/*
 * Sends a server's JSON beacon over UDP on a clock timer, and on the other side turns received
 * beacons into a list of servers. A worker thread polls the socket and passes each datagram to
 * accept(), which checks it, updates the list under mutex_ and publishes a numbered copy once that
 * lock is released. A periodic sweep drops silent servers by the same route. Each start or stop of
 * the listener raises generation_, by which a receiver notices that its listening is over. A
 * search is a start, a wait on the list and a stop.
 */
#include "core/services/lan_discovery_service.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <utility>

#include "platform/clock.h"
#include "platform/json.h"
#include "platform/log.h"

namespace tavrin {

namespace {

// Datagrams above this are not beacons; the buffer just has to hold one.
constexpr std::size_t kDiscoveryMaxDatagram = 8192;

// Accepts dotted IPv4 text only: a host name yields nullopt, as inet_pton resolves nothing. The
// port is cut to 16 bits, so callers must pass one in range.
std::optional<sockaddr_in> discoveryAddress(const std::string& ip, int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::inet_pton(AF_INET, ip.c_str(), &a.sin_addr) != 1) return std::nullopt;
    return a;
}

void discoveryClose(int& fd) {
    if (fd >= 0) ::close(fd);
    // Marks the descriptor as closed; a second call then does nothing, instead of closing a number
    // the system may have given to something else.
    fd = -1;
}

}  // namespace

// A socket closed with its last owner: the beacon's timer may still be
// sending on the main thread while another thread stops the beacon.
struct LanDiscoveryService::Socket {
    // Takes ownership of the descriptor. A failed socket() call may be passed in as it is, since a
    // negative value is not closed.
    explicit Socket(int descriptor) : fd(descriptor) {}
    ~Socket() { discoveryClose(fd); }
    // A copy would close the same descriptor twice; sharing goes through shared_ptr.
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd;
};

namespace {
}  // namespace

std::string LanServerInfo::url() const { return "http://" + ip + ":" + std::to_string(port); }

std::string LanServerInfo::displayUrl() const { return name + ":" + std::to_string(port); }

LanDiscoveryService::LanDiscoveryService(Options options) : options_(std::move(options)) {}

LanDiscoveryService::~LanDiscoveryService() {
    // Both stops must run before the members go: the receiver and the sweep use this object, and
    // destroying a joinable std::thread ends the process.
    stopBroadcast();
    stopListening();
}

LanDiscoveryService& LanDiscoveryService::instance() {
    static LanDiscoveryService discovery;
    return discovery;
}

// --- beacon --------------------------------------------------------------------

std::string LanDiscoveryService::encodeBeacon(const std::string& ip, int port, const std::string& name,
                                              const std::string& machineId) {
    const Json beacon{{"type", kBeaconType}, {"ip", ip}, {"port", port}, {"name", name}, {"machineId", machineId}};
    // Invalid UTF-8, in a host name for instance, is replaced instead of making dump() throw.
    return beacon.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void LanDiscoveryService::startBroadcast(const std::string& ip, const std::string& machineId,
                                         const std::string& hostName, int port) {
    // The former beacon ends first, so a failure further down leaves no beacon at all rather than
    // one with outdated details.
    stopBroadcast();
    const auto target = discoveryAddress(options_.broadcastAddress, options_.port);
    if (!target) {
        log::warning("Balise LAN: adresse de diffusion invalide: " + options_.broadcastAddress);
        return;
    }
    auto socket = std::make_shared<Socket>(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket->fd < 0) return;
    const int on = 1;
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    // Without SO_BROADCAST the system refuses to send to a broadcast address. The bind uses port
    // 0, which lets the system choose the source port.
    if (::setsockopt(socket->fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0 ||
        ::bind(socket->fd, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
        log::warning("Balise LAN: socket indisponible, le serveur tourne sans balise");
        return;
    }
    // The send never waits (non-blocking socket) and a failed one is simply
    // lost: the next period sends again.
    const auto send = [socket, bytes = encodeBeacon(ip, port, hostName, machineId),
                       to = *target] {
        (void)::sendto(socket->fd, bytes.data(), bytes.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to),
                       sizeof to);
    };
    send();
    Subscription timer;
    try {
        timer = Clock::instance().startTimer(kBroadcastPeriod, true, send);
    } catch (const std::exception& e) {
        log::warning(std::string("Balise LAN: minuterie indisponible: ") + e.what());
        // One datagram has already gone out, but no member was set: the socket closes with the
        // locals and isBroadcasting() stays false.
        return;
    }
    std::lock_guard lock(mutex_);
    broadcastSocket_ = std::move(socket);
    broadcastTimer_ = std::move(timer);
}

void LanDiscoveryService::stopBroadcast() {
    Subscription timer;
    std::shared_ptr<Socket> socket;
    {
        // The members are only moved out under the lock; the timer and the socket are released
        // after it. The socket closes once a callback still running has dropped its own reference.
        std::lock_guard lock(mutex_);
        timer = std::move(broadcastTimer_);
        socket = std::move(broadcastSocket_);
    }
    timer.reset();
}

bool LanDiscoveryService::isBroadcasting() const {
    std::lock_guard lock(mutex_);
    return broadcastSocket_ != nullptr;
}

// --- listener ------------------------------------------------------------------

void LanDiscoveryService::startListening() {
    std::unique_lock lock(mutex_);
    stopListeningLocked(lock);
    // Another start may have slipped in while the lock was released.
    while (receiver_.joinable()) stopListeningLocked(lock);
    // Read under the lock that is held until the thread starts, so the receiver carries the number
    // of its own listening and not of a later one.
    const std::uint64_t generation = generation_;

    const auto address = discoveryAddress(options_.listenAddress, options_.port);
    // An invalid address takes the same way out as a failed socket: the list has been emptied and
    // nothing listens.
    int fd = address ? ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0) : -1;
    if (fd < 0) return;
    const int on = 1;
    // Several listeners of one machine (two instances, a dialog and a
    // search of another process) bind the port together.
    (void)::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    (void)::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
    (void)::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    // The receiver polls without a time limit; a byte in this pipe is what lets a stop wake it.
    int pipeFds[2] = {-1, -1};
    // A failed bind skips pipe2, and a failed pipe2 opens nothing, so the socket is the one
    // descriptor to close here.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
        ::pipe2(pipeFds, O_CLOEXEC) != 0) {
        ::close(fd);
        log::warning("Recherche LAN: port " + std::to_string(options_.port) + " indisponible");
        return;
    }
    Subscription sweep;
    try {
        sweep = Clock::instance().startTimer(kSweepPeriod, true, [this] { removeExpiredServers(); });
    } catch (const std::exception& e) {
        ::close(fd);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        log::warning(std::string("Recherche LAN: minuterie indisponible: ") + e.what());
        return;
    }
    // Members are set only once the socket, the pipe and the timer exist, so the early returns
    // leave isListening() false.
    listenSocket_ = fd;
    wakePipe_[0] = pipeFds[0];
    wakePipe_[1] = pipeFds[1];
    sweepTimer_ = std::move(sweep);
    // The descriptors are passed by value because a stop sets the members to -1 while the thread
    // may still be polling.
    receiver_ = std::thread([this, fd, wake = pipeFds[0], generation] { receiveLoop(fd, wake, generation); });
}

void LanDiscoveryService::stopListening() {
    std::unique_lock lock(mutex_);
    stopListeningLocked(lock);
}

// Leaves the lock held, as on entry; it is released while the receiver ends.
void LanDiscoveryService::stopListeningLocked(std::unique_lock<std::mutex>& lock) {
    // From here on, what the old receiver has in hand is neither listed nor counted.
    ++generation_;
    datagrams_ = 0;
    // Everything is moved out under the lock, so a second stop running at the same time finds
    // empty handles and closes nothing twice.
    Subscription sweep = std::move(sweepTimer_);
    std::thread receiver = std::move(receiver_);
    const int fd = std::exchange(listenSocket_, -1);
    const int wakeRead = std::exchange(wakePipe_[0], -1);
    const int wakeWrite = std::exchange(wakePipe_[1], -1);
    servers_.clear();
    LanServerList emptied = listLocked();
    // The receiver takes this mutex for each datagram; joining it with the lock held would
    // deadlock.
    lock.unlock();
    publish(std::move(emptied));
    sweep.reset();
    if (wakeWrite >= 0) {
        const char byte = 0;
        (void)!::write(wakeWrite, &byte, 1);
    }
    if (receiver.joinable()) {
        // A thread can't join itself. A stop made from the receiver detaches it instead, and the
        // changed generation ends its loop.
        if (receiver.get_id() == std::this_thread::get_id())
            receiver.detach();
        else
            receiver.join();
    }
    // Closed after the join, since the system could reuse the number for another file while the
    // loop was still polling it.
    if (fd >= 0) ::close(fd);
    if (wakeRead >= 0) ::close(wakeRead);
    if (wakeWrite >= 0) ::close(wakeWrite);
    lock.lock();
}

bool LanDiscoveryService::isListening() const {
    std::lock_guard lock(mutex_);
    return listenSocket_ >= 0;
}

void LanDiscoveryService::receiveLoop(int socket, int wakeFd, std::uint64_t generation) {
    std::array<char, kDiscoveryMaxDatagram> buffer{};
    for (;;) {
        pollfd fds[2] = {{socket, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            // A signal interrupted the wait; nothing is wrong with the sockets.
            if (errno == EINTR) continue;
            return;
        }
        // Tested before the socket, so a stop wins over datagrams still queued.
        if (fds[1].revents != 0) return;
        if ((fds[0].revents & POLLIN) == 0) {
            // An error or hang-up without data would make poll return at once each time, so the
            // loop ends rather than spin.
            if (fds[0].revents != 0) return;
            continue;
        }
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        // MSG_DONTWAIT matters because poll can announce a datagram that the system then discards;
        // a blocking read would hang here, deaf to the wake pipe. A datagram longer than the
        // buffer arrives cut short.
        const auto n = ::recvfrom(socket, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                  reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n < 0) continue;
        char sender[INET_ADDRSTRLEN] = {};
        if (!::inet_ntop(AF_INET, &from.sin_addr, sender, sizeof sender)) sender[0] = '\0';
        {
            std::lock_guard lock(mutex_);
            if (generation != generation_) return;
        }
        accept(std::string_view(buffer.data(), static_cast<std::size_t>(n)), sender, generation);
        std::lock_guard lock(mutex_);
        if (generation != generation_) return;
        // Counted after accept() returns, so whoever waits for the count finds the list already
        // updated. Dropped datagrams count too.
        ++datagrams_;
        changed_.notify_all();
    }
}

void LanDiscoveryService::handleDatagram(std::string_view bytes, const std::string& senderAddress) {
    // Without a generation the datagram is taken even when no listener runs.
    accept(bytes, senderAddress, std::nullopt);
}

void LanDiscoveryService::accept(std::string_view bytes, const std::string& senderAddress,
                                 std::optional<std::uint64_t> generation) {
    Json beacon;
    try {
        beacon = Json::parse(bytes);
    } catch (const std::exception&) {
        return;
    }
    if (!beacon.is_object()) return;
    const auto type = beacon.find("type");
    if (type == beacon.end() || !type->is_string() || type->get_ref<const std::string&>() != kBeaconType) return;

    // Starts from the sender's address and the default port and name; the members present in the
    // beacon then replace them.
    LanServerInfo server{.ip = senderAddress};
    // Returns false only for a member of the wrong type. An absent one returns true and leaves the
    // default in place.
    const auto text = [&](const char* key, std::string& into) {
        const auto it = beacon.find(key);
        if (it == beacon.end()) return true;
        if (!it->is_string()) return false;
        into = it->get<std::string>();
        return true;
    };
    if (!text("ip", server.ip) || !text("name", server.name) || !text("machineId", server.machineId)) return;
    if (const auto port = beacon.find("port"); port != beacon.end()) {
        if (!port->is_number_integer()) return;
        // Read as 64 bits before the range test, so that 65536 or a larger number is refused
        // instead of wrapping into a plausible port.
        const auto value = port->get<std::int64_t>();
        if (value < 0 || value > 65535) return;
        server.port = static_cast<int>(value);
    }
    server.lastSeen = DateTime::now();

    LanServerList list;
    {
        std::lock_guard lock(mutex_);
        // A datagram read just before the listener stopped is not heard.
        if (generation && *generation != generation_) return;
        // Equality looks at machineId alone, so a server that changed its address or name is
        // overwritten where it stands and the order first heard is kept.
        const auto known = std::find(servers_.begin(), servers_.end(), server);
        if (known != servers_.end())
            *known = std::move(server);
        else
            servers_.push_back(std::move(server));
        list = listLocked();
        changed_.notify_all();
    }
    publish(std::move(list));
}

void LanDiscoveryService::removeExpiredServers() {
    const DateTime now = DateTime::now();
    LanServerList list;
    {
        std::lock_guard lock(mutex_);
        const auto before = servers_.size();
        // The bound is inclusive: a server last heard exactly 8 s ago goes, one heard 7.9 s ago
        // stays until a later sweep.
        std::erase_if(servers_, [&](const LanServerInfo& s) { return now - s.lastSeen >= kServerExpiry; });
        // With nothing removed, no version is used up and no listener is told.
        if (servers_.size() == before) return;
        list = listLocked();
    }
    publish(std::move(list));
}

// Call it with mutex_ held: it raises the version and copies the list in one step, so a higher
// version is a later state.
LanServerList LanDiscoveryService::listLocked() { return LanServerList{.version = ++version_, .servers = servers_}; }

// Lists are built under the state lock but told outside it (a listener may
// read the service); one built earlier than the last told is stale and dropped.
void LanDiscoveryService::publish(LanServerList list) {
    std::lock_guard lock(publishMutex_);
    // If version 8 was told first, version 7 arriving late stops here and can't bring back an
    // older list.
    if (list.version <= publishedVersion_) return;
    publishedVersion_ = list.version;
    serversNotifier_.set(std::move(list));
}

std::vector<LanServerInfo> LanDiscoveryService::servers() const {
    std::lock_guard lock(mutex_);
    return servers_;
}

bool LanDiscoveryService::waitForDatagrams(std::uint64_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // The predicate is tested before waiting, so a count already reached returns at once. This
    // timeout runs in real time, not on the application clock.
    return changed_.wait_for(lock, timeout, [&] { return datagrams_ >= n; });
}

LanAutoReconnectService::Finder LanDiscoveryService::finder() {
    // Captures this, so the finder must not be used after the service is gone.
    return [this](const std::string& machineId, std::chrono::milliseconds timeout) -> std::optional<LanFoundServer> {
        const auto server = findServerByMachineId(machineId, timeout);
        if (!server) return std::nullopt;
        return LanFoundServer{.ip = server->ip, .port = server->port, .machineId = server->machineId};
    };
}

std::optional<LanServerInfo> LanDiscoveryService::findServerByMachineId(const std::string& machineId,
                                                                        Duration timeout) {
    // The search's time runs from the call: read before the listener starts,
    // so that nobody who sees it listening can move the clock under a
    // deadline not yet taken.
    const DateTime deadline = DateTime::now() + timeout;
    // Empties the list, so only a server heard during this search can match.
    startListening();
    std::optional<LanServerInfo> found;
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            const auto it = std::find_if(servers_.begin(), servers_.end(),
                                         [&](const LanServerInfo& s) { return s.machineId == machineId; });
            if (it != servers_.end()) {
                found = *it;
                break;
            }
            // Tested after the list, so a server already heard is returned even at the deadline.
            // With 12 s, the search goes on at 11.9 s and ends at 12.0 s.
            if (DateTime::now() >= deadline) break;
            // The deadline is on the application clock, which no condition
            // variable follows: look again at short intervals.
            changed_.wait_for(lock, std::chrono::milliseconds(20));
        }
    }
    // Called with the lock released, since the stop takes the same mutex. It ends the listening
    // for other users of this service too.
    stopListening();
    return found;
}

}  // namespace tavrin
