/*
 * Hands finished PDF bytes to the installed share sink, which by default asks for a place with a
 * save dialog and writes the file there. The sink is process-wide state behind a mutex, created on
 * first use.
 */
#include "platform/pdf/pdf_share.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

#include <mutex>

#include "platform/atomic_file.h"

namespace tavrin::pdf {

namespace pdf_share_detail {

std::mutex& sinkMutex() {
    static std::mutex m;
    return m;
}

// Returns a reference to the shared pointer itself, so callers must hold sinkMutex() while they
// read or replace it.
std::shared_ptr<ShareSink>& sink() {
    static std::shared_ptr<ShareSink> s = std::make_shared<SaveDialogShareSink>();
    return s;
}

}  // namespace pdf_share_detail

// For example "a/b:c.pdf" becomes "a_b_c.pdf", while "..." loses all its dots and becomes
// "document.pdf".
std::string safeShareFileName(const std::string& proposed) {
    QString name = QString::fromStdString(proposed);
    for (QChar& c : name) {
        const char16_t u = c.unicode();
        if (u < 32 || u == '/' || u == '\\' || u == ':' || u == '*' || u == '?' || u == '"' || u == '<' || u == '>' ||
            u == '|')
            c = QLatin1Char('_');
    }
    while (name.startsWith(QLatin1Char('.'))) name.remove(0, 1);
    name = name.trimmed();
    if (name.isEmpty()) name = QStringLiteral("document.pdf");
    return name.toStdString();
}

bool SaveDialogShareSink::share(QWidget* context, const std::string& bytes, const std::string& fileName) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty()) folder = QDir::homePath();
    const QString chosen = QFileDialog::getSaveFileName(
        context, QStringLiteral("Enregistrer le document"),
        QDir(folder).filePath(QString::fromStdString(fileName)), QStringLiteral("Documents PDF (*.pdf)"));
    if (chosen.isEmpty()) return false;
    writeFileAtomically(chosen.toStdString(), bytes);
    return true;
}

bool sharePdf(QWidget* context, const std::string& bytes, const std::string& fileName) {
    std::shared_ptr<ShareSink> s;
    {
        const std::lock_guard lock(pdf_share_detail::sinkMutex());
        // Copying the pointer keeps the sink alive if it is replaced meanwhile, and lets the lock
        // go before a dialog that may stay open for long.
        s = pdf_share_detail::sink();
    }
    return s->share(context, bytes, safeShareFileName(fileName));
}

void setShareSink(std::shared_ptr<ShareSink> sink) {
    const std::lock_guard lock(pdf_share_detail::sinkMutex());
    // A null sink brings the save dialog back, so sharePdf() has a sink to call.
    pdf_share_detail::sink() = sink ? std::move(sink) : std::make_shared<SaveDialogShareSink>();
}

}  // namespace tavrin::pdf
