#pragma once

#include <QColor>
#include <QImage>

#include <optional>
#include <string>
#include <vector>

#include "features/parametres/models/parametres_sections.h"
#include "platform/date_time.h"
#include "platform/pdf/pdf_document.h"

// The A4 layout the invoice and the quote share: a coloured band across the
// top of the first page, a 40 pt body inset below it, the three panels, the
// lines table (continued over further pages with its heading), the totals
// box and the footer. Each document gives its own colours and texts.
namespace tavrin::facturation::document_pdf {

inline constexpr double kBodyInset = 40;

inline const QColor kLightGrey{0xF5, 0xF5, 0xF5};
inline const QColor kMidGrey{0x66, 0x66, 0x66};

// The seller every document names: the company identity of the loaded
// general settings, every field empty while none are loaded. A field left
// empty is left off the document, never replaced.
parametres::IdentiteEntreprise seller();

// One printed line, read from an invoice or a quote line.
struct Line {
    std::string code;
    std::string description;
    double quantite = 0;
    std::string unite;
    double prixUnitaireHT = 0;
    double tauxTva = 0;
    double montantRemise = 0;
    // The line's amount before tax as its document makes it (on the money
    // grid for an invoice), so that the printed line reads what the screen
    // and the totals read.
    double totalHT = 0;
};

// Amounts in the fr_FR currency form with the current symbol.
std::string formatCurrency(double amount);
// "dd/MM/yyyy" in local time.
std::string formatDate(const DateTime& d);
// As stored, with a comma: "19,25 %" (platform's formatRate).
std::string formatRate(double rate);
// A discount or a payer's rate in a total's label: rounded to a whole
// number, the sign against it ("10%").
std::string wholePercent(double rate);
// Shortest decimal form with at least one decimal, a space, the unit.
std::string formatQuantity(double q, const std::string& unite);
// Locale-independent capitals, accented letters included (Payée: PAYÉE).
std::string upper(const std::string& s);

// A label at the left in 11 pt and the value at the right in bold 11 pt.
pdf::BlockPtr totalRow(const std::string& label, const std::string& value, std::optional<QColor> color = {});
// A small mid-grey label above its value in bold.
pdf::BlockPtr dateRow(const std::string& label, const std::string& value);
// White small type on a coloured badge, at its natural width.
pdf::BlockPtr badge(const std::string& text, QColor color);

// The company's logo when its identity names one that loads, else the
// application's logo asset; none (and a console line) when neither reads.
std::optional<QImage> loadLogo(const parametres::IdentiteEntreprise& seller);

struct HeaderTexts {
    std::string title;   // FACTURE, DEVIS...
    std::string numero;
};
// The band across the full page width above the body, with the seller's name.
pdf::BlockPtr header(const HeaderTexts& t, const std::optional<QImage>& logo, QColor accent,
                     const parametres::IdentiteEntreprise& seller);

struct ClientTexts {
    std::string sellerTitle;
    std::string clientTitle;
    std::string clientNom;
    std::vector<std::string> clientLines;  // address, e-mail, phone (those set)
};
// The seller and client panels and the given dates panel (150 pt wide).
pdf::BlockPtr clientSection(const ClientTexts& t, pdf::BlockPtr datesPanel, QColor accent,
                            const parametres::IdentiteEntreprise& seller);

// The lines table (heading repeated on every page it runs onto) and its closing bar.
std::vector<pdf::BlockPtr> linesTable(const std::vector<Line>& lines, QColor accent);

// "Remise " with "(n%)" for a percentage, nothing more for an amount.
std::string discountLabel(double remise, const std::string& remiseType);

// A band on a colour with a label at the left and an amount at the right.
pdf::BlockPtr band(const std::string& label, double labelSize, const std::string& value, double valueSize, QColor fill);

// The notes box (when notes are set and not empty), the divider and the
// thanks line with the seller's name, e-mail and website (those set).
std::vector<pdf::BlockPtr> footerEnd(const std::optional<std::string>& notes,
                                     const parametres::IdentiteEntreprise& seller);

// Lays the blocks out as an A4 document: the band on the first page, the
// body below it; when everything fits on one page the footer sits at the
// bottom of it, else it follows the totals on the last page.
std::string render(pdf::BlockPtr headerBand, std::vector<pdf::BlockPtr> body, std::vector<pdf::BlockPtr> footer,
                   const std::string& title);

}  // namespace tavrin::facturation::document_pdf
