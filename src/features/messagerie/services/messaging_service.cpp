#include "features/messagerie/services/messaging_service.h"

#include <exception>
#include <regex>

#include "core/database/isar_database_service_native.h"
#include "core/repository/lan_http.h"
#include "core/services/mongo_sync_service.h"
#include "features/clients/models/client.h"
#include "features/clients/models/message.h"
#include "platform/ids.h"
#include "platform/log.h"
#include "platform/plugins/plugins.h"
#include "platform/preferences.h"

namespace tavrin {

MessagingService& MessagingService::instance() {
    static MessagingService service([] {
        Options o;
        // No built-in host: until the installation names its gateway, sends
        // fail as an unreachable gateway instead of going anywhere.
        o.baseUrl = plugins::preferences().getString(kGatewayUrlPreference).value_or("");
        try {
            if (auto p = IsarDatabaseService::instance().getParametres()) o.entreprise = p->identite.raisonSociale;
        } catch (const std::exception&) {
            // No settings yet: the sends go out without a company name.
        }
        return o;
    }());
    return service;
}

MessageResult MessagingService::post(const std::string& path, const Json& body, bool acceptCreated) const {
    if (options_.baseUrl.empty()) return MessageResult::failure("Passerelle de messagerie non configurée");
    try {
        const LanResponse r = lanRequest(LanEndpoint{options_.baseUrl, "", ""}, "POST", path, json::dumpCompact(body),
                                         options_.timeout);
        if (r.status == 200 || (acceptCreated && r.status == 201)) return MessageResult::ok();
        return MessageResult::failure("Erreur " + std::to_string(r.status) + ": " + r.body);
    } catch (const std::exception& e) {
        return MessageResult::failure(e.what());
    }
}

namespace {

// The first value of the client's "telephones" map, none when empty.
std::optional<std::string> messagingPremierNumero(const clients::Client& client) {
    const auto* tels = client.champsPersonnalises.find("telephones");
    if (!tels || !tels->asMap() || tels->asMap()->empty()) return std::nullopt;
    const auto& first = tels->asMap()->begin()->second;
    std::string numero;
    if (const auto* t = first.asString()) numero = *t;
    else if (!first.isNull()) numero = json::dumpCompact(first.toJson());
    if (numero.empty()) return std::nullopt;
    return numero;
}

}  // namespace

void MessagingService::saveMessage(const clients::Message& m) const {
    try {
        (options_.database ? *options_.database : IsarDatabaseService::instance()).addMessage(m);
    } catch (const std::exception& e) {
        log::warning(std::string("Message envoyé mais non enregistré: ") + e.what());
    }
}

MessageResult MessagingService::sendWhatsApp(const clients::Client& client, const std::string& message,
                                             const std::string& subject) const {
    const auto numero = messagingPremierNumero(client);
    if (!numero) return MessageResult::failure(kPasDeNumero + client.nom);
    Json body = Json::object();
    body["tel"] = *numero;
    body["sms"] = "*[" + subject + "]*\n\n" + message;
    MessageResult r = post(kWhatsAppPath, body);
    if (r.success)
        saveMessage({.id = "msg-" + uuidV4(), .clientId = client.id, .objet = subject, .contenu = message,
                     .type = clients::MessageType::whatsapp, .statut = clients::MessageStatut::envoye,
                     .dateEnvoi = MongoSyncService::now()});
    return r;
}

MessageResult MessagingService::sendNotification(const clients::Client& client, const std::string& message,
                                                 const std::string& subject) const {
    const auto numero = messagingPremierNumero(client);
    if (!numero) return MessageResult::failure(kPasDeNumero + client.nom);
    Json body = Json::object();
    body["numero"] = *numero;
    body["title"] = subject;
    body["contenu"] = message;
    MessageResult r = post(kNotificationPath, body, true);
    if (r.success)
        saveMessage({.id = "msg-" + uuidV4(), .clientId = client.id, .objet = subject, .contenu = message,
                     .type = clients::MessageType::notification, .statut = clients::MessageStatut::envoye,
                     .dateEnvoi = MongoSyncService::now()});
    return r;
}

std::string DirectPhoneMessagingExtension::normaliserNumero(const std::string& phone) {
    static const std::regex separateurs(R"(\s+|-)");
    std::string n = std::regex_replace(phone, separateurs, "");
    if (n.starts_with("+242")) return n;
    if (n.starts_with("242")) return "+" + n;
    return "+242" + n;
}

MessageResult DirectPhoneMessagingExtension::sendDirectWhatsApp(const std::string& message,
                                                                const std::string& phone) const {
    if (phone.empty()) return MessageResult::failure(kNumeroVide);
    Json body = Json::object();
    body["tel"] = normaliserNumero(phone);
    body["sms"] = "*[" + service_.options().entreprise + "]*\n\n" + message;
    return service_.post(MessagingService::kWhatsAppPath, body);
}

MessageResult DirectPhoneMessagingExtension::sendDirectSMS(const std::string& message, const std::string& phone) const {
    if (phone.empty()) return MessageResult::failure(kNumeroVide);
    Json body = Json::object();
    body["tel"] = normaliserNumero(phone);
    body["sms"] = "[" + service_.options().entreprise + "] " + message;
    body["cpg"] = MessagingService::kSmsSenderCode;
    return service_.post(MessagingService::kSmsPath, body);
}

MessageResult DirectPhoneMessagingExtension::sendDirectNotification(const std::string& message,
                                                                    const std::string& phone) const {
    if (phone.empty()) return MessageResult::failure(kNumeroVide);
    Json body = Json::object();
    body["numero"] = normaliserNumero(phone);
    body["title"] = service_.options().entreprise;
    body["contenu"] = message;
    return service_.post(MessagingService::kNotificationPath, body, true);
}

}  // namespace tavrin
