/*
 * Builds two dialogs that ask for a print format, and the scrolling view that turns PDF bytes into
 * page images. In PrintFormatDialog a click on the selector goes through setCurrent, which asks
 * the request's documentFor for the bytes in the new format and hands them to the preview.
 * FormatBeforeGenerationDialog only records the choice. Both close through accept or reject, and
 * the caller reads the chosen format from the dialog afterwards.
 */
#include "core/widgets/print_format_dialog.h"

#include <QButtonGroup>

#include <algorithm>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPixmap>
#include <QPushButton>
#include <QTemporaryFile>
#include <QVBoxLayout>

namespace tavrin {

namespace {

constexpr int kPrintFormatPreviewMaxWidth = 680;
constexpr int kPrintFormatPreviewMaxHeight = 480;

// Two exclusive buttons side by side, drawn as one segmented control.
QWidget* printFormatSelector(QWidget* parent, bool withTicket, bool withA4, bool a4Selected,
                             const std::function<void(bool a4)>& onChoose) {
    auto* box = new QWidget(parent);
    box->setObjectName("formatSelector");
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* group = new QButtonGroup(box);
    group->setExclusive(true);
    auto add = [&](const char* name, const QString& text, bool a4) {
        auto* b = new QPushButton(text, box);
        b->setObjectName(name);
        b->setCheckable(true);
        // With a4Selected true, the ticket button compares false with true and stays up, while the
        // A4 button starts checked.
        b->setChecked(a4 == a4Selected);
        group->addButton(b);
        row->addWidget(b);
        // The callback is copied into the lambda because the parameter is a reference that ends
        // with this call, while the button lives on. clicked comes from a click and not from
        // setChecked, so the initial state above does not call onChoose.
        QObject::connect(b, &QPushButton::clicked, box, [onChoose, a4] { onChoose(a4); });
    };
    if (withTicket) add("formatTicketButton", QStringLiteral("Format Ticket"), false);
    if (withA4) add("formatA4Button", QStringLiteral("Format A4"), true);
    return box;
}

QLabel* printFormatPrompt(QWidget* parent) {
    auto* label = new QLabel(QStringLiteral("Choisissez le format d'impression"), parent);
    label->setObjectName("formatPrompt");
    return label;
}

// The dialog's title line, above its content.
QLabel* printFormatTitle(QWidget* parent, const std::string& text) {
    auto* title = new QLabel(QString::fromStdString(text), parent);
    title->setObjectName("title");
    QFont font = title->font();
    font.setBold(true);
    font.setPixelSize(18);
    title->setFont(font);
    return title;
}

// "Annuler" then the dialog's main button, on the right; Enter takes the main one.
QHBoxLayout* printFormatButtons(QDialog* dialog, const char* acceptName, const QString& acceptText) {
    // Created without a parent: the caller's addLayout takes it over.
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Annuler"), dialog);
    cancel->setObjectName("cancelButton");
    auto* accept = new QPushButton(acceptText, dialog);
    accept->setObjectName(acceptName);
    accept->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(accept, &QPushButton::clicked, dialog, &QDialog::accept);
    return buttons;
}

}  // namespace

PdfPreview::PdfPreview(QWidget* parent) : QScrollArea(parent) {
    setObjectName("preview");
    setMaximumSize(kPrintFormatPreviewMaxWidth, kPrintFormatPreviewMaxHeight);
    // Lets the page column follow the size of its labels and of the viewport; otherwise it would
    // keep the size it had when set.
    setWidgetResizable(true);
    pages_ = new QWidget(this);
    pagesLayout_ = new QVBoxLayout(pages_);
    pagesLayout_->setSpacing(8);
    // A document shorter than the view stays at the top instead of being spread over the height.
    pagesLayout_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setWidget(pages_);
    pages_->setStyleSheet(QStringLiteral("background: #E0E0E0;"));
}

void PdfPreview::setDocument(const std::string& pdfBytes) {
    // takeAt hands over the item, and deleting an item does not delete its widget, so both are
    // deleted here. The old pages are gone before the first new one is added.
    while (QLayoutItem* item = pagesLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Cleared before loading, so an unreadable document leaves no sizes of the previous one
    // behind.
    pageSizes_.clear();

    // A file, not a buffer: loading from a file is done when load() returns.
    QTemporaryFile file;
    // Declared after the file, so it is destroyed first, while the temporary file still exists.
    QPdfDocument document;
    // The document opens the file by name, so the bytes must have left the write buffer first,
    // hence the flush. If opening, writing in full or flushing fails, load is skipped, the status
    // never becomes Ready and the error line below is shown.
    if (file.open() && file.write(pdfBytes.data(), static_cast<qint64>(pdfBytes.size())) ==
                           static_cast<qint64>(pdfBytes.size()) &&
        file.flush())
        document.load(file.fileName());
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() == 0) {
        auto* label = new QLabel(QStringLiteral("Aperçu indisponible"), pages_);
        label->setObjectName("previewError");
        pagesLayout_->addWidget(label);
        return;
    }
    const double fitWidth = kPrintFormatPreviewMaxWidth - 40;
    for (int i = 0; i < document.pageCount(); ++i) {
        const QSizeF points = document.pagePointSize(i);
        // Kept in points, before scaling, and in page order.
        pageSizes_.push_back(points);
        // A4 fills the width; a narrow ticket stays at a reading size
        // instead of being blown up to the preview's width.
        const double scale = std::min(fitWidth / std::max(1.0, points.width()), 1.5);
        const QSize size(static_cast<int>(points.width() * scale), static_cast<int>(points.height() * scale));
        // The rendered page is transparent where nothing is drawn: lay it on paper.
        QImage page(size, QImage::Format_ARGB32_Premultiplied);
        // A QImage made from a size starts with undefined pixels, so the fill must come before any
        // drawing.
        page.fill(Qt::white);
        QPainter painter(&page);
        painter.drawImage(0, 0, document.render(i, size));
        // Ends the painting before the image is read for the pixmap.
        painter.end();
        auto* label = new QLabel(pages_);
        label->setPixmap(QPixmap::fromImage(page));
        pagesLayout_->addWidget(label);
    }
}

// current_ is initialised from request_, not from the parameter, which has been moved from by
// then. This relies on request_ being declared before current_ in the class.
PrintFormatDialog::PrintFormatDialog(QWidget* parent, Request request)
    : QDialog(parent), request_(std::move(request)), current_(request_.preferredFormat) {
    setObjectName("printFormatDialog");
    setWindowTitle(QString::fromStdString(request_.title));
    setFixedWidth(request_.preview ? 720 : 420);

    auto* outer = new QVBoxLayout(this);
    outer->addWidget(printFormatTitle(this, request_.title));

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName("content");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMaximumHeight(request_.preview ? 560 : 180);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (request_.askFormat) {
        column->addWidget(printFormatPrompt(content));
        column->addSpacing(8);
        column->addWidget(printFormatSelector(content, request_.supportsTicket, request_.supportsA4,
                                              current_ == PdfPageFormat::a4(), [this](bool a4) {
                                                  setCurrent(a4 ? PdfPageFormat::a4() : request_.defaultFormat);
                                              }));
    }
    if (request_.preview) {
        if (request_.askFormat) column->addSpacing(12);
        preview_ = new PdfPreview(content);
        // PdfPreview caps its own height at the same value, so the preview is exactly 480 high
        // here and longer documents scroll inside it.
        preview_->setMinimumHeight(kPrintFormatPreviewMaxHeight);
        column->addWidget(preview_);
        // Filled directly: setCurrent would return early, since the format is already the current
        // one.
        preview_->setDocument(request_.documentFor(current_));
    }
    column->addStretch();
    scroll->setWidget(content);
    // Open at the content's height, up to the limit; beyond it the content scrolls.
    scroll->setMinimumHeight(std::min(content->sizeHint().height(), scroll->maximumHeight()));
    outer->addWidget(scroll);

    outer->addLayout(printFormatButtons(this, "printButton", QStringLiteral("Imprimer")));
}

void PrintFormatDialog::setCurrent(const PdfPageFormat& format) {
    // A click on the button already checked also arrives here; returning early avoids building and
    // rendering the same document again.
    if (format == current_) return;
    // Set even without a preview, because currentFormat() answers from it.
    current_ = format;
    if (preview_) preview_->setDocument(request_.documentFor(current_));
}

FormatBeforeGenerationDialog::FormatBeforeGenerationDialog(QWidget* parent, const std::string& title, bool a4Selected)
    : QDialog(parent), a4_(a4Selected) {
    setObjectName("formatBeforeGenerationDialog");
    setMinimumWidth(420);
    setWindowTitle(QString::fromStdString(title));
    auto* column = new QVBoxLayout(this);
    column->addWidget(printFormatTitle(this, title));
    column->addWidget(printFormatPrompt(this));
    // a4_ starts from the same a4Selected as the checked button, so accepting without a click
    // gives the format on display.
    column->addWidget(printFormatSelector(this, true, true, a4Selected, [this](bool a4) { a4_ = a4; }));

    column->addLayout(printFormatButtons(this, "continueButton", QStringLiteral("Continuer")));
}

}  // namespace tavrin
