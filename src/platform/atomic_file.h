#pragma once

#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace tavrin {

class AtomicFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Replaces the file's content as one step: the data goes to a new temporary
// file beside it, is flushed to disk, then renamed over the file. A crash
// leaves the old or the new content, never a part of it; a temporary file
// left by such a crash is never read and is harmless. Throws AtomicFileError.
void writeFileAtomically(const std::filesystem::path& file, std::string_view data);

}  // namespace tavrin
