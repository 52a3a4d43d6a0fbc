/*
 * Decides how one document gets printed: in which format, after which questions and on which
 * printer. The print settings and the formats the document supports give a preferred format, which
 * the user may change in a dialog; the chosen format then decides whether the PDF is built again
 * and which configured printer applies. The decisions are static functions without state, apart
 * from a printer list shared by the whole process under a mutex. The format must be settled before
 * the printer is looked up, since ticket and A4 have a printer each.
 */
#include "core/services/print_preferences_service.h"

#include <cmath>
#include <mutex>
#include <stdexcept>

#include "core/widgets/print_format_dialog.h"
#include "features/parametres/models/parametres_impression.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/plugins/plugins.h"

namespace tavrin {

namespace {

// The mutex guards both fields. No value in printers means nothing was fetched, while an empty
// list is a valid answer and is cached like any other.
struct PrintPreferencesCache {
    std::mutex mutex;
    std::optional<std::vector<PrinterDescription>> printers;
    std::int64_t fetchedAtUs = 0;
};

// A function-local static is built on first use, and C++ makes that safe when several threads
// arrive at once.
PrintPreferencesCache& printPreferencesCache() {
    static PrintPreferencesCache cache;
    return cache;
}

}  // namespace

// What the document supports comes before the settings: an A4-only document is A4 even when only
// tickets are enabled. When both formats are enabled, or there are no settings, the caller's
// default stands.
PdfPageFormat PrintPreferencesService::resolvePreferredFormat(const Settings* settings,
                                                              const PdfPageFormat& defaultFormat, bool supportsA4,
                                                              bool supportsTicket) {
    if (supportsA4 && !supportsTicket) return PdfPageFormat::a4();
    if (supportsTicket && !supportsA4) return defaultFormat;
    if (settings && settings->formatA4Actif && !settings->formatTicketActif) return PdfPageFormat::a4();
    return defaultFormat;
}

bool PrintPreferencesService::shouldAskFormat(const Settings* settings, bool supportsA4, bool supportsTicket) {
    return settings && supportsA4 && supportsTicket && settings->formatTicketActif && settings->formatA4Actif;
}

bool PrintPreferencesService::shouldShowPrintDialog(const Settings* settings, bool supportsA4, bool supportsTicket) {
    if (settings && settings->apercu) return true;
    return shouldAskFormat(settings, supportsA4, supportsTicket);
}

// The limit itself is excluded: a width of 400 takes the ticket printer, 400.01 the A4 one.
bool PrintPreferencesService::countsAsA4(const PdfPageFormat& format) {
    return format == PdfPageFormat::a4() || format.width > 400;
}

std::string PrintPreferencesService::resolvePrinterName(const Settings* settings, const PdfPageFormat& format) {
    if (!settings) return kAskPrinter;
    return countsAsA4(format) ? settings->imprimanteA4ParDefaut : settings->imprimanteTicketParDefaut;
}

// An empty configured name does not count as asking: the job goes to a direct print, where
// resolvePrinter falls back to another printer.
bool PrintPreferencesService::shouldAskPrinter(const Settings* settings, const PdfPageFormat& format) {
    return resolvePrinterName(settings, format) == kAskPrinter;
}

std::vector<PrinterDescription> PrintPreferencesService::listPrinters() {
    auto& cache = printPreferencesCache();
    // The lock is held during the query too, so a second caller waits and then finds the fresh
    // list instead of querying again. Callers get a copy, which stays valid after the cache is
    // cleared.
    std::lock_guard guard(cache.mutex);
    const std::int64_t now = Clock::instance().nowMicrosecondsUtc();
    const auto lifetimeUs = std::chrono::duration_cast<std::chrono::microseconds>(kPrinterCacheLifetime).count();
    // The limit is strict: a list 119 s old is served, one of exactly 120 s is fetched again.
    if (cache.printers && now - cache.fetchedAtUs < lifetimeUs) return *cache.printers;
    try {
        // When the query throws, neither the list nor its time changes, so an expired list stays
        // expired and the next call asks again.
        cache.printers = plugins::printing().listPrinters();
        cache.fetchedAtUs = now;
        return *cache.printers;
    } catch (const std::exception& e) {
        log::warning(std::string("Liste des imprimantes indisponible : ") + e.what());
        return {};
    }
}

void PrintPreferencesService::clearPrinterCache() {
    auto& cache = printPreferencesCache();
    std::lock_guard guard(cache.mutex);
    cache.printers.reset();
    cache.fetchedAtUs = 0;
}

// Falls back in steps: the configured printer by name or URL, then the default one, then the first
// in the list. A configured name that matches nothing therefore still prints somewhere; only an
// empty list gives no printer.
std::optional<PrinterDescription> PrintPreferencesService::resolvePrinter(const Settings* settings,
                                                                          const PdfPageFormat& format) {
    const auto printers = listPrinters();
    if (printers.empty()) return std::nullopt;
    const std::string name = resolvePrinterName(settings, format);
    if (!name.empty() && name != kAskPrinter)
        for (const auto& p : printers)
            if (p.name == name || p.url == name) return p;
    for (const auto& p : printers)
        if (p.isDefault) return p;
    return printers.front();
}

bool PrintPreferencesService::samePageFormat(const PdfPageFormat& a, const PdfPageFormat& b) {
    // A hundredth of a point as typed (1200.01 against 1200) must count as a
    // difference, whatever the binary rounding of the two values.
    constexpr double kTolerance = 0.01 - 1e-9;
    // The comparison is strict, so a difference of 0.009 in one value still counts as the same
    // format and 0.01 does not.
    return std::fabs(a.width - b.width) < kTolerance && std::fabs(a.height - b.height) < kTolerance &&
           std::fabs(a.marginLeft - b.marginLeft) < kTolerance && std::fabs(a.marginRight - b.marginRight) < kTolerance &&
           std::fabs(a.marginTop - b.marginTop) < kTolerance && std::fabs(a.marginBottom - b.marginBottom) < kTolerance;
}

std::string PrintPreferencesService::resolvePdfData(const std::string& bytes, const PdfPageFormat& builtIn,
                                                    const PdfGenerator& generate, const PdfPageFormat& target) {
    // Nothing is remembered between calls: a preview and the job after it each run the generator.
    if (samePageFormat(builtIn, target) || !generate) return bytes;
    return generate(target);
}

void PrintPreferencesService::printPdf(QWidget* context, const std::string& title, const Settings* settings,
                                       const std::string& documentName, const std::string& pdfBytes,
                                       const PdfPageFormat& defaultFormat, const PrintJobOptions& options) const {
    const PdfPageFormat preferred =
        resolvePreferredFormat(settings, defaultFormat, options.supportsA4, options.supportsTicket);
    // Without a stated format the bytes are taken to be in the preferred one. A caller that passes
    // ticket bytes while the settings prefer A4 must therefore set fallbackPdfFormat, or the
    // ticket bytes are sent unchanged as A4.
    const PdfPageFormat builtIn = options.fallbackPdfFormat.value_or(preferred);

    PdfPageFormat chosen = preferred;
    if (shouldShowPrintDialog(settings, options.supportsA4, options.supportsTicket)) {
        // The preview callback refers to this function's locals and arguments, which is valid
        // because the dialog ends with this block, before they do.
        PrintFormatDialog dialog(context, PrintFormatDialog::Request{
                                              .title = title,
                                              .preview = settings && settings->apercu,
                                              .askFormat = shouldAskFormat(settings, options.supportsA4,
                                                                           options.supportsTicket),
                                              .supportsA4 = options.supportsA4,
                                              .supportsTicket = options.supportsTicket,
                                              .preferredFormat = preferred,
                                              .defaultFormat = defaultFormat,
                                              .documentFor =
                                                  [&](const PdfPageFormat& current) {
                                                      return resolvePdfData(pdfBytes, builtIn,
                                                                            options.onGeneratePdfData, current);
                                                  },
                                          });
        if (dialog.exec() != QDialog::Accepted) return;
        chosen = dialog.currentFormat();
    }

    const std::string data = resolvePdfData(pdfBytes, builtIn, options.onGeneratePdfData, chosen);
    Printing& printing = plugins::printing();
    // Asked about the chosen format, not the preferred one: a ticket switched to A4 in the dialog
    // follows the A4 printer's setting.
    if (shouldAskPrinter(settings, chosen)) {
        const auto target = printing.showPrintDialog(documentName, context);
        if (!target) return;
        printing.printPdf(data, *target);
        return;
    }
    const auto printer = resolvePrinter(settings, chosen);
    if (!printer) throw std::runtime_error("Aucune imprimante disponible");
    // A refused job is reported to the caller: a ticket that silently never
    // printed is worse than an error message at the counter.
    printing.printPdf(data, PrintTarget{.printerName = printer->name, .jobName = documentName});
}

std::optional<PdfPageFormat> PrintPreferencesService::chooseFormatBeforeGeneration(QWidget* context,
                                                                                   const Settings* settings,
                                                                                   const PdfPageFormat& defaultFormat,
                                                                                   const std::string& title) const {
    // The document does not exist yet, so both formats count as supported. When there is nothing
    // to ask, the caller's default is returned as it is, without going through
    // resolvePreferredFormat.
    if (!shouldAskFormat(settings, true, true)) return defaultFormat;
    // The last argument preselects A4 when the caller's default is A4.
    FormatBeforeGenerationDialog dialog(context, title, samePageFormat(defaultFormat, PdfPageFormat::a4()));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.selectedFormat();
}

}  // namespace tavrin
