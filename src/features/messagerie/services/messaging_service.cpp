/*
 * Turns a message text into one JSON POST to the messaging gateway and reports the outcome as a
 * MessageResult. Requests leave through MessagingService::post, which holds the only network call
 * and turns its exceptions into failures. Client sends pass through sendToClient, which picks the
 * address, builds the channel's body and records the message once the gateway has accepted it. The
 * extension classes compose their texts, call post and record nothing; they keep a reference to
 * the service, so it must outlive them. Options are fixed at construction, and the one value
 * filled in later is the company name, guarded by a once flag.
 */
#include "features/messagerie/services/messaging_service.h"

#include <cctype>
#include <cstdio>
#include <exception>
#include <initializer_list>
#include <regex>

#include "core/database/isar_database_service_native.h"
#include "core/repository/lan_http.h"
#include "features/clients/models/client.h"
#include "features/clients/models/message.h"
#include "platform/log.h"
#include "platform/plugins/plugins.h"
#include "platform/plugins/secure_key_store.h"
#include "platform/preferences.h"

namespace tavrin {

MessagingService& MessagingService::instance() {
    // A function-local static is built on the first call, and C++ makes concurrent first calls
    // wait for it. Address and key are therefore read once: a preference changed later does not
    // reach this object, only a service built from fresh options.
    static MessagingService service(configuredOptions(plugins::preferences(), plugins::secureKeyStore()));
    return service;
}

MessagingService::Options MessagingService::configuredOptions(Preferences& preferences, SecureKeyStore& keys) {
    Options o;
    // No built-in host: until the installation names its gateway, sends
    // fail as not configured instead of going anywhere.
    try {
        o.baseUrl = preferences.getString(kGatewayUrlPreference).value_or("");
    } catch (const std::exception&) {
    }
    // The key has a try of its own so that a failure on the address does not skip it. A value that
    // cannot be read stays empty, exactly like one that was never set.
    try {
        o.apiKey = keys.read(kGatewayKeyEntry).value_or("");
    } catch (const std::exception&) {
        // No key store: the requests go out without a key.
    }
    return o;
}

std::string MessagingService::describeGateway(const std::string& baseUrl) {
    return baseUrl.empty() ? "non configurée" : baseUrl;
}

bool MessagingService::isPlainHttpOffLoopback(const std::string& baseUrl) {
    // The bracketed alternative comes first because an IPv6 host contains colons; the second one
    // stops at the first colon, slash, question mark or hash, and so would cut "[::1]" after its
    // bracket.
    static const std::regex plain(R"(^http://(\[[^\]]*\]|[^/:?#]*)(.*)$)", std::regex::icase);
    std::smatch m;
    if (!std::regex_match(baseUrl, m, plain)) return false;
    std::string host = m[1].str();
    // The loopback pattern is case-sensitive, so "LOCALHOST" has to be lowered first. The cast to
    // unsigned char is required: std::tolower is undefined for a negative char, which a non-ASCII
    // byte can be.
    for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static const std::regex loopback(R"(^(localhost|127(\.\d{1,3}){3}|\[::1\])$)");
    return !std::regex_match(host, loopback);
}

std::string MessagingService::entreprise() const {
    // Tests whether a name was given, not whether it has text: an empty string is a valid choice
    // and keeps the database out of it.
    if (options_.entreprise) return *options_.entreprise;
    // Sends may run in parallel, and call_once lets one thread fill the name while the others
    // wait. The exception is caught inside the lambda, so the flag counts as done even after a
    // failure: the name then stays empty for the life of this service. Letting it escape would
    // leave the flag open and make the send throw.
    std::call_once(entrepriseOnce_, [this] {
        try {
            auto& db = options_.database ? *options_.database : IsarDatabaseService::instance();
            if (auto p = db.getParametres()) entreprise_ = p->identite.raisonSociale;
        } catch (const std::exception&) {
            // No settings yet: the alerts go out without a company name.
        }
    });
    return entreprise_;
}

MessageResult MessagingService::post(const std::string& path, const Json& body, bool acceptCreated) const {
    // Checked before the try so that an unset gateway gives its own message rather than a
    // connection error.
    if (options_.baseUrl.empty()) return MessageResult::failure("Passerelle de messagerie non configurée");
    try {
        LanEndpoint endpoint{options_.baseUrl, "", ""};
        endpoint.bearerToken = options_.apiKey;
        endpoint.contentType = "application/json; charset=utf-8";
        const LanResponse r = lanRequest(endpoint, "POST", path, json::dumpCompact(body), options_.timeout);
        // The gateway's 201 counts as a success only for callers that ask for it, the notification
        // sends; for the others it becomes "Erreur 201: ..." like any other status.
        if (r.status == 200 || (acceptCreated && r.status == 201)) return MessageResult::ok();
        // messagingPostTraced cuts the status back out of this text, so the word "Erreur", the
        // blank after it and the colon right behind the number must stay as they are.
        return MessageResult::failure("Erreur " + std::to_string(r.status) + ": " + r.body);
    } catch (const std::exception& e) {
        return MessageResult::failure(e.what());
    }
}

Json MessagingService::emailBody(const std::string& email, const std::string& body, const std::string& subject) {
    Json j = Json::object();
    j["email"] = email;
    // The text travels under "sms" here too, as in the phone bodies; the subject goes under
    // "object".
    j["sms"] = body;
    j["object"] = subject;
    j["projet"] = kEmailProjectCode;
    return j;
}

namespace {

// The first value of one of the client's address maps ("telephones",
// "emails"), none when absent or empty. Later values are never tried.
std::optional<std::string> messagingPremiereValeur(const clients::Client& client, std::string_view champ) {
    // Absent field, field that is not a map and empty map all end as "none", so the caller has a
    // single case to handle.
    const auto* map = client.champsPersonnalises.find(champ);
    if (!map || !map->asMap() || map->asMap()->empty()) return std::nullopt;
    // Only the map's first entry counts, in the map's own order. With an empty "mobile" followed
    // by a filled "bureau" the result is none, not the second number.
    const auto& first = map->asMap()->begin()->second;
    std::string valeur;
    // A value that is not a string, such as a number, is sent as its JSON text. A null leaves
    // valeur empty and so ends as none; without that test it would become the word "null".
    if (const auto* t = first.asString()) valeur = *t;
    else if (!first.isNull()) valeur = json::dumpCompact(first.toJson());
    if (valeur.empty()) return std::nullopt;
    return valeur;
}

// Lines joined by line breaks, and the closing break and four spaces every
// ready-made text ends with.
std::string messagingLignes(std::initializer_list<std::string> lignes) {
    std::string out;
    bool first = true;
    for (const auto& l : lignes) {
        // The flag, rather than a test for an empty out, keeps the break after an empty first
        // line: {"", "a"} must start with a line break. {"a", "b"} gives "a", a break, "b", then
        // the closing break and four spaces.
        if (!first) out += '\n';
        out += l;
        first = false;
    }
    return out + "\n    ";
}

// Always two decimals and no thousands separator: 1500000.5 becomes "1500000.50 FCFA" and 2000
// becomes "2000.00 FCFA". snprintf cuts a number too long for the buffer instead of writing past
// it.
std::string messagingMontant(double montant) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", montant);
    return std::string(buf) + " FCFA";
}

// Shares the keys "tel" and "sms" with the SMS body but carries no sender code; the path alone
// tells the gateway which channel is meant.
Json messagingWhatsAppBody(const std::string& tel, const std::string& texte) {
    Json j = Json::object();
    j["tel"] = tel;
    j["sms"] = texte;
    return j;
}

Json messagingSmsBody(const std::string& tel, const std::string& texte) {
    Json j = Json::object();
    j["tel"] = tel;
    j["sms"] = texte;
    j["cpg"] = MessagingService::kSmsSenderCode;
    return j;
}

// The number is called "numero" here, not "tel", and the title has its own field, so callers pass
// it without the brackets the other phone channels put around it.
Json messagingNotificationBody(const std::string& numero, const std::string& title, const std::string& contenu) {
    Json j = Json::object();
    j["numero"] = numero;
    j["title"] = title;
    j["contenu"] = contenu;
    return j;
}

}  // namespace

// Called only after an accepted post, which is why the status can be written as sent straight
// away. Database errors are not caught here; sendToClient turns them into a failed result.
void MessagingService::saveMessage(const clients::Client& client, const std::string& message,
                                   const std::string& subject, clients::MessageType type) const {
    (options_.database ? *options_.database : IsarDatabaseService::instance())
        .addMessage({.id = IsarDatabaseService::generateId("msg"),
                     .clientId = client.id,
                     .objet = subject,
                     .contenu = message,
                     .type = type,
                     .statut = clients::MessageStatut::envoye,
                     // The machine's own clock: the history shows when this machine sent it.
                     .dateEnvoi = DateTime::now()});
}

// Finds the address, builds the body for the channel, posts it, then records it. The order
// matters: a client without an address costs no request, and a refused message leaves no trace in
// the history.
MessageResult MessagingService::sendToClient(const clients::Client& client, const std::string& message,
                                             const std::string& subject, clients::MessageType type) const {
    using clients::MessageType;
    const bool email = type == MessageType::email;
    // WhatsApp and notifications use the telephone map as well as SMS; e-mail alone has its own.
    // The number goes out as stored: "+242 06 111" keeps its blanks, since normaliserNumero serves
    // only the direct phone sends.
    const auto destination = messagingPremiereValeur(client, email ? "emails" : "telephones");
    if (!destination) return MessageResult::failure((email ? kPasDEmail : kPasDeNumero) + client.nom);
    Json body;
    // SMS is the preset path and the other cases replace it. A new message type needs its own
    // case, or it would post an empty body to the SMS path.
    const char* path = kSmsPath;
    switch (type) {
    case MessageType::sms:
        // The subject is put in brackets even when empty, so message "Promo" without a subject is
        // sent as "[] Promo".
        body = messagingSmsBody(*destination, "[" + subject + "] " + message);
        break;
    case MessageType::email:
        body = emailBody(*destination, message, subject);
        path = kEmailPath;
        break;
    case MessageType::whatsapp:
        body = messagingWhatsAppBody(*destination, "*[" + subject + "]*\n\n" + message);
        path = kWhatsAppPath;
        break;
    case MessageType::notification:
        log::info("🔔 Envoi notification à: " + *destination + " | Objet: " + subject);
        body = messagingNotificationBody(*destination, subject, message);
        path = kNotificationPath;
        break;
    }
    MessageResult r = post(path, body, type == MessageType::notification);
    if (!r.success) return r;
    try {
        // Stores the caller's text and subject as given, without the brackets or asterisks added
        // for the channel. When this step fails the message has already left, so a caller that
        // simply retries sends it a second time.
        saveMessage(client, message, subject, type);
    } catch (const std::exception& e) {
        // Delivered but not in the client's history: the caller must know.
        return MessageResult::failure(e.what());
    }
    return r;
}

MessageResult MessagingService::sendSMS(const clients::Client& client, const std::string& message,
                                        const std::string& subject) const {
    return sendToClient(client, message, subject, clients::MessageType::sms);
}

MessageResult MessagingService::sendEmail(const clients::Client& client, const std::string& message,
                                          const std::string& subject) const {
    return sendToClient(client, message, subject, clients::MessageType::email);
}

MessageResult MessagingService::sendWhatsApp(const clients::Client& client, const std::string& message,
                                             const std::string& subject) const {
    return sendToClient(client, message, subject, clients::MessageType::whatsapp);
}

MessageResult MessagingService::sendNotification(const clients::Client& client, const std::string& message,
                                                 const std::string& subject) const {
    return sendToClient(client, message, subject, clients::MessageType::notification);
}

MessageResult MessagingService::sendEmailToUser(const std::string& email, const std::string& message,
                                                const std::string& subject) const {
    // Only emptiness is tested; whether the address has a valid form is left to the gateway. The
    // same rule holds in sendDirectEmail, which does this without the log line.
    if (email.empty()) {
        log::info("📧 MessagingService: Email vide - abandon");
        return MessageResult::failure(kEmailVide);
    }
    return post(kEmailPath, emailBody(email, message, subject));
}

// --- messages to users ---------------------------------------------------------------------------

MessageResult UserEmailExtension::sendDirectEmail(const std::string& email, const std::string& body,
                                                  const std::string& subject) const {
    // The ready-made e-mails below, and the lead e-mail, rely on this check: they build their text
    // first and do not look at the address themselves.
    if (email.empty()) return MessageResult::failure(MessagingService::kEmailVide);
    return service_.post(MessagingService::kEmailPath, MessagingService::emailBody(email, body, subject));
}

MessageResult UserEmailExtension::sendWelcomeEmail(const std::string& email, const std::string& firstName,
                                                   const std::string& lastName, const std::string& username) const {
    const std::string body = messagingLignes({
        "Bonjour " + firstName + " " + lastName + ",",
        "",
        "Votre compte TavrinERP a été créé avec succès ✅",
        "",
        "🔐 Vos identifiants de connexion :",
        "• Nom d'utilisateur : " + username,
        "",
        "⚠️ Important : Pour des raisons de sécurité, nous vous recommandons fortement de modifier votre mot de "
        "passe lors de votre première connexion.",
        "",
        "🌐 Accéder à votre compte : Connectez-vous directement sur l'application TavrinERP.",
        "",
        "Si vous avez besoin d'aide, notre équipe reste à votre disposition.",
        "",
        "Cordialement,",
        "L'équipe Tavrin",
    });
    return sendDirectEmail(email, body, "Bienvenue sur TavrinERP 🎉");
}

MessageResult UserEmailExtension::sendWelcomeWhatsApp(const std::string& firstName, const std::string& lastName,
                                                      const std::string& phone, const std::string& username) const {
    // Posts directly instead of going through a shared send, so it needs its own check. The number
    // is passed on unchanged: "061" stays "061", with no country prefix. The asterisks in the text
    // are WhatsApp's bold marks, which the e-mail version leaves out.
    if (phone.empty()) return MessageResult::failure(DirectPhoneMessagingExtension::kNumeroVide);
    const std::string texte = messagingLignes({
        "Bonjour " + firstName + " " + lastName + ",",
        "",
        "Votre compte TavrinERP a été créé avec succès ✅",
        "",
        "🔐 *Vos identifiants de connexion :*",
        "• Nom d'utilisateur : " + username,
        "",
        "⚠️ *Important :* Pour des raisons de sécurité, nous vous recommandons fortement de modifier votre mot de "
        "passe lors de votre première connexion.",
        "",
        "🌐 Connectez-vous directement sur l'application TavrinERP.",
        "",
        "Si vous avez besoin d'aide, notre équipe reste à votre disposition.",
        "",
        "Cordialement,",
        "L'équipe Tavrin",
    });
    return service_.post(MessagingService::kWhatsAppPath, messagingWhatsAppBody(phone, texte));
}

MessageResult UserEmailExtension::sendPasswordChangedEmail(const std::string& email, const std::string& firstName,
                                                           const std::string& lastName) const {
    const std::string body = messagingLignes({
        "Bonjour " + firstName + " " + lastName + ",",
        "",
        "Votre mot de passe a été modifié avec succès.",
        "",
        "Si vous n'êtes pas à l'origine de ce changement, veuillez contacter immédiatement l'administrateur "
        "système.",
        "",
        "Cordialement,",
        "L'équipe TavrinERP",
    });
    return sendDirectEmail(email, body, "TavrinERP - Votre mot de passe a été modifié");
}

namespace {

// The request, its status and any failure on the console; never the body.
MessageResult messagingPostTraced(const MessagingService& service, const char* prefix, const std::string& path,
                                  const Json& body, bool printUrl) {
    const std::string p(prefix);
    // Logs address and path only; the key travels in a header and does not appear here.
    if (printUrl) log::info(p + " URL: " + service.options().baseUrl + path);
    MessageResult r = service.post(path, body);
    if (r.success) {
        // The fixed number is exact: post is called without acceptCreated, so a success here can
        // only be a 200. Allowing 201 above would make this line wrong.
        log::info(p + " Response status: 200");
    } else if (r.error && r.error->starts_with("Erreur ")) {
        // Skips the seven characters of "Erreur " and stops before the first colon. In "Erreur
        // 502: <html>" the colon is at position 10, so three characters remain: "502".
        log::info(p + " Response status: " + r.error->substr(7, r.error->find(':') - 7));
    } else {
        // Takes every failure without a status: exception texts, but also the message for a
        // gateway that is not configured.
        log::info(p + " Exception: " + r.error.value_or(""));
    }
    return r;
}

}  // namespace

MessageResult UserEmailExtension::sendPasswordChangedWhatsApp(const std::string& firstName,
                                                              const std::string& phone) const {
    if (phone.empty()) return MessageResult::failure(DirectPhoneMessagingExtension::kNumeroVide);
    const std::string texte = messagingLignes({
        "Bonjour " + firstName + ",",
        "",
        "Votre mot de passe TavrinERP a été modifié avec succès. ✅",
        "",
        "Si vous n'êtes pas à l'origine de ce changement, contactez immédiatement votre administrateur.",
        "",
        "L'équipe TavrinERP",
    });
    log::info("💬 Envoi WhatsApp changement mot de passe à: " + phone);
    return messagingPostTraced(service_, "💬", MessagingService::kWhatsAppPath, messagingWhatsAppBody(phone, texte),
                               true);
}

MessageResult UserEmailExtension::sendPasswordChangedSMS(const std::string& phone) const {
    if (phone.empty()) return MessageResult::failure(DirectPhoneMessagingExtension::kNumeroVide);
    log::info("📱 Envoi SMS changement mot de passe à: " + phone);
    // A single short line, so it does not go through messagingLignes and has no closing break and
    // spaces.
    return messagingPostTraced(service_, "📱", MessagingService::kSmsPath,
                               messagingSmsBody(phone, "TavrinERP: Votre mot de passe a été modifié."), true);
}

MessageResult UserEmailExtension::sendPasswordResetEmail(const std::string& email, const std::string& firstName,
                                                         const std::string& lastName, const std::string& code) const {
    // The code stands alone on its line between blank ones. The 24 hours are wording only: this
    // method neither sets nor checks an expiry, so a change of the real duration has to be
    // repeated here.
    const std::string body = messagingLignes({
        "Bonjour " + firstName + " " + lastName + ",",
        "",
        "Vous avez demandé la réinitialisation de votre mot de passe sur TavrinERP.",
        "",
        "Voici votre code de réinitialisation :",
        "",
        code,
        "",
        "Ce code est valide pendant 24 heures.",
        "",
        "Si vous n'avez pas demandé cette réinitialisation, veuillez ignorer cet email.",
        "",
        "Cordialement,",
        "L'équipe TavrinERP",
    });
    return sendDirectEmail(email, body, "TavrinERP - Réinitialisation de mot de passe");
}

// --- lead notices -------------------------------------------------------------------------------

MessageResult LeadNotificationExtension::sendLeadAssignmentEmail(const LeadEmail& l) const {
    // The ruler character takes several bytes in UTF-8, so the std::string constructor that
    // repeats one char cannot build it; it is appended 22 times instead.
    const std::string regle = [] {
        std::string r;
        for (int i = 0; i < 22; ++i) r += "\u2501";
        return r;
    }();
    // An optional that holds an empty string is treated like a missing one, so no label is left
    // without a value behind it.
    const bool avecProspect = l.prospect && !l.prospect->empty();
    const bool avecEntreprise = l.entreprise && !l.entreprise->empty();
    // The list has a fixed number of entries. A missing company still contributes an empty string,
    // which leaves a blank line in its place; a missing prospect or description gets a sentence of
    // its own.
    const std::string body = messagingLignes({
        "Bonjour " + l.firstName + " " + l.lastName + ",",
        "",
        "Un nouveau lead vous a été assigné sur TavrinERP.",
        "",
        "📋 INFORMATIONS DU LEAD :",
        regle,
        "🎯 Titre : " + l.titre,
        "📝 Description : " + (l.description.empty() ? std::string("Aucune description") : l.description),
        "",
        "💰 Montant estimé : " + messagingMontant(l.montantEstime),
        "📊 Statut : " + l.statut,
        "🚩 Priorité : " + l.priorite,
        "📈 Probabilité de succès : " + std::to_string(l.probabilite) + "%",
        "",
        "👤 PROSPECT :",
        regle,
        avecProspect ? "• Nom : " + *l.prospect : std::string("• Aucun prospect associé"),
        avecEntreprise ? "• Entreprise : " + *l.entreprise : std::string(),
        "",
        "📍 Source : " + l.source,
        "",
        regle,
        "⏰ Veuillez suivre ce lead et prendre les actions nécessaires.",
        "",
        "Connectez-vous à TavrinERP pour consulter tous les détails et planifier vos activités.",
        "",
        "Cordialement,",
        "L'équipe TavrinERP",
    });
    return UserEmailExtension(service_).sendDirectEmail(l.email, body, "🎯 Nouveau lead assigné : " + l.titre);
}

MessageResult LeadNotificationExtension::sendLeadAssignmentWhatsApp(const std::string& firstName,
                                                                    const std::string& phone,
                                                                    const std::string& priorite,
                                                                    const std::string& titre,
                                                                    const std::optional<std::string>& prospect,
                                                                    double montantEstime) const {
    if (phone.empty()) return MessageResult::failure(DirectPhoneMessagingExtension::kNumeroVide);
    // As in the e-mail, a missing prospect leaves a blank line rather than shortening the text.
    const std::string texte = messagingLignes({
        "Bonjour " + firstName + ",",
        "",
        "🎯 *Nouveau lead assigné*",
        "",
        "*Lead :* " + titre,
        "🚩 *Priorité :* " + priorite,
        "💰 *Montant estimé :* " + messagingMontant(montantEstime),
        prospect && !prospect->empty() ? "👤 *Prospect :* " + *prospect : std::string(),
        "",
        "⏰ Connectez-vous à TavrinERP pour suivre ce lead.",
        "",
        "L'équipe TavrinERP",
    });
    log::info("💬 Envoi WhatsApp assignation lead à: " + phone);
    log::info("💬 Lead: " + titre);
    return messagingPostTraced(service_, "💬", MessagingService::kWhatsAppPath, messagingWhatsAppBody(phone, texte),
                               false);
}

// --- direct phone messages ----------------------------------------------------------------------

std::string DirectPhoneMessagingExtension::normaliserNumero(const std::string& phone) {
    static const std::regex separateurs(R"(\s+|-)");
    // "06 12-34" becomes "061234" and then "+242061234"; "242061" becomes "+242061"; "+33 6 12"
    // becomes "+33612". Cleaning must come before the prefix tests, or a leading blank would hide
    // the plus sign and a second prefix would be added.
    std::string n = std::regex_replace(phone, separateurs, "");
    // Already international ("+242...", "+33..."): another prefix would make it undeliverable.
    if (n.starts_with("+")) return n;
    if (n.starts_with("242")) return "+" + n;
    return "+242" + n;
}

MessageResult DirectPhoneMessagingExtension::sendDirectWhatsApp(const std::string& message,
                                                                const std::string& phone) const {
    if (phone.empty()) return MessageResult::failure(kNumeroVide);
    // The company name takes the place the subject has in a client's WhatsApp message. When it is
    // unknown, an empty pair of brackets remains.
    return service_.post(MessagingService::kWhatsAppPath,
                         messagingWhatsAppBody(normaliserNumero(phone),
                                               "*[" + service_.entreprise() + "]*\n\n" + message));
}

MessageResult DirectPhoneMessagingExtension::sendDirectSMS(const std::string& message, const std::string& phone) const {
    if (phone.empty()) return MessageResult::failure(kNumeroVide);
    return service_.post(MessagingService::kSmsPath,
                         messagingSmsBody(normaliserNumero(phone), "[" + service_.entreprise() + "] " + message));
}

MessageResult DirectPhoneMessagingExtension::sendDirectNotification(const std::string& message,
                                                                    const std::string& phone) const {
    if (phone.empty()) return MessageResult::failure(kNumeroVide);
    // The company name is the title, without brackets. The final true accepts a 201, as
    // sendToClient does for the same path; the two must stay in step.
    return service_.post(MessagingService::kNotificationPath,
                         messagingNotificationBody(normaliserNumero(phone), service_.entreprise(), message), true);
}

}  // namespace tavrin
