// The LAN server's handling of what a peer sends: method, raw target,
// Authorization header, Content-Type and body go through the whole pipeline
// (authentication, routing, documents, numbering, feed, images) of a real
// server over a real database file. The first byte chooses the method and
// the credential; then come the target up to a line feed, a raw header up
// to a line feed when that credential is chosen, and the body.
//
// Findings: an exception escaping the pipeline, a sanitizer report, a hang,
// an answer without its CORS headers, a JSON answer that is not JSON, an
// image route that names a file outside its category folder, a refused
// request that was answered with data.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include <unistd.h>

#include "core/database/isar_database_service_native.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/services/embedded_couch_server_native_images.h"
#include "core/services/sync_change_log_service.h"
#include "platform/clock.h"
#include "platform/ids.h"
#include "platform/json.h"
#include "platform/password_hash.h"
#include "platform/preferences.h"

namespace {

using namespace tavrin;

[[noreturn]] void lanFuzzFinding(const char* what, const std::string& detail) {
    std::fprintf(stderr, "lan_server fuzz finding: %s: %s\n", what, detail.c_str());
    std::abort();
}

struct LanFuzzServer {
    std::filesystem::path dir;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::unique_ptr<Preferences> prefs;
    SyncChangeLogService changeLog;
    std::unique_ptr<IsarDatabaseService> service;
    std::unique_ptr<EmbeddedCouchServer> server;
    std::string localHeader;

    LanFuzzServer() {
        dir = std::filesystem::temp_directory_path() / ("tavrin-fuzz-lan-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        Clock::setInstance(clock);
        setPasswordHashCost(PasswordHashCost::minimalForTests);
        prefs = std::make_unique<Preferences>(dir / "preferences.json");
        service = std::make_unique<IsarDatabaseService>(IsarDatabaseService::Options{
            .directory = dir, .preferences = prefs.get(), .changeLog = &changeLog, .relaxedDurabilityForTests = true});
        service->initialize(true, true);
        server = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
            .service = service.get(), .preferences = prefs.get(), .bindAddress = "127.0.0.1", .port = 0,
            .imagesDirectory = dir / "images"});
        if (!server->start(true)) lanFuzzFinding("start", server->lastError().value_or(""));
        const auto [user, password] = server->localCredential();
        localHeader = "Basic " + base64Encode(user + ":" + password);
    }
};

LanFuzzServer& lanFuzzServer() {
    static LanFuzzServer* s = [] {
        auto* server = new LanFuzzServer();  // kept to the end of the process
        // The database and images the run wrote go with the process.
        std::atexit([] { std::filesystem::remove_all(lanFuzzServer().dir); });
        return server;
    }();
    return *s;
}

std::string_view lanFuzzLine(std::string_view& rest) {
    const auto nl = rest.find('\n');
    const std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    return line;
}

bool lanFuzzHeader(const LanAnswer& a, const char* name) {
    for (const auto& [n, v] : a.headers)
        if (n == name) return true;
    return false;
}

// A long-poll holds its answer until the feed's time-out on the clock: the
// fuzzer moves the clock past it as soon as the request waits.
LanAnswer lanFuzzHandle(LanFuzzServer& s, const LanRequest& request) {
    if (request.target.find("_changes") == std::string::npos) return s.server->handle(request);
    auto answer = std::async(std::launch::async, [&] { return s.server->handle(request); });
    while (answer.wait_for(std::chrono::microseconds(50)) != std::future_status::ready)
        if (s.server->waitingPolls() > 0) s.clock->advance(std::chrono::seconds(31));
    return answer.get();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    LanFuzzServer& s = lanFuzzServer();
    static constexpr const char* kMethods[] = {"GET", "PUT", "DELETE", "OPTIONS", "POST", "HEAD", "PATCH", "GET"};
    const std::uint8_t control = data[0];
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);

    LanRequest request;
    request.method = kMethods[control & 7];
    request.target = "/" + std::string(lanFuzzLine(rest));
    const int credential = (control >> 3) & 3;
    if (credential == 1) request.authorization.reset();
    else if (credential == 2) request.authorization = std::string(lanFuzzLine(rest));
    else request.authorization = s.localHeader;
    request.peerAddress = (control & 0x20) ? "192.168.1.50" : "127.0.0.1";
    if (control & 0x40) request.contentType = "application/json; charset=iso-8859-1";
    request.body = std::string(rest);

    LanAnswer answer;
    try {
        answer = lanFuzzHandle(s, request);
    } catch (const std::exception& e) {
        lanFuzzFinding("exception escaped the pipeline", e.what());
    } catch (...) {
        lanFuzzFinding("exception escaped the pipeline", "not a std::exception");
    }

    if (!lanFuzzHeader(answer, "Access-Control-Allow-Origin") || !lanFuzzHeader(answer, "Access-Control-Allow-Methods") ||
        !lanFuzzHeader(answer, "Access-Control-Allow-Headers"))
        lanFuzzFinding("answer without CORS headers", request.target);
    if (answer.contentType.starts_with("application/json") || answer.contentType.starts_with("application/octet-stream")) {
        try {
            (void)Json::parse(answer.body);
        } catch (const std::exception& e) {
            lanFuzzFinding("JSON answer that is not JSON", request.target + ": " + e.what());
        }
    }
    if (answer.status == 401 && answer.body.find("unauthorized") == std::string::npos)
        lanFuzzFinding("refusal with another body", answer.body);
    if (request.method == "OPTIONS" && (answer.status != 200 || !answer.body.empty()))
        lanFuzzFinding("preflight answered with a body", request.target);

    // The image route's names never climb out of their folder.
    std::string path = request.target.substr(1);
    if (const auto q = path.find('?'); q != std::string::npos) path.resize(q);
    if (const auto image = tavrin::lanImageRoute(path)) {
        const std::filesystem::path root = s.dir / "images";
        const auto file = (root / image->first / image->second).lexically_normal();
        if (file.parent_path() != (root / image->first).lexically_normal() ||
            file.parent_path().parent_path() != root.lexically_normal())
            lanFuzzFinding("image name outside its folder", path);
    }
    return 0;
}
