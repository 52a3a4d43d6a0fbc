/*
 * Shows a payment receipt as a PDF in a dialog and prints it from there. creerApercuRecuTpe
 * generates the bytes once and gives the same ones to the preview and to the print function, so
 * the paper matches the screen. The dialog itself knows only bytes, a title and a function to
 * call. apercuRecuTpe runs it, waits for it to close and frees it.
 */
#include "features/tpe/widgets/tpe_ticket_preview_dialog.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/services/print_preferences_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/print_format_dialog.h"
#include "features/tpe/services/tpe_ticket_pdf_service.h"

namespace tavrin::tpe {

namespace {

QString tpePreviewHex(QRgb c) { return QColor(c).name(); }

}  // namespace

// pdfBytes is the document's content, not a path. imprimer may be empty: the print button then
// does nothing.
TpeTicketPreviewDialog::TpeTicketPreviewDialog(const std::string& pdfBytes, const std::string& titre,
                                               std::function<void()> imprimer, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("tpeTicketPreview"));
    setWindowTitle(QString::fromStdString(titre));
    // The dialog opens at 420 by 720, already at its full height; only the width can still grow,
    // by 100.
    setMaximumSize(520, 720);
    resize(420, 720);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("tpeTicketHeader"));
    header->setAttribute(Qt::WA_StyledBackground);
    header->setStyleSheet(QStringLiteral("#tpeTicketHeader { background: %1; }").arg(tpePreviewHex(AppTheme::onSurface)));
    header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* hl = new QHBoxLayout(header);
    hl->setContentsMargins(14, 10, 8, 10);
    auto* icone = new QLabel(AppTheme::iconText("receipt_long"), header);
    icone->setFont(AppTheme::iconFont(20));
    icone->setStyleSheet(QStringLiteral("color: %1;").arg(tpePreviewHex(AppTheme::onPrimary)));
    hl->addWidget(icone);
    auto* label = new QLabel(header);
    label->setObjectName(QStringLiteral("tpeTicketTitle"));
    label->setFont(AppTheme::textFont(15, QFont::DemiBold));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(tpePreviewHex(AppTheme::onPrimary)));
    // Cut to 360 pixels with an ellipsis, measured in the label's own font, so setFont has to come
    // first. The tooltip keeps the whole title.
    label->setText(QFontMetrics(label->font()).elidedText(QString::fromStdString(titre), Qt::ElideRight, 360));
    label->setToolTip(QString::fromStdString(titre));
    hl->addWidget(label, 1);
    auto* fermerHaut = new QPushButton(AppTheme::icon("close", QColor(AppTheme::onPrimary), 20), QString(), header);
    fermerHaut->setObjectName(QStringLiteral("tpeTicketClose"));
    fermerHaut->setFlat(true);
    fermerHaut->setToolTip(QStringLiteral("Fermer"));
    // The cross, the button below and Escape all end in reject(), which this class leaves as
    // QDialog has it.
    connect(fermerHaut, &QPushButton::clicked, this, &QDialog::reject);
    hl->addWidget(fermerHaut);
    layout->addWidget(header);

    preview_ = new PdfPreview(this);
    preview_->setObjectName(QStringLiteral("tpeTicketPdf"));
    // The receipt on white, like the roll it prints on.
    preview_->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget, QScrollArea > QWidget > QWidget "
                                           "{ background: %1; border: none; }")
                                .arg(tpePreviewHex(AppTheme::surface)));
    preview_->setDocument(pdfBytes);
    // The only stretch in the column: the header and the button bar have a fixed height, and the
    // preview takes the rest.
    layout->addWidget(preview_, 1);

    auto* bas = new QWidget(this);
    bas->setObjectName(QStringLiteral("tpeTicketActions"));
    bas->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* bl = new QHBoxLayout(bas);
    bl->setContentsMargins(14, 10, 14, 12);
    bl->addStretch(1);
    fermer_ = new QPushButton(QStringLiteral("Fermer"), bas);
    fermer_->setProperty("variant", QStringLiteral("text"));
    connect(fermer_, &QPushButton::clicked, this, &QDialog::reject);
    bl->addWidget(fermer_);
    imprimer_ = new QPushButton(AppTheme::icon("print", QColor(AppTheme::onPrimary), 18), QStringLiteral("Imprimer"), bas);
    imprimer_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 6px; "
                                            "padding: 8px 16px; font-weight: bold; }")
                                 .arg(tpePreviewHex(AppTheme::primary), tpePreviewHex(AppTheme::onPrimary)));
    // The function is moved into the connection because it is needed long after the constructor's
    // parameter is gone. Printing does not close the dialog, so the same receipt can be printed
    // again.
    connect(imprimer_, &QPushButton::clicked, this, [imprimer = std::move(imprimer)] {
        if (!imprimer) return;
        // An exception must not leave a slot and pass through Qt's event loop.
        try {
            imprimer();
        } catch (const std::exception&) {
            // The print settings or the printer refused: the preview stays for another try.
        }
    });
    bl->addWidget(imprimer_);
    layout->addWidget(bas);
}

// Returns the dialog without showing it. The caller shows and deletes it, though a context that is
// destroyed first takes it along as its child.
TpeTicketPreviewDialog* creerApercuRecuTpe(QWidget* context, const TpeTransaction& t) {
    TpeTicketPdfService& service = TpeTicketPdfService::instance();
    // Generated before the dialog exists: if this throws, there is no window to clean up.
    const std::string bytes = service._generer(t);
    QPointer<QWidget> ctx(context);
    // Runs at a later click, when t may be gone, so it holds copies of the id and the bytes. ctx
    // turns null if the screen is destroyed, where a plain pointer would dangle.
    auto print = [ctx, bytes, id = t.id, &service] {
        // Read at each click and not when the preview opens, so settings changed meanwhile apply.
        // Without settings, null is passed for them.
        const auto settings = service.settings();
        PrintJobOptions options;
        options.fallbackPdfFormat = TpeTicketPdfService::pageFormat();
        options.supportsA4 = false;
        options.supportsTicket = true;
        PrintPreferencesService().printPdf(ctx.data(), "Recu " + id, settings ? &settings->impression : nullptr,
                                           "recu-" + id, bytes, TpeTicketPdfService::pageFormat(), options);
    };
    return new TpeTicketPreviewDialog(bytes, "Reçu " + t.id, std::move(print), context);
}

void apercuRecuTpe(QWidget* context, const TpeTransaction& t) {
    QPointer<QWidget> ctx(context);
    // Owned by the screen too: a screen closed meanwhile takes the dialog with it.
    QPointer<TpeTicketPreviewDialog> dialog = creerApercuRecuTpe(context, t);
    // Without a context, or with a hidden one, the dialog is not run and goes straight to the
    // delete below.
    if (ctx && ctx->isVisible()) dialog->exec();
    // exec() runs its own event loop, in which the screen may be destroyed and the dialog with it.
    // The guarded pointer is then null and the delete does nothing; otherwise it frees the dialog,
    // which does not delete itself on closing.
    delete dialog.data();
}

}  // namespace tavrin::tpe
