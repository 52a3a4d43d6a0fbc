#include <exception>

#include "core/database/isar_database_service_native.h"
#include "features/facturation/services/document_email.h"
#include "features/facturation/services/facturation_service.h"
#include "features/facturation/services/pdf_service.h"
#include "platform/log.h"

namespace tavrin::facturation {

namespace factureMail = document_email;

namespace {

// The head and style sheet of a document e-mail, in the document's colour.
std::string factureEmailHead(const std::string& couleur) {
    return "<!DOCTYPE html><html><head><meta charset=\"UTF-8\"><style>"
           "body{font-family:Arial,sans-serif;line-height:1.6;color:#333;}"
           ".header{background:" + couleur + ";color:white;padding:20px;text-align:center;}"
           ".content{padding:20px;}"
           ".info-box{background:#f5f5f5;padding:15px;border-radius:5px;margin:15px 0;}"
           ".footer{background:#f5f5f5;padding:15px;text-align:center;font-size:12px;color:#666;}"
           ".highlight{color:" + couleur + ";font-weight:bold;}"
           "</style></head><body>";
}

std::string genererContenuEmailFacture(const Facture& f, const std::optional<std::string>& message) {
    const std::string numero = factureMail::escapeHtml(f.numero);
    std::string h = factureEmailHead("#1565C0");
    h += "<div class=\"header\"><h1>Facture</h1><p>N° " + numero + "</p></div>";
    h += "<div class=\"content\">";
    h += "<p>Bonjour <strong>" + factureMail::escapeHtml(f.clientNom) + "</strong>,</p>";
    if (message && !message->empty())
        h += "<p>" + factureMail::escapeMessage(*message) + "</p>";
    else
        h += "<p>Veuillez trouver ci-joint notre facture <span class=\"highlight\">N° " + numero + "</span>.</p>";
    const double restant = f.montantRestant();
    h += "<div class=\"info-box\"><p><strong>Détails de la facture :</strong></p><ul>";
    h += "<li>Date d'émission : " + factureMail::escapeHtml(factureMail::formatDate(f.dateFacture)) + "</li>";
    h += "<li>Date d'échéance : " + factureMail::escapeHtml(factureMail::formatDate(f.dateEcheance)) + "</li>";
    h += "<li>Montant total TTC : " + factureMail::escapeHtml(factureMail::formatMontant(f.totalTTC())) + "</li>";
    h += "<li>Montant restant dû : " + factureMail::escapeHtml(factureMail::formatMontant(restant)) + "</li>";
    h += "</ul></div>";
    h += restant > 0 ? "<p>Merci de bien vouloir procéder au règlement dans les meilleurs délais.</p>"
                     : "<p>Nous vous remercions pour votre règlement.</p>";
    h += "<p>Pour toute question ou information complémentaire, n'hésitez pas à nous contacter.</p>";
    h += "<p>Cordialement,<br/><strong>L'équipe TAVRIN ERP</strong></p>";
    h += "</div><div class=\"footer\"><p>Ce message a été généré automatiquement par TAVRIN ERP.</p></div>";
    h += "</body></html>";
    return h;
}

}  // namespace

EmailResult FacturationService::envoyerFactureParEmail(const std::string& factureId,
                                                       const std::optional<std::string>& message) {
    try {
        const auto f = getFactureById(factureId);
        if (!f) return EmailResult::failure("Facture non trouvée", "NOT_FOUND");
        std::string destinataire = f->clientEmail.value_or("");
        if (destinataire.empty()) {
            if (const auto client = db().getClientById(f->clientId)) destinataire = client->email.value_or("");
        }
        if (destinataire.empty()) return EmailResult::failure("Aucune adresse email disponible pour ce client", "NO_EMAIL");

        factureMail::Envoi envoi{.destinataire = destinataire,
                          .sujet = "Facture N° " + f->numero,
                          .html = genererContenuEmailFacture(*f, message),
                          .pdf = PdfService().generateInvoicePdf(*f),
                          .nomPieceJointe = "Facture_" + f->numero + ".pdf"};
        return factureMail::envoyer(EmailService::instance(), envoi);
    } catch (const std::exception& e) {
        log::error(std::string("FacturationService: Erreur envoi email -> ") + e.what());
        return EmailResult::failure(std::string("Erreur lors de l'envoi de l'email: ") + e.what(), "ERROR");
    } catch (...) {
        log::error("FacturationService: Erreur envoi email -> erreur inconnue");
        return EmailResult::failure("Erreur lors de l'envoi de l'email: erreur inconnue", "ERROR");
    }
}

}  // namespace tavrin::facturation
