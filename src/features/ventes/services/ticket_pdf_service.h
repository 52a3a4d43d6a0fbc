#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/parametres/models/parametres_generaux.h"
#include "features/ventes/services/document_settings.h"
#include "features/ventes/models/session_caisse.h"
#include "features/ventes/models/vente.h"
#include "platform/pdf/pdf_document.h"
#include "platform/pdf/pdf_resources.h"
#include "platform/pdf_page_format.h"

class QWidget;

namespace tavrin::ventes {

// The printed documents of a sale and of a cash session, as PDF bytes: the
// sales ticket (roll or A4), the payer slip and the cash-state ticket. It
// stores nothing; the caller prints or shares the bytes. Amounts are written
// from the process-wide currency state, so documents are made on the main
// thread.
class TicketPdfService {
public:
    static TicketPdfService& instance();

    // Loads the fonts and puts the logo in the image cache ahead of the first
    // ticket; never fails.
    void warmUp();

    std::string genererTicketPourFormat(const Vente& vente, const PdfPageFormat& format,
                                        const std::optional<std::string>& nomTiersPayant);
    std::string genererTicket(const Vente& vente, const std::optional<std::string>& nomTiersPayant);
    std::string genererTicketA4(const Vente& vente, const std::optional<std::string>& nomTiersPayant);

    std::string genererTicketTiersPayantPourFormat(const Vente& vente, const PdfPageFormat& format,
                                                   const std::optional<std::string>& nomTiersPayant);
    std::string genererTicketTiersPayant(const Vente& vente, const std::optional<std::string>& nomTiersPayant);
    std::string genererTicketTiersPayantA4(const Vente& vente, const std::optional<std::string>& nomTiersPayant);

    std::string genererTicketEtatCaisse(const SessionCaisse& session, const std::vector<Vente>& ventes);
    // Generates the cash-state ticket and hands it to the print preferences
    // service; errors of either step reach the caller.
    void printEtatCaisse(QWidget* context, const SessionCaisse& session, const std::vector<Vente>& ventes);

    // Where the faces come from (tests take them away).
    void setFontSource(std::shared_ptr<pdf::FontSource> source);

    // Shared amount rules of the ticket documents.
    static double lineTotal(const LigneVente& l);
    static double saleTotal(const Vente& v);
    static double coveredAmount(const Vente& v);
    static double clientPayments(const Vente& v);
    static int coveredRate(const Vente& v);
    static std::string formatQty(double v);
    static std::string formatRate(double rate);
    static std::string formatDateTime(const DateTime& d);

private:
    TicketPdfService();

    static std::optional<parametres::ParametresGeneraux> settings();
    static std::optional<QImage> logo(const std::optional<parametres::ParametresGeneraux>& s);
    pdf::FontFaces faces();

    pdf::FontProvider fonts_;
};

}  // namespace tavrin::ventes
