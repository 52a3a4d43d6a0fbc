#pragma once

#include <string_view>

// Diagnostics are console lines with an emoji prefix; there is no log file
// and no level beyond the prefix. Safe to call from any thread.
namespace tavrin::log {

void info(std::string_view message);     // "ℹ️ "
void warning(std::string_view message);  // "⚠️ "
void error(std::string_view message);    // "❌ "

}  // namespace tavrin::log
