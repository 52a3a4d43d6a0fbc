/*
 * Plays a LAN server in memory: it keeps documents with revisions, records the requests it gets
 * and fails, delays or refuses them as a test has set. The constructor registers the handlers,
 * binds a free port and listens on its own thread; a request passes the credential check first,
 * then its route's handler. Handlers and the test's setters share all their state under mutex_,
 * which is why settings can change while requests are coming in. Long polls of the change feed
 * wait on changesQueued_, and the destructor must wake them before it stops the server.
 */
#include "lan_stand_in_server.h"

#include <httplib.h>

#include <QByteArray>

#include "core/repository/lan_http.h"

namespace tavrin::testing {

namespace {
const std::string kStandInCol = "/tavrin_erp/col:";
}

LanStandInServer::LanStandInServer() : server_(std::make_unique<httplib::Server>()) {
    rootBody_ = R"({"couchdb":"Welcome","version":"2.0.0","uuid":"tavrin-erp-embedded"})";
    server_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex_);
        const std::string auth = req.get_header_value("Authorization");
        // Without the joinedAuth_.empty() test, a request with no Authorization header would equal
        // a joinedAuth_ not yet set and get through.
        if (!requiredAuth_.empty() && auth != requiredAuth_ && (joinedAuth_.empty() || auth != joinedAuth_)) {
            // Refused requests are recorded whatever their path, even those to _meta, whose own
            // handler records nothing.
            record(req);
            res.status = 401;
            res.set_content(R"({"error":"unauthorized"})", "application/json");
            return httplib::Server::HandlerResponse::Handled;
        }
        // The lock ends with this return, before the route's handler takes the same mutex.
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server_->Get("/", [this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex_);
        record(req);
        res.status = rootStatus_;
        res.set_content(rootBody_, "application/json");
    });
    // The connection's check of the credential; not recorded, so that the
    // tests count only the requests of the code they drive.
    server_->Get("/tavrin_erp/_meta", [this](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(mutex_);
        res.status = metaStatus_;
        res.set_content(metaBody_, "application/json");
    });
    server_->Get(R"(/tavrin_erp/col:(.+))", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string file = req.matches[1];
        std::chrono::milliseconds delay{0};
        {
            std::lock_guard lock(mutex_);
            record(req);
            if (auto it = delayedGets_.find(file); it != delayedGets_.end()) delay = it->second;
        }
        // Slept without the lock, so that other requests and the test's setters go on meanwhile.
        if (delay.count() > 0) std::this_thread::sleep_for(delay);
        std::lock_guard lock(mutex_);
        // Looked up after the delay: a failure or a document set while the request slept shows in
        // its answer.
        if (auto it = failedGets_.find(file); it != failedGets_.end()) {
            res.status = it->second.first;
            res.set_content(it->second.second, "application/json");
            return;
        }
        Json body = Json::object();
        body["_id"] = "col:" + file;
        // Reading an unknown file creates its entry, so document() no longer gives nullopt for it.
        const Doc& doc = docs_[file];
        body["_rev"] = revText(doc.rev);
        for (const auto& [k, v] : doc.members.items()) body[k] = v;
        res.set_content(body.dump(), "application/json");
    });
    server_->Put(R"(/tavrin_erp/col:(.+))", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string file = req.matches[1];
        std::lock_guard lock(mutex_);
        record(req);
        // Comes before the conflict count, so a PUT failed here uses up none of the planned
        // conflicts.
        if (failedPutStatus_ != 0) {
            res.status = failedPutStatus_;
            return;
        }
        Doc& doc = docs_[file];
        if (auto it = conflicts_.find(file); it != conflicts_.end() && it->second > 0) {
            --it->second;
            // The revision moves as if another machine had written, so the sender must read again.
            // From revision 3 with one conflict planned, a PUT on 3 gets 409 and leaves 4; a PUT
            // on 4 then passes and leaves 5. The members do not change.
            ++doc.rev;
            res.status = 409;
            res.set_content(R"({"error":"conflict"})", "application/json");
            return;
        }
        Json body = Json::parse(req.body, nullptr, false);
        if (body.is_discarded() || !body.is_object()) {
            res.status = 500;
            return;
        }
        const std::string* mergeKey = nullptr;
        for (const auto& [prefix, key] : mergedPrefixes_)
            if (file.starts_with(prefix)) mergeKey = &key;
        // A merged file also takes a PUT without a revision; one with a stale revision falls
        // through to the 409 below.
        if (mergeKey && (!body.contains("_rev") || body["_rev"] == revText(doc.rev))) {
            Json& held = doc.members[*mergeKey];
            if (!held.is_array()) held = Json::array();
            // Records are matched by id: ids 1 and 2 held and 2 and 3 sent give 1, the new 2, then
            // 3. Held records that were not sent stay, unlike in a plain PUT, which replaces all
            // the members.
            for (const Json& record : body.value(*mergeKey, Json::array())) {
                bool replaced = false;
                for (Json& h : held)
                    if (h.value("id", Json()) == record.value("id", Json())) {
                        h = record;
                        replaced = true;
                    }
                if (!replaced) held.push_back(record);
            }
            ++doc.rev;
            res.status = 201;
            res.set_content(Json({{"ok", true}, {"id", "col:" + file}, {"rev", revText(doc.rev)}}).dump(),
                            "application/json");
            return;
        }
        // Here the revision is compulsory, even for a file's first write: the sender must have
        // read it beforehand.
        if (!body.contains("_rev") || body["_rev"] != revText(doc.rev)) {
            res.status = 409;
            res.set_content(R"({"error":"conflict"})", "application/json");
            return;
        }
        // Both are dropped because the GET handler writes them itself; a stored _rev would cover
        // the current one there.
        body.erase("_rev");
        body.erase("_id");
        doc.members = body;
        ++doc.rev;
        Json answer = {{"ok", true}, {"id", "col:" + file}, {"rev", revText(doc.rev)}};
        res.status = 201;
        res.set_content(answer.dump(), "application/json");
    });
    server_->Get("/tavrin_erp/_changes", [this](const httplib::Request& req, httplib::Response& res) {
        std::unique_lock lock(mutex_);
        // Recorded on arrival, before any wait, so a test can see a poll that is still pending. It
        // keeps the target with its query, where record keeps the path alone.
        requests_.push_back({req.method, req.target, req.get_header_value("Authorization"), req.body,
                             req.has_header(kLanBackgroundHeader)});
        // Each poll takes the next place in the queue, whatever its query asks: the first gets
        // changes_[0], the second changes_[1], and waits if that is not queued yet.
        const std::size_t n = changesAsked_++;
        changesQueued_.wait(lock, [&] { return stopping_ || changes_.size() > n; });
        // A queued status of 0 holds this poll until the server stops; later polls still get their
        // own entries.
        if (!stopping_ && changes_[n].first == 0) changesQueued_.wait(lock, [&] { return stopping_; });
        if (stopping_) {
            res.status = 503;
            return;
        }
        res.status = changes_[n].first;
        res.set_content(changes_[n].second, "application/json");
    });
    server_->Post("/tavrin_erp/_sequence", [this](const httplib::Request& req, httplib::Response& res) {
        Json body = Json::parse(req.body, nullptr, false);
        if (body.is_discarded() || !body.contains("counter") || !body.contains("key")) {
            std::lock_guard lock(mutex_);
            record(req);
            res.status = 400;
            return;
        }
        std::lock_guard lock(mutex_);
        record(req);
        const std::int64_t value =
            ++sequences_[body["counter"].get<std::string>() + "/" + body["key"].get<std::string>()];
        res.set_content(Json{{"value", value}}.dump(), "application/json");
    });
    // Joining answers the machine's own credential, which the stand-in takes
    // from then on beside the required one.
    server_->Post("/tavrin_erp/_machines", [this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex_);
        record(req);
        // Answers as a server that has no such route would, and leaves joinedAuth_ as it was.
        if (withoutJoining_) {
            res.status = 404;
            res.set_content(R"({"error":"not_found"})", "application/json");
            return;
        }
        const std::string user = "poste-stand-in";
        const std::string secret = "secret-du-poste";
        joinedAuth_ = "Basic " + QByteArray::fromStdString(user + ":" + secret).toBase64().toStdString();
        res.set_content(Json{{"ok", true}, {"id", "stand-in"}, {"user", user}, {"secret", secret}}.dump(),
                        "application/json");
    });
    // Binding before the thread starts makes the port known as soon as the constructor returns.
    port_ = server_->bind_to_any_port("127.0.0.1");
    // The call blocks for the server's whole life, hence the thread. The wait below lets the
    // constructor return only once the server is running, which stop() also relies on.
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The caller must hold mutex_, which is not recursive; taking it here would block.
void LanStandInServer::record(const httplib::Request& req) {
    requests_.push_back({req.method, req.path, req.get_header_value("Authorization"), req.body,
                         req.has_header(kLanBackgroundHeader)});
}

LanStandInServer::~LanStandInServer() {
    {
        std::lock_guard lock(mutex_);
        // Must come before stop(): the listening thread ends only when its handlers have returned,
        // so a poll still waiting would block the join for good.
        stopping_ = true;
        changesQueued_.notify_all();
    }
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

void LanStandInServer::setDocument(const std::string& file, const Json& members) {
    std::lock_guard lock(mutex_);
    Doc& doc = docs_[file];
    doc.members = members;
    // A client that read the document earlier now holds a stale revision, and its next plain PUT
    // gets 409.
    ++doc.rev;
}

std::optional<Json> LanStandInServer::document(const std::string& file) const {
    std::lock_guard lock(mutex_);
    auto it = docs_.find(file);
    if (it == docs_.end()) return std::nullopt;
    return it->second.members;
}

std::string LanStandInServer::revision(const std::string& file) const {
    std::lock_guard lock(mutex_);
    auto it = docs_.find(file);
    return revText(it == docs_.end() ? 0 : it->second.rev);
}

void LanStandInServer::requireCredentials(const std::string& user, const std::string& password) {
    std::lock_guard lock(mutex_);
    // Turns the check on for the requests that follow; a credential already given by joining is
    // still accepted.
    requiredAuth_ = "Basic " + QByteArray::fromStdString(user + ":" + password).toBase64().toStdString();
}

void LanStandInServer::setMeta(std::string body, int status) {
    std::lock_guard lock(mutex_);
    metaBody_ = std::move(body);
    metaStatus_ = status;
}

void LanStandInServer::failGet(const std::string& file, int status, std::string body) {
    std::lock_guard lock(mutex_);
    // A status of 0 lifts the failure, and the document is served again.
    if (status == 0) {
        failedGets_.erase(file);
    } else {
        failedGets_[file] = {status, std::move(body)};
    }
}

void LanStandInServer::delayGet(const std::string& file, std::chrono::milliseconds delay) {
    std::lock_guard lock(mutex_);
    delayedGets_[file] = delay;
}

void LanStandInServer::conflictNextPuts(const std::string& file, int n) {
    std::lock_guard lock(mutex_);
    // Replaces what was left of an earlier count instead of adding to it.
    conflicts_[file] = n;
}

void LanStandInServer::mergeRecords(const std::string& filePrefix, const std::string& key) {
    std::lock_guard lock(mutex_);
    mergedPrefixes_[filePrefix] = key;
}

void LanStandInServer::failPuts(int status) {
    std::lock_guard lock(mutex_);
    // Holds for the PUTs of every file until it is called again with 0.
    failedPutStatus_ = status;
}

void LanStandInServer::queueChanges(int status, std::string body) {
    std::lock_guard lock(mutex_);
    changes_.emplace_back(status, std::move(body));
    // Wakes all waiting polls, since only the one whose place has just been filled can go on.
    changesQueued_.notify_all();
}

void LanStandInServer::setRoot(std::string body, int status) {
    std::lock_guard lock(mutex_);
    rootBody_ = std::move(body);
    rootStatus_ = status;
}

std::vector<LanStandInServer::Request> LanStandInServer::requests() const {
    std::lock_guard lock(mutex_);
    // A copy, so that the test can go through it while new requests are recorded.
    return requests_;
}

std::vector<LanStandInServer::Request> LanStandInServer::requests(const std::string& method) const {
    std::lock_guard lock(mutex_);
    std::vector<Request> out;
    for (const auto& r : requests_)
        if (r.method == method) out.push_back(r);
    return out;
}

void LanStandInServer::clearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

}  // namespace tavrin::testing
