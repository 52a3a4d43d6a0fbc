/*
 * Writes the data in full to a temporary file, then renames it over the target. Once the temporary
 * file exists, a failure up to and including the rename deletes it and throws through
 * atomicFileFail, leaving the target as it was.
 */
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace tavrin {

namespace {

[[noreturn]] void atomicFileFail(const std::filesystem::path& file, int err) {
    throw AtomicFileError("Impossible d'écrire " + file.string() + " : " + std::strerror(err));
}

}  // namespace

void writeFileAtomically(const std::filesystem::path& file, std::string_view data) {
    const std::filesystem::path dir = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);

    // It sits in the target's folder because rename works only within one file system. mkstemp
    // overwrites the X's in place, so tmpl then holds the real name.
    std::string tmpl = (dir / (file.filename().string() + ".tmp-XXXXXX")).string();
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0) atomicFileFail(file, errno);
    const char* p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Saved first, because close and unlink may change errno. A write of zero bytes sets
            // no errno, so it is reported as EIO.
            const int err = n < 0 ? errno : EIO;
            ::close(fd);
            ::unlink(tmpl.c_str());
            atomicFileFail(file, err);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // mkstemp makes the file private; the journal is an ordinary user file.
    ::fchmod(fd, 0644);
    if (::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        ::unlink(tmpl.c_str());
        atomicFileFail(file, err);
    }
    ::close(fd);
    if (::rename(tmpl.c_str(), file.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmpl.c_str());
        atomicFileFail(file, err);
    }
    // Flush the folder entry too, so the rename survives a power cut.
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    // The new content is already in place here, so a folder that cannot be opened is no error.
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

}  // namespace tavrin
