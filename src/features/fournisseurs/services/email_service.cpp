/*
 * Composes a purchase order mail and posts it as JSON, with the PDF in base64, to the mail API
 * configured for the installation. envoyerBonCommande prepares the subject, HTML and file name and
 * hands them to envoyerEmailAvecPieceJointe, which finds the address, derives the plain text,
 * sends and reads the answer. Standard exceptions on that path come back as a failed EmailResult,
 * so callers test success instead of catching. The call blocks until the answer or a timeout.
 */
#include "features/fournisseurs/services/email_service.h"

#include <httplib.h>

#include <regex>
#include <stdexcept>

#include "core/repository/http_failure_text.h"
#include "features/facturation/services/document_email.h"
#include "platform/csv.h"
#include "platform/ids.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/plugins/plugins.h"
#include "platform/preferences.h"
#include "platform/text.h"

namespace tavrin {

namespace {

// An absent or null member gives none; any other type than text is a
// malformed answer.
std::optional<std::string> texteFacultatif(const Json& objet, const char* membre) {
    // An empty string is kept as a value, so the default texts below replace only an absent or
    // null member.
    const auto it = objet.find(membre);
    if (it == objet.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw std::runtime_error(std::string("membre \"") + membre + "\" invalide");
    return it->get<std::string>();
}

Json objetJson(const std::string& corps) {
    // With exceptions switched off, a text that is not JSON gives a discarded value. Valid JSON
    // that is not an object, such as a list, is refused too, because the members are looked up by
    // name.
    Json j = Json::parse(corps, nullptr, false);
    if (j.is_discarded() || !j.is_object()) throw std::runtime_error("réponse de l'API illisible");
    return j;
}

std::string ecrire(const std::optional<std::string>& v) { return v ? *v : "null"; }

}  // namespace

std::string EmailResult::toString() const {
    return "EmailResult(success: " + std::string(success ? "true" : "false") + ", message: " + message +
           ", messageId: " + ecrire(messageId) + ", errorCode: " + ecrire(errorCode) + ")";
}

EmailService& EmailService::instance() {
    // The flag is set before the static is initialised, so no caller can see the shared service
    // without it. Other instances keep the address given in their options.
    static EmailService service([] {
        EmailService s{Options{}};
        s.fromPreferences_ = true;
        return s;
    }());
    return service;
}

std::string EmailService::sujetBonCommande(const std::string& numero) { return "Bon de Commande N° " + numero; }

std::string EmailService::nomPieceJointeBonCommande(const std::string& numero) { return "BC_" + numero + ".pdf"; }

std::string EmailService::htmlBonCommande(const std::string& fournisseurNom, const std::string& numero) {
    using facturation::document_email::escapeHtml;
    // Both values come from records and may hold characters such as & or <, so they are escaped
    // before going into the markup. The subject and the file name use the number as it is, since
    // they are not HTML.
    const std::string n = escapeHtml(numero);
    return "<!DOCTYPE html>\n"
           "<html>\n"
           "<head>\n"
           "  <meta charset=\"UTF-8\">\n"
           "  <style>\n"
           "    body { font-family: Arial, sans-serif; line-height: 1.6; color: #333; }\n"
           "    .header { background-color: #1565C0; color: white; padding: 20px; text-align: center; }\n"
           "    .content { padding: 20px; }\n"
           "    .footer { background-color: #f5f5f5; padding: 15px; text-align: center; font-size: 12px; color: #666; }\n"
           "  </style>\n"
           "</head>\n"
           "<body>\n"
           "  <div class=\"header\">\n"
           "    <h1>Bon de Commande</h1>\n"
           "    <p>N° " + n + "</p>\n"
           "  </div>\n"
           "  <div class=\"content\">\n"
           "    <p>Bonjour <b>" + escapeHtml(fournisseurNom) + "</b>,</p>\n"
           "    <p>Veuillez trouver ci-joint notre Bon de Commande N° <b>" + n + "</b>.</p>\n"
           "    <p>Merci de bien vouloir :</p>\n"
           "    <ul>\n"
           "      <li>Confirmer la réception de cette commande</li>\n"
           "      <li>Nous communiquer la date de livraison prévue</li>\n"
           "      <li>Nous informer de toute indisponibilité ou modification</li>\n"
           "    </ul>\n"
           "    <p>Nous restons à votre disposition pour toute information complémentaire.</p>\n"
           "    <p>Cordialement,</p>\n"
           "    <p><b>Service Achats</b></p>\n"
           "  </div>\n"
           "  <div class=\"footer\">\n"
           "    <p>Ce message a été généré automatiquement par TAVRIN ERP.</p>\n"
           "  </div>\n"
           "</body>\n"
           "</html>\n";
}

EmailResult EmailService::envoyerBonCommande(const std::string& adresse, const std::filesystem::path& fichierPdf,
                                             const std::string& fournisseurNom, const std::string& numero) const {
    // The HTML body comes first and the recipient second; both are strings, so swapping them would
    // still compile.
    return envoyerEmailAvecPieceJointe(htmlBonCommande(fournisseurNom, numero), adresse, fichierPdf,
                                       nomPieceJointeBonCommande(numero), sujetBonCommande(numero));
}

// The order of the replacements matters: line breaks, paragraphs and list items must become text
// before balise removes every tag left. For example "<p>Bonjour <b>Acme</b>,</p>" becomes a
// newline, "Bonjour Acme," and a newline, and the final trim removes both ends.
std::string EmailService::htmlToText(const std::string& html) {
    static const std::regex br(R"(<br\s*/?>)");
    static const std::regex p(R"(<p[^>]*>)");
    static const std::regex pFin(R"(</p>)");
    static const std::regex li(R"(<li[^>]*>)");
    static const std::regex liFin(R"(</li>)");
    static const std::regex balise(R"(<[^>]+>)");
    static const std::regex sauts(R"(\n{3,})");
    std::string t = std::regex_replace(html, br, "\n");
    t = std::regex_replace(t, p, "\n");
    t = std::regex_replace(t, pFin, "\n");
    t = std::regex_replace(t, li, "• ");
    t = std::regex_replace(t, liFin, "\n");
    t = std::regex_replace(t, balise, "");
    // Three or more newlines in a row shrink to two, which leaves at most one blank line: a closed
    // paragraph, a break and a new paragraph give three, then two.
    t = std::regex_replace(t, sauts, "\n\n");
    return text::trim(t);
}

EmailResult EmailService::envoyerEmailAvecPieceJointe(const std::string& html, const std::string& destinataire,
                                                      const std::filesystem::path& fichierPdf,
                                                      const std::string& nomFichier, const std::string& sujet) const {
    try {
        // The whole PDF is held in memory, and base64 makes it about a third larger: 3 MB become 4
        // MB in the request.
        const std::string contenu = base64Encode(csv::readFileBytes(fichierPdf));
        std::string base = options_.baseUrl;
        // Read again at each send, so a changed address is used by the next mail without a
        // restart. A missing preference becomes an empty address, refused just below.
        if (fromPreferences_) base = plugins::preferences().getString(kApiUrlPreference).value_or("");
        // No built-in host: an installation that names no mail API sends nothing anywhere.
        if (base.empty()) throw std::runtime_error("aucune adresse d'API e-mail n'est configurée");
        // The scheme is required and compared in lower case only. Trailing slashes are then
        // removed, so the address may be typed with or without them.
        if (!base.starts_with("http://") && !base.starts_with("https://"))
            throw std::runtime_error("adresse de l'API e-mail invalide: " + base);
        while (base.ends_with('/')) base.pop_back();

        Json corps = Json::object();
        corps["to"] = destinataire;
        corps["subject"] = sujet;
        corps["html"] = html;
        corps["text"] = htmlToText(html);
        Json pj = Json::object();
        // The recipient sees the name given by the caller, not the name of the file on disk.
        pj["filename"] = nomFichier;
        pj["content"] = contenu;
        pj["content_type"] = "application/pdf";
        corps["attachment"] = std::move(pj);

        httplib::Client client(base);
        if (!client.is_valid()) throw std::runtime_error("adresse de l'API e-mail invalide: " + base);
        client.set_tcp_nodelay(true);
        // The same limit applies to connecting, reading and writing separately, so a whole send
        // can last longer than one timeout.
        client.set_connection_timeout(options_.timeout);
        client.set_read_timeout(options_.timeout);
        client.set_write_timeout(options_.timeout);
        // The extra authority file is passed on only when one is set; certificate checking stays
        // on in both cases.
        if (!options_.extraCaCertificate.empty()) client.set_ca_cert_path(options_.extraCaCertificate.c_str());
        client.enable_server_certificate_verification(true);
        const auto reponse = client.Post(kSendPath, json::dumpCompact(corps), "application/json");
        // An empty result means that no HTTP answer came at all; an error status still gives an
        // answer and is handled below.
        if (!reponse) throw std::runtime_error("Service d'envoi injoignable: " + httpFailureText(reponse.error()));

        // The body is parsed before the status is looked at, so an error page that is not JSON
        // ends in the catch with CONNECTION_ERROR and not with its status.
        const Json lu = objetJson(reponse->body);
        // Only 200 counts as sent. Any other status gives a failure with the status as its
        // errorCode, "422" for 422.
        if (reponse->status == 200) {
            return EmailResult{true, texteFacultatif(lu, "message").value_or("Email envoyé avec succès"),
                               texteFacultatif(lu, "message_id"), std::nullopt};
        }
        return EmailResult::failure(texteFacultatif(lu, "error").value_or("Erreur lors de l'envoi de l'email"),
                                    std::to_string(reponse->status));
    } catch (const std::exception& e) {
        log::warning(std::string("EmailService: Erreur envoi email avec PJ -> ") + e.what());
        // The same code covers everything thrown above, a missing address as well as a lost
        // connection; the message after the prefix tells them apart.
        return EmailResult::failure(std::string("Erreur de connexion à l'API: ") + e.what(), "CONNECTION_ERROR");
    }
}

}  // namespace tavrin
