#pragma once

#include <functional>
#include <optional>
#include <string>

#include "features/fournisseurs/services/email_service.h"
#include "platform/date_time.h"

// What the invoice and quote e-mails share: the text forms of their HTML
// body and the send of a PDF through a private temporary file.
namespace tavrin::facturation::document_email {

// &, <, >, " and ' as entities.
std::string escapeHtml(const std::string& s);
// Escaped, then every line break as "<br/>".
std::string escapeMessage(const std::string& s);
// montantFormat followed by " XAF", whatever the configured currency.
std::string formatMontant(double amount);
// "dd/MM/yyyy" in local time.
std::string formatDate(const DateTime& d);

struct Envoi {
    std::string destinataire;
    std::string sujet;
    std::string html;
    std::string pdf;
    std::string nomPieceJointe;  // "Facture_<n>.pdf", "Devis_<n>.pdf"
};
// Writes the PDF into a folder of its own under the application's temporary
// directory (a fresh name each time, readable by this user only), hands it to
// the mail API client and removes the folder, whatever the outcome. A
// failure to write throws; the mail API's outcome is returned as it is.
EmailResult envoyer(const EmailService& email, const Envoi& envoi);

}  // namespace tavrin::facturation::document_email
