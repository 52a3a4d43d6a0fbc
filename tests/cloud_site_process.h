#pragma once

#include <filesystem>
#include <string>

#include <sys/types.h>

#include "platform/json.h"

namespace tavrin::testing {

// A site program (tests/sites/cloud_site_main.cpp) in a process of its own,
// over the given data folder, its clock skewed by skewMs; commands go to its
// standard input and each answer is read back. Ended by its process id.
class CloudSiteProcess {
public:
    CloudSiteProcess(const std::filesystem::path& dataDir, std::int64_t skewMs);
    ~CloudSiteProcess();
    CloudSiteProcess(const CloudSiteProcess&) = delete;
    CloudSiteProcess& operator=(const CloudSiteProcess&) = delete;

    // Sends one command and gives its answer; throws when the site is gone.
    Json call(const Json& command);

private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string buffer_;
};

}  // namespace tavrin::testing
