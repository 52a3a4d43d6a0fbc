#pragma once

#include <string>

#include <sys/types.h>

namespace tavrin::testing {

// The MongoDB-wire test server (installed by scripts/install-mongo-test-server.sh),
// run by tests/mongo_test_server.mjs on 127.0.0.1 at a free port, for the
// life of this object; stopped by its process id.
class MongoTestServer {
public:
    MongoTestServer();
    ~MongoTestServer();
    MongoTestServer(const MongoTestServer&) = delete;
    MongoTestServer& operator=(const MongoTestServer&) = delete;

    // Whether the server is installed here (the benchmark skips without it).
    static bool installed();
    // Why the server is not running, or "" when it is.
    const std::string& failure() const { return failure_; }
    bool running() const { return failure_.empty(); }
    int port() const { return port_; }
    std::string uri(const std::string& database) const;

private:
    pid_t pid_ = -1;
    int port_ = 0;
    std::string failure_;
};

}  // namespace tavrin::testing
