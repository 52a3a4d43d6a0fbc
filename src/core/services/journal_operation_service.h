#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace tavrin {

// The machine's own trace of deletions: "journal_operations.json" in the
// documents folder, one JSON array of entries, oldest first, the latest
// 10 000 kept. A deleting service journals before it deletes, so that a
// refused record identifier stops the deletion. Thread-safe: every journal
// of the process takes one lock, and each write replaces the file in one
// step, so concurrent deletions and crashes lose no earlier entry.
class JournalOperationService {
public:
    static constexpr std::size_t kMaxEntries = 10000;
    static constexpr const char* kFileName = "journal_operations.json";

    // The journal of the documents folder (found on first use).
    static JournalOperationService& instance();
    // A journal kept in the given file.
    explicit JournalOperationService(std::filesystem::path file);

    // Throws std::invalid_argument (French message) when the record
    // identifier is empty or a generic label; any other failure loses the
    // entry silently, since the deletion itself must go on.
    void logDelete(const std::string& collection, const std::string& recordId, const std::string& userId,
                   const std::string& userName, const std::optional<std::string>& recordNom = std::nullopt);

    std::filesystem::path file();

private:
    JournalOperationService() = default;
    static void validateRecordId(const std::string& recordId);
    void log(const std::string& collection, const std::string& recordId, const std::string& userId,
             const std::string& userName, const std::optional<std::string>& recordNom);

    std::filesystem::path file_;
};

}  // namespace tavrin
