#pragma once

#include <filesystem>
#include <string>

#include <sys/types.h>

#include "platform/json.h"

namespace tavrin::testing {

// A site program (tests/sites/cloud_site_main.cpp) in a process of its own,
// over the given data folder, its clock skewed by skewMs; commands go to its
// standard input and each answer is read back. Ended by its process id. With
// seed, the site's database is opened as at a real first start (the
// administrator and the point of sale seeded).
class CloudSiteProcess {
public:
    CloudSiteProcess(const std::filesystem::path& dataDir, std::int64_t skewMs, bool seed = false);
    ~CloudSiteProcess();
    CloudSiteProcess(const CloudSiteProcess&) = delete;
    CloudSiteProcess& operator=(const CloudSiteProcess&) = delete;

    // Sends one command and gives its answer; throws when the site is gone.
    Json call(const Json& command);
    // Sends a command without waiting for its answer.
    void send(const Json& command);
    // Ends the site at once (SIGKILL), as a power cut would.
    void killNow();
    // Closes the site's input and waits for it to end by itself: its exit
    // code, or -signal when a signal ended it (a sanitizer's report aborts).
    // The destructor does the same and fails the running test unless the
    // site ended with 0 (or was killed on purpose).
    int finish();

private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string buffer_;
    bool finished_ = false;
    int exitCode_ = 0;
};

}  // namespace tavrin::testing
