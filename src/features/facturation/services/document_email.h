#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "features/fournisseurs/services/email_service.h"
#include "platform/date_time.h"

namespace tavrin {
class IsarDatabaseService;
}
class QTemporaryDir;

// What the invoice and quote e-mails share: their recipient, the parts and
// text forms of their HTML body, and the send of a PDF through a private
// temporary file.
namespace tavrin::facturation::document_email {

// &, <, >, " and ' as entities.
std::string escapeHtml(const std::string& s);
// Escaped, then every line break as "<br/>".
std::string escapeMessage(const std::string& s);
// montantFormat followed by " XAF", whatever the configured currency.
std::string formatMontant(double amount);
// "dd/MM/yyyy" in local time.
std::string formatDate(const DateTime& d);

// The head and style sheet of a document e-mail, in the document's colour.
std::string enTete(const std::string& couleur);
// The body's opening: the coloured block with the title and the number, the
// greeting, then the sender's message, or the line that presents the
// attached document ("notre devis", "notre facture"). numero is escaped.
std::string ouverture(const std::string& titre, const std::string& numero, const std::string& clientNom,
                      const std::optional<std::string>& message, const std::string& presentation);
// The contact line, the signature and the footer that close the body: signed
// by the company of the loaded settings (by the application's name while it
// has none).
std::string cloture();
std::string cloture(const std::string& entreprise);

// The recipient: the document's own address, else its client's ("" when
// neither has one).
std::string destinataire(const std::optional<std::string>& adresseDocument, IsarDatabaseService& db,
                         const std::string& clientId);
// The refusal of a document without a recipient.
EmailResult sansDestinataire();
// Runs send; what it throws becomes an "ERROR" result, logged under the
// service's name.
EmailResult envoiProtege(const char* service, const std::function<EmailResult()>& send);

// A PDF written into a folder of its own under the application's temporary
// directory (a fresh name each time, readable by this user only), removed
// with the object whatever happened meanwhile. A failure to write throws.
class PdfTemporaire {
public:
    PdfTemporaire(const std::string& pdf, const std::string& nomFichier);
    ~PdfTemporaire();
    PdfTemporaire(PdfTemporaire&&) noexcept;
    PdfTemporaire& operator=(PdfTemporaire&&) = delete;
    const std::filesystem::path& chemin() const { return chemin_; }

private:
    std::unique_ptr<QTemporaryDir> dossier_;
    std::filesystem::path chemin_;
};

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
