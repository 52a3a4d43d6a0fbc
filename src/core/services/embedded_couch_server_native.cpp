#include "core/services/embedded_couch_server_native.h"

#include <ifaddrs.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "core/audit/audit_service.h"
#include "core/database/isar_database_service_native.h"
#include "core/repository/data_repository_clients_lan.h"
#include "core/services/administrator_changes.h"
#include "core/services/embedded_couch_server_native_bridge.h"
#include "core/services/embedded_couch_server_native_images.h"
#include "core/services/embedded_couch_server_native_transport.h"
#include "core/services/lan_operations.h"
#include "core/services/lan_discovery_service.h"
#include "features/clients/services/client_directory_lan_operations.h"
#include "features/notifications/models/app_notification.h"
#include "features/parametres/models/parametres_generaux.h"
#include "features/users/models/user.h"
#include "features/users/services/lan_operation_acteur.h"
#include "features/users/services/user_account_operations.h"
#include "platform/build_info.h"
#include "platform/clock.h"
#include "platform/ids.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/phase_trace.h"
#include "platform/preferences.h"

namespace tavrin {

namespace couch_detail {
extern thread_local std::vector<std::string>* tlsAnnouncedDocuments;
}

namespace {
// The feed event of a machine removed: no collection of that name.
constexpr const char* kMachinesChange = "_machines";

// A keyed operation's answer names the documents its writes changed, so
// that a client machine forgets only those copies.
LanAnswer couchOperationAnswer(IsarDatabaseService& service, const std::string& name, const LanRequest& request) {
    std::vector<std::string> announced;
    LanAnswer answer;
    {
        auto* previous = std::exchange(couch_detail::tlsAnnouncedDocuments, &announced);
        struct Restore {
            std::vector<std::string>* previous;
            ~Restore() { couch_detail::tlsAnnouncedDocuments = previous; }
        } restore{previous};
        answer = lanOperationAnswer(service, name, request);
    }
    if (answer.status != 200) return answer;
    Json body = Json::parse(answer.body, nullptr, /*allow_exceptions=*/false);
    if (!body.is_object()) return answer;
    std::sort(announced.begin(), announced.end());
    announced.erase(std::unique(announced.begin(), announced.end()), announced.end());
    // A machine with nobody signed in holds no copy an operation of its
    // (a password reset asked or made) changes: it reads no account. Its
    // answer says so alike, whatever account the operation found.
    if (request.access == LanAccess::joinedMachine && request.sessionUserId.empty()) announced.clear();
    body["changed"] = announced;
    answer.body = body.dump();
    return answer;
}

}  // namespace

namespace {

constexpr std::string_view kCouchDbPrefix = "tavrin_erp/";
constexpr std::string_view kCouchOperationPrefix = "tavrin_erp/_operation/";
// The most numbers one request may draw at once (a large client import).
constexpr std::int64_t kSequenceMaxBlock = 10'000'000;
// The most a client machine's import may draw at once: far above any shop's
// client file, far below what would use the codes up.
constexpr std::int64_t kSequenceMaxBlockForMachines = 100'000;
constexpr const char* kCouchBlockWithoutImport =
    "Vous n'avez pas la permission d'importer des clients : un bloc de codes clients ne se tire pas depuis ce poste";
constexpr const char* kCouchCollectionNotDeleted =
    "Un document de collection ne se supprime pas : ses enregistrements se suppriment un à un, par leurs écrans";

std::int64_t couchNowMs() { return Clock::instance().nowMicrosecondsUtc() / 1000; }

bool couchIsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string couchDump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

LanAnswer couchJson(int status, const Json& body) { return lanJsonAnswer(status, body); }

// An answer of no declared media type. The HTTP layer would label a body
// without a Content-Type as plain text, so it says what an undeclared body
// means: bytes, with the charset when the text is not ASCII.
LanAnswer couchUntyped(int status, const Json& body) {
    LanAnswer a{.status = status, .body = couchDump(body)};
    a.contentType = couchIsAscii(a.body) ? "application/octet-stream" : "application/octet-stream; charset=utf-8";
    return a;
}

LanAnswer couchNotFound() { return couchUntyped(404, Json{{"error", "not_found"}}); }

LanAnswer couchUnauthorized() {
    LanAnswer a = couchJson(401, Json{{"error", "unauthorized"}, {"reason", "Authentification requise"}});
    a.headers.emplace_back("WWW-Authenticate", "Basic realm=\"tavrin_erp\"");
    return a;
}

// An address that gave too many wrong passwords hears no verdict until its
// wait is over: the same answer whatever it sends.
LanAnswer couchSlowed(std::int64_t seconds) {
    const std::int64_t wait = std::max<std::int64_t>(seconds, 1);
    // The wait in the body too: every form tells it as a wait, never as a
    // wrong password.
    LanAnswer a = couchJson(503, Json{{"error", "service_unavailable"},
                                      {"reason", "Trop de mots de passe refusés depuis cette adresse ou pour ce compte : "
                                                 "réessayez dans un instant"},
                                      {"retryAfter", wait}});
    a.headers.emplace_back("Retry-After", std::to_string(wait));
    return a;
}

// An account that is not a machine's reaches only the server information
// and the keyed operations, which check its own rights.
constexpr const char* kCouchMachineOnly =
    "Ce compte n'est pas celui d'un poste : un poste se connecte au serveur avec les identifiants "
    "d'un administrateur";
// The joined machines are an administrator's to see and to add.
constexpr const char* kCouchAdministratorsOnly =
    "Seul un administrateur peut faire rejoindre un poste au serveur ou voir les postes";
// A joined machine writes the session lock of the user signed in at it.
constexpr const char* kCouchLockOfAnotherUser =
    "Ce verrou de session n'est pas celui de l'utilisateur connecté sur ce poste";
constexpr const char* kCouchLockOfAnotherMachine =
    "Ce verrou de session est tenu par un autre poste : il reste le sien jusqu'à son expiration";
// Legal numbers are drawn by the server's operation that uses them.
constexpr const char* kCouchNumberOfTheServer =
    "Ce numéro est attribué par le serveur, par l'opération qui l'utilise : un poste ne le tire pas";
constexpr std::string_view kCouchMachinesPath = "tavrin_erp/_machines";
constexpr std::string_view kCouchSessionPath = "tavrin_erp/_session";

// The version a machine gives in a join or sign-in body: a short text of
// version characters, else none (it is shown and logged as is).
std::string couchVersionText(std::string_view v) {
    if (v.empty() || v.size() > 32) return {};
    for (const char c : v)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '+' && c != '~') return {};
    return std::string(v);
}

std::string couchGivenVersion(const Json& body) {
    const auto it = body.is_object() ? body.find("version") : body.end();
    if (!body.is_object() || it == body.end() || !it->is_string()) return {};
    return couchVersionText(it->get_ref<const std::string&>());
}

LanAnswer couchForbidden(const std::string& reason) {
    return couchJson(403, Json{{"error", "forbidden"}, {"reason", reason}});
}

// The request path relative to the root, as received: no leading "/", no query.
std::string couchRoutePath(std::string_view target) {
    if (const auto q = target.find('?'); q != std::string_view::npos) target = target.substr(0, q);
    if (target.starts_with('/')) target.remove_prefix(1);
    return std::string(target);
}

std::string couchLowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The body as UTF-8 text: Latin-1 bodies are converted, every other charset
// is taken as UTF-8.
std::string couchBodyText(const LanRequest& r) {
    const std::string type = couchLowered(r.contentType);
    const auto at = type.find("charset=");
    if (at == std::string::npos) return r.body;
    std::string charset = type.substr(at + 8);
    if (const auto end = charset.find_first_of("; "); end != std::string::npos) charset.resize(end);
    std::erase(charset, '"');
    if (charset != "iso-8859-1" && charset != "latin1" && charset != "latin-1" && charset != "iso8859-1")
        return r.body;
    std::string out;
    out.reserve(r.body.size() * 2);
    for (char ch : r.body) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out.push_back(ch);
        } else {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// The most a request's body may hold on its route; beyond it the body is
// refused (413) as soon as its length or its bytes say so.
std::size_t couchBodyLimit(std::string_view target) {
    const std::string path = couchRoutePath(target);
    if (path.starts_with("images/")) return kLanImageMaxBytes;
    if (path.starts_with(kCouchOperationPrefix)) return kLanOperationBodyMax;
    if (path.starts_with("tavrin_erp/col:")) return kLanDocumentBodyMax;
    return kLanSmallBodyMax;
}

// The counters a joined machine still draws from: codes and reference
// numbers with no legal sequence (client codes, tickets, requisitions,
// identifiers, account codes, quotes). Invoices, credit notes, payments,
// receipts and journal pieces are numbered by the operation that records
// them, so that a number drawn and never used leaves no gap; a block is
// drawn only for a client import.
bool couchSequenceForMachines(const std::string& counter, const std::string& key, std::int64_t count) {
    if (count != 1) return counter == "facturation" && key == "CLI";
    if (counter == "facturation") {
        static constexpr std::array<std::string_view, 6> kCodes = {"CLI", "TICK", "EB", "EC", "BC", "BR"};
        return std::find(kCodes.begin(), kCodes.end(), key) != kCodes.end() || key.starts_with("ID_");
    }
    return key.starts_with("CPT_") || key.starts_with("DEV_");
}

std::string couchHostName() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
    return name;
}

bool couchVirtualInterface(std::string_view name) {
    return name.starts_with("docker") || name.starts_with("veth") || name.starts_with("br-") ||
           name.starts_with("virbr");
}

}  // namespace

LanAnswer lanJsonAnswer(int status, const Json& body) {
    LanAnswer a{.status = status, .body = couchDump(body)};
    a.contentType = couchIsAscii(a.body) ? "application/json" : "application/json; charset=utf-8";
    return a;
}

struct EmbeddedCouchServer::Http {
    explicit Http(const LanConnectionLimits& limits) : transport(limits) {}
    LanHttpTransport transport;
};

EmbeddedCouchServer::EmbeddedCouchServer(Options options)
    : options_(std::move(options)),
      service_(*options_.service),
      bootId_(uuidV4()),
      credentials_(*options_.service) {
    couch_bridge::declareMachineWrittenServerFields();
    // A new event ends every held poll: the removed machine's next one is
    // refused with the reason, the others read their collections as after
    // any change.
    credentials_.setOnMachineRemoved([this] { notifyChange(kMachinesChange, true); });
    // A till whose session ended hears it at once: its held poll is
    // answered, and its next request is refused saying why.
    credentials_.setOnSessionsEnded([this](const std::vector<std::string>& machines) { wakePollsOf(machines); });
}

EmbeddedCouchServer::~EmbeddedCouchServer() { stop(); }

Preferences& EmbeddedCouchServer::preferences() const {
    if (options_.preferences) return *options_.preferences;
    return service_.machinePreferences();
}

// --- life cycle ---------------------------------------------------------------

bool EmbeddedCouchServer::startIfEnabled(bool seedDefaults) {
    if (isClientModeLocked(preferences())) return false;
    if (!preferences().getBool(kServerEnabledKey).value_or(true)) return false;
    return start(seedDefaults);
}

bool EmbeddedCouchServer::enableAndStart() {
    AdministratorChanges::require();  // this machine would serve the others
    preferences().setBool(kServerEnabledKey, true);
    return start(true);
}

void EmbeddedCouchServer::disableAndStop() {
    AdministratorChanges::require();
    preferences().setBool(kServerEnabledKey, false);
    stop();
}

void EmbeddedCouchServer::lockAsClient(Preferences& p) {
    p.setBool(kClientModeLockedKey, true);
    p.setBool(kServerEnabledKey, false);
}

bool EmbeddedCouchServer::isClientModeLocked(Preferences& p) { return p.getBool(kClientModeLockedKey).value_or(false); }

bool EmbeddedCouchServer::isRunning() const {
    std::lock_guard lock(mutex_);
    return http_ != nullptr;
}

std::optional<std::string> EmbeddedCouchServer::lastError() const {
    std::lock_guard lock(mutex_);
    return lastError_;
}

std::optional<std::string> EmbeddedCouchServer::getServerUrl() const {
    std::lock_guard lock(mutex_);
    if (!http_) return std::nullopt;
    return "http://" + couchHostName() + ":" + std::to_string(boundPort_);
}

int EmbeddedCouchServer::port() const {
    std::lock_guard lock(mutex_);
    return boundPort_;
}

std::pair<std::string, std::string> EmbeddedCouchServer::localCredential() const {
    return {LanCredentialCheck::kLocalUser, credentials_.localPassword()};
}

bool EmbeddedCouchServer::start(bool seedDefaults) {
    if (isRunning()) return true;
    {
        std::lock_guard lock(mutex_);
        lastError_.reset();
    }
    try {
        service_.initialize(true, seedDefaults);
        credentials_.begin();
        resetFeed();

        auto http = std::make_unique<Http>(options_.limits);
        auto& srv = http->transport.routes();
        http->transport.setRefuseHook([this](const LanRequest& head, LanAnswer& refusal) {
            auto answer = refusalBeforeBody(head);
            if (!answer) return false;
            refusal = std::move(*answer);
            return true;
        });
        http->transport.setBodyLimitHook([](const LanRequest& head) { return couchBodyLimit(head.target); });
        // Password hashes run off the request workers, ahead of the request;
        // a burst of them beyond the queue is told to come back.
        LanAnswer busy = couchJson(503, Json{{"error", "service_unavailable"},
                                             {"reason", "Serveur occupé : trop de mots de passe à vérifier, "
                                                        "réessayez dans un instant"}});
        busy.headers.emplace_back("Retry-After", "1");
        addCorsHeaders(busy);
        http->transport.setSlowCheck({
            .needed =
                [this](const LanRequest& head) {
                    return head.method != "OPTIONS" && head.authorization &&
                           !credentials_.known(*head.authorization, head.peerAddress);
                },
            .run = [this](const LanRequest& head) { credentials_.prepare(*head.authorization, head.peerAddress); },
            .busy = [busy] { return busy; },
        });
        http->transport.setParkHook([this](const LanRequest& request, std::function<void(const LanAnswer&)> done) {
            return parkPoll(request, std::move(done));
        });
        const auto toAnswer = [this](const httplib::Request& req, httplib::Response& res, std::string body,
                                     bool tooLarge) {
            LanRequest r{
                .method = req.method,
                .target = req.target,
                .peerAddress = req.remote_addr,
                .contentType = req.get_header_value("Content-Type"),
                .body = std::move(body),
                .bodyTooLarge = tooLarge,
            };
            if (req.has_header("Authorization")) r.authorization = req.get_header_value("Authorization");
            if (req.has_header(kSessionHeader)) r.session = req.get_header_value(kSessionHeader);
            r.background = req.has_header(kLanBackgroundHeader);
            if (req.has_header(kLanVersionHeader)) r.version = req.get_header_value(kLanVersionHeader);
            LanAnswer a = handle(r);
            res.status = a.status;
            for (auto& [name, value] : a.headers) res.set_header(name, value);
            if (a.contentType.empty()) {
                res.body = std::move(a.body);
            } else {
                res.set_content(std::move(a.body), a.contentType);
            }
        };
        const auto plain = [toAnswer](const httplib::Request& req, httplib::Response& res) {
            toAnswer(req, res, req.body, false);
        };
        const auto withBody = [toAnswer](const httplib::Request& req, httplib::Response& res,
                                          const httplib::ContentReader& reader) {
            std::string body;
            bool tooLarge = false;
            const std::size_t limit = couchBodyLimit(req.target);
            // Images are bytes; every other body is JSON, followed as it
            // comes so that no nesting beyond the bound is ever decoded.
            const bool json = !couchRoutePath(req.target).starts_with("images/");
            LanJsonDepthScanner depth;
            reader([&](const char* data, std::size_t length) {
                if (tooLarge || depth.tooDeep()) return false;
                if (body.size() + length > limit) {
                    tooLarge = true;
                    body.clear();
                    body.shrink_to_fit();
                    return false;
                }
                if (json && !depth.feed(std::string_view(data, length))) {
                    body.clear();
                    body.shrink_to_fit();
                    return false;
                }
                body.append(data, length);
                return true;
            });
            if (depth.tooDeep()) {
                // The credential was checked before the body was read.
                LanAnswer a = couchJson(400, Json{{"error", "bad_request"},
                                                 {"reason", "Corps JSON trop imbriqué (au plus " +
                                                                std::to_string(kLanJsonDepthMax) + " niveaux)"}});
                addCorsHeaders(a);
                res.status = a.status;
                for (auto& [name, value] : a.headers) res.set_header(name, value);
                res.set_content(std::move(a.body), a.contentType);
                return;
            }
            toAnswer(req, res, std::move(body), tooLarge);
        };
        const std::string any = "[\\s\\S]*";
        srv.Get(any, plain);
        srv.Delete(any, plain);
        srv.Options(any, plain);
        srv.Patch(any, plain);
        srv.Put(any, withBody);
        srv.Post(any, withBody);

        const int bound = http->transport.bind(options_.bindAddress, options_.port);
        if (bound <= 0 && options_.port == 0)
            throw std::runtime_error("Impossible d'ouvrir un port sur " + options_.bindAddress);
        if (bound <= 0)
            throw std::runtime_error("Port " + std::to_string(options_.port) + " indisponible sur " +
                                     options_.bindAddress);
        http->transport.start();
        {
            std::lock_guard lock(mutex_);
            http_ = std::move(http);
            boundPort_ = bound;
        }

        setupWatchers();
        // The beacon names where the others reach this server: the address it
        // is bound to when it listens on one only, and the port it got.
        const bool everyInterface = options_.bindAddress.empty() || options_.bindAddress == "0.0.0.0";
        const std::string address = everyInterface ? localIpAddress() : options_.bindAddress;
        if (options_.discovery)
            options_.discovery->startBroadcast(address, service_.getOrCreateMongoSyncDeviceId(), couchHostName(),
                                               bound);
        return true;
    } catch (const std::exception& e) {
        {
            std::lock_guard lock(mutex_);
            lastError_ = e.what();
        }
        log::error(std::string("Serveur LAN: démarrage impossible: ") + e.what());
        stop();
        return false;
    }
}

void EmbeddedCouchServer::stop() {
    {
        std::lock_guard lock(pendingMutex_);
        pending_.clear();
    }
    for (auto& w : watches_) w.reset();
    watches_.clear();
    // The transport's stop waits for its workers and wakes none of them:
    // held long-polls are told first.
    shuttingDown_ = true;
    wakeWaiters();
    std::unique_ptr<Http> http;
    {
        std::lock_guard lock(mutex_);
        http = std::move(http_);
        boundPort_ = 0;
    }
    if (http) http->transport.stop();
    http.reset();
    credentials_.end();
    if (options_.discovery) options_.discovery->stopBroadcast();
}

std::string EmbeddedCouchServer::localIpAddress() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return "localhost";
    struct Free {
        ifaddrs* l;
        ~Free() { freeifaddrs(l); }
    } release{list};
    const auto ipv4 = [](const ifaddrs* i) -> std::optional<std::string> {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) return std::nullopt;
        const auto* in = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
        if ((ntohl(in->sin_addr.s_addr) >> 24) == 127) return std::nullopt;
        char text[INET_ADDRSTRLEN] = {};
        if (!inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) return std::nullopt;
        return std::string(text);
    };
    for (const ifaddrs* i = list; i; i = i->ifa_next)
        if (i->ifa_name && couchLowered(i->ifa_name) == "en0")
            if (auto a = ipv4(i)) return *a;
    for (const ifaddrs* i = list; i; i = i->ifa_next)
        if (i->ifa_name && !couchVirtualInterface(i->ifa_name))
            if (auto a = ipv4(i)) return *a;
    return "localhost";
}

// --- pipeline ---------------------------------------------------------------------

namespace {

// Whether a request of a till is its user's doing: the till's own pings,
// long polls, counters, session checks and lease renewals are not, and so
// do not keep its session from ending idle.
bool couchIsUsersOwnRequest(const std::string& method, const std::string& path) {
    if (method == "GET" && (path.empty() || path == "tavrin_erp" || path == "tavrin_erp/_changes" ||
                            path == "tavrin_erp/_meta"))
        return false;
    if (path == kCouchSessionPath) return false;
    return !path.starts_with(std::string(kCouchDbPrefix) + EmbeddedCouchServer::kSessionLockPrefix);
}

}  // namespace

std::optional<LanAnswer> EmbeddedCouchServer::refusal(const LanRequest& request) {
    const std::string path = couchRoutePath(request.target);
    const bool openRoot = request.method == "GET" && path.empty() && !request.authorization.has_value();
    // An account check that cannot read the users fails the request, it
    // does not let it through (the caller answers the exception).
    request.access = request.authorization ? credentials_.check(*request.authorization, request.peerAddress)
                                           : LanAccess::refused;
    if (openRoot) return std::nullopt;
    if (request.access == LanAccess::refused) {
        // A machine removed from this server hears it, not the answer of a
        // wrong password: its screens offer to join it again.
        if (credentials_.isRemovedMachine(lanAuthorizationUser(request.authorization)))
            return couchJson(403, Json{{"error", kLanPosteRetireError}, {"reason", kLanPosteRetire}});
        return couchUnauthorized();
    }
    const std::string account = lanAuthorizationUser(request.authorization);
    if (request.access == LanAccess::slowed) return couchSlowed(credentials_.waitSecondsOf(request.peerAddress, account));
    const bool local = request.access == LanAccess::machine && account == LanCredentialCheck::kLocalUser;
    // The user signed in at the machine, looked up at every request: a
    // session ended, expired or another machine's names nobody.
    request.sessionUserId.clear();
    if (request.session && request.access == LanAccess::joinedMachine)
        request.sessionUserId =
            credentials_.sessionUser(account, *request.session,
                                     !request.background && couchIsUsersOwnRequest(request.method, path))
                .value_or("");
    if (request.access == LanAccess::joinedMachine) {
        noteRequestVersion(account, request.version);
        if (path.starts_with(kCouchMachinesPath)) return couchForbidden(kCouchAdministratorsOnly);
        // A session that ended is refused at its next request, whatever it
        // asks, saying why: its till signs its user out at once. Its
        // sign-in and sign-out, and the server's information, stand.
        if (request.session && !request.session->empty() && request.sessionUserId.empty() &&
            !(request.method == "GET" && path.empty()) && !(path == kCouchSessionPath && request.method != "GET") &&
            !credentials_.isLiveSession(*request.session))
            return endedSessionAnswer(*request.session);
        return std::nullopt;
    }
    if (request.access == LanAccess::machine) {
        // An older client machine's administrator credential opens no session.
        if (path == kCouchSessionPath && !local)
            return couchJson(403, Json{{"error", "rejoin_required"}, {"reason", kLanRejoindreLePoste}});
        return std::nullopt;
    }
    const bool forAccounts = (request.method == "GET" && path.empty()) ||
                             (request.method == "POST" && path.starts_with(kCouchOperationPrefix));
    if (!forAccounts) return couchForbidden(kCouchMachineOnly);
    return std::nullopt;
}

std::optional<LanAnswer> EmbeddedCouchServer::refusalBeforeBody(const LanRequest& head) {
    if (head.method == "OPTIONS") return std::nullopt;
    std::optional<LanAnswer> answer;
    try {
        answer = refusal(head);
    } catch (const std::exception& e) {
        answer = couchUntyped(500, Json{{"error", "internal_error"}, {"reason", e.what()}});
    }
    if (answer) addCorsHeaders(*answer);
    return answer;
}

LanAnswer EmbeddedCouchServer::handle(const LanRequest& request) {
    LanAnswer answer;
    if (request.method == "OPTIONS") {
        answer = LanAnswer{.status = 200};
    } else {
        try {
            phase_trace::mark(phase_trace::Phase::read);
            auto refused = refusal(request);
            phase_trace::mark(phase_trace::Phase::credential);
            if (refused)
                answer = std::move(*refused);
            else
                answer = route(request);
        } catch (const std::exception& e) {
            answer = couchUntyped(500, Json{{"error", "internal_error"}, {"reason", e.what()}});
        }
        tellEndedSession(request, answer);
    }
    addCorsHeaders(answer);
    return answer;
}

// What a till that still sends a session which ended hears, wherever the
// session was needed: why, so that it says so and offers the sign-in. The
// status and error stay those of any request without a session, which
// every till of an earlier release reads.
LanAnswer EmbeddedCouchServer::endedSessionAnswer(const std::string& token) const {
    const auto ended = credentials_.endedSession(token);
    Json body{{"error", "session_required"},
              {"reason", ended ? ended->reason : std::string(LanCredentialCheck::kEndedGeneric)},
              {"sessionEnded", true}};
    if (ended && ended->renewed) body["renewed"] = true;
    return couchJson(403, body);
}

void EmbeddedCouchServer::tellEndedSession(const LanRequest& request, LanAnswer& answer) const {
    if (answer.status != 403 || !request.session || request.session->empty() ||
        request.access != LanAccess::joinedMachine || !request.sessionUserId.empty())
        return;
    const Json body = Json::parse(answer.body, nullptr, /*allow_exceptions=*/false);
    if (!body.is_object() || body.value("error", "") != "session_required" || body.contains("sessionEnded")) return;
    if (credentials_.isLiveSession(*request.session)) return;  // another machine's, sent from here
    answer.body = endedSessionAnswer(*request.session).body;
}

void EmbeddedCouchServer::addCorsHeaders(LanAnswer& answer) {
    const auto setHeader = [&](const std::string& name, const std::string& value) {
        std::erase_if(answer.headers, [&](const auto& h) { return h.first == name; });
        answer.headers.emplace_back(name, value);
    };
    setHeader("Access-Control-Allow-Origin", "*");
    setHeader("Access-Control-Allow-Methods", "GET, POST, PUT, DELETE, OPTIONS");
    setHeader("Access-Control-Allow-Headers", "Origin, Content-Type, Accept, Authorization");
}

LanAnswer EmbeddedCouchServer::route(const LanRequest& request) {
    const std::string path = couchRoutePath(request.target);
    const std::string& m = request.method;
    if (m == "GET" && path.empty()) {
        return couchJson(200, Json{{"couchdb", "Welcome"},
                                   {"version", "2.0.0"},
                                   {"vendor", Json{{"name", "TavrinERP Embedded (SQLite)"}}},
                                   {"uuid", "tavrin-erp-embedded"}});
    }
    if (m == "GET" && path == "tavrin_erp")
        return couchJson(200, Json{{"db_name", "tavrin_erp"}, {"update_seq", couchNowMs()}, {"doc_count", 0}});
    if (m == "GET" && path == "tavrin_erp/_changes") return changes(request);
    if (m == "GET" && path == "tavrin_erp/_meta") return meta();
    if (path == kCouchSessionPath) {
        if (m == "POST") return openSession(request);
        // A till asks whether its session still stands (its heartbeat):
        // not a use of it.
        if (m == "GET") {
            if (request.access != LanAccess::joinedMachine || request.sessionUserId.empty())
                return couchJson(403, Json{{"error", "session_required"}, {"reason", kLanSessionRequise}});
            return couchJson(200, Json{{"ok", true}, {"userId", request.sessionUserId}});
        }
        if (m == "DELETE") {
            if (request.session && request.access == LanAccess::joinedMachine) {
                const std::string machine = lanAuthorizationUser(request.authorization);
                // The sign-out is journaled here, while the session still
                // names its user: the machine no longer acts for anyone.
                if (!request.sessionUserId.empty()) journalSignOut(machine, request.sessionUserId);
                credentials_.endSession(machine, *request.session);
            }
            return couchJson(200, Json{{"ok", true}});
        }
    }
    if (path == kCouchMachinesPath) {
        if (m == "POST") return joinMachine(request);
        if (m == "GET") return machinesList();
    }
    if (m == "DELETE" && path.starts_with(std::string(kCouchMachinesPath) + "/")) {
        const bool removed = credentials_.removeMachine(path.substr(kCouchMachinesPath.size() + 1));
        return removed ? couchJson(200, Json{{"ok", true}}) : couchNotFound();
    }
    if (m == "POST" && path == "tavrin_erp/_sequence") return sequence(request);
    // The keyed multi-document operations of the client machines.
    if (m == "POST" && path.starts_with(kCouchOperationPrefix)) {
        const std::string operation = path.substr(kCouchOperationPrefix.size());
        // The server machine's own sign-in page is not paced: it is the one
        // an administrator uses when a till floods the requests.
        if (operation == users::kOpDemanderCodeReinitialisation &&
            lanAuthorizationUser(request.authorization) != LanCredentialCheck::kLocalUser)
            if (auto slowed = resetRequestRefusal(request)) return std::move(*slowed);
        if ((operation == users::kOpDefinirMotDePasse || operation == users::kOpModifierCompte) &&
            request.access == LanAccess::joinedMachine && !request.sessionUserId.empty())
            return ownPasswordChange(operation, request);
        return couchOperationAnswer(service_, operation, request);
    }
    if (path.starts_with(kCouchDbPrefix)) {
        const std::string id = path.substr(kCouchDbPrefix.size());
        if (m == "GET") return getDoc(id, request);
        if (m == "PUT") return putDoc(id, request);
        if (m == "DELETE") return deleteDoc(id, request);
    }
    if (m == "GET" || m == "PUT") {
        if (const auto image = lanImageRoute(path)) {
            // Pictures are the records' they show: read with someone signed
            // in, but the company's logo its sign-in screen shows.
            if (m == "GET" && request.access == LanAccess::joinedMachine && request.sessionUserId.empty() &&
                !isSignInLogo(image->first, image->second))
                return couchJson(403, Json{{"error", "session_required"}, {"reason", kLanSessionRequise}});
            if (m == "GET") return getImage(image->first, image->second);
            return putImage(image->first, image->second, request);
        }
    }
    return couchNotFound();
}

// An administrator joins a client machine: the machine is recorded and gets
// its own credential, answered this once; the administrator's password
// never has to stay on it.
LanAnswer EmbeddedCouchServer::joinMachine(const LanRequest& request) {
    if (lanAuthorizationUser(request.authorization) == LanCredentialCheck::kLocalUser)
        return couchForbidden(kCouchAdministratorsOnly);
    if (request.bodyTooLarge) return couchJson(413, Json{{"error", "too_large"}});
    const Json body = Json::parse(couchBodyText(request), nullptr, /*allow_exceptions=*/false);
    const auto name = body.is_object() ? body.find("name") : body.end();
    if (!body.is_object() || name == body.end() || !name->is_string() || name->get_ref<const std::string&>().empty() ||
        name->get_ref<const std::string&>().size() > 200)
        return couchJson(400, Json{{"error", "bad_request"}, {"reason", "Nom du poste manquant"}});
    // A machine that lost its secret names the id it had.
    const auto same = body.find("machine");
    const auto joined = credentials_.joinMachine(
        name->get<std::string>(), same != body.end() && same->is_string() ? same->get<std::string>() : std::string(),
        couchGivenVersion(body));
    return couchJson(200, Json{{"ok", true}, {"id", joined.machine.id}, {"name", joined.machine.name},
                               {"user", joined.user}, {"secret", joined.secret}, {"version", applicationVersion()}});
}

LanAnswer EmbeddedCouchServer::machinesList() {
    Json list = Json::array();
    for (const auto& m : credentials_.machines())
        list.push_back(Json{{"id", m.id}, {"name", m.name},
                            {"joinedAt", DateTime::fromMicrosecondsSinceEpoch(m.joinedAtUs, true).toIso8601String()},
                            {"version", m.version}});
    return couchJson(200, Json{{"machines", std::move(list)}, {"version", applicationVersion()}});
}

// A user signs in at a machine: the server checks the password and answers
// the session the machine's operations carry from then on, and the account
// without its secrets.
LanAnswer EmbeddedCouchServer::openSession(const LanRequest& request) {
    if (request.bodyTooLarge) return couchJson(413, Json{{"error", "too_large"}});
    const Json body = Json::parse(couchBodyText(request), nullptr, /*allow_exceptions=*/false);
    const auto text = [&](const char* key) -> std::optional<std::string> {
        const auto it = body.is_object() ? body.find(key) : body.end();
        if (!body.is_object() || it == body.end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    const auto username = text("username");
    const auto password = text("password");
    if (!username || !password)
        return couchJson(400, Json{{"error", "bad_request"}, {"reason", "Identifiants manquants"}});
    // The server machine's own screens name their user themselves: its
    // sign-in checks the password and opens no session.
    const std::string machine = lanAuthorizationUser(request.authorization);
    const bool local = machine == LanCredentialCheck::kLocalUser;
    const auto signIn = credentials_.signIn(machine, *username, *password, /*openSession=*/!local);
    using Outcome = LanCredentialCheck::SignIn::Outcome;
    if (signIn.outcome == Outcome::slowed) {
        LanAnswer a = couchJson(429, Json{{"error", "too_many_requests"},
                                          {"reason", "Trop de mots de passe refusés sur ce poste ou pour ce compte : réessayez dans " +
                                                         std::to_string(signIn.waitSeconds) + " s"},
                                          {"retryAfter", signIn.waitSeconds}});
        a.headers.emplace_back("Retry-After", std::to_string(std::max<std::int64_t>(signIn.waitSeconds, 1)));
        return a;
    }
    if (signIn.outcome == Outcome::refused) {
        // Journaled by the server, which saw it: nobody is signed in at the
        // machine to write it.
        if (!username->empty()) {
            try {
                signInAudit(machine).logSystem({.actionKey = "login_failed",
                                                .after = Json{{"raison", "Identifiants invalides"}, {"mode", "lan"}},
                                                .collection = "users",
                                                .module = "auth",
                                                .recordId = *username,
                                                .before = Json::object()});
            } catch (const std::exception& e) {
                log::warning(std::string("Serveur LAN: échec de connexion non journalisé: ") + e.what());
            }
        }
        return couchJson(403, Json{{"error", "wrong_password"}, {"reason", "Identifiants invalides"}});
    }
    // The version the machine runs, kept for its row in the joined machines.
    if (!local) credentials_.noteMachineVersion(machine, couchGivenVersion(body));
    if (!local && !signIn.token.empty()) {
        try {
            couch_bridge::noteMachineSignIn(service_, machine, signIn.userId, DateTime::nowUtc());
        } catch (const std::exception& e) {
            log::warning(std::string("Serveur LAN: connexion du poste non notée: ") + e.what());
        }
    }
    Json user;
    for (const auto& u : service_.getUsers())
        if (u.id == signIn.userId) user = users::stripUserSecrets(u.toJson());
    Json answer{{"ok", true}, {"user", std::move(user)}, {"version", applicationVersion()}};
    if (!signIn.token.empty()) answer["token"] = signIn.token;
    return couchJson(200, answer);
}

LanAnswer EmbeddedCouchServer::ownPasswordChange(const std::string& operation, const LanRequest& request) {
    const Json body = Json::parse(couchBodyText(request), nullptr, /*allow_exceptions=*/false);
    const Json* args = body.is_object() ? json::find(body, "args") : nullptr;
    // One's own account, and for an edit of it, one that sets a password.
    bool own = args && args->is_object() && args->value("compteId", "") == request.sessionUserId;
    if (own && operation == users::kOpModifierCompte) {
        const auto edit = args->find("modifications");
        own = edit != args->end() && edit->is_object() && edit->contains("password");
    }
    if (!own || !request.session) return couchOperationAnswer(service_, operation, request);
    // Marked before the change, whose commit ends the session: the till that
    // sent it is not signed out meanwhile, it gets the next one.
    credentials_.beginRenewal(*request.session);
    LanAnswer answer = couchOperationAnswer(service_, operation, request);
    Json out = answer.status == 200 ? Json::parse(answer.body, nullptr, /*allow_exceptions=*/false) : Json();
    if (!out.is_object() || out.value("replayed", true) || !out.contains("result") || !out["result"].is_object()) {
        credentials_.cancelRenewal(*request.session);
        return answer;
    }
    // Added to the answer only, never to the result kept for the key.
    const std::string token = credentials_.renewSession(lanAuthorizationUser(request.authorization), *request.session,
                                                        request.sessionUserId);
    if (!token.empty()) out["result"]["session"] = token;
    answer.body = couchDump(out);
    return answer;
}

std::optional<LanAnswer> EmbeddedCouchServer::resetRequestRefusal(const LanRequest& request) {
    const Json body = Json::parse(couchBodyText(request), nullptr, /*allow_exceptions=*/false);
    const Json* args = body.is_object() ? json::find(body, "args") : nullptr;
    std::string email = args && args->is_object() ? args->value("email", "") : std::string();
    std::transform(email.begin(), email.end(), email.begin(), [](unsigned char c) { return std::tolower(c); });
    // A joined machine is counted as itself (tills may share an address
    // behind a router), any other caller by its address.
    const std::string place = request.access == LanAccess::joinedMachine
                                  ? lanAuthorizationUser(request.authorization)
                                  : request.peerAddress;
    const std::int64_t wait = credentials_.admitResetRequest(place, email);
    if (wait == 0) return std::nullopt;
    LanAnswer a = couchJson(429, Json{{"error", "too_many_requests"},
                                      {"reason", "Trop de demandes de code depuis ce poste ou pour cette adresse : "
                                                 "réessayez dans " + std::to_string(wait) + " s"},
                                      {"retryAfter", wait}});
    a.headers.emplace_back("Retry-After", std::to_string(wait));
    return a;
}

// The journal of the server's database, each entry naming the machine it
// came from (the server's own host for its own screens).
AuditService EmbeddedCouchServer::signInAudit(const std::string& machine) const {
    std::string name;
    for (const auto& m : credentials_.machines())
        if (LanCredentialCheck::kMachinePrefix + m.id == machine) name = m.name;
    if (name.empty()) name = AuditService::systemMachineName();
    return AuditService({.database = &service_, .machineName = [name] { return name; }});
}

void EmbeddedCouchServer::journalSignOut(const std::string& machine, const std::string& userId) {
    try {
        for (const auto& u : service_.getUsers()) {
            if (u.id != userId) continue;
            signInAudit(machine).logBy({.actionKey = "logout",
                                        .after = Json{{"utilisateur", u.username}, {"nomComplet", u.fullName()}},
                                        .collection = "users",
                                        .module = "auth",
                                        .recordId = u.id},
                                       u.id, u.fullName());
        }
    } catch (const std::exception& e) {
        log::warning(std::string("Serveur LAN: déconnexion non journalisée: ") + e.what());
    }
}

void EmbeddedCouchServer::noteRequestVersion(const std::string& machine, const std::string& given) {
    // The version the machine's last request gave: an upgraded till is
    // listed as such at once, and the machines' screens hear of it.
    const std::string version = couchVersionText(given);
    if (version.empty() || version == credentials_.machineVersion(machine)) return;
    credentials_.noteMachineVersion(machine, version);
    notifyChange(kMachinesChange, true);
}

LanAnswer EmbeddedCouchServer::meta() {
    // The server's own version and each joined machine's, so that a shop
    // sees which machine still runs an earlier one. Named as the boot id
    // is, apart from the collections' counters.
    Json versions = Json::object();
    for (const auto& m : credentials_.machines()) versions[m.id] = Json{{"name", m.name}, {"version", m.version}};
    Json body{{"_bootId", bootId_}, {"_version", applicationVersion()}, {"_machines", std::move(versions)}};
    std::lock_guard lock(documentsMutex_);
    // One meaning per key: the counters are the collections' own; the
    // joined machines' announcements (a machine removed) count under no
    // key of this object, whose "_machines" stays the machines' versions.
    for (const auto& [key, count] : changeCounters_)
        if (!body.contains(key)) body[key] = count;
    return couchJson(200, body);
}

LanAnswer EmbeddedCouchServer::getDoc(const std::string& id, const LanRequest& request) {
    const bool joined = request.access == LanAccess::joinedMachine;
    if (id.starts_with("col:")) {
        Json members;
        std::int64_t revision = 0;
        // Refused before anything is read: a till without the right learns
        // nothing of the collection, not even whether it is served.
        if (joined)
            if (auto refused = machineReadRefusal(id.substr(4), request, nullptr)) return std::move(*refused);
        try {
            members = readFromIsar(id.substr(4), revision, /*withSecrets=*/!joined);
        } catch (const std::exception& e) {
            return couchUntyped(404, Json{{"error", "not_found"}, {"reason", std::string("Exception: ") + e.what()}});
        }
        if (joined)
            if (auto refused = machineReadRefusal(id.substr(4), request, &members)) return std::move(*refused);
        if (id == "col:notifications.json") plainNoticesForEarlierVersions(request, members);
        if (joined && id == "col:users.json" && request.sessionUserId.empty()) revision = 0;
        Json body{{"_id", id}, {"_rev", "1-" + std::to_string(revision)}};
        for (auto& [k, v] : members.items()) body[k] = std::move(v);
        return couchJson(200, body);
    }
    // A session lock is read by the machine its user is signed in at, for
    // that user only.
    if (joined)
        if (auto refused = machineLockRefusal(id, request, nullptr)) return std::move(*refused);
    std::lock_guard lock(documentsMutex_);
    const auto it = memoryDocuments_.find(id);
    if (it == memoryDocuments_.end()) return couchNotFound();
    Json body{{"_id", id}, {"_rev", "1-kv"}};
    for (const auto& [k, v] : it->second.items()) body[k] = v;
    return couchJson(200, body);
}

void EmbeddedCouchServer::plainNoticesForEarlierVersions(const LanRequest& request, Json& members) const {
    // A machine that gave its version knows every type; one that gave none
    // (a till of an earlier version, joined or holding an administrator's
    // credential) would read a type it lacks as a ticket's notice.
    const std::string user = lanAuthorizationUser(request.authorization);
    if (user == LanCredentialCheck::kLocalUser || !credentials_.machineVersion(user).empty()) return;
    const auto list = members.find("notifications");
    if (list == members.end() || !list->is_array()) return;
    for (auto& n : *list) {
        if (!n.is_object()) continue;
        const auto type = n.find("type");
        if (type != n.end() && type->is_string() &&
            !notifications::notificationTypeKnownToEarlierVersions(type->get_ref<const std::string&>()))
            *type = std::string(notifications::kNotificationTypePlainForEarlierVersions);
    }
}

LanAnswer EmbeddedCouchServer::putDoc(const std::string& id, const LanRequest& request) {
    const auto failed = [](const std::string& reason) {
        return couchUntyped(500, Json{{"error", "save_failed"}, {"reason", reason}});
    };
    // Refused before the body is even parsed: what it says does not matter.
    if (id.starts_with("col:") && !machinesWriteWhole(id.substr(4))) {
        std::string collection = id.substr(4);
        if (collection.ends_with(".json")) collection.resize(collection.size() - 5);
        return couchForbidden("Cette modification passe par le serveur : " + collection +
                              " ne s'écrit pas depuis un poste client.");
    }
    // A joined machine writes for the user signed in at it, or not at all.
    const bool joined = request.access == LanAccess::joinedMachine;
    std::optional<LanWriter> writer;
    if (id.starts_with("col:") && joined) {
        if (request.sessionUserId.empty())
            return couchJson(403, Json{{"error", "session_required"}, {"reason", kLanSessionRequise}});
        const auto actor = sessionActor(request);
        if (!actor) return couchForbidden(kLanUtilisateurDuPosteInconnu);
        writer = LanWriter{.id = actor->id,
                           .name = actor->fullName(),
                           .machine = machineName(lanAuthorizationUser(request.authorization)),
                           .mayMessageClients =
                               LanOperationRight::feature("clients", "envoyer_message").heldBy(*actor),
                           .machineUser = lanAuthorizationUser(request.authorization),
                           .account = *actor};
    }
    // A session lock is written for the user signed in at the machine only.
    if (!id.starts_with("col:") && joined)
        if (auto refused = machineLockRefusal(id, request, nullptr)) return std::move(*refused);
    if (request.bodyTooLarge) return couchJson(413, Json{{"error", "too_large"}});
    Json body;
    try {
        body = Json::parse(couchBodyText(request));
    } catch (const std::exception& e) {
        return failed(std::string("Exception: ") + e.what());
    }
    phase_trace::mark(phase_trace::Phase::parse);
    if (!body.is_object()) return failed("Exception: le document doit être un objet JSON");
    std::optional<std::string> revision;
    // A "_rev" that is not text can match no revision: it is checked, and fails.
    if (const auto rev = body.find("_rev"); rev != body.end())
        revision = rev->is_string() ? rev->get<std::string>() : std::string("?");
    body.erase("_id");
    body.erase("_rev");
    if (id.starts_with("col:")) {
        std::int64_t written = 0;
        try {
            written = writeToIsar(id.substr(4), body, revision, writer ? &*writer : nullptr);
        } catch (const LanConflict& e) {
            return couchJson(409, Json{{"error", "conflict"}, {"reason", e.what()}});
        } catch (const LanWriteRefused& e) {
            return couchForbidden(e.what());
        } catch (const std::exception& e) {
            return failed(std::string("Exception: ") + e.what());
        }
        notifyChange(id, true);
        phase_trace::mark(phase_trace::Phase::event);
        return couchJson(200, Json{{"ok", true}, {"id", id}, {"rev", "1-" + std::to_string(written)}});
    }
    // Memory documents hold the session locks and nothing else: any device
    // could otherwise fill the server's memory.
    if (!id.starts_with(kSessionLockPrefix) || id.size() == std::string_view(kSessionLockPrefix).size() ||
        id.size() > 256)
        return couchJson(400, Json{{"error", "bad_request"}, {"reason", "Document inconnu: " + id}});
    if (couchDump(body).size() > kMemoryDocumentMaxBytes) return couchJson(413, Json{{"error", "too_large"}});
    {
        std::lock_guard lock(documentsMutex_);
        // Judged against the lock as stored, under the lock that writes it.
        if (joined)
            if (auto refused = machineLockRefusal(id, request, &body)) return std::move(*refused);
        if (!memoryDocuments_.contains(id) && memoryDocuments_.size() >= kMemoryDocumentsMax)
            return couchJson(503, Json{{"error", "too_many"}, {"reason", "Trop de documents en mémoire"}});
        memoryDocuments_[id] = std::move(body);
        memoryWriters_[id] = joined ? lanAuthorizationUser(request.authorization) : std::string();
    }
    return couchJson(200, Json{{"ok", true}, {"id", id}, {"rev", "1-kv"}});
}

std::size_t EmbeddedCouchServer::memoryDocumentCount() {
    std::lock_guard lock(documentsMutex_);
    return memoryDocuments_.size();
}

LanAnswer EmbeddedCouchServer::deleteDoc(const std::string& id, const LanRequest& request) {
    // Nothing is deleted that way: the caller hears so, never an "ok".
    if (id.starts_with("col:"))
        return couchJson(405, Json{{"error", "method_not_allowed"}, {"reason", kCouchCollectionNotDeleted}});
    {
        const bool joined = request.access == LanAccess::joinedMachine;
        if (joined)
            if (auto refused = machineLockRefusal(id, request, nullptr)) return std::move(*refused);
        std::lock_guard lock(documentsMutex_);
        if (joined) {
            // A till releases the lock it holds; the one another machine
            // holds for the same user stays (that till would sign out).
            const auto writer = memoryWriters_.find(id);
            if (memoryDocuments_.contains(id) && writer != memoryWriters_.end() &&
                writer->second != lanAuthorizationUser(request.authorization))
                return couchForbidden(kCouchLockOfAnotherMachine);
        }
        memoryDocuments_.erase(id);
        memoryWriters_.erase(id);
    }
    return couchJson(200, Json{{"ok", true}, {"id", id}});
}

std::optional<users::User> EmbeddedCouchServer::sessionActor(const LanRequest& request) const {
    if (request.sessionUserId.empty()) return std::nullopt;
    LanOperationCaller caller;
    for (const auto& u : service_.getUsers())
        if (u.id == request.sessionUserId) caller.account = u.username;
    if (caller.account.empty()) return std::nullopt;
    auto actor = users::acteurDeLOperation(service_, caller);
    if (!actor || actor->id != request.sessionUserId || !actor->isActive) return std::nullopt;
    return actor;
}

std::string EmbeddedCouchServer::machineName(const std::string& account) const {
    for (const auto& m : credentials_.machines())
        if (LanCredentialCheck::kMachinePrefix + m.id == account) return m.name;
    return {};
}

bool EmbeddedCouchServer::isSignInLogo(const std::string& category, const std::string& file) {
    if (category != "logos") return false;
    try {
        const auto settings = service_.getParametres();
        return settings && !settings->identite.logoPath.empty() && settings->identite.logoPath == file;
    } catch (const std::exception& e) {
        log::warning(std::string("Serveur LAN: paramètres illisibles pour le logo: ") + e.what());
        return false;
    }
}

namespace {

// What a till reads before anyone signs in at it: the accounts (without
// their secrets) and their groups for the sign-in, the settings its start
// and sign-in screens show.
bool couchReadBeforeSignIn(std::string_view file) {
    static constexpr std::array<std::string_view, 4> kFiles = {"users.json", "permission_groups.json",
                                                               "parametres_generaux.json", "parametres_modules.json"};
    return std::find(kFiles.begin(), kFiles.end(), file) != kFiles.end();
}

constexpr std::string_view kCouchChatMessagesPrefix = "chat_msgs_";
constexpr const char* kCouchPayrollOnly =
    "Vous n'avez pas accès au personnel : les fiches de paie ne se lisent pas depuis ce poste";
constexpr const char* kCouchConversationOfOthers = "Vous ne participez pas à cette conversation";

// The staff record's pay, bank and identity papers: read only with the
// staff module, the rest (names, posts, schedules) is the time clock's.
constexpr std::array<std::string_view, 16> kCouchPayrollFields = {
    "numeroSecuriteSociale", "numeroCarteIdentite", "dateValiditeCarteIdentite", "salaireBase",
    "tauxHoraire",           "primes",              "iban",                      "bic",
    "banque",                "titulaireCompte",     "mutuelle",                  "numeroAdhesionMutuelle",
    "prevoyance",            "carteIdentitePath",   "cvPath",                    "documentsPaths"};

bool couchTakesPart(IsarDatabaseService& db, const std::string& conversationId, const std::string& userId) {
    for (const auto& c : db.getConversations())
        if (c.id == conversationId)
            return std::find(c.participantIds.begin(), c.participantIds.end(), userId) != c.participantIds.end();
    return false;
}

}  // namespace

std::optional<LanAnswer> EmbeddedCouchServer::machineReadRefusal(const std::string& file, const LanRequest& request,
                                                                 Json* members) {
    if (couchReadBeforeSignIn(file)) {
        // The accounts are no one's to read before a sign-in: the sign-in
        // screen shows none, and the server checks the password. An empty
        // list that never changes, at a revision that never moves.
        if (members && file == "users.json" && request.sessionUserId.empty())
            if (const auto list = members->find("users"); list != members->end()) *list = Json::array();
        return std::nullopt;
    }
    if (request.sessionUserId.empty())
        return couchJson(403, Json{{"error", "session_required"}, {"reason", kLanSessionRequise}});
    const auto actor = sessionActor(request);
    if (!actor) return couchForbidden(kLanUtilisateurDuPosteInconnu);
    const bool staff = actor->hasAccessToModule("personnel");
    if (!members) {
        if (file == "fiches_paie.json" && !staff) return couchForbidden(kCouchPayrollOnly);
        if (file.starts_with(kCouchChatMessagesPrefix)) {
            std::string conversation = file.substr(kCouchChatMessagesPrefix.size());
            if (conversation.ends_with(".json")) conversation.resize(conversation.size() - 5);
            if (!couchTakesPart(service_, conversation, actor->id)) return couchForbidden(kCouchConversationOfOthers);
        }
        return std::nullopt;
    }
    // A notice is its recipient's, a conversation its participants'.
    const auto keepOnly = [&](const char* key, const std::function<bool(const Json&)>& keep) {
        const auto list = members->find(key);
        if (list == members->end() || !list->is_array()) return;
        Json kept = Json::array();
        for (auto& r : *list)
            if (r.is_object() && keep(r)) kept.push_back(std::move(r));
        *list = std::move(kept);
    };
    if (file == "notifications.json")
        keepOnly("notifications", [&](const Json& n) { return n.value("userId", "") == actor->id; });
    if (file == "chat_conversations.json")
        keepOnly("conversations", [&](const Json& c) {
            const auto ids = c.find("participantIds");
            if (ids == c.end() || !ids->is_array()) return false;
            return std::any_of(ids->begin(), ids->end(), [&](const Json& id) { return id == actor->id; });
        });
    if (file == "personnels.json" && !staff)
        if (const auto list = members->find("personnels"); list != members->end() && list->is_array())
            for (auto& p : *list)
                if (p.is_object())
                    for (const auto field : kCouchPayrollFields) p.erase(std::string(field));
    return std::nullopt;
}

std::optional<LanAnswer> EmbeddedCouchServer::machineLockRefusal(const std::string& id, const LanRequest& request,
                                                                 const Json* body) {
    if (request.sessionUserId.empty())
        return couchJson(403, Json{{"error", "session_required"}, {"reason", kLanSessionRequise}});
    if (id != std::string(kSessionLockPrefix) + request.sessionUserId) return couchForbidden(kCouchLockOfAnotherUser);
    if (!body) return std::nullopt;
    const auto userId = body->find("userId");
    if (userId != body->end() && !(userId->is_string() && *userId == request.sessionUserId))
        return couchForbidden(kCouchLockOfAnotherUser);
    // Her session is at this machine only (a sign-in takes it over from any
    // other): the lease follows it, and the till that held it before signs
    // her out at its next tick.
    return std::nullopt;
}

LanAnswer EmbeddedCouchServer::sequence(const LanRequest& request) {
    const auto bad = [](const std::string& reason) {
        return couchJson(400, Json{{"error", "bad_request"}, {"reason", reason}});
    };
    if (request.bodyTooLarge) return couchJson(413, Json{{"error", "too_large"}});
    Json body;
    try {
        body = Json::parse(couchBodyText(request));
    } catch (const std::exception&) {
        return bad("Corps JSON invalide");
    }
    if (!body.is_object()) return bad("Corps JSON invalide");
    const auto counter = body.find("counter");
    const auto key = body.find("key");
    if (counter == body.end() || !counter->is_string() ||
        (*counter != "facturation" && *counter != "compta"))
        return bad("Compteur inconnu: attendu \"facturation\" ou \"compta\"");
    if (key == body.end() || !key->is_string() || key->get_ref<const std::string&>().empty())
        return bad("Clé manquante");
    const std::string counterName = counter->get<std::string>();
    const std::string keyText = key->get<std::string>();
    // A block of numbers drawn in one step, for imports; the answer is its last.
    std::int64_t count = 1;
    if (const auto c = body.find("count"); c != body.end()) {
        if (!c->is_number_integer() || c->get<std::int64_t>() < 1 || c->get<std::int64_t>() > kSequenceMaxBlock)
            return bad("Nombre de numéros invalide");
        if (counterName != "facturation") return bad("Tirage par bloc indisponible pour ce compteur");
        count = c->get<std::int64_t>();
    }
    if (request.access == LanAccess::joinedMachine) {
        if (request.sessionUserId.empty())
            return couchJson(403, Json{{"error", "session_required"}, {"reason", kLanSessionRequise}});
        if (!couchSequenceForMachines(counterName, keyText, count)) return couchForbidden(kCouchNumberOfTheServer);
    }
    // A block is a client import's, drawn for a user who may import clients,
    // and bounded, whichever machine asks (but the server's own).
    const std::string account = lanAuthorizationUser(request.authorization);
    if (count > 1 && account != LanCredentialCheck::kLocalUser) {
        if (keyText != LanClientsOperations::kClientCodeCounter)
            return bad("Tirage par bloc indisponible pour ce compteur");
        std::optional<users::User> importer;
        if (request.access == LanAccess::joinedMachine) {
            importer = sessionActor(request);
        } else {
            LanOperationCaller caller;
            caller.account = account;
            importer = users::acteurDeLOperation(service_, caller);
        }
        if (!importer || !clients::clientImportRight().heldBy(*importer))
            return couchForbidden(kCouchBlockWithoutImport);
        if (count > kSequenceMaxBlockForMachines) return bad("Nombre de numéros invalide");
    }
    std::int64_t value = 0;
    {
        IsarDatabaseService::OriginScope origin(service_, WriteOrigin::lanPeer);
        value = counterName == "facturation" ? service_.nextSequenceFacturation(keyText, count)
                                             : service_.nextSequenceCompta(keyText);
    }
    return couchJson(200, Json{{"ok", true}, {"counter", counterName}, {"key", keyText}, {"value", value}});
}

}  // namespace tavrin
