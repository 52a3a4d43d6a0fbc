#pragma once

#include <QDialog>

#include <functional>
#include <string>

#include "features/tpe/models/tpe_transaction.h"

class QPushButton;

namespace tavrin {
class PdfPreview;
}

namespace tavrin::tpe {

// A receipt's preview: a dark header with the title and a close button, the
// PDF on white, "Fermer" and "Imprimer". The dialog stays open after printing,
// and a failed print leaves it as it was.
class TpeTicketPreviewDialog : public QDialog {
    Q_OBJECT
public:
    TpeTicketPreviewDialog(const std::string& pdfBytes, const std::string& titre, std::function<void()> imprimer,
                           QWidget* parent = nullptr);

    PdfPreview* preview() const { return preview_; }
    QPushButton* boutonImprimer() const { return imprimer_; }
    QPushButton* boutonFermer() const { return fermer_; }

private:
    PdfPreview* preview_ = nullptr;
    QPushButton* imprimer_ = nullptr;
    QPushButton* fermer_ = nullptr;
};

// Builds the receipt and shows it over the calling screen, which prints it
// through the print settings in the ticket format only. Returns when the
// dialog closes; nothing opens when the screen is gone meanwhile. A failure
// while building reaches the caller.
void apercuRecuTpe(QWidget* context, const TpeTransaction& transaction);
// The dialog apercuRecuTpe would show, not yet opened (for tests and pictures).
TpeTicketPreviewDialog* creerApercuRecuTpe(QWidget* context, const TpeTransaction& transaction);

}  // namespace tavrin::tpe
