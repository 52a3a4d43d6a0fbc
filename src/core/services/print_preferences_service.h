#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/pdf_page_format.h"
#include "platform/plugins/printing.h"

class QWidget;

namespace tavrin {

namespace parametres {
struct ParametresImpression;
}

// Builds the document again in another page format.
using PdfGenerator = std::function<std::string(const PdfPageFormat& format)>;

// The options of one print job beyond its document.
struct PrintJobOptions {
    // The format the bytes were built in; none: the preferred format.
    std::optional<PdfPageFormat> fallbackPdfFormat{};
    PdfGenerator onGeneratePdfData{};
    bool supportsA4 = true;
    bool supportsTicket = true;
};

// Applies the print settings to one job: ticket or A4 format, the format and
// preview dialog when the settings ask for it, the PDF built again when the
// chosen format is not the one it was built in, and the system print dialog
// ("demander") or a direct print on the configured printer. Printers come
// from the platform's print service, cached 120 s for the whole process.
class PrintPreferencesService {
public:
    using Settings = parametres::ParametresImpression;
    static constexpr std::chrono::seconds kPrinterCacheLifetime{120};
    static constexpr const char* kAskPrinter = "demander";

    // Throws std::runtime_error("Aucune imprimante disponible") when a direct
    // print finds no printer, and PrintingError when the print service
    // refuses the job. A cancelled dialog prints nothing and returns.
    void printPdf(QWidget* context, const std::string& title, const Settings* settings,
                  const std::string& documentName, const std::string& pdfBytes, const PdfPageFormat& defaultFormat,
                  const PrintJobOptions& options = {}) const;

    // The format to build a document in before it exists; none when cancelled.
    std::optional<PdfPageFormat> chooseFormatBeforeGeneration(QWidget* context, const Settings* settings,
                                                              const PdfPageFormat& defaultFormat,
                                                              const std::string& title) const;

    static PdfPageFormat resolvePreferredFormat(const Settings* settings, const PdfPageFormat& defaultFormat,
                                                bool supportsA4 = true, bool supportsTicket = true);
    static bool shouldAskFormat(const Settings* settings, bool supportsA4 = true, bool supportsTicket = true);
    static bool shouldShowPrintDialog(const Settings* settings, bool supportsA4 = true, bool supportsTicket = true);
    // A format equal to A4, or wider than 400 points, takes the A4 printer.
    static bool countsAsA4(const PdfPageFormat& format);
    static std::string resolvePrinterName(const Settings* settings, const PdfPageFormat& format);
    static bool shouldAskPrinter(const Settings* settings, const PdfPageFormat& format);

    // The print service's printers, from the cache when it is recent; a
    // failing query gives an empty list and caches nothing.
    static std::vector<PrinterDescription> listPrinters();
    static std::optional<PrinterDescription> resolvePrinter(const Settings* settings, const PdfPageFormat& format);
    static void clearPrinterCache();

    // Equal within 0.01 point in each dimension and margin.
    static bool samePageFormat(const PdfPageFormat& a, const PdfPageFormat& b);
    // The bytes themselves when they are already in the target format or
    // cannot be built again; else the document built for the target.
    static std::string resolvePdfData(const std::string& bytes, const PdfPageFormat& builtIn,
                                      const PdfGenerator& generate, const PdfPageFormat& target);
};

}  // namespace tavrin
