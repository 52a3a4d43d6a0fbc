/*
 * Appends one entry per deletion to a JSON file by reading the whole array, adding the entry,
 * trimming the oldest and replacing the file. A record identifier is checked first, and a refusal
 * there reaches the caller as an exception; a standard exception raised later becomes a warning
 * and costs only the entry. The path is settled on first use under the same process-wide lock that
 * covers the read and the write.
 */
#include "core/services/journal_operation_service.h"

#include <array>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "core/models/journal_operation.h"
#include "platform/app_folders.h"
#include "platform/atomic_file.h"
#include "platform/ids.h"
#include "platform/log.h"
#include "platform/text.h"

namespace tavrin {

namespace {

// One lock for every journal of the process: each call reads the whole file
// and writes it back, so two calls must never interleave.
std::mutex& journalOperationLock() {
    // A function-local static is built by the first caller, and the language makes that safe
    // between threads.
    static std::mutex lock;
    return lock;
}

// Compared as whole strings, case included, so an identifier that merely contains one of these
// passes.
constexpr std::array<std::string_view, 6> kJournalOperationGenericLabels = {
    "catalogue", "commande_consulter", "ventes_historique", "pos_historique", "session_caisse", "caisse_consulter",
};

// The entries already journalled; an unreadable or non-array file counts as
// an empty journal (the next write replaces it).
Json journalOperationRead(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // A file that can't be opened gives an empty journal without a warning, which is the normal
    // case before the first deletion.
    if (!in) return Json::array();
    std::ostringstream buffer;
    buffer << in.rdbuf();
    const std::string content = buffer.str();
    if (content.empty()) return Json::array();
    // The false argument turns parse exceptions off: broken text comes back as a discarded value,
    // tested on the next line.
    Json parsed = Json::parse(content, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_array()) {
        log::warning("Journal des opérations illisible, il repart vide : " + file.string());
        return Json::array();
    }
    return parsed;
}

}  // namespace

JournalOperationService& JournalOperationService::instance() {
    static JournalOperationService service;
    return service;
}

JournalOperationService::JournalOperationService(std::filesystem::path file) : file_(std::move(file)) {}

std::filesystem::path JournalOperationService::file() {
    std::lock_guard guard(journalOperationLock());
    // An instance made without a path gets one here and keeps it. The lock is needed because two
    // first calls could otherwise assign file_ together.
    if (file_.empty()) file_ = documentsDirectory() / kFileName;
    return file_;
}

void JournalOperationService::validateRecordId(const std::string& recordId) {
    // Trimming serves this test only: "   " is refused, while " A1 " is accepted and stored with
    // its spaces.
    if (text::trim(recordId).empty())
        throw std::invalid_argument("Le recordId doit être un identifiant métier non vide.");
    // The untrimmed text is compared: only the bare label is a mistake.
    for (const auto label : kJournalOperationGenericLabels)
        if (recordId == label)
            throw std::invalid_argument(
                "Le recordId doit être l\u2019identifiant métier de l\u2019entité concernée, pas un libellé "
                "générique.");
}

void JournalOperationService::logDelete(const std::string& collection, const std::string& recordId,
                                        const std::string& userId, const std::string& userName,
                                        const std::optional<std::string>& recordNom) {
    log(collection, recordId, userId, userName, recordNom);
}

void JournalOperationService::log(const std::string& collection, const std::string& recordId,
                                  const std::string& userId, const std::string& userName,
                                  const std::optional<std::string>& recordNom) {
    // Kept outside the try block: std::invalid_argument is a std::exception, so the handler below
    // would swallow the refusal and the deletion would go ahead.
    validateRecordId(recordId);
    try {
        const JournalOperation entry{
            .id = uuidV4(),
            .action = "delete",
            .collection = collection,
            .recordId = recordId,
            .recordNom = recordNom,
            .userId = userId.empty() ? "system" : userId,
            .userName = userName.empty() ? "Système" : userName,
            .date = DateTime::now(),
        };
        // Must come before the guard: file() takes the same non-recursive mutex and would deadlock
        // under it.
        const std::filesystem::path path = file();
        std::lock_guard guard(journalOperationLock());
        Json entries = journalOperationRead(path);
        entries.push_back(entry.toJson());
        // Counted after the append: 10,000 stored entries become 10,001, and one is erased from
        // the front. A longer file is cut back to the limit in one go.
        if (entries.size() > kMaxEntries)
            entries.erase(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(entries.size() - kMaxEntries));
        // The replace handler swaps invalid UTF-8 for a substitution character; the default one
        // would throw, and the entry would be lost over one bad byte in a name.
        writeFileAtomically(path, entries.dump(-1, ' ', false, Json::error_handler_t::replace));
    } catch (const std::exception& e) {
        ::tavrin::log::warning(std::string("Entrée du journal des opérations perdue : ") + e.what());
    }
}

}  // namespace tavrin
