#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace tavrin {

class PreferencesError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Small per-user settings (machine role, connection settings, cursors...):
// one JSON object in "preferences.json" of the documents folder. Every change
// is written at once and atomically (a temporary file in the same folder,
// flushed to disk, then renamed over the old one), so a crash leaves either the
// old or the new file. A file that cannot be read as a JSON object is moved
// aside as "preferences.json.corrupt" and the preferences start empty.
// Thread-safe. Secrets never go here: they belong in the secure key store.
class Preferences {
public:
    // The documents folder's "preferences.json".
    Preferences();
    explicit Preferences(std::filesystem::path file);
    ~Preferences();
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    const std::filesystem::path& path() const { return file_; }

    // None when the key is absent or holds another type. An integer reads as
    // a double too; a double never reads as an integer.
    std::optional<std::string> getString(const std::string& key) const;
    std::optional<std::int64_t> getInt(const std::string& key) const;
    std::optional<double> getDouble(const std::string& key) const;
    std::optional<bool> getBool(const std::string& key) const;
    std::optional<std::vector<std::string>> getStringList(const std::string& key) const;

    // Setters and remove/clear write the file before returning; a failed
    // write throws PreferencesError (the value stays set in memory).
    void setString(const std::string& key, const std::string& value);
    void setInt(const std::string& key, std::int64_t value);
    void setDouble(const std::string& key, double value);
    void setBool(const std::string& key, bool value);
    void setStringList(const std::string& key, const std::vector<std::string>& value);
    // Several values in one write of the file (the cloud sync's cursors).
    void setInts(const std::vector<std::pair<std::string, std::int64_t>>& values);
    void setStrings(const std::vector<std::pair<std::string, std::string>>& values);
    // True when the key was there.
    bool remove(const std::string& key);
    void clear();

    bool containsKey(const std::string& key) const;
    std::vector<std::string> keys() const;
    // Reads the file again, dropping what is in memory.
    void reload();

private:
    struct Values;
    void loadLocked();
    void saveLocked();

    std::filesystem::path file_;
    mutable std::mutex mutex_;
    std::unique_ptr<Values> values_;
};

}  // namespace tavrin
