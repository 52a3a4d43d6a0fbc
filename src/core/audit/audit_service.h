#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/audit/audit_entry.h"
#include "platform/date_time.h"
#include "platform/json.h"

namespace tavrin {

class IsarDatabaseService;

// A record id the journal will not take: empty, or a generic label instead
// of the business identifier of the entity concerned.
class AuditRecordIdError : public std::invalid_argument {
public:
    AuditRecordIdError(const std::string& message, std::string value)
        : std::invalid_argument("recordId: " + message), value_(std::move(value)), message_(message) {}
    const std::string& value() const { return value_; }
    const std::string& message() const { return message_; }

private:
    std::string value_;
    std::string message_;
};

// The writer of the audit journal ("audit_logs" of the local database), and
// the holder of the process-wide audit identity: who is signed in on this
// machine, read by every journal of the system (the deletion journal too).
class AuditService {
public:
    static constexpr const char* kEmptyRecordId = "Le recordId doit être un identifiant métier non vide.";
    static constexpr const char* kGenericRecordId =
        "Le recordId doit être l'identifiant métier de l'entité concernée, pas un libellé générique.";

    struct Options {
        // Null: the process-wide database service.
        IsarDatabaseService* database = nullptr;
        // This machine's host name; null: the system's ("" when unreadable).
        std::function<std::string()> machineName{};
    };

    static AuditService& instance();
    explicit AuditService(Options options);

    // --- the audit identity (thread-safe) ------------------------------------
    static std::string currentUserId();
    static std::string currentUserName();
    static void setIdentity(const std::string& userId, const std::string& userName);
    static void clearIdentity();

    // An action of the signed-in user, module "auth", collection "users".
    // Writes nothing while nobody is signed in (or when the identity changed
    // while the entry was being prepared); throws AuditRecordIdError.
    void log(const std::string& actionKey, const Json& details, const std::string& recordId);

    struct SystemEntry {
        std::string actionKey;
        Json after = Json::object();
        std::string collection;
        std::string module;
        std::string recordId;
        std::optional<Json> before{};
        // The journal's text for an action outside the labels table.
        std::optional<std::string> actionLabel{};
    };
    // An action recorded without a signed-in user ("anonymous"); throws
    // AuditRecordIdError.
    void logSystem(const SystemEntry& entry);
    // An action of the user named (the server machine records what a till's
    // user did); without a user, as logSystem. Throws AuditRecordIdError.
    void logBy(const SystemEntry& entry, const std::string& userId, const std::string& userName);

    // Start-up removal of entries with impossible dates; never fails.
    void cleanupCorruptedAudits() noexcept;

    static void validateRecordId(const std::string& recordId);
    // A year outside 1980..2100 means a corrupted clock offset: the machine's
    // own UTC clock is taken instead.
    static DateTime validateAndCorrectTimestamp(const DateTime& t);
    static AuditPayload buildPayload(const std::optional<Json>& before, const Json& after);

    // The system's host name, "" when it cannot be read.
    static std::string systemMachineName();

private:
    IsarDatabaseService& database() const;
    std::string machineName() const;

    Options options_;
};

}  // namespace tavrin
