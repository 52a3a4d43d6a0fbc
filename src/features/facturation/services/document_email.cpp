#include "features/facturation/services/document_email.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <stdexcept>

#include "core/currency/app_constants.h"
#include "platform/app_folders.h"
#include "platform/log.h"

namespace tavrin::facturation::document_email {

namespace {
std::string emailTwoDigits(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }
}  // namespace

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

std::string escapeMessage(const std::string& s) {
    const std::string e = escapeHtml(s);
    std::string out;
    out.reserve(e.size());
    for (std::size_t i = 0; i < e.size(); ++i) {
        if (e[i] == '\r') {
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

std::string formatDate(const DateTime& d) {
    const DateTime l = d.toLocal();
    return emailTwoDigits(l.day()) + "/" + emailTwoDigits(l.month()) + "/" + std::to_string(l.year());
}

EmailResult envoyer(const EmailService& email, const Envoi& envoi) {
    const QString base = QString::fromStdString(temporaryDirectory().string());
    QTemporaryDir dir(QDir(base).filePath(QStringLiteral("envoi-email-XXXXXX")));
    if (!dir.isValid()) throw std::runtime_error("dossier temporaire indisponible: " + dir.errorString().toStdString());
    // The folder's name is the unique part; the file inside it keeps a
    // fixed name that owes nothing to the document's number.
    const QString path = dir.filePath(QStringLiteral("document.pdf"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) ||
            f.write(envoi.pdf.data(), static_cast<qint64>(envoi.pdf.size())) != static_cast<qint64>(envoi.pdf.size()))
            throw std::runtime_error("écriture du fichier temporaire impossible: " + f.errorString().toStdString());
    }
    const EmailResult result = email.envoyerEmailAvecPieceJointe(envoi.html, envoi.destinataire,
                                                                 path.toStdString(), envoi.nomPieceJointe, envoi.sujet);
    dir.setAutoRemove(false);
    if (!dir.remove()) log::warning("Erreur suppression fichier temporaire: " + path.toStdString());
    return result;
}

}  // namespace tavrin::facturation::document_email
