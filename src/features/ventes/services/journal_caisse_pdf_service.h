#pragma once

#include <optional>
#include <string>
#include <vector>

#include "features/ventes/models/session_caisse.h"
#include "features/ventes/models/vente.h"
#include "platform/pdf/pdf_resources.h"

class QWidget;

namespace tavrin::ventes {

// The cash journal of one session on A4: turnover, tickets, takings,
// expected and counted cash, variance, deposit, carry-over and the sales by
// article, client and cashier. Printed, or shared when no printer serves.
class JournalCaissePdfService {
public:
    static JournalCaissePdfService& instance();

    // The counted cash, deposit and carry-over given by the closing screen
    // win over the session's stored ones.
    std::string genererJournal(std::optional<double> montantCompte, std::optional<double> montantVerse,
                               std::optional<double> montantReporte, const SessionCaisse& session,
                               const std::vector<Vente>& ventes);
    // Prints through the print preferences (when a printer is known or one
    // is to be asked for), else shares; forceShare always shares. Errors
    // reach the caller.
    void printJournal(QWidget* context, std::optional<double> montantCompte, std::optional<double> montantVerse,
                      std::optional<double> montantReporte, const SessionCaisse& session,
                      const std::vector<Vente>& ventes, bool forceShare = false);
    void savePdf(QWidget* context, std::optional<double> montantCompte, std::optional<double> montantVerse,
                 std::optional<double> montantReporte, const SessionCaisse& session, const std::vector<Vente>& ventes);

    // "Journal_<reference>_<dd-MM-yyyy>".
    static std::string documentName(const SessionCaisse& session);
    void setFontSource(std::shared_ptr<pdf::FontSource> source);

private:
    JournalCaissePdfService();
    pdf::FontProvider fonts_;
};

}  // namespace tavrin::ventes
