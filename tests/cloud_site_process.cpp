#include "cloud_site_process.h"

#include <stdexcept>
#include <utility>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavrin::testing {

CloudSiteProcess::CloudSiteProcess(const std::filesystem::path& dataDir, std::int64_t skewMs, bool seed) {
    int toChild[2];
    int fromChild[2];
    // Close-on-exec: a site started later must not hold this one's input
    // open, or its end of input never comes.
    if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe impossible");
    const std::string data = dataDir.string();
    const std::string skew = std::to_string(skewMs);
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(toChild[0], STDIN_FILENO);
        ::dup2(fromChild[1], STDOUT_FILENO);
        for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) ::close(fd);
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        ::setenv("HOME", data.c_str(), 1);
        ::execl(TAVRIN_CLOUD_SITE_BIN, TAVRIN_CLOUD_SITE_BIN, skew.c_str(), seed ? "seed" : "noseed",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    in_ = toChild[1];
    out_ = fromChild[0];
}

CloudSiteProcess::~CloudSiteProcess() {
    const bool ended = finished_;
    const int code = finish();
    if (!ended && code != 0) ADD_FAILURE() << "the site process ended with " << code << " when its input closed";
}

int CloudSiteProcess::finish() {
    if (finished_) return exitCode_;
    finished_ = true;
    if (in_ >= 0) ::close(in_);  // the site ends at the end of its input
    in_ = -1;
    // Its output stays open until it ends: an answer still on its way must
    // not meet a closed pipe.
    const int out = std::exchange(out_, -1);
    struct ClosesOutput {
        int fd;
        ~ClosesOutput() {
            if (fd >= 0) ::close(fd);
        }
    } closesOutput{out};
    if (pid_ <= 0) return exitCode_;
    // A generous bound: under the sanitizers, ending takes a while on a
    // loaded machine; a site that never ends is killed and counted a failure.
    int status = 0;
    pid_t ended = 0;
    for (int i = 0; i < 1200 && (ended = ::waitpid(pid_, &status, WNOHANG)) == 0; ++i) ::usleep(50000);
    if (ended == 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
    }
    pid_ = -1;
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -(WIFSIGNALED(status) ? WTERMSIG(status) : 1);
    return exitCode_;
}

void CloudSiteProcess::send(const Json& command) {
    const std::string line = command.dump() + "\n";
    if (::write(in_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        throw std::runtime_error("le site ne lit plus ses commandes");
}

void CloudSiteProcess::killNow() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    finished_ = true;
    if (in_ >= 0) ::close(in_);
    in_ = -1;
    if (out_ >= 0) ::close(out_);
    out_ = -1;
}

Json CloudSiteProcess::call(const Json& command) {
    send(command);
    for (;;) {
        if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
            Json reply = Json::parse(buffer_.substr(0, nl));
            buffer_.erase(0, nl + 1);
            if (reply.contains("error")) throw std::runtime_error(reply["error"].get<std::string>());
            return reply;
        }
        char buf[4096];
        const ssize_t n = ::read(out_, buf, sizeof buf);
        if (n <= 0) throw std::runtime_error("le site s'est arrêté");
        buffer_.append(buf, static_cast<std::size_t>(n));
    }
}

}  // namespace tavrin::testing
