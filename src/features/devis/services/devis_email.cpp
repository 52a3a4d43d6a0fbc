#include <exception>

#include "core/database/isar_database_service_native.h"
#include "features/devis/services/devis_pdf_service.h"
#include "features/devis/services/devis_service.h"
#include "features/facturation/services/document_email.h"
#include "platform/log.h"

namespace tavrin::devis {

namespace devisMail = facturation::document_email;

namespace {

std::string genererContenuEmailDevis(const Devis& d, const std::optional<std::string>& message) {
    const std::string numero = devisMail::escapeHtml(d.numero);
    const std::string validite = devisMail::escapeHtml(devisMail::formatDate(d.dateValidite));
    std::string h =
        "<!DOCTYPE html><html><head><meta charset=\"UTF-8\"><style>"
        "body{font-family:Arial,sans-serif;line-height:1.6;color:#333;}"
        ".header{background:#9C27B0;color:white;padding:20px;text-align:center;}"
        ".content{padding:20px;}"
        ".info-box{background:#f5f5f5;padding:15px;border-radius:5px;margin:15px 0;}"
        ".footer{background:#f5f5f5;padding:15px;text-align:center;font-size:12px;color:#666;}"
        ".highlight{color:#9C27B0;font-weight:bold;}"
        "</style></head><body>";
    h += "<div class=\"header\"><h1>Devis</h1><p>N° " + numero + "</p></div>";
    h += "<div class=\"content\">";
    h += "<p>Bonjour <strong>" + devisMail::escapeHtml(d.clientNom) + "</strong>,</p>";
    if (message && !message->empty())
        h += "<p>" + devisMail::escapeMessage(*message) + "</p>";
    else
        h += "<p>Veuillez trouver ci-joint notre devis <span class=\"highlight\">N° " + numero + "</span>.</p>";
    h += "<div class=\"info-box\"><p><strong>Détails du devis :</strong></p><ul>";
    h += "<li>Date d'émission : " + devisMail::escapeHtml(devisMail::formatDate(d.dateDevis)) + "</li>";
    h += "<li>Date de validité : " + validite + "</li>";
    h += "<li>Montant total TTC : " + devisMail::escapeHtml(devisMail::formatMontant(d.totalTTC())) + "</li>";
    h += "</ul></div>";
    h += "<p>Ce devis est valable jusqu'au <strong>" + validite + "</strong>.</p>";
    h += "<p>Pour toute question ou information complémentaire, n'hésitez pas à nous contacter.</p>";
    h += "<p>Cordialement,<br/><strong>L'équipe TAVRIN ERP</strong></p>";
    h += "</div><div class=\"footer\"><p>Ce message a été généré automatiquement par TAVRIN ERP.</p></div>";
    h += "</body></html>";
    return h;
}

}  // namespace

EmailResult DevisService::envoyerDevisParEmail(const std::string& id, const std::optional<std::string>& message) {
    try {
        const auto d = getDevisById(id);
        if (!d) return EmailResult::failure("Devis non trouvé", "NOT_FOUND");
        std::string destinataire = d->clientEmail.value_or("");
        if (destinataire.empty()) {
            if (const auto client = db().getClientById(d->clientId)) destinataire = client->email.value_or("");
        }
        if (destinataire.empty()) return EmailResult::failure("Aucune adresse email disponible pour ce client", "NO_EMAIL");

        devisMail::Envoi envoi{.destinataire = destinataire,
                          .sujet = "Devis N° " + d->numero,
                          .html = genererContenuEmailDevis(*d, message),
                          .pdf = DevisPdfService().generateDevisPdf(*d),
                          .nomPieceJointe = "Devis_" + d->numero + ".pdf"};
        return devisMail::envoyer(EmailService::instance(), envoi);
    } catch (const std::exception& e) {
        log::error(std::string("DevisService: Erreur envoi email -> ") + e.what());
        return EmailResult::failure(std::string("Erreur lors de l'envoi de l'email: ") + e.what(), "ERROR");
    } catch (...) {
        log::error("DevisService: Erreur envoi email -> erreur inconnue");
        return EmailResult::failure("Erreur lors de l'envoi de l'email: erreur inconnue", "ERROR");
    }
}

}  // namespace tavrin::devis
