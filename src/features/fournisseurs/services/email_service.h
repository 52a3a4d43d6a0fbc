#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace tavrin {

// The outcome of one send through the mail API.
struct EmailResult {
    bool success = false;
    std::string message;
    std::optional<std::string> messageId;
    // The HTTP status in decimal, "CONNECTION_ERROR", or a caller's own code
    // ("NOT_FOUND", "NO_EMAIL", "ERROR"); none on success.
    std::optional<std::string> errorCode;

    static EmailResult failure(std::string message, std::string errorCode) {
        return {false, std::move(message), std::nullopt, std::move(errorCode)};
    }
    std::string toString() const;
};

// Sends one e-mail with one PDF attachment as one JSON request to the mail
// API. Blocking: callers run it on a worker. Never throws.
class EmailService {
public:
    // The installation setting naming the mail API ("https://host[:port]").
    static constexpr const char* kApiUrlPreference = "email_api_url";
    static constexpr const char* kSendPath = "/api/email/send-with-attachment";

    struct Options {
        std::string baseUrl;  // scheme, host and optional port; empty: no API configured
        std::chrono::milliseconds timeout{30000};
        std::string extraCaCertificate;  // a PEM file trusted beside the system's, for tests
    };
    explicit EmailService(Options options) : options_(std::move(options)) {}
    // The base address from the installation's preference, read at each call
    // so that a setting changed meanwhile applies to the next send.
    static EmailService& instance();

    EmailResult envoyerEmailAvecPieceJointe(const std::string& html, const std::string& destinataire,
                                            const std::filesystem::path& fichierPdf, const std::string& nomFichier,
                                            const std::string& sujet) const;

    // The purchase-order e-mail: subject "Bon de Commande N° <n>", the
    // message below, the file attached as "BC_<n>.pdf" (the number as it is).
    EmailResult envoyerBonCommande(const std::string& adresse, const std::filesystem::path& fichierPdf,
                                   const std::string& fournisseurNom, const std::string& numero) const;
    static std::string sujetBonCommande(const std::string& numero);
    static std::string nomPieceJointeBonCommande(const std::string& numero);
    // The whole HTML document of that e-mail; the name and number are escaped.
    static std::string htmlBonCommande(const std::string& fournisseurNom, const std::string& numero);

    static std::string htmlToText(const std::string& html);

private:
    Options options_;
    bool fromPreferences_ = false;
};

}  // namespace tavrin
