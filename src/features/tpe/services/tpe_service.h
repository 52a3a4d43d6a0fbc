#pragma once

#include <chrono>
#include <functional>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "features/tpe/models/tpe_transaction.h"
#include "platform/json.h"

namespace tavrin {
class Preferences;
class SecureKeyStore;
}  // namespace tavrin

namespace tavrin::tpe {

// Payment modes as the payment service spells them.
inline constexpr const char* kModeMomo = "MOMO";
inline constexpr const char* kModeCb = "CB";
// Statuses, compared exactly, case included; any other text means waiting.
inline constexpr const char* kStatutPending = "pending";
inline constexpr const char* kStatutSuccessful = "SUCCESSFUL";
inline constexpr const char* kStatutFailed = "FAILED";

// "dd/MM/yyyy HH:mm" in the machine's local time, as the payment terminal
// shows and prints every date.
std::string tpeDateLocale(const DateTime& d);

// What the payment service confirmed for a new request.
struct TpeCreationResult {
    std::string id;
    std::string modePaiement;
    std::int64_t timerPolling = 15;
};

// The optional details of a new request; an empty text is not sent.
struct TpeCreationDetails {
    std::string docNumber;
    std::string reason;
    std::string clientId;
    std::string clientNom;
};

// Client of the remote payment service. Each request blocks until its
// answer (at most the time-out) and throws a French message on failure:
// callers run it on a worker. Holds no state beyond its options; the base
// address and the optional bearer token are read at each request, so a
// changed setting applies to the next one.
class TpeService {
public:
    static constexpr const char* kApiUrlPreference = "tpe_api_url";
    static constexpr const char* kApiTokenKey = "tpe_api_token";  // in the secure key store only
    static constexpr const char* kTimerPollingPreference = "tpe_timer_polling";
    static constexpr const char* kDelaiMaxPreference = "tpe_delai_max";
    static constexpr const char* kPathPrefix = "/tavrin_tpe";

    static constexpr const char* kNonConfigure = "Service de paiement non configuré";
    static constexpr const char* kInjoignable = "Service de paiement injoignable";
    static constexpr const char* kDelaiDepasse = "Délai dépassé (service de paiement)";

    struct Options {
        std::optional<std::string> baseUrl{};  // none: the preference kApiUrlPreference
        std::chrono::milliseconds timeout{30000};
        SecureKeyStore* keys = nullptr;     // none: the platform's key store
        Preferences* preferences = nullptr;  // none: the platform's preferences
        std::string extraCaCertificate{};    // a PEM file trusted beside the system's, for tests
        // A token already read (see resolved()); the key store is then not asked.
        std::optional<std::optional<std::string>> token{};
        // Whether the signed-in account may change the settings; none: its
        // own isAdmin flag in the process-wide user service.
        std::function<bool()> isAdmin{};
    };
    TpeService() = default;
    explicit TpeService(Options options) : options_(std::move(options)) {}

    const Options& options() const { return options_; }

    // A copy with the base address and the token read now, for a worker: the
    // system keychain answers on the main thread only.
    TpeService resolved() const;

    TpeCreationResult createTransaction(const std::string& phoneNumber, double amount, const std::string& nomMarchand,
                                        std::int64_t delaiMax, std::int64_t timerPolling,
                                        const std::string& modePaiement, const TpeCreationDetails& details = {}) const;
    // The service's whole answer; its content is not judged here.
    Json pollTransactionStatus(const std::string& transactionId) const;
    std::vector<TpeTransaction> getTransactions(const std::string& nomMarchand) const;

    std::int64_t getTimerPolling() const;
    std::int64_t getDelaiMax() const;
    // Refused ("Vous n'avez pas la permission d'effectuer cette action")
    // unless the signed-in account is itself an administrator.
    void setTimerPolling(std::int64_t seconds) const;
    void setDelaiMax(std::int64_t seconds) const;
    static constexpr const char* kPermissionRefusee = "Vous n'avez pas la permission d'effectuer cette action";
    // The preferences the service reads (the platform's unless given).
    Preferences& preferences() const { return prefs(); }

    // The creation body, keys in the service's order.
    static std::string creationBody(const std::string& phoneNumber, double amount, const std::string& nomMarchand,
                                    std::int64_t delaiMax, std::int64_t timerPolling, const std::string& modePaiement,
                                    const TpeCreationDetails& details);
    // Percent-encodes all but letters, digits and -_.!~*'().
    static std::string encodeUriComponent(const std::string& text);

private:
    struct Reply {
        int status = 0;
        Json body;
    };
    Reply send(bool post, const std::string& path, const std::string& body) const;
    Preferences& prefs() const;
    void verifierAdmin() const;

    Options options_{};
};

}  // namespace tavrin::tpe
