/*
 * Prints ready PDF bytes or pages drawn by a callback, to a PDF file or a named printer. In both
 * cases a file in the target takes precedence, and otherwise the printer must be known to the
 * system. Ready bytes are written unchanged or piped to the lp command, while drawn pages go
 * through QPrinter. The print dialog prints nothing itself: it returns a target for a later call.
 * Failures are reported as PrintingError with a message in French.
 */
#include "platform/plugins/printing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace tavrin {

namespace {

bool printingKnowsPrinter(const std::string& name) {
    const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(name));
    return !info.isNull();
}

void printingWritePdfFile(const std::string& bytes, const std::filesystem::path& file) {
    // QSaveFile writes to a temporary file and replaces the real one on commit, so a failed write
    // leaves an existing PDF intact. The conditions run in order and stop at the first failure,
    // whose error text goes into the message.
    QSaveFile out(QString::fromStdString(file.string()));
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()) ||
        !out.commit())
        throw PrintingError("Impossible d'écrire le fichier PDF " + file.string() + " : " +
                            out.errorString().toStdString());
}

}  // namespace

std::vector<PrinterDescription> QtPrinting::listPrinters() {
    std::vector<PrinterDescription> out;
    const QString defaultName = QPrinterInfo::defaultPrinterName();
    for (const QPrinterInfo& p : QPrinterInfo::availablePrinters()) {
        out.push_back(PrinterDescription{
            .name = p.printerName().toStdString(),
            .url = "ipp://localhost/printers/" + p.printerName().toStdString(),
            .description = p.description().toStdString(),
            .isDefault = p.isDefault() || p.printerName() == defaultName,
        });
    }
    return out;
}

void QtPrinting::printPdf(const std::string& pdfBytes, const PrintTarget& target) {
    // A file target returns before the printer checks, so it works without a printer or lp.
    if (!target.pdfFile.empty()) {
        printingWritePdfFile(pdfBytes, target.pdfFile);
        return;
    }
    if (target.printerName.empty() || !printingKnowsPrinter(target.printerName))
        throw PrintingError("Imprimante introuvable : " + target.printerName);
    const QString lp = QStandardPaths::findExecutable(QStringLiteral("lp"));
    if (lp.isEmpty()) throw PrintingError("Le service d'impression n'est pas disponible");
    QProcess process;
    // The arguments give lp the printer, the copies and the title, and the final "-" makes it read
    // the document from standard input. They are passed as a list with no shell, so spaces in a
    // job name need no quoting. A copy count of 0 or less becomes 1.
    process.start(lp, {QStringLiteral("-d"), QString::fromStdString(target.printerName), QStringLiteral("-n"),
                       QString::number(std::max(1, target.copies)), QStringLiteral("-t"),
                       QString::fromStdString(target.jobName), QStringLiteral("-")});
    if (!process.waitForStarted(10000)) throw PrintingError("Le service d'impression n'est pas disponible");
    process.write(pdfBytes.data(), static_cast<qint64>(pdfBytes.size()));
    // Closing the channel marks the end of the document; without it lp would keep waiting for more
    // input.
    process.closeWriteChannel();
    // A timeout after 60 seconds, a crash and a non-zero exit code all end in the same error,
    // completed by whatever lp wrote to its error output.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw PrintingError("L'impression a été refusée : " +
                            QString::fromLocal8Bit(process.readAllStandardError()).trimmed().toStdString());
}

void QtPrinting::printPages(const PrintTarget& target, const PrintPageRenderer& render) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QString::fromStdString(target.jobName));
    printer.setCopyCount(std::max(1, target.copies));
    if (!target.pdfFile.empty()) {
        // Format and destination must be set before the painter begins, since that is when the
        // print job opens.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(target.pdfFile.string()));
    } else {
        if (target.printerName.empty() || !printingKnowsPrinter(target.printerName))
            throw PrintingError("Imprimante introuvable : " + target.printerName);
        printer.setPrinterName(QString::fromStdString(target.printerName));
    }
    // Declared after the printer and so destroyed before it, even when render throws.
    QPainter painter;
    if (!painter.begin(&printer)) throw PrintingError("L'impression n'a pas pu commencer");
    // The first page is already open here. The callback calls newPage only between pages: once for
    // a two-page document.
    render(painter, printer);
    if (!painter.end()) throw PrintingError("L'impression n'a pas pu se terminer");
}

std::optional<PrintTarget> QtPrinting::showPrintDialog(const std::string& jobName, QWidget* parent) {
    QPrinter printer;
    printer.setDocName(QString::fromStdString(jobName));
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Imprimer"));
    // The dialog stores the user's choices in the printer object, which is read below only after
    // acceptance.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    PrintTarget target;
    target.jobName = jobName;
    target.copies = printer.copyCount();
    // Fills either the file or the printer name, never both. Printing to "a.pdf" sets pdfFile and
    // leaves printerName empty, which sends later calls down the file path.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        target.pdfFile = printer.outputFileName().toStdString();
    else
        target.printerName = printer.printerName().toStdString();
    return target;
}

}  // namespace tavrin
