/*
 * Lays out one quote as a PDF by stacking blocks from the shared document helpers. buildDevisPdf
 * prepares the seller, the logo and the line rows, then fills a body (parties, dates, lines,
 * totals) and a footer (validity, notes, closing) and passes both with the header to the renderer.
 * The helper functions before it each return one block or a list of texts and keep nothing between
 * calls. The amounts come from the quote's own methods, so the totals aren't worked out again
 * here.
 */
#include "features/devis/services/devis_pdf_service.h"

#include "features/facturation/services/document_pdf_blocks.h"

namespace tavrin::devis {

namespace devis_pdf_detail {

using namespace tavrin::pdf;
namespace doc = facturation::document_pdf;

// The same purple, #9C27B0, heads the quote's e-mail; change both together to keep them alike.
const QColor kDevisAccent(0x9C, 0x27, 0xB0);
const QColor kDevisPink(0xE9, 0x1E, 0x63);
const QColor kDevisRed(0xF4, 0x43, 0x36);
const QColor kDevisLightPurple(0xE1, 0xBE, 0xE7);

// The badge colours of the quote PDF (the screens keep their own).
QColor devisStatutColor(StatutDevis s) {
    switch (s) {
        case StatutDevis::brouillon: return QColor(0x9E, 0x9E, 0x9E);
        case StatutDevis::envoye: return QColor(0x21, 0x96, 0xF3);
        case StatutDevis::accepte: return QColor(0x4C, 0xAF, 0x50);
        case StatutDevis::refuse: return QColor(0xF4, 0x43, 0x36);
        case StatutDevis::expire: return QColor(0xFF, 0x57, 0x22);
        case StatutDevis::converti: return QColor(0x9C, 0x27, 0xB0);
    }
    // Reached only by a value outside the enumerators; it falls back to the draft's grey. With no
    // default case above, a compiler can still warn about a status left out.
    return QColor(0x9E, 0x9E, 0x9E);
}

BlockPtr devisDates(const Devis& d) {
    // The days left choose the panel's colours: below 0 is red, 0 to 6 is orange, and from 7 on it
    // stays grey.
    const std::int64_t n = d.joursRestants();
    QColor fill = doc::kLightGrey;
    QColor border = doc::kMidGrey;
    if (n < 0) {
        fill = QColor(0xFF, 0xEB, 0xEE);
        border = QColor(0xE5, 0x39, 0x35);
    } else if (n <= 6) {
        fill = QColor(0xFF, 0xF3, 0xE0);
        border = QColor(0xF5, 0x7C, 0x00);
    }
    std::vector<BlockPtr> c{doc::dateRow("Date", doc::formatDate(d.dateDevis)), gap(10),
                            doc::dateRow("Validité", doc::formatDate(d.dateValidite)), gap(8),
                            rule(0.5, doc::kMidGrey), gap(8),
                            para("Statut", style(8, false, false, doc::kMidGrey)), gap(4),
                            doc::badge(doc::upper(DevisPdfService::statutLabel(d.statut)), devisStatutColor(d.statut))};
    // Expiry is asked of the quote itself and comes first, so an expired quote never shows a
    // days-left badge as well. Otherwise 7 days or more give a green badge and 0 to 6 an orange
    // one, the same limit as the panel's.
    if (d.estExpire()) {
        c.push_back(gap(4));
        c.push_back(doc::badge("EXPIRÉ", kDevisRed));
    } else if (n >= 0) {
        c.push_back(gap(4));
        c.push_back(doc::badge(DevisPdfService::joursRestantsLabel(n),
                               n > 6 ? QColor(0x4C, 0xAF, 0x50) : QColor(0xFF, 0x98, 0x00)));
    }
    return box(column(std::move(c)), BoxStyle{.padding = 12, .borderWidth = 1, .borderColor = border,
                                              .background = fill});
}

std::vector<std::string> devisClientLines(const Devis& d) {
    std::vector<std::string> out;
    // The outer address is tested before its inner field is read. An absent detail adds no line,
    // so the block closes up instead of leaving a gap.
    if (d.clientAdresse && d.clientAdresse->adresse) out.push_back(*d.clientAdresse->adresse);
    if (d.clientEmail) out.push_back(*d.clientEmail);
    if (d.clientTelephone) out.push_back(*d.clientTelephone);
    return out;
}

BlockPtr devisTotals(const Devis& d) {
    std::vector<BlockPtr> c{doc::totalRow("Sous-total HT", doc::formatCurrency(d.sousTotalHT()))};
    // The discount row appears only for a discount above zero. The label shows the discount as
    // entered, while the amount is the computed one with a minus sign put in front.
    if (d.remiseGlobale > 0) {
        c.push_back(gap(4));
        c.push_back(doc::totalRow(doc::discountLabel(d.remiseGlobale, d.remiseGlobaleType),
                                  "-" + doc::formatCurrency(d.montantRemiseGlobale()), kDevisPink));
    }
    c.push_back(gap(4));
    c.push_back(rule(0.5, doc::kMidGrey));
    c.push_back(gap(4));
    c.push_back(doc::totalRow("Total HT", doc::formatCurrency(d.totalHT())));
    c.push_back(gap(4));
    c.push_back(doc::totalRow("Total TVA", doc::formatCurrency(d.totalTVA())));
    c.push_back(gap(8));
    c.push_back(doc::band("TOTAL TTC", 14, doc::formatCurrency(d.totalTTC()), 16, kDevisAccent));
    // The box is held to a width of 300 before it is aligned; without that limit there would be no
    // room left to push it to the right.
    return aligned(sized(box(column(std::move(c)), BoxStyle{.padding = 12, .background = doc::kLightGrey}), 300),
                   Align::right);
}

BlockPtr devisValidity(const Devis& d) {
    // The information mark: a white "i" on an accent square, drawn with the
    // document's own face rather than an icon font.
    auto icon = box(para("i", style(12, true, false, Qt::white), Align::center),
                    BoxStyle{.padding = 2, .paddingH = 7, .background = kDevisAccent});
    // The number of days is the stored duration, not a difference between the two dates printed on
    // the quote.
    auto text = column({para("VALIDITÉ DU DEVIS", style(10, true, false, kDevisAccent)), gap(4),
                        para("Ce devis est valable jusqu'au " + doc::formatDate(d.dateValidite) + " (" +
                                 std::to_string(d.dureeValidite) + " jours)",
                             style(9))});
    // The icon keeps its natural width, a fixed 10 separates it from the text, and the text takes
    // what remains.
    return box(row({natural(icon), fixed(10, gap(0)), flex(text)}, VAlign::center),
               BoxStyle{.padding = 10, .background = kDevisLightPurple});
}

}  // namespace devis_pdf_detail

std::string DevisPdfService::statutLabel(StatutDevis s) {
    switch (s) {
        case StatutDevis::brouillon: return "Brouillon";
        case StatutDevis::envoye: return "Envoyé";
        case StatutDevis::accepte: return "Accepté";
        case StatutDevis::refuse: return "Refusé";
        case StatutDevis::expire: return "Expiré";
        case StatutDevis::converti: return "Converti";
    }
    return {};
}

std::string DevisPdfService::joursRestantsLabel(std::int64_t n) {
    // The plural starts at 2 and marks both words. The number is printed as given, and devisDates
    // calls this only from 0 up.
    const std::string s = n >= 2 ? "s" : "";
    return std::to_string(n) + " jour" + s + " restant" + s;
}

namespace devis_pdf_detail {

std::string buildDevisPdf(const Devis& d) {
    const parametres::IdentiteEntreprise seller = doc::seller();
    const auto logo = doc::loadLogo(seller);
    std::vector<doc::Line> lines;
    lines.reserve(d.lignes.size());
    // The last value is the line's net amount before tax: 2 units at 50000 with no discount give
    // 100000.
    for (const LigneDevis& l : d.lignes)
        lines.push_back({l.code, l.description, l.quantite, l.unite, l.prixUnitaireHT, l.tauxTva, l.montantRemise(),
                         l.prixUnitaireHT * l.quantite - l.montantRemise()});

    std::vector<BlockPtr> body{
        doc::clientSection({"PROPOSÉ PAR", "CLIENT", d.clientNom, devisClientLines(d)}, devisDates(d), kDevisAccent,
                           seller),
        gap(20)};
    for (BlockPtr& b : doc::linesTable(lines, kDevisAccent)) body.push_back(std::move(b));
    body.push_back(gap(16));
    body.push_back(devisTotals(d));

    // The validity box and the notes go to the footer list, apart from the body, and the renderer
    // places them after the lines.
    std::vector<BlockPtr> footer{gap(12), devisValidity(d)};
    for (BlockPtr& b : doc::footerEnd(d.notes, seller)) footer.push_back(std::move(b));

    return doc::render(doc::header({"DEVIS", d.numero}, logo, kDevisAccent, seller), std::move(body), std::move(footer),
                       "Devis " + d.numero);
}

}  // namespace devis_pdf_detail

std::string DevisPdfService::generateDevisPdf(const Devis& d) const { return devis_pdf_detail::buildDevisPdf(d); }

}  // namespace tavrin::devis
