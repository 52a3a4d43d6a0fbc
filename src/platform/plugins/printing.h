#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class QPainter;
class QPrinter;
class QWidget;

namespace tavrin {

class PrintingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct PrinterDescription {
    std::string name;
    std::string url;  // "ipp://localhost/printers/<name>" for the print service's queues
    std::string description;
    bool isDefault = false;
};

// Where a job goes: a named printer, or a PDF file when pdfFile is set.
struct PrintTarget {
    std::string printerName;
    std::filesystem::path pdfFile;
    std::string jobName = "Tavrin ERP";
    int copies = 1;
};

// Paints the pages of a job; call printer.newPage() between pages.
using PrintPageRenderer = std::function<void(QPainter& painter, QPrinter& printer)>;

// The printers and the system print dialog.
class Printing {
public:
    virtual ~Printing() = default;
    virtual std::vector<PrinterDescription> listPrinters() = 0;
    // Sends a ready PDF document. Throws PrintingError when the printer is
    // unknown or the print service refuses the job.
    virtual void printPdf(const std::string& pdfBytes, const PrintTarget& target) = 0;
    // Paints pages through the print engine, to a printer or to a PDF file.
    virtual void printPages(const PrintTarget& target, const PrintPageRenderer& render) = 0;
    // The system print dialog: the chosen printer and copies, none when cancelled.
    virtual std::optional<PrintTarget> showPrintDialog(const std::string& jobName, QWidget* parent) = 0;
};

// Qt Print Support over CUPS. A ready PDF goes to the queue as it is
// (CUPS takes PDF and converts it for the printer) through `lp`.
class QtPrinting : public Printing {
public:
    std::vector<PrinterDescription> listPrinters() override;
    void printPdf(const std::string& pdfBytes, const PrintTarget& target) override;
    void printPages(const PrintTarget& target, const PrintPageRenderer& render) override;
    std::optional<PrintTarget> showPrintDialog(const std::string& jobName, QWidget* parent) override;
};

}  // namespace tavrin
