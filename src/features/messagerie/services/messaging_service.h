#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>

#include "platform/json.h"

namespace tavrin::clients {
struct Client;
enum class MessageType;
}  // namespace tavrin::clients

namespace tavrin {

class IsarDatabaseService;
class Preferences;
class SecureKeyStore;

// Outcome of one send to the messaging gateway.
struct MessageResult {
    bool success = false;
    std::optional<std::string> error{};

    static MessageResult ok() { return {true, std::nullopt}; }
    static MessageResult failure(std::string e) { return {false, std::move(e)}; }
};

// The messaging gateway client: one JSON POST per send, answered by a
// MessageResult; a refusal or a network failure never throws. Sends block
// for at most the time-out: callers run them off the main thread. The
// service keeps no state between sends, so several may run at once.
class MessagingService {
public:
    static constexpr const char* kGatewayUrlPreference = "messaging_gateway_url";
    // Entry of the secure key store holding the gateway's optional key.
    static constexpr const char* kGatewayKeyEntry = "messaging_gateway_key";
    static constexpr const char* kSmsPath = "/send_sms";
    static constexpr const char* kEmailPath = "/send_email";
    static constexpr const char* kWhatsAppPath = "/send_whatsapp_france";
    static constexpr const char* kNotificationPath = "/create_notifications_number";
    static constexpr const char* kSmsSenderCode = "TavrinERP";
    static constexpr const char* kEmailProjectCode = "tavrinde";
    static constexpr const char* kPasDeNumero = "Pas de numéro de téléphone pour ";
    static constexpr const char* kPasDEmail = "Pas d'email pour ";
    static constexpr const char* kEmailVide = "Email vide";

    struct Options {
        std::string baseUrl;  // scheme, host and optional port, no trailing slash
        // Company name put in front of the direct sends; none: read from the
        // identity settings when first needed.
        std::optional<std::string> entreprise{};
        std::chrono::milliseconds timeout{10000};
        // Where the sent client messages are recorded; null: the process-wide one.
        IsarDatabaseService* database = nullptr;
        // Empty: no Authorization header; else "Bearer <apiKey>".
        std::string apiKey{};
    };
    explicit MessagingService(Options options) : options_(std::move(options)) {}
    // Built from configuredOptions over the platform's preferences and key
    // store, once, at first use (on the main thread: the key store needs it).
    static MessagingService& instance();
    // Base URL from the preference kGatewayUrlPreference (none: empty, so
    // every send fails as not configured) and the key of kGatewayKeyEntry.
    static Options configuredOptions(Preferences& preferences, SecureKeyStore& keys);
    // "non configurée" when empty; else the address as set.
    static std::string describeGateway(const std::string& baseUrl);
    // True for a plain-http address whose host is not the loopback.
    static bool isPlainHttpOffLoopback(const std::string& baseUrl);

    const Options& options() const { return options_; }
    // The company name of the identity settings, empty when unknown; read once.
    std::string entreprise() const;

    // One POST of the JSON body to base URL + path. Accepted status 200, or
    // also 201 when acceptCreated; otherwise "Erreur <status>: <body>"; an
    // exception gives its own text.
    MessageResult post(const std::string& path, const Json& body, bool acceptCreated = false) const;

    // Sends to one client over one channel, to the first value of its
    // "telephones" (or "emails") map; an accepted send is recorded as a
    // client message, and a failed recording fails the send.
    MessageResult sendSMS(const clients::Client& client, const std::string& message, const std::string& subject) const;
    MessageResult sendEmail(const clients::Client& client, const std::string& message,
                            const std::string& subject) const;
    MessageResult sendWhatsApp(const clients::Client& client, const std::string& message,
                               const std::string& subject) const;
    MessageResult sendNotification(const clients::Client& client, const std::string& message,
                                   const std::string& subject) const;
    // An e-mail to a plain address (a user, an agent); nothing is recorded.
    MessageResult sendEmailToUser(const std::string& email, const std::string& message,
                                  const std::string& subject) const;

    // The e-mail request's body, shared by every e-mail send.
    static Json emailBody(const std::string& email, const std::string& body, const std::string& subject);

private:
    MessageResult sendToClient(const clients::Client& client, const std::string& message, const std::string& subject,
                               clients::MessageType type) const;
    // Records the sent message for the client; throws when it cannot.
    void saveMessage(const clients::Client& client, const std::string& message, const std::string& subject,
                     clients::MessageType type) const;

    Options options_;
    mutable std::once_flag entrepriseOnce_;
    mutable std::string entreprise_;
};

// Ready-made messages to the system's own users: account welcome, password
// changed, password-reset code. None carries a password.
class UserEmailExtension {
public:
    explicit UserEmailExtension(const MessagingService& service) : service_(service) {}

    MessageResult sendDirectEmail(const std::string& email, const std::string& body, const std::string& subject) const;
    MessageResult sendWelcomeEmail(const std::string& email, const std::string& firstName, const std::string& lastName,
                                   const std::string& username) const;
    MessageResult sendWelcomeWhatsApp(const std::string& firstName, const std::string& lastName,
                                      const std::string& phone, const std::string& username) const;
    MessageResult sendPasswordChangedEmail(const std::string& email, const std::string& firstName,
                                           const std::string& lastName) const;
    MessageResult sendPasswordChangedWhatsApp(const std::string& firstName, const std::string& phone) const;
    MessageResult sendPasswordChangedSMS(const std::string& phone) const;
    MessageResult sendPasswordResetEmail(const std::string& email, const std::string& firstName,
                                         const std::string& lastName, const std::string& code) const;

private:
    const MessagingService& service_;
};

// The notice to a sales agent that a lead was assigned to them.
class LeadNotificationExtension {
public:
    explicit LeadNotificationExtension(const MessagingService& service) : service_(service) {}

    struct LeadEmail {
        std::string email;
        std::string firstName;
        std::string lastName;
        std::string description;
        std::string priorite;
        std::string source;
        double montantEstime = 0;
        std::string statut;
        std::string titre;
        int probabilite = 0;
        std::optional<std::string> entreprise{};
        std::optional<std::string> prospect{};
    };
    MessageResult sendLeadAssignmentEmail(const LeadEmail& lead) const;
    MessageResult sendLeadAssignmentWhatsApp(const std::string& firstName, const std::string& phone,
                                             const std::string& priorite, const std::string& titre,
                                             const std::optional<std::string>& prospect, double montantEstime) const;

private:
    const MessagingService& service_;
};

// Short reports to a phone number given by the caller (the cash desk's
// alerts to administrators), with the company name in front. The number
// loses blanks and hyphens and gets the country prefix; nothing is recorded.
class DirectPhoneMessagingExtension {
public:
    explicit DirectPhoneMessagingExtension(const MessagingService& service) : service_(service) {}

    MessageResult sendDirectWhatsApp(const std::string& message, const std::string& phone) const;
    MessageResult sendDirectSMS(const std::string& message, const std::string& phone) const;
    MessageResult sendDirectNotification(const std::string& message, const std::string& phone) const;

    // Blanks and hyphens removed; a number in international form ("+...")
    // is kept, "242..." gains "+", anything else gets "+242" in front.
    static std::string normaliserNumero(const std::string& phone);
    static constexpr const char* kNumeroVide = "Numéro de téléphone vide";

private:
    const MessagingService& service_;
};

}  // namespace tavrin
