#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "features/parametres/models/parametres_generaux.h"
#include "features/tpe/models/tpe_transaction.h"
#include "platform/pdf/pdf_resources.h"
#include "platform/pdf_page_format.h"

namespace tavrin::tpe {

// The receipt of one remote payment: one page of a 200 × 1200 pt roll.
// The preview and printing live with the widgets (tpe_ticket_preview_dialog).
class TpeTicketPdfService {
public:
    using SettingsSource = std::function<std::optional<parametres::ParametresGeneraux>()>;

    static TpeTicketPdfService& instance();
    TpeTicketPdfService();

    static PdfPageFormat pageFormat() { return PdfPageFormat{200, 1200, 5, 5, 5, 5}; }

    // The general settings as loaded (loading them when none are), unless a
    // source is given.
    void setSettingsSource(SettingsSource source) { settings_ = std::move(source); }
    void setFontSource(std::shared_ptr<pdf::FontSource> source) { fonts_.setSource(std::move(source)); }

    std::string _generer(const TpeTransaction& t);
    std::optional<parametres::ParametresGeneraux> settings() const;

    static std::string _buildQrData(const std::string& nomMarchand, const parametres::IdentiteEntreprise& identite);
    // "Carte Bancaire", "Mobile Money" for the mobile-money code in any
    // letter case (the service sends "MOMO"), else "—".
    static std::string modeLibelle(const std::optional<std::string>& typePayment);
    // The last 8 characters of the id in upper case (the whole id when shorter).
    static std::string hash(const std::string& id);

private:
    SettingsSource settings_;
    pdf::FontProvider fonts_;
};

}  // namespace tavrin::tpe
