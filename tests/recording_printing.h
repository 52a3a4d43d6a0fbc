#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/plugins/plugin_registry.h"
#include "platform/plugins/printing.h"

namespace tavrin::testing {

// Stands in for the print service, which this machine does not have: it
// lists the printers a test gives it, records every job sent to a named
// printer, and answers the system print dialog with "print to a PDF file",
// which it really writes through the Qt print layer so the test can read it back.
class RecordingPrinting : public Printing {
public:
    struct Job {
        std::string pdfBytes;
        PrintTarget target;
    };

    std::vector<PrinterDescription> printers;
    bool failListing = false;
    int listCalls = 0;
    // The dialog's answer: a PDF file, or none for a cancelled dialog.
    std::optional<std::filesystem::path> dialogPdfFile;
    int dialogCalls = 0;
    std::vector<Job> jobs;

    std::vector<PrinterDescription> listPrinters() override {
        ++listCalls;
        if (failListing) throw PrintingError("service d'impression injoignable");
        return printers;
    }
    void printPdf(const std::string& pdfBytes, const PrintTarget& target) override {
        if (!target.pdfFile.empty()) {
            QtPrinting().printPdf(pdfBytes, target);
            return;
        }
        jobs.push_back({pdfBytes, target});
    }
    void printPages(const PrintTarget& target, const PrintPageRenderer& render) override {
        QtPrinting().printPages(target, render);
    }
    std::optional<PrintTarget> showPrintDialog(const std::string& jobName, QWidget*) override {
        ++dialogCalls;
        if (!dialogPdfFile) return std::nullopt;
        return PrintTarget{.pdfFile = *dialogPdfFile, .jobName = jobName};
    }
};

// Publishes a recording print service in the process's registry for one
// scope (plugins::printing() then answers it), and empties the registry after.
class ScopedRecordingPrinting {
public:
    ScopedRecordingPrinting() : printing(std::make_shared<RecordingPrinting>()) {
        PluginRegistry::global().registrarForPlugin("RecordingPrinting").publish<Printing>(printing);
    }
    ~ScopedRecordingPrinting() { PluginRegistry::global().clear(); }
    ScopedRecordingPrinting(const ScopedRecordingPrinting&) = delete;
    ScopedRecordingPrinting& operator=(const ScopedRecordingPrinting&) = delete;

    RecordingPrinting* operator->() const { return printing.get(); }
    std::shared_ptr<RecordingPrinting> printing;
};

}  // namespace tavrin::testing
