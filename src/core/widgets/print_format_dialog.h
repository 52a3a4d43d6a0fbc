#pragma once

#include <QDialog>
#include <QScrollArea>
#include <QSizeF>

#include <functional>
#include <string>
#include <vector>

#include "platform/pdf_page_format.h"

class QAbstractButton;
class QPushButton;
class QVBoxLayout;

namespace tavrin {

// The pages of a PDF document drawn one under the other, scrolling, with no
// print, share or page-format controls of its own.
class PdfPreview : public QScrollArea {
    Q_OBJECT
public:
    explicit PdfPreview(QWidget* parent = nullptr);
    // An unreadable document shows a line saying so.
    void setDocument(const std::string& pdfBytes);
    // The page sizes of the document shown, in points.
    const std::vector<QSizeF>& pageSizes() const { return pageSizes_; }

private:
    QWidget* pages_;
    QVBoxLayout* pagesLayout_;
    std::vector<QSizeF> pageSizes_;
};

// The format choice and preview shown before a print job: the ticket and A4
// selector when both formats are on, the preview when the settings ask for
// it, and "Imprimer" that answers with the format chosen.
class PrintFormatDialog : public QDialog {
    Q_OBJECT
public:
    struct Request {
        std::string title;
        bool preview = false;
        bool askFormat = false;
        bool supportsA4 = true;
        bool supportsTicket = true;
        PdfPageFormat preferredFormat;
        // The caller's ticket format, chosen back by "Format Ticket".
        PdfPageFormat defaultFormat;
        // The document as it prints in a format.
        std::function<std::string(const PdfPageFormat&)> documentFor;
    };

    PrintFormatDialog(QWidget* parent, Request request);
    PdfPageFormat currentFormat() const { return current_; }

private:
    void setCurrent(const PdfPageFormat& format);

    Request request_;
    PdfPageFormat current_;
    PdfPreview* preview_ = nullptr;
};

// The format to build a document in, asked before it is built.
class FormatBeforeGenerationDialog : public QDialog {
    Q_OBJECT
public:
    FormatBeforeGenerationDialog(QWidget* parent, const std::string& title, bool a4Selected);
    // A4, or the 200 × 1400 point ticket roll.
    PdfPageFormat selectedFormat() const { return a4_ ? PdfPageFormat::a4() : PdfPageFormat::ticket(1400); }

private:
    bool a4_;
};

}  // namespace tavrin
