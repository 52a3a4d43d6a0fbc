/*
 * Keeps the preferences as one JSON object in memory, backed by a file. The constructor and
 * reload() fill the object from the file, getters answer from memory, and each change rewrites the
 * whole file before the call returns. One mutex guards all of this; loadLocked() and saveLocked()
 * do not take it themselves and rely on the caller holding it.
 */
#include "platform/preferences.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#if __has_include("platform/json.h")
#include "platform/json.h"
#else
#include <nlohmann/json.hpp>
namespace tavrin {
using Json = nlohmann::ordered_json;
}
#endif

#include "platform/app_folders.h"

namespace tavrin {

struct Preferences::Values {
    Json object = Json::object();
};

namespace {

// Moves an unreadable file aside under a name that does not overwrite an
// earlier one, so that nothing the user had is ever deleted.
void preferencesKeepCorrupt(const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::path aside = file;
    aside += ".corrupt";
    // With "x.json.corrupt" already there, "x.json.corrupt.1" is tried, then "x.json.corrupt.2",
    // until a name is free.
    for (int n = 1; std::filesystem::exists(aside, ec) && n < 1000; ++n) {
        aside = file;
        aside += ".corrupt." + std::to_string(n);
    }
    // The error code form does not throw: if the move fails, loading still goes on with empty
    // preferences.
    std::filesystem::rename(file, aside, ec);
}

// write() may accept fewer bytes than asked. If it takes 4096 of 10000, the next call starts at
// offset 4096 with 5904 left. An interrupted call is simply repeated; where serves only the error
// message.
void preferencesWriteAll(int fd, const std::string& data, const std::filesystem::path& where) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw PreferencesError("Impossible d'enregistrer les préférences (" + where.string() +
                                   ") : " + std::strerror(errno));
        }
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

Preferences::Preferences() : Preferences(documentsDirectory() / "preferences.json") {}

Preferences::Preferences(std::filesystem::path file) : file_(std::move(file)), values_(std::make_unique<Values>()) {
    std::lock_guard lock(mutex_);
    loadLocked();
}

// Defaulted here, where Values is a complete type, as unique_ptr needs in order to delete it.
Preferences::~Preferences() = default;

void Preferences::loadLocked() {
    // Starts from empty, so reloading after the file has gone leaves no old values behind. A
    // missing or blank file is not an error and nothing is set aside for it.
    values_->object = Json::object();
    std::ifstream in(file_, std::ios::binary);
    if (!in) return;
    std::stringstream buffer;
    buffer << in.rdbuf();
    in.close();
    const std::string text = buffer.str();
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return;
    // Without exceptions, bad JSON comes back as a discarded value. Valid JSON such as [1, 2] is
    // turned down too, since values are looked up by key in an object.
    Json parsed = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        preferencesKeepCorrupt(file_);
        return;
    }
    values_->object = std::move(parsed);
}

// Writes a temporary file, syncs it, then renames it over the real one, so a reader finds either
// the old content or the new, never half of it. The temporary file sits in the same folder because
// rename() cannot cross file systems.
void Preferences::saveLocked() {
    // A bare file name has no parent path; "." then stands for the current folder.
    const std::filesystem::path dir = file_.has_parent_path() ? file_.parent_path() : std::filesystem::path(".");
    std::error_code ec;
    // A failure is not checked here: if the folder is still missing, mkstemp() fails and that
    // error is thrown.
    std::filesystem::create_directories(dir, ec);

    std::string tmpl = (dir / (file_.filename().string() + ".tmp-XXXXXX")).string();
    // mkstemp() replaces the X's inside tmpl, which from then on holds the real name for the
    // rename or the clean-up.
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0)
        throw PreferencesError("Impossible d'enregistrer les préférences (" + file_.string() +
                               ") : " + std::strerror(errno));
    // Replace bad UTF-8 rather than throw: one bad value must not make every later write fail.
    const std::string data = values_->object.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
    try {
        preferencesWriteAll(fd, data, file_);
        // Must come before the rename: otherwise a power cut could leave the final name on data
        // that never reached the disk.
        if (::fsync(fd) != 0)
            throw PreferencesError("Impossible d'enregistrer les préférences (" + file_.string() +
                                   ") : " + std::strerror(errno));
    } catch (...) {
        ::close(fd);
        ::unlink(tmpl.c_str());
        // The temporary file is gone by now and the previous preferences file has not been
        // touched.
        throw;
    }
    ::close(fd);
    if (::rename(tmpl.c_str(), file_.c_str()) != 0) {
        // Saved at once, because unlink() may change errno before the message is built.
        const int err = errno;
        ::unlink(tmpl.c_str());
        throw PreferencesError("Impossible d'enregistrer les préférences (" + file_.string() +
                               ") : " + std::strerror(err));
    }
    // Flush the folder entry too, so the rename survives a power cut.
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    // The new file is already in place, so failing to open the folder is not reported as a failed
    // save.
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

std::optional<std::string> Preferences::getString(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_->object.find(key);
    // A value of another type counts as absent and is not converted; the other getters follow the
    // same rule.
    if (it == values_->object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::optional<std::int64_t> Preferences::getInt(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_->object.find(key);
    if (it == values_->object.end()) return std::nullopt;
    // A stored 3.0 is not an integer and gives nullopt, whereas getDouble() accepts a stored 3.
    if (it->is_number_integer()) return it->get<std::int64_t>();
    return std::nullopt;
}

std::optional<double> Preferences::getDouble(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_->object.find(key);
    if (it == values_->object.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

std::optional<bool> Preferences::getBool(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_->object.find(key);
    if (it == values_->object.end() || !it->is_boolean()) return std::nullopt;
    return it->get<bool>();
}

std::optional<std::vector<std::string>> Preferences::getStringList(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_->object.find(key);
    if (it == values_->object.end() || !it->is_array()) return std::nullopt;
    std::vector<std::string> out;
    out.reserve(it->size());
    for (const auto& v : *it) {
        // One element of another type voids the whole list: ["a", 1] gives nullopt, not ["a"].
        if (!v.is_string()) return std::nullopt;
        out.push_back(v.get<std::string>());
    }
    return out;
}

void Preferences::setString(const std::string& key, const std::string& value) {
    std::lock_guard lock(mutex_);
    // Adds the key or replaces its value, even one of another type.
    values_->object[key] = value;
    saveLocked();
}

void Preferences::setInt(const std::string& key, std::int64_t value) {
    std::lock_guard lock(mutex_);
    values_->object[key] = value;
    saveLocked();
}

void Preferences::setDouble(const std::string& key, double value) {
    // JSON has no NaN nor infinity: such a value would make the file unreadable.
    if (!std::isfinite(value)) throw PreferencesError("Valeur non finie pour la préférence " + key);
    std::lock_guard lock(mutex_);
    values_->object[key] = value;
    saveLocked();
}

void Preferences::setBool(const std::string& key, bool value) {
    std::lock_guard lock(mutex_);
    values_->object[key] = value;
    saveLocked();
}

void Preferences::setStringList(const std::string& key, const std::vector<std::string>& value) {
    std::lock_guard lock(mutex_);
    values_->object[key] = value;
    saveLocked();
}

// The batch is saved once, so its pairs reach the file together. If a key is repeated, the last
// value wins; an empty batch does not touch the file.
void Preferences::setInts(const std::vector<std::pair<std::string, std::int64_t>>& values) {
    if (values.empty()) return;
    std::lock_guard lock(mutex_);
    for (const auto& [key, value] : values) values_->object[key] = value;
    saveLocked();
}

void Preferences::setStrings(const std::vector<std::pair<std::string, std::string>>& values) {
    if (values.empty()) return;
    std::lock_guard lock(mutex_);
    for (const auto& [key, value] : values) values_->object[key] = value;
    saveLocked();
}

bool Preferences::remove(const std::string& key) {
    std::lock_guard lock(mutex_);
    // An absent key returns before the save, leaving the file as it was.
    if (values_->object.erase(key) == 0) return false;
    saveLocked();
    return true;
}

void Preferences::clear() {
    std::lock_guard lock(mutex_);
    // The file is kept and rewritten as an empty object.
    values_->object = Json::object();
    saveLocked();
}

bool Preferences::containsKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    // Looks at the name only: a key holding null, or a type the getter does not accept, is still
    // reported as present.
    return values_->object.contains(key);
}

std::vector<std::string> Preferences::keys() const {
    std::lock_guard lock(mutex_);
    // The names are copied under the lock, so the list stays usable after later changes.
    std::vector<std::string> out;
    for (auto it = values_->object.begin(); it != values_->object.end(); ++it) out.push_back(it.key());
    return out;
}

void Preferences::reload() {
    std::lock_guard lock(mutex_);
    loadLocked();
}

}  // namespace tavrin
