#include "mongo_test_server.h"
#include "loopback_port.h"
#include "test_time.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavrin::testing {

namespace {

std::filesystem::path mongoServerDir() {
    if (const char* dir = std::getenv("TAVRIN_MONGO_TEST_SERVER_DIR")) return dir;
    return std::filesystem::path(TAVRIN_SOURCE_DIR) / "build" / "mongo-test-server";
}

}  // namespace

bool MongoTestServer::installed() { return std::filesystem::exists(mongoServerDir() / "congodb" / "index.js"); }

MongoTestServer::MongoTestServer() {
    if (!installed()) {
        failure_ = "serveur de test MongoDB absent de " + mongoServerDir().string() +
                   " : lancez scripts/install-mongo-test-server.sh";
        return;
    }
    port_ = freeTcpPort();
    int out[2];
    if (::pipe(out) != 0) {
        failure_ = "pipe impossible";
        return;
    }
    const std::string script = (std::filesystem::path(TAVRIN_SOURCE_DIR) / "tests" / "mongo_test_server.mjs").string();
    const std::string dir = mongoServerDir().string();
    const std::string port = std::to_string(port_);
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::execlp("node", "node", script.c_str(), dir.c_str(), port.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    // Waits for the ready line, at most 15 s.
    std::string seen;
    const auto deadline = std::chrono::steady_clock::now() + scaledBound(std::chrono::seconds(15));
    while (seen.find("ready on") == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd p{out[0], POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) {
            failure_ = "le serveur de test MongoDB n'a pas démarré: " + seen;
            break;
        }
        char buf[256];
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n <= 0) {
            failure_ = "le serveur de test MongoDB s'est arrêté: " + seen;
            break;
        }
        seen.append(buf, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
}

MongoTestServer::~MongoTestServer() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
}

std::string MongoTestServer::uri(const std::string& database) const {
    return "mongodb://127.0.0.1:" + std::to_string(port_) + "/" + database;
}

}  // namespace tavrin::testing
