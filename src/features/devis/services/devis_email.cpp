/*
 * Sends a stored quote to its client by e-mail, with the PDF attached. The quote is read by its
 * id, a recipient is looked for, and only then are the HTML body and the PDF built and handed to
 * the mail service. The quote's status is left as it is: envoyerDevis changes that separately.
 */
#include "core/database/isar_database_service_native.h"
#include "features/devis/services/devis_pdf_service.h"
#include "features/devis/services/devis_service.h"
#include "features/facturation/services/document_email.h"

namespace tavrin::devis {

namespace devisMail = facturation::document_email;

namespace {

std::string genererContenuEmailDevis(const Devis& d, const std::optional<std::string>& message) {
    // Values joined directly into the markup below are escaped first; the validity is kept in a
    // variable because the body shows it twice.
    const std::string numero = devisMail::escapeHtml(d.numero);
    const std::string validite = devisMail::escapeHtml(devisMail::formatDate(d.dateValidite));
    std::string h = devisMail::enTete("#9C27B0");
    h += devisMail::ouverture("Devis", numero, d.clientNom, message, "notre devis");
    h += "<div class=\"info-box\"><p><strong>Détails du devis :</strong></p><ul>";
    h += "<li>Date d'émission : " + devisMail::escapeHtml(devisMail::formatDate(d.dateDevis)) + "</li>";
    h += "<li>Date de validité : " + validite + "</li>";
    h += "<li>Montant total TTC : " + devisMail::escapeHtml(devisMail::formatMontant(d.totalTTC())) + "</li>";
    h += "</ul></div>";
    h += "<p>Ce devis est valable jusqu'au <strong>" + validite + "</strong>.</p>";
    h += devisMail::cloture();
    return h;
}

}  // namespace

EmailResult DevisService::envoyerDevisParEmail(const std::string& id, const std::optional<std::string>& message) {
    return devisMail::envoiProtege("DevisService", [&]() -> EmailResult {
        const auto d = getDevisById(id);
        if (!d) return EmailResult::failure("Devis non trouvé", "NOT_FOUND");
        // The lookup gets the quote's own address along with the client's id and the database. An
        // empty result ends here, before a PDF is rendered for nobody.
        const std::string destinataire = devisMail::destinataire(d->clientEmail, db(), d->clientId);
        if (destinataire.empty()) return devisMail::sansDestinataire();
        // Subject and file name take the plain number, as they aren't HTML: DEV-2026-00007 gives
        // "Devis_DEV-2026-00007.pdf".
        return devisMail::envoyer(EmailService::instance(), {.destinataire = destinataire,
                                                             .sujet = "Devis N° " + d->numero,
                                                             .html = genererContenuEmailDevis(*d, message),
                                                             .pdf = DevisPdfService().generateDevisPdf(*d),
                                                             .nomPieceJointe = "Devis_" + d->numero + ".pdf"});
    });
}

}  // namespace tavrin::devis
