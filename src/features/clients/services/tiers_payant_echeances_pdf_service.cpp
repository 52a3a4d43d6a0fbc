/*
 * Lays out the statement of what a payer organisation still owes on its sales and hands the
 * finished bytes to printing or sharing. generate reads the document settings, builds the band,
 * the table and the footer as blocks, and lets the flow document place them on pages. Amounts
 * arrive already worked out, in two maps keyed by sale id, and are only looked up, summed and
 * formatted here. generate keeps no result: previewPdf and sharePdf take its bytes as an argument,
 * so it has to run first. The helpers above the class keep cell styles, dates and amounts uniform.
 */
#include "features/clients/services/tiers_payant_echeances_pdf_service.h"

#include <QPainter>

#include <algorithm>

#include "core/currency/app_constants.h"
#include "core/services/print_preferences_service.h"
#include "features/clients/services/tiers_payant_echeances.h"
#include "features/ventes/services/document_settings.h"
#include "platform/pdf/pdf_document.h"
#include "platform/pdf/pdf_share.h"
#include "platform/text.h"

namespace tavrin::clients {

using namespace tavrin::pdf;

namespace {

const QColor tepBlue(0x0E, 0x6B, 0xA8);
const QColor tepLight(0xBF, 0xDB, 0xFE);
const QColor tepSlate(0x1E, 0x29, 0x3B);
const QColor tepGrey(0x64, 0x74, 0x8B);
const QColor tepRule(0xE2, 0xE8, 0xF0);
const QColor tepStripe(0xF8, 0xFA, 0xFC);
const QColor tepTotals(0xEF, 0xF6, 0xFF);
// Used for the remainder cells: orange while something is still due, green once nothing is.
const QColor tepOrange(0xEA, 0x58, 0x0C);
const QColor tepGreen(0x16, 0xA3, 0x4A);

// The band and the footer span the page although the table keeps its
// 36-point side margins: they reach into the margins.
constexpr double tepSide = 36;

// Gives its child the page's full width while taking part in the normal flow: with a content width
// of 523.28 the child gets 523.28 + 2 * 36 = 595.28, the whole A4 width.
class TepBleed final : public Block {
public:
    explicit TepBleed(BlockPtr child) : child_(std::move(child)) {}
    // The height is asked at the widened width, the one paint uses. Measured at the narrower
    // width, text could wrap onto more lines than are drawn and leave a gap.
    double height(double width, const Context& ctx) const override { return child_->height(width + 2 * tepSide, ctx); }
    double naturalWidth(const Context& ctx) const override { return child_->naturalWidth(ctx); }
    void paint(QPainter& p, double x, double y, double width, const Context& ctx) const override {
        // Moving x back by one margin and widening by two keeps the child centred on the content
        // area.
        child_->paint(p, x - tepSide, y, width + 2 * tepSide, ctx);
    }

private:
    BlockPtr child_;
};

std::string tepTwo(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

// The date is converted to local time first, since a moment close to midnight can fall on another
// day in UTC. 2 March 2026 gives "02/03/26" with the short year and "02/03/2026" without.
std::string tepDate(const DateTime& d, bool shortYear) {
    const DateTime l = d.toLocal();
    const std::string y = std::to_string(l.year());
    return tepTwo(l.day()) + "/" + tepTwo(l.month()) + "/" + (shortYear ? y.substr(y.size() - 2) : y);
}

std::string tepMoney(double v) { return AppConstants::formatCurrency(v); }

// Looks up without inserting; an id that is absent reads as 0, so a sale with no payment needs no
// entry.
double tepGet(const std::map<std::string, double>& m, const std::string& id) {
    const auto it = m.find(id);
    return it == m.end() ? 0.0 : it->second;
}

BlockPtr tepTh(const std::string& s, bool right = false) {
    return para(s, style(8, true, false, Qt::white), right ? Align::right : Align::left);
}

BlockPtr tepTd(const std::string& s, bool right = false, bool small = false, bool bold = false, QColor color = tepSlate) {
    return para(s, style(small ? 7 : 9, bold, false, color), right ? Align::right : Align::left);
}

}  // namespace

// A service is created when none is given, so print_ is set in both cases and previewPdf can use
// it without a check.
TiersPayantEcheancesPdfService::TiersPayantEcheancesPdfService(std::shared_ptr<PrintPreferencesService> print)
    : print_(print ? std::move(print) : std::make_shared<PrintPreferencesService>()),
      fonts_(FontRules{{Face::regular, Face::bold, Face::italic}, false, true, false}) {}

void TiersPayantEcheancesPdfService::setFontSource(std::shared_ptr<FontSource> source) { fonts_.setSource(std::move(source)); }

// Quantities go through texteQuantite, so a half prints as "0.5" and a whole number without
// decimals. A sale with six lines ends in " (+2)"; one without lines gives "-" so that the cell is
// not blank.
std::string TiersPayantEcheancesPdfService::articlesText(const ventes::Vente& v) {
    if (v.lignes.empty()) return "-";
    std::string out;
    const std::size_t n = std::min<std::size_t>(4, v.lignes.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (i) out += ", ";
        out += v.lignes[i].articleNom + " x" + texteQuantite(v.lignes[i].quantite);
    }
    // The test must come before the subtraction: the sizes are unsigned, and 3 - 4 would wrap to a
    // huge number.
    if (v.lignes.size() > 4) out += " (+" + std::to_string(v.lignes.size() - 4) + ")";
    return out;
}

std::string TiersPayantEcheancesPdfService::shareFileName(const std::string& nomTiers, const DateTime& now) {
    std::string nom = text::toLower(nomTiers);
    // Works byte by byte, which leaves accented letters whole: the bytes of a multi-byte UTF-8
    // character are all above the ASCII range and cannot equal one of these three.
    for (char& c : nom)
        if (c == ' ' || c == '/' || c == '\\') c = '_';
    const DateTime l = now.toLocal();
    return "echeances_" + nom + "_" + std::to_string(l.year()) + tepTwo(l.month()) + tepTwo(l.day()) + ".pdf";
}

// payes holds what the payer has settled and parts what it owes, both by sale id. Rows come out in
// the order of ventes; nothing is sorted or filtered here. Without document settings the statement
// is still produced, only without company name and logo.
std::string TiersPayantEcheancesPdfService::generate(const std::map<std::string, double>& payes,
                                                     const std::map<std::string, double>& parts, const TiersPayant& tp,
                                                     const std::vector<ventes::Vente>& ventes,
                                                     const std::vector<RegleCouverture>& regles) {
    const auto settings = ventes::documentSettings();
    std::optional<QImage> logo;
    std::string societe;
    if (settings) {
        societe = settings->identite.raisonSociale;
        std::string path = settings->identite.logoPath;
        // The print settings' logo is used only when the identity has no path. An identity path
        // that is set but does not load is not followed by a second try.
        if (path.empty() && settings->impression.logoPath) path = *settings->impression.logoPath;
        // A file at the path, else an image packed with the application; a
        // logo that does not load leaves the band without one.
        if (!path.empty()) logo = loadLogo(path, LogoRules{true, false, true, true}, ventes::documentManagedImages());
    }
    // Read once, so that the date and the time in the band belong to the same moment.
    const DateTime now = DateTime::now();

    // Header band.
    std::vector<BlockPtr> titles;
    // Company name and gap are added together, so that without a name the title moves up instead
    // of leaving an empty line.
    if (!societe.empty()) {
        titles.push_back(para(societe, style(9, false, false, tepLight)));
        titles.push_back(gap(2));
    }
    titles.push_back(para("ÉTAT DES ÉCHÉANCES TIERS PAYANT", style(14, true, false, Qt::white)));
    titles.push_back(gap(4));
    titles.push_back(para(tp.nom, style(11, true, false, tepLight)));
    titles.push_back(gap(2));
    std::string ligne = tp.typeOrganisme + "  ·  Couverture " + texteCouverture(tp, regles);
    if (tp.numeroConvention && !tp.numeroConvention->empty()) ligne += "  ·  Conv. " + *tp.numeroConvention;
    titles.push_back(para(ligne, style(8, false, false, tepLight)));
    std::vector<RowItem> bandItems;
    // Logo and spacing go in as a pair; without a logo the titles start at the band's left
    // padding.
    if (logo) {
        bandItems.push_back(fixed(40, image(*logo, 40, 40)));
        bandItems.push_back(fixed(16, gap(0)));
    }
    bandItems.push_back(flex(column(std::move(titles))));
    bandItems.push_back(natural(column({para("Généré le", style(8, false, false, tepLight), Align::right), gap(2),
                                        para(tepDate(now, false), style(10, true, false, Qt::white), Align::right),
                                        para(tepTwo(now.toLocal().hour()) + ":" + tepTwo(now.toLocal().minute()),
                                             style(8, false, false, tepLight), Align::right)},
                                       Align::right, false)));
    // The padding of 36 inside the bleed equals the side margin, which puts the band's text back
    // in line with the table's left and right edges.
    const BlockPtr band = std::make_shared<TepBleed>(
        box(row(std::move(bandItems), VAlign::center), BoxStyle{.padding = 18, .paddingH = 36, .background = tepBlue}));
    // The gap belongs to the header and not to the table, so it separates band and rows on the
    // following pages too.
    const BlockPtr header = column({band, gap(20)});

    // Table.
    Table t;
    // Narrower padding than the band's, so that a date and an amount in
    // full hold on one line.
    t.columns = {TableColumn{true, 50}, TableColumn{true, 66}, TableColumn{true, 84}, TableColumn{false, 1},
                 TableColumn{true, 72}, TableColumn{true, 72}, TableColumn{true, 72}};
    t.headingRows = 1;
    t.repeatHeading = false;
    t.headingBackground = tepBlue;
    t.cellPaddingH = 4;
    t.cellPaddingV = 7;
    t.rowRule = 0.5;
    t.rowRuleColor = tepRule;
    t.rows.push_back({tepTh("Date"), tepTh("Référence"), tepTh("Client"), tepTh("Articles / Services"),
                      tepTh("Total TTC", true), tepTh("Part TP", true), tepTh("Reste dû", true)});
    double totalVentes = 0;
    int i = 0;
    for (const auto& v : ventes) {
        const double total = EcheancesTiersPayant::totalVente(v);
        totalVentes += total;
        const double part = tepGet(parts, v.id);
        const double reste = std::max(0.0, part - tepGet(payes, v.id));
        // The size before the push is the index of the row about to be added, heading included.
        // The second sale has i = 1 and lands at index 2, so the stripes start with the second
        // sale.
        if (i % 2 == 1) t.rowBackgrounds[static_cast<int>(t.rows.size())] = tepStripe;
        // A share of 5 000 with 1 000 paid leaves 4 000, in orange. The limit of 0.01 keeps a tiny
        // rounding rest of the double arithmetic from colouring a settled sale as due.
        t.rows.push_back({tepTd(tepDate(v.date, true)), tepTd(v.reference, false, true), tepTd(v.clientNom.value_or("-")),
                          para(articlesText(v), style(8, false, false, tepGrey), Align::left, 3), tepTd(tepMoney(total), true),
                          tepTd(tepMoney(part), true, false, true, tepBlue),
                          tepTd(tepMoney(reste), true, false, true, reste > 0.01 ? tepOrange : tepGreen)});
        ++i;
    }
    double totalParts = 0;
    double totalPayes = 0;
    // These sums run over the maps and not over the rows, so the maps should hold just the sales
    // that are listed: an entry for another sale would count in the totals without having a row.
    for (const auto& [id, m] : parts) totalParts += m;
    for (const auto& [id, m] : payes) totalPayes += m;
    // The total remainder nets what was paid over a share against the others.
    const double totalReste = std::max(0.0, totalParts - totalPayes);
    // Set before the push for the same reason as the stripes: the current size is the index of the
    // totals row.
    t.rowBackgrounds[static_cast<int>(t.rows.size())] = tepTotals;
    t.rows.push_back({nullptr, nullptr, nullptr,
                      para("TOTAL — " + texteNombreVentes(ventes.size()), style(9, true, false, tepBlue)),
                      tepTd(tepMoney(totalVentes), true, false, true), tepTd(tepMoney(totalParts), true, false, true, tepBlue),
                      tepTd(tepMoney(totalReste), true, false, true, totalReste > 0.01 ? tepOrange : tepGreen)});

    const std::string pied = societe.empty() ? "État des échéances tiers payant" : societe + " — État des échéances tiers payant";
    Document doc(fonts_.faces());
    // Header and footer are callbacks run for the pages. The header ignores its arguments and
    // returns the same shared block; the footer is rebuilt because its text holds the page number
    // and the page count.
    doc.addFlow(
        PdfPageFormat{595.28, 841.89, tepSide, 0, tepSide, 0}, {table(std::move(t))}, [header](int, int) { return header; },
        [pied](int page, int count) {
            // The gap keeps the last row clear of the rule. The rule sits inside the bleed and so
            // crosses the whole page, while the padding of 36 brings the text back to the table's
            // edges.
            return column({gap(16), std::make_shared<TepBleed>(column({rule(0.5, tepRule),
                                                                        box(row({flex(para(pied, style(8, false, false, tepGrey))),
                                                                                 natural(para("Page " + std::to_string(page) + " / " +
                                                                                                  std::to_string(count),
                                                                                              style(8, false, false, tepGrey),
                                                                                              Align::right))}),
                                                                            BoxStyle{.padding = 10, .paddingH = 36})}))});
        });
    return doc.save("Échéances tiers payant " + tp.nom);
}

void TiersPayantEcheancesPdfService::previewPdf(QWidget* context, const std::string& bytes) {
    const auto settings = ventes::documentSettings();
    // Points into the local settings, which must therefore stay alive until printPdf returns. It
    // is null when there are no settings.
    const parametres::ParametresImpression* imp = settings ? &settings->impression : nullptr;
    print_->printPdf(context, "Echeances tiers payant", imp, "echeances-tiers-payant", bytes, PdfPageFormat::a4(),
                     PrintJobOptions{.supportsA4 = true, .supportsTicket = false});
}

bool TiersPayantEcheancesPdfService::sharePdf(QWidget* context, const std::string& bytes, const std::string& nomTiers) {
    // The qualification is needed: inside the class the plain name finds this method and not the
    // function of the pdf namespace. The file name carries the day of sharing, not the day the
    // bytes were generated.
    return pdf::sharePdf(context, bytes, shareFileName(nomTiers, DateTime::now()));
}

}  // namespace tavrin::clients
