/*
 * Builds the HTML of a document's email and sends it with the PDF attached. The body is made in
 * three parts that must be joined in order: enTete opens the page, ouverture opens the content
 * block, and cloture closes both. envoyer puts the PDF in a temporary folder that lasts as long as
 * the sending call. envoiProtege wraps a send so that an exception becomes a failed EmailResult.
 */
#include "features/facturation/services/document_email.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <exception>
#include <stdexcept>

#include "core/currency/app_constants.h"
#include "core/database/isar_database_service_native.h"
#include "features/facturation/services/document_pdf_blocks.h"
#include "platform/app_folders.h"
#include "platform/log.h"

namespace tavrin::facturation::document_email {

namespace {
std::string emailTwoDigits(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }
}  // namespace

// Works in one pass over the source, so the "&" of an entity just written is not escaped again:
// "a<b" gives "a&lt;b". Other bytes are copied as they are, which keeps UTF-8 letters whole.
std::string escapeHtml(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (const char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

// Escaping comes first; done afterwards, it would turn the <br/> tags added here into visible
// text.
std::string escapeMessage(const std::string& s) {
    const std::string e = escapeHtml(s);
    std::string out;
    out.reserve(e.size());
    for (std::size_t i = 0; i < e.size(); ++i) {
        if (e[i] == '\r') {
            // Skips the second half of a Windows line end, so that "a\r\nb" gets one break and not
            // two.
            if (i + 1 < e.size() && e[i + 1] == '\n') ++i;
            out += "<br/>";
        } else if (e[i] == '\n') {
            out += "<br/>";
        } else {
            out += e[i];
        }
    }
    return out;
}

std::string formatMontant(double amount) { return AppConstants::montantFormat().format(amount) + " XAF"; }

// Converted to local time first, because close to midnight the UTC day can differ from the user's.
std::string formatDate(const DateTime& d) {
    const DateTime l = d.toLocal();
    return emailTwoDigits(l.day()) + "/" + emailTwoDigits(l.month()) + "/" + std::to_string(l.year());
}

// Throws when the folder or the file cannot be made, or when fewer bytes than the PDF holds are
// written. The destructor does not run in that case, but dossier_ is already a complete member and
// removes the folder itself.
PdfTemporaire::PdfTemporaire(const std::string& pdf, const std::string& nomFichier) {
    const QString base = QString::fromStdString(temporaryDirectory().string());
    dossier_ = std::make_unique<QTemporaryDir>(QDir(base).filePath(QStringLiteral("envoi-email-XXXXXX")));
    if (!dossier_->isValid())
        throw std::runtime_error("dossier temporaire indisponible: " + dossier_->errorString().toStdString());
    const QString path = dossier_->filePath(QString::fromStdString(nomFichier));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) ||
        f.write(pdf.data(), static_cast<qint64>(pdf.size())) != static_cast<qint64>(pdf.size()))
        throw std::runtime_error("écriture du fichier temporaire impossible: " + f.errorString().toStdString());
    chemin_ = path.toStdString();
}

// The source is left with a null dossier_, which its destructor checks, so the folder is removed
// once.
PdfTemporaire::PdfTemporaire(PdfTemporaire&& autre) noexcept
    : dossier_(std::move(autre.dossier_)), chemin_(std::move(autre.chemin_)) {}

PdfTemporaire::~PdfTemporaire() {
    if (!dossier_) return;
    // Automatic removal is turned off so that the explicit remove() is the only attempt and its
    // failure can be logged.
    dossier_->setAutoRemove(false);
    if (!dossier_->remove()) log::warning("Erreur suppression fichier temporaire: " + chemin_.string());
}

// The temporary file lives until the return value is ready, so it is on disk for the whole call to
// the mail service.
EmailResult envoyer(const EmailService& email, const Envoi& envoi) {
    // The folder's name is the unique part; the file inside it keeps a
    // fixed name that owes nothing to the document's number.
    const PdfTemporaire fichier(envoi.pdf, "document.pdf");
    return email.envoyerEmailAvecPieceJointe(envoi.html, envoi.destinataire, fichier.chemin(), envoi.nomPieceJointe,
                                             envoi.sujet);
}

std::string enTete(const std::string& couleur) {
    return "<!DOCTYPE html><html><head><meta charset=\"UTF-8\"><style>"
           "body{font-family:Arial,sans-serif;line-height:1.6;color:#333;}"
           ".header{background:" + couleur + ";color:white;padding:20px;text-align:center;}"
           ".content{padding:20px;}"
           ".info-box{background:#f5f5f5;padding:15px;border-radius:5px;margin:15px 0;}"
           ".footer{background:#f5f5f5;padding:15px;text-align:center;font-size:12px;color:#666;}"
           ".highlight{color:" + couleur + ";font-weight:bold;}"
           "</style></head><body>";
}

// A message from the user replaces the standard sentence but not the greeting. An absent message
// and an empty one are treated alike.
std::string ouverture(const std::string& titre, const std::string& numero, const std::string& clientNom,
                      const std::optional<std::string>& message, const std::string& presentation) {
    std::string h = "<div class=\"header\"><h1>" + titre + "</h1><p>N° " + numero + "</p></div>";
    h += "<div class=\"content\">";
    h += "<p>Bonjour <strong>" + escapeHtml(clientNom) + "</strong>,</p>";
    if (message && !message->empty())
        h += "<p>" + escapeMessage(*message) + "</p>";
    else
        h += "<p>Veuillez trouver ci-joint " + presentation + " <span class=\"highlight\">N° " + numero + "</span>.</p>";
    return h;
}

std::string cloture() { return cloture(document_pdf::seller().raisonSociale); }

std::string cloture(const std::string& entreprise) {
    // Signed by the company that sends the document, as its PDF names it.
    const std::string signataire = entreprise.empty() ? std::string("TAVRIN ERP") : escapeHtml(entreprise);
    return "<p>Pour toute question ou information complémentaire, n'hésitez pas à nous contacter.</p>"
           "<p>Cordialement,<br/><strong>L'équipe " + signataire + "</strong></p>"
           "</div><div class=\"footer\"><p>Ce message a été généré automatiquement par TAVRIN ERP.</p></div>"
           "</body></html>";
}

// The document's own address wins over the client's. An empty one counts as missing, and the
// result is empty when the client is unknown or has no address either.
std::string destinataire(const std::optional<std::string>& adresseDocument, IsarDatabaseService& db,
                         const std::string& clientId) {
    std::string adresse = adresseDocument.value_or("");
    if (adresse.empty()) {
        if (const auto client = db.getClientById(clientId)) adresse = client->email.value_or("");
    }
    return adresse;
}

// Has its own code, "NO_EMAIL", which tells a missing address from the "ERROR" of a failed send.
EmailResult sansDestinataire() {
    return EmailResult::failure("Aucune adresse email disponible pour ce client", "NO_EMAIL");
}

// A failure that send returns passes through unchanged and is not logged here; only exceptions are
// logged and converted. The last handler covers thrown values that do not derive from
// std::exception.
EmailResult envoiProtege(const char* service, const std::function<EmailResult()>& send) {
    try {
        return send();
    } catch (const std::exception& e) {
        log::error(std::string(service) + ": Erreur envoi email -> " + e.what());
        return EmailResult::failure(std::string("Erreur lors de l'envoi de l'email: ") + e.what(), "ERROR");
    } catch (...) {
        log::error(std::string(service) + ": Erreur envoi email -> erreur inconnue");
        return EmailResult::failure("Erreur lors de l'envoi de l'email: erreur inconnue", "ERROR");
    }
}

}  // namespace tavrin::facturation::document_email
