#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "features/expression_besoin/models/expression_besoin.h"
#include "platform/date_time.h"
#include "platform/pdf/pdf_resources.h"

namespace tavrin::stocks {

// The reception voucher of a delivery against a purchase requisition: the
// supplier, the order, every line with what was ordered, received before
// and received now, the partial or total status, the notes and the two
// signatures. Reads only what it is given.
class BonReceptionPdfService {
public:
    static BonReceptionPdfService& instance();
    BonReceptionPdfService();

    // quantites: received now, by line key; a line without entry counts 0.
    // receptionnaire: the name of the user who receives, under the receiver's
    // signature (left blank when empty). The head names the company of the
    // loaded settings; a field it leaves empty is left off.
    // eb: the requisition as it stood before this delivery.
    std::string genererBonReceptionPdf(const std::map<std::string, double>& quantites, const DateTime& dateReception,
                                       const expression_besoin::ExpressionBesoin& eb,
                                       const std::optional<std::string>& notes, const std::string& numeroBon,
                                       bool partielle, const std::string& receptionnaire = {});
    // The same document written as "BR_<number>_<ms>.pdf" in a fresh folder
    // only this user may read, under the application's temporary folder.
    std::filesystem::path genererEtSauvegarderBonReception(const std::map<std::string, double>& quantites,
                                                           const DateTime& dateReception,
                                                           const expression_besoin::ExpressionBesoin& eb,
                                                           const std::optional<std::string>& notes,
                                                           const std::string& numeroBon, bool partielle,
                                                           const std::string& receptionnaire = {});
    // Writes bytes already laid out, so that a file and a preview show the same document.
    static std::filesystem::path sauvegarder(const std::string& pdf, const std::string& numeroBon);
    // "BR_" + the number with every character outside [A-Za-z0-9._-] made "-" + "_" + ms + ".pdf".
    static std::string nomFichier(const std::string& numeroBon, std::int64_t millis);

    void setFontSource(std::shared_ptr<pdf::FontSource> source);

private:
    pdf::FontProvider fonts_;
};

}  // namespace tavrin::stocks
