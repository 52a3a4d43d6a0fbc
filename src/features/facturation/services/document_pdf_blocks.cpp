/*
 * Builds the printed page of an invoice or a quote from blocks: small helpers turn amounts, dates
 * and texts into strings, the block functions arrange those into a band, panels, a table and a
 * footer, and render turns them into the bytes of a PDF. A caller makes the blocks first and gives
 * them to render, which measures them at the page's inner width, fills the space left above the
 * footer and then hands them over to the document. kBodyInset ties the parts together: it is the
 * page margin, the distance the band bleeds and the band's own side padding, so these three have
 * to change together. The font provider is shared between calls.
 */
#include "features/facturation/services/document_pdf_blocks.h"

#include <algorithm>

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QString>

#include <cmath>

#include "core/currency/app_constants.h"
#include "features/ventes/services/document_settings.h"
#include "platform/log.h"
#include "platform/number_format.h"
#include "platform/pdf/pdf_resources.h"
#include "platform/pdf_page_format.h"

namespace tavrin::facturation::document_pdf {

using namespace tavrin::pdf;

namespace {

// The ":/" prefix is a Qt resource path, so this logo is read from the resources built into the
// program and not from the disk.
constexpr const char* kLogoAsset = ":/images/logo.png";

// The first page's band bleeds over the page margins: it is placed like
// any block of the flow, inside the margins, and painted from the page's
// top-left corner across the whole width.
class DocumentPdfBleedBand final : public Block {
public:
    // inset must equal the page margin of the flow the band is placed in. With 40, a band given
    // about 515 pt inside the margins of an A4 page is widened by 80 to the full 595.
    DocumentPdfBleedBand(BlockPtr child, double inset) : child_(std::move(child)), inset_(inset) {}
    // Measured at the widened width, since that is the width paint gives the child and its text
    // could wrap differently at another. The height isn't reduced by the inset though painting
    // starts that much higher: a 120 pt band covers -40 to 80 of the flow, and the next block
    // starts at 120, which leaves 40 pt of white under the band.
    double height(double width, const Context& ctx) const override {
        return child_->height(width + 2 * inset_, ctx);
    }
    double naturalWidth(const Context& ctx) const override { return child_->naturalWidth(ctx); }
    void paint(QPainter& p, double x, double y, double width, const Context& ctx) const override {
        child_->paint(p, x - inset_, y - inset_, width + 2 * inset_, ctx);
    }

private:
    BlockPtr child_;
    double inset_;
};

// Built on the first call and kept for the life of the process, so later documents reuse the same
// provider with its regular and bold faces.
FontProvider& documentPdfFonts() {
    static FontProvider fonts(FontRules{.faces = {Face::regular, Face::bold}});
    return fonts;
}

// The A4 sheet with kBodyInset as each of its four margins, which is what lets the header band
// reach the page's edges by the same amount.
PdfPageFormat documentPdfFormat() {
    const PdfPageFormat a4 = PdfPageFormat::a4();
    return {a4.width, a4.height, kBodyInset, kBodyInset, kBodyInset, kBodyInset};
}

// Pads to two digits for dates: 5 gives "05", 12 gives "12".
std::string two(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

// The texts that are set, joined by sep.
std::string documentPdfJoined(const std::vector<std::string>& parts, const std::string& sep) {
    std::string out;
    for (const std::string& p : parts) {
        if (p.empty()) continue;
        // The separator goes in only once something has been written, so an empty text leaves
        // neither a leading nor a doubled one: "A", "", "B" with " - " give "A - B".
        if (!out.empty()) out += sep;
        out += p;
    }
    return out;
}

}  // namespace

// Returns a copy of the identity, so a document keeps the same seller throughout even if the
// settings are loaded again meanwhile.
parametres::IdentiteEntreprise seller() {
    const auto settings = ventes::documentSettings();
    return settings ? settings->identite : parametres::IdentiteEntreprise::defaut();
}

std::string formatCurrency(double amount) { return AppConstants::formatLocaleCurrency(amount); }

// The change to local time comes before the day is read: an instant late in the evening in UTC may
// already belong to the next day here.
std::string formatDate(const DateTime& d) {
    const DateTime l = d.toLocal();
    return two(l.day()) + "/" + two(l.month()) + "/" + std::to_string(l.year());
}

// The namespace has to be written out: the bare name would find this very function and call it
// without end.
std::string formatRate(double rate) { return tavrin::formatRate(rate); }

// Halves round away from zero: 12.5 gives "13%" and 19.25 gives "19%".
std::string wholePercent(double rate) { return std::to_string(std::llround(rate)) + "%"; }

std::string formatQuantity(double q, const std::string& unite) {
    // As the invoice screen writes it: "2,0 unité", a French decimal comma.
    std::string n = formatDouble(q);
    // The comma is put in before the unit is appended, so a point inside the unit's own name stays
    // as it is.
    std::replace(n.begin(), n.end(), '.', ',');
    return n + " " + unite;
}

std::string upper(const std::string& s) {
    // QString's upper-casing follows Unicode, not the process locale.
    return QString::fromStdString(s).toUpper().toStdString();
}

// One colour serves both label and value, black when none is given.
BlockPtr totalRow(const std::string& label, const std::string& value, std::optional<QColor> color) {
    const QColor c = color.value_or(Qt::black);
    return labelValue(label, style(11, false, false, c), value, style(11, true, false, c));
}

BlockPtr dateRow(const std::string& label, const std::string& value) {
    return column({para(label, style(8, false, false, kMidGrey)), gap(2), para(value, style(10, true))});
}

BlockPtr badge(const std::string& text, QColor color) {
    return aligned(box(para(text, style(8, true, false, Qt::white)),
                       BoxStyle{.padding = 3, .paddingH = 8, .background = color}),
                   Align::left);
}

// Tries the company's own file first and falls through to the bundled asset when the path is empty
// or the file doesn't load. An empty result isn't an error for header, which then leaves the logo
// out.
std::optional<QImage> loadLogo(const parametres::IdentiteEntreprise& seller) {
    if (!seller.logoPath.empty()) {
        // The pdf:: prefix picks the platform's loader, as the bare name would mean this function.
        if (auto own = pdf::loadLogo(seller.logoPath, LogoRules{}, ventes::documentManagedImages())) return own;
    }
    QFile file(QString::fromLatin1(kLogoAsset));
    if (!file.open(QIODevice::ReadOnly)) {
        log::warning("Could not load logo: " + file.errorString().toStdString());
        return std::nullopt;
    }
    QImage img;
    // A resource that opens may still not decode as an image, hence a second check with a message
    // of its own.
    if (!img.loadFromData(file.readAll())) {
        log::warning(std::string("Could not load logo: ") + kLogoAsset + " n'est pas une image");
        return std::nullopt;
    }
    return img;
}

// Lays the logo and the company name at the left and the title above the number at the right. The
// left side is flexible and the right one takes its natural width, so a long company name gives
// way to the title and not the reverse.
BlockPtr header(const HeaderTexts& t, const std::optional<QImage>& logo, QColor accent,
               const parametres::IdentiteEntreprise& seller) {
    std::vector<RowItem> left;
    if (logo)
        left.push_back(natural(box(image(*logo, 80, 80), BoxStyle{.padding = 4, .background = QColor(Qt::white)})));
    // Added with or without a logo, so a name standing alone also starts 20 pt further in.
    left.push_back(fixed(20, gap(0)));
    if (!seller.raisonSociale.empty())
        left.push_back(natural(para(seller.raisonSociale, style(18, true, false, Qt::white))));
    // The number is written in the accent colour on a white box, the reverse of the band around
    // it, so accent has to be dark enough to read on white.
    auto right = column({para(t.title, style(28, true, false, Qt::white), Align::right), gap(6),
                         aligned(box(para(t.numero, style(14, true, false, accent)),
                                     BoxStyle{.padding = 5, .paddingH = 10, .background = QColor(Qt::white)}),
                                 Align::right)},
                        Align::right);
    auto content = row({flex(row(std::move(left), VAlign::center)), natural(right)}, VAlign::center);
    // The side padding equals the bleed: the band starts at the page's edge and its content comes
    // back into line with the body below.
    return std::make_shared<DocumentPdfBleedBand>(
        box(content, BoxStyle{.padding = 18, .paddingH = kBodyInset, .background = accent}), kBodyInset);
}

BlockPtr clientSection(const ClientTexts& t, BlockPtr datesPanel, QColor accent,
                       const parametres::IdentiteEntreprise& seller) {
    std::vector<BlockPtr> s{para(t.sellerTitle, style(9, true, false, kMidGrey)), gap(6)};
    if (!seller.raisonSociale.empty()) {
        s.push_back(para(seller.raisonSociale, style(12, true)));
        s.push_back(gap(4));
    }
    // The company's registration numbers too: the document is the seller's.
    const std::pair<const char*, const std::string*> details[] = {
        {"", &seller.adresse},
        {"Email: ", &seller.email},
        {"Tél: ", &seller.telephone},
        {"SIRET / RCCM: ", &seller.siretRccm},
        {"N° TVA: ", &seller.numeroTVA}};
    // The table holds pointers into seller, which outlives the loop, so no field is copied. A
    // field left empty takes its label and its gap with it.
    for (const auto& [label, value] : details) {
        if (value->empty()) continue;
        s.push_back(para(label + *value, style(9)));
        s.push_back(gap(2));
    }
    auto sellerPanel = box(column(std::move(s)), BoxStyle{.padding = 12, .background = kLightGrey});
    std::vector<BlockPtr> c{para(t.clientTitle, style(9, true, false, accent)), gap(6),
                            para(t.clientNom, style(12, true))};
    for (const std::string& l : t.clientLines) {
        c.push_back(gap(2));
        c.push_back(para(l, style(9)));
    }
    auto client = box(column(std::move(c)), BoxStyle{.padding = 12, .borderWidth = 2, .borderColor = accent,
                                                     .background = QColor(Qt::white)});
    // The dates panel and the two gaps take 150 + 20 + 20 = 190 pt of the 515 or so inside the
    // margins, and the two flexible panels share the remaining 325.
    return row({flex(sellerPanel), fixed(20, gap(0)), flex(client), fixed(20, gap(0)),
                fixed(150, std::move(datesPanel))});
}

// The column list, the heading and the cells of each line must keep the same order: description,
// quantity, unit price, VAT rate, total. Without lines the table is its heading alone, still
// followed by the bar.
std::vector<BlockPtr> linesTable(const std::vector<Line>& lines, QColor accent) {
    Table t;
    t.columns = {TableColumn{false, 4}, TableColumn{true, 60}, TableColumn{true, 80}, TableColumn{true, 60},
                 TableColumn{true, 90}};
    t.headingRows = 1;
    t.repeatHeading = true;
    t.headingBackground = accent;
    t.cellPaddingH = 8;
    t.cellPaddingV = 5;
    const Style th = style(10, true, false, Qt::white);
    t.rows.push_back({para("DESCRIPTION", th), para("QTÉ", th, Align::center), para("PRIX U. HT", th, Align::right),
                      para("TVA", th, Align::center), para("TOTAL HT", th, Align::right)});
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        std::vector<BlockPtr> desc{para(l.description, style(10, true))};
        if (!l.code.empty()) {
            desc.push_back(gap(2));
            desc.push_back(para("Réf: " + l.code, style(8, false, false, kMidGrey)));
        }
        t.rows.push_back({column(std::move(desc)), para(formatQuantity(l.quantite, l.unite), style(10), Align::center),
                          para(formatCurrency(l.prixUnitaireHT), style(10), Align::right),
                          para(formatRate(l.tauxTva), style(10), Align::center),
                          para(formatCurrency(l.totalHT), style(10, true),
                               Align::right)});
        // Row 0 is the heading, so line i is row i + 1. The second line (i = 1) shades row 2, the
        // fourth row 4.
        if (i % 2 == 1) t.rowBackgrounds[static_cast<int>(i) + 1] = kLightGrey;
    }
    return {table(std::move(t)), rule(2, accent)};
}

std::string discountLabel(double remise, const std::string& remiseType) {
    // The type is compared exactly: 10 with "pourcentage" gives "Remise (10%)", while another type
    // leaves remise out of the label.
    if (remiseType == "pourcentage") return "Remise (" + wholePercent(remise) + ")";
    return "Remise ";
}

BlockPtr band(const std::string& label, double labelSize, const std::string& value, double valueSize, QColor fill) {
    return box(row({flex(para(label, style(labelSize, true, false, Qt::white))),
                    natural(para(value, style(valueSize, true, false, Qt::white), Align::right))},
                   VAlign::center),
               BoxStyle{.padding = 8, .paddingH = 12, .background = fill});
}

std::vector<BlockPtr> footerEnd(const std::optional<std::string>& notes,
                                const parametres::IdentiteEntreprise& seller) {
    std::vector<BlockPtr> out;
    // Notes that are absent and notes that are empty are treated alike, so no empty frame is
    // printed.
    if (notes && !notes->empty()) {
        out.push_back(gap(8));
        out.push_back(box(column({para("NOTES", style(10, true, false, kMidGrey)), gap(2), para(*notes, style(9))}),
                          BoxStyle{.padding = 10, .borderWidth = 0.5, .borderColor = kMidGrey,
                                   .background = QColor(Qt::white)}));
    }
    out.push_back(gap(8));
    out.push_back(rule(0.5, kMidGrey));
    out.push_back(gap(6));
    // The thanks are a fixed text, so the line is printed even for a seller without a name, e-mail
    // or website.
    out.push_back(para(documentPdfJoined({"Merci pour votre confiance !", seller.raisonSociale, seller.email,
                                          seller.siteWeb},
                                         " - "),
                       style(8, false, false, kMidGrey), Align::center));
    return out;
}

std::string render(BlockPtr headerBand, std::vector<BlockPtr> body, std::vector<BlockPtr> footer,
                   const std::string& title) {
    const PdfPageFormat format = documentPdfFormat();
    const FontFaces faces = documentPdfFonts().faces();

    // Measured as the document will lay them out, to tell whether the
    // footer can sit at the bottom of a single page.
    double used = 0;
    {
        QByteArray scratch;
        QBuffer buffer(&scratch);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter probe(&buffer);
        // At 72 dots per inch one device unit is one point, the unit of the page format, so the
        // heights can be compared with the page directly.
        probe.setResolution(72);
        const Context ctx{&faces, &probe};
        const double width = format.width - format.marginLeft - format.marginRight;
        used += headerBand->height(width, ctx);
        for (const BlockPtr& b : body) used += b->height(width, ctx);
        for (const BlockPtr& b : footer) used += b->height(width, ctx);
    }
    // Half a point is held back so that rounding in the layout can't push the footer onto a second
    // page. On a sheet 842 pt high, 762 remain between the margins: blocks of 600 leave 161.5 to
    // fill, and blocks of 800 give a negative room and no filler.
    const double room = format.height - format.marginTop - format.marginBottom - used - 0.5;

    std::vector<BlockPtr> blocks;
    // The three extra places are for the band, the filler and the footer. The blocks are moved
    // from here on, so the measuring above has to be finished first.
    blocks.reserve(body.size() + 3);
    blocks.push_back(std::move(headerBand));
    for (BlockPtr& b : body) blocks.push_back(std::move(b));
    if (room > 0) blocks.push_back(gap(room));
    // The footer is one block: it moves whole to the next page rather than split.
    blocks.push_back(column(std::move(footer)));

    Document doc(faces);
    doc.addFlow(format, std::move(blocks));
    return doc.save(title);
}

}  // namespace tavrin::facturation::document_pdf
