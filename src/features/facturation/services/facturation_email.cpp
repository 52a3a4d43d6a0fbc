/*
 * Sends a stored invoice to its client as an HTML message with the PDF attached. The invoice is
 * loaded once, and the recipient, the body and the PDF are all made from that copy, so they agree
 * with each other. Refusals are returned as results before a body or a PDF is built.
 */
#include "core/database/isar_database_service_native.h"
#include "features/facturation/services/document_email.h"
#include "features/facturation/services/facturation_service.h"
#include "features/facturation/services/pdf_service.h"

namespace tavrin::facturation {

namespace factureMail = document_email;

namespace {

std::string genererContenuEmailFacture(const Facture& f, const std::optional<std::string>& message) {
    // Escaped here because ouverture takes the number ready for HTML, while the client's name and
    // the message are handed over raw.
    const std::string numero = factureMail::escapeHtml(f.numero);
    std::string h = factureMail::enTete("#1565C0");
    h += factureMail::ouverture("Facture", numero, f.clientNom, message, "notre facture");
    // Kept in a variable so that the amount listed and the closing sentence rest on the same
    // figure.
    const double restant = f.montantRestant();
    h += "<div class=\"info-box\"><p><strong>Détails de la facture :</strong></p><ul>";
    h += "<li>Date d'émission : " + factureMail::escapeHtml(factureMail::formatDate(f.dateFacture)) + "</li>";
    h += "<li>Date d'échéance : " + factureMail::escapeHtml(factureMail::formatDate(f.dateEcheance)) + "</li>";
    h += "<li>Montant total TTC : " + factureMail::escapeHtml(factureMail::formatMontant(f.totalTTC())) + "</li>";
    h += "<li>Montant restant dû : " + factureMail::escapeHtml(factureMail::formatMontant(restant)) + "</li>";
    h += "</ul></div>";
    // A balance of zero, or below it after an overpayment, gets the thanks; 2219.75 still due gets
    // the request to pay.
    h += restant > 0 ? "<p>Merci de bien vouloir procéder au règlement dans les meilleurs délais.</p>"
                     : "<p>Nous vous remercions pour votre règlement.</p>";
    h += factureMail::cloture();
    return h;
}

}  // namespace

EmailResult FacturationService::envoyerFactureParEmail(const std::string& factureId,
                                                       const std::optional<std::string>& message) {
    // The whole work runs inside the guard, so an exception from the lookup, the PDF or the send
    // also reaches the caller as a result.
    return factureMail::envoiProtege("FacturationService", [&]() -> EmailResult {
        const auto f = getFactureById(factureId);
        if (!f) return EmailResult::failure("Facture non trouvée", "NOT_FOUND");
        const std::string destinataire = factureMail::destinataire(f->clientEmail, db(), f->clientId);
        if (destinataire.empty()) return factureMail::sansDestinataire();
        // The subject and the file name use the raw number, since neither is HTML.
        return factureMail::envoyer(EmailService::instance(), {.destinataire = destinataire,
                                                               .sujet = "Facture N° " + f->numero,
                                                               .html = genererContenuEmailFacture(*f, message),
                                                               .pdf = PdfService().generateInvoicePdf(*f),
                                                               .nomPieceJointe = "Facture_" + f->numero + ".pdf"});
    });
}

}  // namespace tavrin::facturation
