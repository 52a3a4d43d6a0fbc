/*
 * Builds both folder paths from the environment at each call and keeps nothing between calls, so a
 * changed variable moves the folders from the next call on.
 */
#include "platform/app_folders.h"

#include <cstdlib>
#include <string>

namespace tavrin {

namespace {

const char* appFoldersEnv(const char* name) {
    const char* v = std::getenv(name);
    // A variable set to nothing counts as unset; an empty HOME would otherwise give the relative
    // path .local/share.
    return (v && *v) ? v : nullptr;
}

std::filesystem::path appFoldersEnsure(std::filesystem::path dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // The path comes back even when creation failed, since ec absorbs the error.
    return dir;
}

}  // namespace

std::filesystem::path documentsDirectory() {
    if (const char* dataDir = appFoldersEnv("TAVRIN_DATA_DIR")) return appFoldersEnsure(dataDir);
    std::filesystem::path base;
    if (const char* xdg = appFoldersEnv("XDG_DATA_HOME"))
        base = xdg;
    else if (const char* home = appFoldersEnv("HOME"))
        base = std::filesystem::path(home) / ".local" / "share";
    else
        base = std::filesystem::temp_directory_path();
    return appFoldersEnsure(base / "TavrinERP");
}

std::filesystem::path temporaryDirectory() {
    if (const char* dataDir = appFoldersEnv("TAVRIN_DATA_DIR"))
        return appFoldersEnsure(std::filesystem::path(dataDir) / "tmp");
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    return appFoldersEnsure(base / "TavrinERP");
}

}  // namespace tavrin
