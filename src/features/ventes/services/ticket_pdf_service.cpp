/*
 * Lays out sale documents as PDF bytes: the sales ticket and the payer slip, both for a roll or
 * for A4, and the cash-state ticket. The helpers in ticket_pdf_detail turn a sale into blocks; a
 * generator reads the settings, stacks those blocks in print order, hands them to a Document and
 * saves it. Totals and payer figures go through the static methods of the service, so a ticket and
 * a slip for the same sale start from the same numbers. The service is a single instance whose
 * fonts serve all the documents.
 */
#include "features/ventes/services/ticket_pdf_service.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <map>

#include "core/currency/app_constants.h"
#include "core/services/print_preferences_service.h"
#include "features/ventes/models/lignes_totaux.h"
#include "features/ventes/services/encaissements_session.h"
#include "platform/number_format.h"

namespace tavrin::ventes {

using namespace tavrin::pdf;
using parametres::IdentiteEntreprise;
using parametres::ParametresGeneraux;
using parametres::ParametresImpression;

namespace ticket_pdf_detail {

const QColor kLightGrey(0xE0, 0xE0, 0xE0);
const QColor kMidGrey(0x9E, 0x9E, 0x9E);
const QColor kDarkGrey(0x42, 0x42, 0x42);
const QColor kRuleGrey(0xBD, 0xBD, 0xBD);

constexpr const char* kTiersPayant = "Tiers payant";

std::string currency(double v) { return AppConstants::formatCurrency(v); }
std::string amount(double v) { return AppConstants::montantFormat().format(v); }

// Pads to two digits, 7 giving 07, for the day, month, hour and minute.
std::string two(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

// Converted to local time before it is split. A sale at 23:30 UTC, printed one hour ahead of UTC,
// shows the next day here and 00:30 in timeOnly.
std::string dateOnly(const DateTime& d) {
    const DateTime l = d.toLocal();
    return two(l.day()) + "/" + two(l.month()) + "/" + std::to_string(l.year());
}
std::string timeOnly(const DateTime& d) {
    const DateTime l = d.toLocal();
    return two(l.hour()) + ":" + two(l.minute());
}

BlockPtr th(const std::string& s, Align a = Align::left) { return para(s, style(7, true), a); }
BlockPtr td(const std::string& s, Align a = Align::left) { return para(s, style(7), a); }

// Running totals for one VAT rate. The amount before tax is not stored; tableTVA gets it as ttc
// minus tva.
struct TvaGroup {
    double taux = 0;
    double tva = 0;
    double ttc = 0;
};

std::vector<TvaGroup> tvaGroups(const Vente& v) {
    // The sale's own parts, the global discount spread over its lines: the
    // groups add up to the total and to the VAT the books hold.
    std::vector<TvaGroup> groups;
    // parts is read with the index of the lines, so it must hold one entry per line in the same
    // order.
    const auto parts = ventes::partsDesLignes(v.lignes, v.remiseGlobale);
    for (std::size_t i = 0; i < v.lignes.size(); ++i) {
        const LigneVente& l = v.lignes[i];
        // Rates are compared exactly, which works because a group's rate is copied from a line and
        // never computed. Lines at 20, 5.5 and 20 make two groups.
        auto it = std::find_if(groups.begin(), groups.end(), [&](const TvaGroup& g) { return g.taux == l.tva; });
        if (it == groups.end()) {
            groups.push_back(TvaGroup{l.tva, 0, 0});
            // push_back may move the vector's storage, so the iterator has to be taken again.
            it = groups.end() - 1;
        }
        // The net part feeds the tax-included column, so the discount is already out of it.
        it->ttc += parts[i].net.valeur();
        it->tva += parts[i].tva.valeur();
    }
    // Ascending rates, so the table does not depend on the order in which articles were entered.
    std::stable_sort(groups.begin(), groups.end(), [](const TvaGroup& a, const TvaGroup& b) { return a.taux < b.taux; });
    return groups;
}

// ---- blocks shared by the ticket documents

BlockPtr enTeteEntreprise(const std::optional<QImage>& logo, const IdentiteEntreprise* id,
                          const ParametresImpression* imp) {
    // Each part is optional, and an absent one takes its gap with it so that no hole is left. With
    // no settings both pointers are null and only the logo, if given, and the closing gap remain.
    std::vector<BlockPtr> c;
    if (logo) {
        c.push_back(image(*logo, 120, 70));
        c.push_back(gap(4));
    }
    if (id) {
        if (!id->raisonSociale.empty()) {
            c.push_back(para(id->raisonSociale, style(10, true), Align::center));
            c.push_back(gap(2));
        }
        if (!id->adresse.empty()) {
            c.push_back(para(id->adresse, style(7), Align::center));
            c.push_back(gap(1));
        }
        if (!id->telephone.empty()) {
            c.push_back(para("Tél: " + id->telephone, style(7), Align::center));
            c.push_back(gap(1));
        }
    }
    if (imp && !imp->enTeteTicket.empty()) {
        c.push_back(gap(3));
        c.push_back(para(imp->enTeteTicket, style(8), Align::center));
    }
    c.push_back(gap(4));
    return column(std::move(c), Align::center, false);
}

// Same optional parts as the roll header, in larger type. There is no closing gap here: the A4
// generators add their own below it.
BlockPtr enTeteEntrepriseA4(const std::optional<QImage>& logo, const IdentiteEntreprise* id,
                            const ParametresImpression* imp) {
    std::vector<BlockPtr> c;
    if (logo) {
        c.push_back(image(*logo, 160, 90));
        c.push_back(gap(8));
    }
    if (id) {
        if (!id->raisonSociale.empty()) c.push_back(para(id->raisonSociale, style(18, true), Align::center));
        if (!id->adresse.empty()) {
            c.push_back(gap(4));
            c.push_back(para(id->adresse, style(10), Align::center));
        }
        if (!id->telephone.empty()) {
            c.push_back(gap(2));
            c.push_back(para("Tel: " + id->telephone, style(10), Align::center));
        }
    }
    if (imp && !imp->enTeteTicket.empty()) {
        c.push_back(gap(8));
        c.push_back(para(imp->enTeteTicket, style(11), Align::center));
    }
    return column(std::move(c), Align::center, false);
}

// A name that is present but empty counts as no name.
std::string clientOuComptoir(const Vente& v) {
    return v.clientNom && !v.clientNom->empty() ? *v.clientNom : std::string("Contact comptoir");
}

// The QR code holds the bare sale reference, the same text codeBarre prints as bars.
BlockPtr infosAvecQr(const Vente& v) {
    auto left = column({para(TicketPdfService::formatDateTime(v.date), style(7)), gap(3),
                        para("FACTURE N° " + v.reference, style(9, true)), gap(3), para(clientOuComptoir(v), style(7))});
    return row({flex(left), fixed(4, gap(0)), natural(qrCode(v.reference, 55))});
}

BlockPtr infosAvecQrA4(const Vente& v) {
    auto left = column({para(TicketPdfService::formatDateTime(v.date), style(10)), gap(6),
                        para("FACTURE N° " + v.reference, style(15, true)), gap(6),
                        para("Client: " + clientOuComptoir(v), style(11))});
    return box(row({flex(left), fixed(12, gap(0)), natural(qrCode(v.reference, 88))}),
               BoxStyle{.padding = 12, .borderWidth = 1, .borderColor = kLightGrey});
}

// The roll and A4 documents all use this table, so a change of width or type size has to suit the
// narrow roll first.
BlockPtr tableArticles(const Vente& v) {
    Table t;
    t.columns = {TableColumn{true, 14}, TableColumn{false, 1}, TableColumn{true, 44}, TableColumn{true, 44}};
    t.headingRows = 1;
    t.headingRule = 0.5;
    t.cellPaddingH = 1;
    t.cellPaddingV = 2;
    t.rows.push_back({th("#"), th("Article"), th("P.U.", Align::right), th("Total", Align::right)});
    // Numbers follow the position of the line in the sale and restart at 1 for each document.
    int n = 0;
    for (const LigneVente& l : v.lignes) {
        ++n;
        t.rows.push_back({td(std::to_string(n)), para(l.articleNom, style(7), Align::left, 3),
                          td(amount(l.prixUnitaireHT), Align::right),
                          column({para(amount(TicketPdfService::lineTotal(l)), style(7, true), Align::right),
                                  para("(" + TicketPdfService::formatQty(l.quantite) + ")", style(6), Align::right)})});
    }
    return table(std::move(t));
}

// The before-tax figure is the difference of the other two, so a row adds up before rounding: 120
// with 20 of VAT gives 100.
BlockPtr tableTVA(const Vente& v) {
    Table t;
    t.columns = {TableColumn{true, 28}, TableColumn{false, 1}, TableColumn{false, 1}, TableColumn{false, 1}};
    t.headingRows = 1;
    t.headingRule = 0.5;
    t.cellPaddingH = 1;
    t.cellPaddingV = 2;
    t.rows.push_back({th("Taux", Align::center), th("TVA", Align::right), th("HT", Align::right),
                      th("TTC", Align::right)});
    for (const TvaGroup& g : tvaGroups(v))
        t.rows.push_back({td(TicketPdfService::formatRate(g.taux), Align::center), td(amount(g.tva), Align::right),
                          td(amount(g.ttc - g.tva), Align::right), td(amount(g.ttc), Align::right)});
    return table(std::move(t));
}

BlockPtr remise(const Vente& v) {
    // Rounds to the nearest whole number for the label only: 12.5 shows as 13 and 12.4 as 12. The
    // amount beside it comes from remiseMontant and does not use this rounding.
    const std::string pct = std::to_string(static_cast<long long>(std::floor(v.remiseGlobale + 0.5)));
    return column({labelValue("Sous-total TTC:", style(7), currency(v.sousTotal()), style(7)), gap(2),
                   labelValue("Remise " + pct + "%:", style(7), "- " + currency(v.remiseMontant()), style(7))});
}

BlockPtr totalTTC(const Vente& v, double size, double border) {
    return box(labelValue("TOTAL TTC", style(size, true), currency(TicketPdfService::saleTotal(v)), style(size, true)),
               BoxStyle{.padding = 4, .borderWidth = border});
}

// A total of 200 with 140 covered prints a rate of 70%, a deduction of 140 and a net of 60 for the
// client.
BlockPtr tiersPayant(const Vente& v, const std::optional<std::string>& nom) {
    const double covered = TicketPdfService::coveredAmount(v);
    // Written as a negation so that a NaN is caught as well as zero. The empty gap gives callers a
    // valid block to push in either case.
    if (!(covered > 0)) return gap(0);
    const std::string rate = std::to_string(TicketPdfService::coveredRate(v));
    const std::string title = nom && !nom->empty() ? "TIERS PAYANT — " + *nom + " (" + rate + "%)"
                                                   : "TIERS PAYANT (" + rate + "%)";
    const double total = TicketPdfService::saleTotal(v);
    return box(column({para(title, style(8, true), Align::center), gap(4),
                       labelValue("Total brut :", style(8), currency(total), style(8)), gap(2),
                       labelValue("Prise en charge tiers :", style(8), "- " + currency(covered), style(8, true)), gap(3),
                       box(labelValue("NET CLIENT :", style(9, true), currency(total - covered), style(9, true)),
                           BoxStyle{.padding = 2, .background = kLightGrey})}),
               BoxStyle{.padding = 4, .borderWidth = 0.8, .borderColor = kMidGrey});
}

// Lists the payments, then the change, then what the client paid and still owes. Change can come
// from one payment's handed-over cash or from the sale as a whole, and the flag below keeps the
// second from repeating the first.
BlockPtr paiements(const Vente& v) {
    std::vector<BlockPtr> c;
    bool renduParPaiement = false;
    for (const Paiement& p : v.paiements) {
        c.push_back(labelValue("> " + p.displayNom() + ":", style(8), currency(p.montant), style(8)));
        c.push_back(gap(2));
        // The cash handed over and the change, under the payment they settled.
        if (p.montantRemis && *p.montantRemis > p.montant + 0.005) {
            // With 45 due on this payment and 50 handed over, the two lines print 50 received and
            // 5 returned. A difference of 0.005 or less prints neither.
            renduParPaiement = true;
            c.push_back(labelValue("Espèces reçues:", style(7), currency(*p.montantRemis), style(7)));
            c.push_back(gap(2));
            c.push_back(labelValue("Monnaie rendue:", style(7), currency(*p.montantRemis - p.montant), style(7)));
            c.push_back(gap(2));
        }
    }
    const double total = TicketPdfService::saleTotal(v);
    const double paid = v.totalPaiements();
    // For sales whose payments add up to more than the total without a handed-over amount: 50
    // recorded against 45 prints 5. Skipped as soon as one payment has shown its own change.
    if (paid > total && !renduParPaiement) {
        c.push_back(gap(2));
        c.push_back(labelValue("Monnaie rendue:", style(7), currency(paid - total), style(7)));
    }
    c.push_back(gap(3));
    c.push_back(rule(1));
    c.push_back(gap(3));
    const double client = TicketPdfService::clientPayments(v);
    c.push_back(labelValue("Net payé client :", style(8, true), currency(client), style(8, true)));
    c.push_back(gap(2));
    // The client figure leaves out credit, so a sale put on credit still shows as owed. With a
    // total of 100, 60 covered and 30 paid, 10 remains; an overpaid sale stops at 0.
    const double reste = std::max(0.0, total - TicketPdfService::coveredAmount(v) - client);
    c.push_back(labelValue("Reste à payer :", style(8, true), currency(reste), style(8, true)));
    return column(std::move(c));
}

// Reads the optional without a test, so callers must check first that the sale has notes.
BlockPtr notes(const Vente& v) {
    return box(column({para("Notes:", style(7, true)), gap(2), para(*v.notes, style(7))}),
               BoxStyle{.padding = 4, .borderWidth = 1, .borderColor = kLightGrey});
}

BlockPtr mentions(const std::string& s) { return para(s, style(7, false, true), Align::center); }

std::string piedPageText(const IdentiteEntreprise* id, const ParametresImpression* imp) {
    std::vector<std::string> lines;
    if (id && !id->adresse.empty()) lines.push_back(id->adresse);
    if (id && !id->telephone.empty()) lines.push_back("Tél: " + id->telephone);
    if (imp && !imp->piedPage.empty()) lines.push_back(imp->piedPage);
    std::string out;
    // The line break goes before every line but the first, so a missing address or phone leaves no
    // blank line.
    for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
    return out;
}

BlockPtr piedPage(const IdentiteEntreprise* id, const ParametresImpression* imp) {
    return para(piedPageText(id, imp), style(7), Align::center);
}

BlockPtr signatureLigne(const Vente& v) {
    // The printed signature is the first eight characters of the sale's id in capitals:
    // a1b2c3d4-e5f6 gives A1B2C3D4. A shorter id is used whole.
    const std::string sig = QString::fromStdString(v.id).left(8).toUpper().toStdString();
    long long articles = 0;
    // Each quantity loses its decimals before it is added: 2.5 and 1.5 count as 3, and a line of
    // 0.4 counts as 0.
    for (const LigneVente& l : v.lignes) articles += static_cast<long long>(std::trunc(l.quantite));
    return para("Vendeur: " + v.createdByName + " | Signature: " + sig + " | Lignes x" +
                    std::to_string(v.lignes.size()) + " / Articles x" + std::to_string(articles),
                style(5, false, true), Align::center);
}

BlockPtr codeBarre(const std::string& reference) { return aligned(barcode128(reference, 170, 40, style(7)), Align::center); }

// Missing settings and an empty text both lead to the fallback. A text set there replaces the
// notice on the sales tickets and on the A4 slip alike.
std::string mentionOr(const ParametresImpression* imp, const char* fallback) {
    return imp && !imp->mentions.empty() ? imp->mentions : std::string(fallback);
}

// The title and the gap are both tied to what follows. Tying the title alone would still let a
// page end after the gap, with the body parted from its heading.
void section(std::vector<BlockPtr>& flow, const std::string& title, BlockPtr body) {
    flow.push_back(keepWithNext(para(title, style(13, true))));
    flow.push_back(keepWithNext(gap(6)));
    flow.push_back(std::move(body));
}

BlockPtr bandeau(const std::string& title, double size, double padding) {
    return box(para(title, style(size, true, false, Qt::white), Align::center),
               BoxStyle{.padding = padding, .background = kDarkGrey});
}

// A4 in points, with a margin of 28 on each side.
PdfPageFormat a4Page() { return PdfPageFormat{595.28, 841.89, 28, 28, 28, 28}; }

// ---- cash-state rows

BlockPtr etatRow(const std::string& label, const std::string& middle, const std::string& value, bool bold = false) {
    // The widths 4, 38, 44 and 2 are the same in etatSection, which is what lines the figures up
    // under the shaded headings. Change them in both places.
    auto r = row({fixed(4, gap(0)), flex(para(label, style(6.5, bold), Align::left, 2)),
                  fixed(38, para(middle, style(6), Align::center)), fixed(44, para(value, style(6.5, bold), Align::right)),
                  fixed(2, gap(0))});
    return column({gap(2), r, gap(2), rule(0.3, kRuleGrey)});
}

// Horizontal padding is 0 because the row brings its own side gaps; any padding here would shift
// the columns away from those of etatRow.
BlockPtr etatSection(const std::string& title, const std::string& middle, const std::string& value) {
    auto r = row({fixed(4, gap(0)), flex(para(title, style(7, true))), fixed(38, para(middle, style(6, true), Align::center)),
                  fixed(44, para(value, style(7, true), Align::right)), fixed(2, gap(0))});
    return box(r, BoxStyle{.padding = 3, .paddingH = 0, .background = kLightGrey});
}

// Sums for one row of the cash state, whether an article, a client or the payers. Payer rows leave
// quantite at 0 and print a dash for it.
struct EtatStat {
    double quantite = 0;
    double montant = 0;
};

}  // namespace ticket_pdf_detail

using namespace ticket_pdf_detail;

// ---------------------------------------------------------------- service

TicketPdfService& TicketPdfService::instance() {
    // Built on the first call and kept until the program ends; the language makes that first
    // construction happen once even with several threads.
    static TicketPdfService service;
    return service;
}

// Three faces are enough because no block in these documents asks for bold and italic together.
TicketPdfService::TicketPdfService()
    : fonts_(FontRules{{Face::regular, Face::bold, Face::italic}, true, true, false}) {}

void TicketPdfService::setFontSource(std::shared_ptr<FontSource> source) { fonts_.setSource(std::move(source)); }

std::optional<ParametresGeneraux> TicketPdfService::settings() { return documentSettings(); }

// The company identity's logo path comes first, and the print settings' path is used only when
// that one is empty. Without settings or a path, the headers are laid out with no logo.
std::optional<QImage> TicketPdfService::logo(const std::optional<ParametresGeneraux>& s) {
    if (!s) return std::nullopt;
    std::string path = s->identite.logoPath;
    if (path.empty() && s->impression.logoPath) path = *s->impression.logoPath;
    if (path.empty()) return std::nullopt;
    return loadLogo(path, LogoRules{}, documentManagedImages());
}

FontFaces TicketPdfService::faces() { return fonts_.faces(); }

// Runs the font and logo loading that a document begins with and drops the results.
void TicketPdfService::warmUp() {
    faces();
    (void)logo(settings());
}

double TicketPdfService::lineTotal(const LigneVente& l) { return l.montantHT(); }

// Whatever the member is called, the documents print this figure as the tax-included total. Block
// code should come here rather than read the sale directly.
double TicketPdfService::saleTotal(const Vente& v) {
    return v.montantHT();
}

// As recorded, even beyond the total: the payer's slip prints an over-covered
// sale as it stands. Figures that split a sale use Vente::partTiersPayant.
double TicketPdfService::coveredAmount(const Vente& v) {
    double s = 0;
    for (const Paiement& p : v.paiements)
        if (p.estTiersPayant()) s += p.montant;
    return s;
}

// Leaves out the payer's part and credit, since neither is money received from the client. That is
// why paiements can take it from the total to find what is still owed.
double TicketPdfService::clientPayments(const Vente& v) {
    double s = 0;
    for (const Paiement& p : v.paiements)
        if (!p.estTiersPayant() && p.type != TypePaiement::credit) s += p.montant;
    return s;
}

int TicketPdfService::coveredRate(const Vente& v) {
    const double total = saleTotal(v);
    // A free sale has a total of 0, which would otherwise be a division by zero. An over-covered
    // sale goes past 100: 250 recorded on 200 gives 125.
    if (!(total > 0)) return 0;
    return static_cast<int>(std::round(coveredAmount(v) / total * 100));
}

// As the stock fields write a quantity: its decimals only where it has some
// (7,5 kg, 3 pieces), a decimal comma, grouped thousands.
std::string TicketPdfService::formatQty(double v) { return formatInput(v, 3); }

// The namespace must be spelled out: a bare formatRate would find this member first and call
// itself without end.
std::string TicketPdfService::formatRate(double rate) { return tavrin::formatRate(rate); }

std::string TicketPdfService::formatDateTime(const DateTime& d) { return dateOnly(d) + " " + timeOnly(d); }

// ---- sales ticket

std::string TicketPdfService::genererTicketPourFormat(const Vente& vente, const PdfPageFormat& format,
                                                      const std::optional<std::string>& nomTiersPayant) {
    // Only the width is used, to choose between the two layouts; each generator then sets its own
    // page. A width of 595.28 goes to A4 and one of 200 to the roll.
    return format.width > 400 ? genererTicketA4(vente, nomTiersPayant) : genererTicket(vente, nomTiersPayant);
}

std::string TicketPdfService::genererTicket(const Vente& v, const std::optional<std::string>& nomTiersPayant) {
    Document doc(faces());
    const auto s = settings();
    // id and imp point inside s, so s has to stay in place until the blocks are built. Both are
    // null when there are no settings, and the helpers accept that.
    const IdentiteEntreprise* id = s ? &s->identite : nullptr;
    const ParametresImpression* imp = s ? &s->impression : nullptr;
    std::vector<BlockPtr> c{enTeteEntreprise(logo(s), id, imp), gap(5), infosAvecQr(v), gap(9), tableArticles(v),
                            gap(6),  tableTVA(v),                 gap(4)};
    // The subtotal and discount lines appear only for a sale with a global discount.
    if (v.remiseGlobale > 0) {
        c.push_back(remise(v));
        c.push_back(gap(4));
    }
    c.push_back(totalTTC(v, 10, 1.5));
    c.push_back(gap(4));
    // The sale must name a payer for this block to be considered; tiersPayant then prints it only
    // if an amount is covered.
    if (v.tiersPayantId) {
        c.push_back(tiersPayant(v, nomTiersPayant));
        c.push_back(gap(4));
    }
    c.push_back(paiements(v));
    c.push_back(gap(6));
    // This test is what allows notes to read the text without checking.
    if (v.notes && !v.notes->empty()) {
        c.push_back(notes(v));
        c.push_back(gap(6));
    }
    c.push_back(mentions(mentionOr(imp, "Les articles vendus ne sont ni repris, ni échangés.")));
    c.push_back(gap(4));
    c.push_back(piedPage(id, imp));
    c.push_back(gap(4));
    c.push_back(signatureLigne(v));
    c.push_back(gap(6));
    c.push_back(codeBarre(v.reference));
    // A long sale makes a longer roll: every line, the total and the code print.
    doc.addPage(PdfPageFormat::ticket(1400), column(std::move(c)), true);
    return doc.save("Ticket " + v.reference);
}

// The same content and order as the roll ticket, but with titled sections and wider gaps, and laid
// out as a flow that can run over several pages. A block added to one layout has to be added to
// the other by hand.
std::string TicketPdfService::genererTicketA4(const Vente& v, const std::optional<std::string>& nomTiersPayant) {
    Document doc(faces());
    const auto s = settings();
    const IdentiteEntreprise* id = s ? &s->identite : nullptr;
    const ParametresImpression* imp = s ? &s->impression : nullptr;
    std::vector<BlockPtr> f{enTeteEntrepriseA4(logo(s), id, imp), gap(18), infosAvecQrA4(v), gap(18)};
    section(f, "Articles", tableArticles(v));
    f.push_back(gap(14));
    section(f, "TVA", tableTVA(v));
    if (v.remiseGlobale > 0) {
        f.push_back(gap(14));
        section(f, "Remise", remise(v));
    }
    f.push_back(gap(16));
    f.push_back(totalTTC(v, 16, 1.6));
    if (v.tiersPayantId) {
        f.push_back(gap(16));
        section(f, "Tiers payant", tiersPayant(v, nomTiersPayant));
    }
    f.push_back(gap(16));
    section(f, "Paiements", paiements(v));
    if (v.notes && !v.notes->empty()) {
        f.push_back(gap(16));
        section(f, "Notes", notes(v));
    }
    f.push_back(gap(16));
    f.push_back(mentions(mentionOr(imp, "Les articles vendus ne sont ni repris, ni echanges.")));
    f.push_back(gap(12));
    f.push_back(piedPage(id, imp));
    f.push_back(gap(12));
    f.push_back(signatureLigne(v));
    f.push_back(gap(12));
    f.push_back(codeBarre(v.reference));
    // The blocks go in one by one rather than as a single column, so pages can break between them
    // and the keepWithNext marks in section have an effect.
    doc.addFlow(a4Page(), std::move(f));
    return doc.save("Ticket " + v.reference);
}

// ---- payer slip

std::string TicketPdfService::genererTicketTiersPayantPourFormat(const Vente& vente, const PdfPageFormat& format,
                                                                 const std::optional<std::string>& nomTiersPayant) {
    // Same width limit as genererTicketPourFormat, so one format gives a sale's ticket and its
    // slip the same kind of layout. Keep the two in step.
    return format.width > 400 ? genererTicketTiersPayantA4(vente, nomTiersPayant)
                              : genererTicketTiersPayant(vente, nomTiersPayant);
}

namespace ticket_pdf_detail {

// Worked out once per slip and read by both layouts, so the roll and A4 versions cannot differ.
// The default of 100 for the client matches a sale with nothing covered.
struct SlipFigures {
    double covered = 0;
    double total = 0;
    double clientShare = 0;
    int coveredRate = 0;
    int clientRate = 100;
};

SlipFigures slipFigures(const Vente& v) {
    SlipFigures f;
    f.covered = TicketPdfService::coveredAmount(v);
    f.total = TicketPdfService::saleTotal(v);
    // A total of 200 with 140 covered gives a client share of 60, with rates of 70 and 30.
    f.clientShare = f.total - f.covered;
    f.coveredRate = TicketPdfService::coveredRate(v);
    // Taken from 100 rather than rounded on its own, so the two printed rates always add up. With
    // 25 covered on 200, 12.5 rounds to 13 and the client shows 87; rounding 87.5 separately would
    // print 88, for a sum of 101.
    f.clientRate = 100 - f.coveredRate;
    return f;
}

}  // namespace ticket_pdf_detail

// The slip given to the payer: it lists the articles and the split between client and payer,
// without the VAT table or the payments. This layout has the two signature zones, while the A4 one
// has the notice and the footer instead.
std::string TicketPdfService::genererTicketTiersPayant(const Vente& v,
                                                       const std::optional<std::string>& nomTiersPayant) {
    Document doc(faces());
    const auto s = settings();
    const IdentiteEntreprise* id = s ? &s->identite : nullptr;
    const ParametresImpression* imp = s ? &s->impression : nullptr;
    const SlipFigures fig = slipFigures(v);
    std::vector<BlockPtr> left{para(formatDateTime(v.date), style(7)), gap(2), para("Réf: " + v.reference, style(8, true))};
    if (v.clientNom) {
        left.push_back(gap(2));
        left.push_back(para("Bénéficiaire:", style(7)));
        left.push_back(para(*v.clientNom, style(8, true)));
    }
    // The organisation's name is given by the caller, not read from the sale; when absent or
    // empty, its label is left out as well.
    if (nomTiersPayant && !nomTiersPayant->empty()) {
        left.push_back(gap(2));
        left.push_back(para("Organisme:", style(7)));
        left.push_back(para(*nomTiersPayant, style(8, true)));
    }
    auto recap = box(
        column({labelValue("Montant brut TTC :", style(8), currency(fig.total), style(8)), gap(3),
                labelValue("Part client (" + std::to_string(fig.clientRate) + "%) :", style(8), currency(fig.clientShare),
                           style(8)),
                gap(4),
                box(labelValue("NET À PAYER TIERS (" + std::to_string(fig.coveredRate) + "%) :", style(9, true),
                               currency(fig.covered), style(9, true)),
                    BoxStyle{.padding = 2, .background = kLightGrey})}),
        BoxStyle{.padding = 6, .borderWidth = 1});
    // The gap of 16 between label and rule is the room left for a signature or a stamp.
    auto signatureZone = [](const std::string& label) {
        return column({para(label, style(7)), gap(16), sized(rule(0.5), 70)}, Align::left, false);
    };
    // left is moved into the row below and must not be used after this point.
    std::vector<BlockPtr> c{enTeteEntreprise(logo(s), id, imp),
                            gap(4),
                            bandeau("BON TIERS PAYANT", 10, 4),
                            gap(5),
                            row({flex(column(std::move(left))), natural(qrCode(v.reference, 55))}),
                            gap(5),
                            tableArticles(v),
                            gap(5),
                            recap,
                            gap(8),
                            row({natural(signatureZone("Signature vendeur :")), flex(gap(0)),
                                 natural(signatureZone("Cachet organisme :"))}),
                            gap(6),
                            codeBarre(v.reference)};
    // The roll grows with the number of articles, as on the sales ticket, so the barcode at the
    // end still prints.
    doc.addPage(PdfPageFormat::ticket(1400), column(std::move(c)), true);
    return doc.save("Bon tiers payant " + v.reference);
}

// Shares slipFigures and the article table with the roll slip; only the layout, the labels and the
// closing blocks differ.
std::string TicketPdfService::genererTicketTiersPayantA4(const Vente& v,
                                                         const std::optional<std::string>& nomTiersPayant) {
    Document doc(faces());
    const auto s = settings();
    const IdentiteEntreprise* id = s ? &s->identite : nullptr;
    const ParametresImpression* imp = s ? &s->impression : nullptr;
    const SlipFigures fig = slipFigures(v);
    std::vector<BlockPtr> left{para(formatDateTime(v.date), style(10)), gap(4),
                               para("Reference: " + v.reference, style(13, true))};
    if (v.clientNom) {
        left.push_back(gap(4));
        left.push_back(para("Beneficiaire", style(10)));
        left.push_back(para(*v.clientNom, style(12, true)));
    }
    if (nomTiersPayant && !nomTiersPayant->empty()) {
        left.push_back(gap(4));
        left.push_back(para("Organisme", style(10)));
        left.push_back(para(*nomTiersPayant, style(12, true)));
    }
    // Keeps the two plain recap rows in the same style, apart from the payer's amount, which gets
    // its own shaded box.
    auto summaryRow = [](const std::string& label, double value) {
        return labelValue(label, style(11), currency(value), style(11, true));
    };
    std::vector<BlockPtr> f{enTeteEntrepriseA4(logo(s), id, imp), gap(16), bandeau("BON TIERS PAYANT", 15, 10), gap(16),
                            row({flex(column(std::move(left))), natural(qrCode(v.reference, 90))}), gap(18)};
    section(f, "Articles", tableArticles(v));
    f.push_back(gap(16));
    section(f, "Recapitulatif",
            box(column({summaryRow("Montant brut TTC", fig.total), gap(6),
                        summaryRow("Part client (" + std::to_string(fig.clientRate) + "%)", fig.clientShare), gap(8),
                        box(labelValue("NET A PAYER TIERS (" + std::to_string(fig.coveredRate) + "%)", style(13, true),
                                       currency(fig.covered), style(13, true)),
                            BoxStyle{.padding = 8, .background = kLightGrey})}),
                BoxStyle{.padding = 12, .borderWidth = 1}));
    f.push_back(gap(16));
    f.push_back(mentions(mentionOr(imp, "Document genere pour l'organisme tiers payant.")));
    f.push_back(gap(12));
    f.push_back(piedPage(id, imp));
    f.push_back(gap(12));
    f.push_back(codeBarre(v.reference));
    doc.addFlow(a4Page(), std::move(f));
    return doc.save("Bon tiers payant " + v.reference);
}

// ---- cash-state ticket

std::string TicketPdfService::genererTicketEtatCaisse(const SessionCaisse& session, const std::vector<Vente>& ventes) {
    Document doc(faces());
    const auto s = settings();
    const IdentiteEntreprise* id = s ? &s->identite : nullptr;

    // Two sources meet in this document. Turnover, ticket count and cash come from the session's
    // own totals, while the article, client and payment-mode breakdowns are rebuilt from the paid
    // sales kept here. The pointers refer to the caller's vector, which must outlive them.
    std::vector<const Vente*> kept;
    for (const Vente& v : ventes)
        if (v.statut == StatutVente::payee) kept.push_back(&v);
    double articlesVendus = 0;
    // Vectors of pairs rather than maps, so rows print in the order in which each name first
    // appears in the sales.
    std::vector<std::pair<std::string, EtatStat>> parArticle;
    std::vector<std::pair<std::string, EtatStat>> parClient;
    std::vector<std::pair<std::string, EtatStat>> parTiers;
    // Finds the row for a key or appends an empty one. The reference it returns holds only until
    // the next call on the same vector, because an append may move the rows; each use below
    // finishes with it before that.
    auto stat = [](std::vector<std::pair<std::string, EtatStat>>& v, const std::string& key) -> EtatStat& {
        for (auto& e : v)
            if (e.first == key) return e.second;
        v.emplace_back(key, EtatStat{});
        return v.back().second;
    };
    for (const Vente* v : kept) {
        double q = 0;
        for (const LigneVente& l : v->lignes) {
            articlesVendus += l.quantite;
            q += l.quantite;
            // The key is the printed name, so two articles with the same name share a row.
            EtatStat& a = stat(parArticle, l.articleNom);
            a.quantite += l.quantite;
            a.montant += lineTotal(l);
        }
        // A client covered by a payer organisation is shown what the client
        // paid; the organisation's share is its own line.
        const double couvert = v->partTiersPayant();
        // Sales without a client name are added together under one label.
        EtatStat& c = stat(parClient, v->clientNom ? *v->clientNom : std::string("Client de passage"));
        c.quantite += q;
        c.montant += v->partClient();
        // All payer organisations share a single row. The amount is the sale's split figure and
        // not coveredAmount, which may go past the total.
        if (couvert > 0) stat(parTiers, kTiersPayant).montant += couvert;
    }
    // Built from the first and last kept sales as the caller ordered them, so the range is only as
    // meaningful as that order. No paid sale gives a dash, and a single one gives its reference
    // without brackets.
    std::string plage = "-";
    if (kept.size() >= 2)
        plage = "(" + kept.front()->reference + " - " + kept.back()->reference + ")";
    else if (kept.size() == 1)
        plage = kept.front()->reference;
    // One labelled field per line. The turnover is written as a plain number instead of with the
    // currency format used on the paper.
    const std::string qr = "REF:" + session.reference + "\nDATE:" + dateOnly(session.dateOuverture) +
                           "\nCA:" + formatDouble(session.totalVentesTTC) + "\nCAISSIER:" + session.caissierNom;

    const std::int64_t n = session.nombreVentes;
    const std::string ca = currency(session.totalVentesTTC);
    const std::string a = formatQty(articlesVendus);

    std::vector<BlockPtr> head;
    if (id && !id->raisonSociale.empty()) head.push_back(para(id->raisonSociale, style(9, true)));
    if (id && !id->adresse.empty()) head.push_back(para(id->adresse, style(6)));
    if (id && !id->telephone.empty()) head.push_back(para("Tél: " + id->telephone, style(6)));
    head.push_back(gap(4));
    head.push_back(para("CAISSE " + session.reference, style(8, true)));
    head.push_back(para("DU " + dateOnly(session.dateOuverture), style(7)));
    std::vector<RowItem> top{flex(column(std::move(head)))};
    // The logo and its spacer are added together or not at all, and the QR code stays last in the
    // row.
    if (const auto img = logo(s)) {
        top.push_back(natural(image(*img, 42, 42)));
        top.push_back(fixed(4, gap(0)));
    }
    top.push_back(natural(qrCode(qr, 55)));

    std::vector<BlockPtr> f{row(std::move(top)), gap(6),
                            column({rule(0.5), gap(3), para("ÉTAT DE CAISSE", style(9, true), Align::center), gap(3),
                                    rule(0.5)}),
                            gap(6)};
    const std::string xn = "(x " + std::to_string(n) + ")";
    f.push_back(etatSection("CHIFFRE D'AFFAIRES TTC", xn, ca));
    f.push_back(etatRow("Chiffre d'affaires TTC", xn, ca));
    // The plural starts at 2. The average ticket has no decimals, so 1000 over 8 tickets prints
    // 125, and a session without sales prints a dash instead of dividing by zero.
    f.push_back(etatRow(std::to_string(n) + " Ticket" + (n >= 2 ? "s" : "") + " " + plage, "+0%",
                        n >= 1 ? MontantFormat{.decimals = 0}.format(session.totalVentesTTC / static_cast<double>(n)) + " moy."
                               : "-"));
    // Average quantity per ticket: 20 articles over 8 tickets make 2.5. Both the quantity and the
    // ticket count must be above zero.
    f.push_back(etatRow(a + " art. vendus", "+0%",
                        articlesVendus > 0 && n >= 1 ? formatInput(articlesVendus / static_cast<double>(n), 2) + " moy."
                                                     : "-"));
    f.push_back(gap(4));
    f.push_back(etatSection("MOUVEMENTS & SOLDES", "", ca));
    f.push_back(etatRow("Report à nouveau", "-", currency(session.fondCaisseInitial)));
    // One row per payment mode. The count is optional, and value_or turns a missing one into 0, so
    // it is read only when there is a number to print.
    for (const auto& e : encaissementsParMode(session, kept))
        f.push_back(etatRow("Encaiss. " + e.libelle,
                            e.nombreVentes.value_or(0) ? "x " + std::to_string(*e.nombreVentes) : "-",
                            currency(e.montant)));
    // Cash that does not come from the kept sales gets its own row. A negative amount prints too;
    // only exactly 0 hides it.
    if (const double hors = especesHorsVentes(session, kept); hors != 0)
        f.push_back(etatRow(kLibelleEspecesHorsVentes, "-", currency(hors)));
    f.push_back(etatRow("Dépenses effectuées", "-", "Néant"));
    f.push_back(gap(2));
    f.push_back(etatRow("CLÔTURE DE CAISSE", "", session.reference, true));
    // What the drawer should hold: the opening float plus the session's cash, so 100 and 350 give
    // 450.
    f.push_back(etatRow("Solde Espèces (Théo.)", "-", currency(session.fondCaisseInitial + session.totalEspeces)));
    f.push_back(etatRow("Ouverture " + dateOnly(session.dateOuverture), timeOnly(session.dateOuverture),
                        session.caissierNom));
    // A session that is still open has no closing row. If nobody is recorded as having closed it,
    // the session's cashier is named.
    if (session.dateFermeture)
        f.push_back(etatRow("Clôture " + dateOnly(*session.dateFermeture), timeOnly(*session.dateFermeture),
                            session.fermeParNom ? *session.fermeParNom : session.caissierNom));
    f.push_back(gap(4));
    // With no paid sale the list is empty and its heading goes too, so the ticket never shows a
    // section without rows.
    if (!parArticle.empty()) {
        f.push_back(etatSection("ARTICLES (" + std::to_string(parArticle.size()) + ")", "x " + a, ca));
        for (const auto& [nom, st] : parArticle)
            f.push_back(etatRow(nom, "x " + formatQty(st.quantite) + " art.", amount(st.montant)));
        f.push_back(gap(4));
    }
    if (!parClient.empty()) {
        f.push_back(etatSection("CLIENTS", "x " + a, ca));
        for (const auto& [nom, st] : parClient) f.push_back(etatRow(nom, "x " + formatQty(st.quantite), amount(st.montant)));
        // The payers' share follows the clients because it was left out of their amounts. Its
        // quantity is a dash, since those articles are already counted on the clients' rows.
        for (const auto& [nom, st] : parTiers) f.push_back(etatRow(nom, "-", amount(st.montant)));
        f.push_back(gap(4));
    }
    f.push_back(etatSection("PRESTATIONS PAR AGENT", "", ""));
    f.push_back(etatRow("CAISSIERS (1)", "", "", true));
    // The session records one cashier, so this row and the total below carry the same figures.
    f.push_back(etatRow("-" + session.caissierNom, "x " + a, ca));
    f.push_back(etatRow("TOTAL CAISSIERS :", "x " + a, ca, true));
    f.push_back(gap(6));
    // The time of printing, not of closing, so two prints of the same session differ here.
    f.push_back(para("Caisse " + session.reference + " - Édité le " + formatDateTime(DateTime::now()),
                     style(5, false, true), Align::center));
    // A flow on a narrow, tall page, as the number of rows depends on how many articles and
    // clients the session had.
    doc.addFlow(PdfPageFormat{200, 2800, 5, 5, 5, 5}, std::move(f));
    return doc.save("Etat de caisse " + session.reference);
}

// Builds the document, then hands it to the print service with a title, a file name and the print
// settings, or null when there are none. s stays alive through the call because the pointer refers
// into it.
void TicketPdfService::printEtatCaisse(QWidget* context, const SessionCaisse& session, const std::vector<Vente>& ventes) {
    const std::string bytes = genererTicketEtatCaisse(session, ventes);
    const auto s = settings();
    PrintPreferencesService().printPdf(context, "Etat de caisse " + session.reference,
                                                 s ? &s->impression : nullptr, "Etat_Caisse_" + session.reference, bytes,
                                                 PdfPageFormat::ticket(1400));
}

}  // namespace tavrin::ventes
