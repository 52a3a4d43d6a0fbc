/*
 * Turns an invoice into PDF bytes by assembling blocks of the shared document layer.
 * generateInvoicePdf hands over to buildFacturePdf, which reads the seller, copies the invoice's
 * lines into the layout's rows, then builds a body (client and dates, lines, totals) and a footer
 * (payment information, notes, thanks) before rendering both under the header. The totals panel
 * takes one of two forms, chosen by whether parseTiersPayant finds a payer's share. Amounts come
 * from the invoice's own methods, except the gross total and the payer's share, which are read
 * from its marker.
 */
#include "features/facturation/services/pdf_service.h"

#include "features/facturation/services/document_pdf_blocks.h"
#include "features/facturation/services/facturation_service.h"
#include "platform/number_format.h"

namespace tavrin::facturation {

namespace facture_pdf_detail {

using namespace tavrin::pdf;
namespace doc = document_pdf;

// The colours carry a meaning in the totals: orange for a discount and for what is left to pay,
// green for the client's net, the accent blue for the totals bands and the payer's block.
const QColor kFactureAccent(0x0E, 0x6B, 0xA8);
const QColor kFactureOrange(0xF0, 0x64, 0x00);
const QColor kFactureLightOrange(0xFF, 0xE0, 0xB2);
const QColor kFactureLightBlue(0xE3, 0xF2, 0xFD);
const QColor kFactureGreen(0x2E, 0x7D, 0x32);

// The badge colours of the invoice PDF (the screens keep their own).
QColor factureStatutColor(StatutFacture s) {
    // With no default case, a compiler that checks switches over enums can point out a status
    // added later and not handled here.
    switch (s) {
        case StatutFacture::brouillon: return QColor(0x9E, 0x9E, 0x9E);
        case StatutFacture::validee: return QColor(0x21, 0x96, 0xF3);
        case StatutFacture::envoyee: return QColor(0x00, 0xBC, 0xD4);
        case StatutFacture::partiellementPayee: return QColor(0xFF, 0x98, 0x00);
        case StatutFacture::payee: return QColor(0x4C, 0xAF, 0x50);
        case StatutFacture::annulee: return QColor(0xF4, 0x43, 0x36);
        case StatutFacture::nonRemboursee: return QColor(0x9E, 0x9E, 0x9E);
        case StatutFacture::remboursee: return QColor(0x4C, 0xAF, 0x50);
        case StatutFacture::partiellementRemboursee: return QColor(0xFF, 0x98, 0x00);
    }
    // Reached only by a value outside the cases above; it gets the same grey as a draft.
    return QColor(0x9E, 0x9E, 0x9E);
}

// not typed: a figure our own page markers carry
double factureMarkerNumber(const std::string& s) { return parseDouble(s).value_or(0); }

// The badge takes its text and its colour from the same status through two separate switches,
// statutLabel and factureStatutColor: a new status needs an entry in both.
BlockPtr factureDates(const Facture& f) {
    return box(column({doc::dateRow("Date", doc::formatDate(f.dateFacture)), gap(8),
                       doc::dateRow("Échéance", doc::formatDate(f.dateEcheance)), gap(8), rule(0.5, doc::kMidGrey),
                       gap(8), para("Statut", style(8, false, false, doc::kMidGrey)), gap(4),
                       doc::badge(doc::upper(PdfService::statutLabel(f.statut)), factureStatutColor(f.statut))}),
               BoxStyle{.padding = 10, .background = doc::kLightGrey});
}

std::vector<std::string> factureClientLines(const Facture& f) {
    std::vector<std::string> out;
    // Two levels can be missing: the address as a whole, or the street text inside it. Both are
    // tested before the read, and a missing field adds no row, so the panel shows no blank line.
    if (f.clientAdresse && f.clientAdresse->adresse) out.push_back(*f.clientAdresse->adresse);
    if (f.clientEmail) out.push_back(*f.clientEmail);
    if (f.clientTelephone) out.push_back(*f.clientTelephone);
    return out;
}

BlockPtr factureTotals(const Facture& f) {
    std::vector<BlockPtr> c{doc::totalRow("Sous-total HT", doc::formatCurrency(f.sousTotalHT()))};
    // The row exists only for a discount above zero. The minus sign is written here, in front of
    // the amount: 10 % on a subtotal of 5 500 prints "Remise (10%)" and "-550 FCFA", while the
    // Total HT below is already the reduced 4 950.
    if (f.remiseGlobale > 0) {
        c.push_back(gap(4));
        c.push_back(doc::totalRow(doc::discountLabel(f.remiseGlobale, f.remiseGlobaleType),
                                  "-" + doc::formatCurrency(f.montantRemiseGlobale()), kFactureOrange));
    }
    c.push_back(gap(4));
    c.push_back(rule(0.5, doc::kMidGrey));
    c.push_back(gap(4));
    c.push_back(doc::totalRow("Total HT", doc::formatCurrency(f.totalHT())));
    c.push_back(gap(4));
    c.push_back(doc::totalRow("Total TVA", doc::formatCurrency(f.totalTVA())));
    c.push_back(gap(8));

    // The gross total and the payer's share are printed as the marker gives them, and the client's
    // net is the invoice's own total with tax. None is computed from the others here: a marker
    // with 8000 and 10000 on an invoice of 2 000 at 19.25 % prints 10 000, 8 000 and 2 385.
    if (const auto tp = PdfService::parseTiersPayant(f)) {
        c.push_back(doc::band("TOTAL BRUT", 13, doc::formatCurrency(tp->totalBrut), 14, kFactureAccent));
        c.push_back(gap(6));
        std::vector<RowItem> titre{natural(para("TIERS PAYANT", style(9, true, false, kFactureAccent)))};
        // The dash goes in together with the name, so a marker without a name leaves the title
        // alone.
        if (!tp->nom.empty()) {
            titre.push_back(fixed(4, gap(0)));
            titre.push_back(flex(para("— " + tp->nom, style(9, false, false, kFactureAccent))));
        }
        c.push_back(box(column({row(std::move(titre)), gap(6),
                                labelValue("Prise en charge (" + doc::wholePercent(tp->taux) + ")",
                                           style(10, false, false, kFactureAccent),
                                           "- " + doc::formatCurrency(tp->montant),
                                           style(10, true, false, kFactureAccent))}),
                        BoxStyle{.padding = 10, .borderWidth = 1, .borderColor = kFactureAccent,
                                 .background = kFactureLightBlue}));
        c.push_back(gap(6));
        c.push_back(box(row({flex(column({para("NET CLIENT", style(14, true, false, Qt::white)), gap(2),
                                          para("Votre part à régler", style(8, false, false, Qt::white))})),
                             natural(para(doc::formatCurrency(f.totalTTC()), style(16, true, false, Qt::white),
                                          Align::right))},
                            VAlign::center),
                        BoxStyle{.padding = 8, .paddingH = 12, .background = kFactureGreen}));
    } else {
        // The ordinary form. The box for what is left to pay belongs to this branch only: an
        // invoice with a payer's share never prints it, whatever has been paid.
        c.push_back(doc::band("TOTAL TTC", 14, doc::formatCurrency(f.totalTTC()), 16, kFactureAccent));
        // Any amount left is printed, however small: only the float residue
        // of a settled invoice is taken for nothing.
        if (f.montantRestant() > 1e-9) {
            c.push_back(gap(6));
            c.push_back(box(row({flex(para("Reste à payer", style(12, true, false, kFactureOrange))),
                                 natural(para(doc::formatCurrency(f.montantRestant()),
                                              style(14, true, false, kFactureOrange), Align::right))},
                                VAlign::center),
                            BoxStyle{.padding = 8, .paddingH = 12, .borderWidth = 1,
                                     .borderColor = kFactureOrange, .background = kFactureLightOrange}));
        }
    }
    // Both forms end in the same panel, held to a width of 320 and set against the right edge.
    return aligned(sized(box(column(std::move(c)), BoxStyle{.padding = 12, .background = doc::kLightGrey}), 320),
                   Align::right);
}

// The payment lines name only what the company identity holds: it keeps no
// bank account, so no transfer line; the Mobile Money line is its phone.
BlockPtr facturePayment(const parametres::IdentiteEntreprise& seller) {
    const Style s = style(9);
    std::vector<BlockPtr> c{para("INFORMATIONS DE PAIEMENT", style(10, true, false, kFactureAccent)), gap(4),
                            para("• Payable à réception ou selon les conditions convenues", s)};
    // The gap is added with the line it precedes, so a seller without a phone leaves no empty
    // space at the bottom of the panel.
    if (!seller.telephone.empty()) {
        c.push_back(gap(1));
        c.push_back(para("• Mobile Money : " + seller.telephone, s));
    }
    return box(column(std::move(c)), BoxStyle{.padding = 10, .background = doc::kLightGrey});
}

}  // namespace facture_pdf_detail

std::string PdfService::statutLabel(StatutFacture s) {
    switch (s) {
        case StatutFacture::brouillon: return "Brouillon";
        case StatutFacture::validee: return "validee";
        case StatutFacture::envoyee: return "Envoyée";
        case StatutFacture::partiellementPayee: return "Partiellement payée";
        case StatutFacture::payee: return "Payée";
        case StatutFacture::annulee: return "Annulée";
        case StatutFacture::nonRemboursee: return "Non remboursée";
        case StatutFacture::remboursee: return "Remboursée";
        case StatutFacture::partiellementRemboursee: return "Partiellement remboursée";
    }
    // A value outside the cases gives an empty label, so the badge would have no text.
    return {};
}

// Used in two ways by buildFacturePdf: in capitals as the heading of the band, and as it stands,
// followed by the number, in the last argument of the rendering.
std::string PdfService::typeLabel(TypeFacture t) {
    switch (t) {
        case TypeFacture::facture: return "Facture";
        case TypeFacture::proforma: return "Proforma";
        case TypeFacture::acompte: return "Acompte";
    }
    return {};
}

std::optional<PdfService::TiersPayantInfo> PdfService::parseTiersPayant(const Facture& facture) {
    // The invoicing service's reader: a marker typed into the notes of any
    // other invoice stays plain notes.
    const auto m = FacturationService::lireMarqueurTiersPayant(facture);
    if (!m) return std::nullopt;
    using facture_pdf_detail::factureMarkerNumber;
    // The marker's totalNet fills totalBrut, the figure printed as TOTAL BRUT.
    // "TIERS_PAYANT|CNPS|80|8000|10000|…" gives the name CNPS, a rate of 80, a share of 8000 and a
    // gross of 10000; a rate written "quatre-vingts" becomes 0 and the other fields still count.
    return TiersPayantInfo{m->nom, factureMarkerNumber(m->pourcentage), factureMarkerNumber(m->montant),
                           factureMarkerNumber(m->totalNet)};
}

namespace facture_pdf_detail {

std::string buildFacturePdf(const Facture& f) {
    // Read once and passed to the header, the client section, the payment panel and the footer, so
    // the whole document names the same seller.
    const parametres::IdentiteEntreprise seller = doc::seller();
    const auto logo = doc::loadLogo(seller);
    std::vector<doc::Line> lines;
    lines.reserve(f.lignes.size());
    // The values follow the order of doc::Line's fields, since they are given by position. The
    // amount is the line's own montantHT(), not price times quantity: a sale line paid 3 975 with
    // 19.25 % VAT within prints 3 333.
    for (const LigneFacture& l : f.lignes)
        lines.push_back({l.code, l.description, l.quantite, l.unite, l.prixUnitaireHT, l.tauxTva, l.montantRemise(),
                         l.montantHT()});

    std::vector<BlockPtr> body{doc::clientSection({"VENDEUR", "FACTURÉ À", f.clientNom, factureClientLines(f)},
                                                  factureDates(f), kFactureAccent, seller),
                               gap(20)};
    for (BlockPtr& b : doc::linesTable(lines, kFactureAccent)) body.push_back(std::move(b));
    body.push_back(gap(16));
    // Added last, so the totals follow the final invoice line, on the last page when the table
    // runs over several.
    body.push_back(factureTotals(f));

    // The payment panel comes first, then whatever footerEnd returns for the notes and the closing
    // thanks.
    std::vector<BlockPtr> footer{gap(12), facturePayment(seller)};
    for (BlockPtr& b : doc::footerEnd(f.notes, seller)) footer.push_back(std::move(b));

    return doc::render(doc::header({doc::upper(PdfService::typeLabel(f.type)), f.numero}, logo, kFactureAccent, seller),
                       std::move(body), std::move(footer), PdfService::typeLabel(f.type) + " " + f.numero);
}

}  // namespace facture_pdf_detail

std::string PdfService::generateInvoicePdf(const Facture& f) const { return facture_pdf_detail::buildFacturePdf(f); }

}  // namespace tavrin::facturation
