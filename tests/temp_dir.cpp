/*
 * Claims a randomly named folder for one owner and deletes it with that owner.
 */
#include "temp_dir.h"

#include <random>

namespace tavrin::testing {

TempDir::TempDir() {
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    for (;;) {
        path_ = base / ("tavrin-test-" + std::to_string(rd()));
        // False means the name already exists, so another is drawn.
        if (std::filesystem::create_directory(path_)) break;
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

}  // namespace tavrin::testing
