/*
 * Writes prefixed diagnostic lines to stderr, one whole line at a time.
 */
#include "platform/log.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace tavrin::log {

namespace {
void logLine(std::string_view prefix, std::string_view message) {
    // Shared by the three levels. The line is built before locking, so the lock covers only the
    // write and flush.
    static std::mutex mutex;
    std::string line(prefix);
    line += message;
    line += '\n';
    std::lock_guard lock(mutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}
}  // namespace

void info(std::string_view message) { logLine("ℹ️ ", message); }
void warning(std::string_view message) { logLine("⚠️ ", message); }
void error(std::string_view message) { logLine("❌ ", message); }

}  // namespace tavrin::log
