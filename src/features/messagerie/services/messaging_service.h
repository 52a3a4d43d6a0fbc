#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "platform/json.h"

namespace tavrin::clients {
struct Client;
struct Message;
}  // namespace tavrin::clients

namespace tavrin {

class IsarDatabaseService;

// Outcome of one send to the messaging gateway.
struct MessageResult {
    bool success = false;
    std::optional<std::string> error{};

    static MessageResult ok() { return {true, std::nullopt}; }
    static MessageResult failure(std::string e) { return {false, std::move(e)}; }
};

// The messaging gateway client: one JSON POST per send, answered by a
// MessageResult; a refusal or a network failure never throws.
class MessagingService {
public:
    static constexpr const char* kGatewayUrlPreference = "messaging_gateway_url";
    static constexpr const char* kSmsPath = "/send_sms";
    static constexpr const char* kWhatsAppPath = "/send_whatsapp_france";
    static constexpr const char* kNotificationPath = "/create_notifications_number";
    static constexpr const char* kSmsSenderCode = "TavrinERP";

    struct Options {
        std::string baseUrl;      // scheme, host and optional port, no trailing slash
        std::string entreprise;   // company name put in front of the direct sends
        std::chrono::milliseconds timeout{10000};
        // Where the sent client messages are recorded; null: the process-wide one.
        IsarDatabaseService* database = nullptr;
    };
    explicit MessagingService(Options options) : options_(std::move(options)) {}
    // Base URL from the preference kGatewayUrlPreference, company name from
    // the stored identity settings, both read once.
    static MessagingService& instance();

    const Options& options() const { return options_; }

    // One POST of the JSON body to base URL + path. Accepted status 200, or
    // also 201 when acceptCreated; otherwise "Erreur <status>: <body>"; an
    // exception gives its own text.
    MessageResult post(const std::string& path, const Json& body, bool acceptCreated = false) const;

    // Sends to the client's first "telephones" number and records the sent
    // message for the client; without a number nothing goes out and the
    // failure names the client.
    MessageResult sendWhatsApp(const clients::Client& client, const std::string& message,
                               const std::string& subject) const;
    MessageResult sendNotification(const clients::Client& client, const std::string& message,
                                   const std::string& subject) const;
    static constexpr const char* kPasDeNumero = "Pas de numéro de téléphone pour ";

private:
    // Records a sent message; a failure to record leaves the send a success.
    void saveMessage(const clients::Message& m) const;

    Options options_;
};

// Short reports to a phone number given by the caller (the cash desk's
// alerts to administrators). The number loses blanks and hyphens and gets
// the country prefix; nothing is recorded.
class DirectPhoneMessagingExtension {
public:
    explicit DirectPhoneMessagingExtension(const MessagingService& service) : service_(service) {}

    MessageResult sendDirectWhatsApp(const std::string& message, const std::string& phone) const;
    MessageResult sendDirectSMS(const std::string& message, const std::string& phone) const;
    MessageResult sendDirectNotification(const std::string& message, const std::string& phone) const;

    // "+242" in front unless the number already carries it (with or without "+").
    static std::string normaliserNumero(const std::string& phone);
    static constexpr const char* kNumeroVide = "Numéro de téléphone vide";

private:
    const MessagingService& service_;
};

}  // namespace tavrin
