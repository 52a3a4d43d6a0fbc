#pragma once

#include <QWidget>

#include <functional>
#include <string>

#include "platform/pdf_page_format.h"

namespace tavrin {
class PdfPreview;
namespace parametres {
struct ParametresImpression;
}
}  // namespace tavrin

namespace tavrin::stocks {

// The reception voucher just recorded, shown as a full page: the status
// badge, the success band, "Imprimer" and the pages of the given bytes.
// Opened by the delivery reception once the delivery is stored.
class BonReceptionPreviewScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kSucces = "Réception enregistrée avec succès. Les stocks ont été mis à jour.";

    // The print service's call: title, settings, document name, bytes, default format, A4, ticket.
    using Printer = std::function<void(QWidget* context, const std::string& title,
                                       const parametres::ParametresImpression* settings,
                                       const std::string& documentName, const std::string& pdf,
                                       const PdfPageFormat& defaultFormat, bool supportsA4, bool supportsTicket)>;
    struct Options {
        std::string numeroBon;
        std::string pdf;
        bool partielle = false;
        std::function<void()> onClose{};  // the back arrow
        Printer printer{};                // null: the print preferences service with the loaded settings
    };

    explicit BonReceptionPreviewScreen(Options options, QWidget* parent = nullptr);

    void imprimer();
    PdfPreview* preview() const { return preview_; }

private:
    Options options_;
    PdfPreview* preview_ = nullptr;
};

}  // namespace tavrin::stocks
