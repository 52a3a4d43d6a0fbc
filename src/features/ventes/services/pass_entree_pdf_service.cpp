/*
 * Builds the printable entry passes of one sale as a PDF, with a page for each pass in the list.
 * genererPass first settles what the pages share (fonts, settings texts, logo, date and client),
 * then lays out the blocks page by page and saves the document. Without settings it uses a
 * built-in title and leaves out the logo and the notes. The single instance keeps its font
 * provider between calls, so a font source set on it serves later documents too.
 */
#include "features/ventes/services/pass_entree_pdf_service.h"

#include <QString>

#include <array>

#include "core/currency/app_constants.h"
#include "features/ventes/services/document_settings.h"
#include "platform/pdf/pdf_document.h"

namespace tavrin::ventes {

using namespace tavrin::pdf;

namespace pass_entree_detail {

// Pads to two digits: 7 gives "07" and 14 stays "14".
std::string pTwo(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

// French abbreviated weekdays, with their own full stop, Monday first.
constexpr std::array<const char*, 7> kJours = {"LUN.", "MAR.", "MER.", "JEU.", "VEN.", "SAM.", "DIM."};

}  // namespace pass_entree_detail

using namespace pass_entree_detail;

PassEntreePdfService& PassEntreePdfService::instance() {
    static PassEntreePdfService service;
    return service;
}

// Regular then bold; while the regular face is missing the next call tries
// again, and a bold face that failed after a regular one is not.
PassEntreePdfService::PassEntreePdfService() : fonts_(FontRules{{Face::regular, Face::bold}, false, true, true}) {}

void PassEntreePdfService::setFontSource(std::shared_ptr<FontSource> source) { fonts_.setSource(std::move(source)); }

std::string PassEntreePdfService::dateLine(const DateTime& d) {
    const DateTime l = d.toLocal();
    // weekday() has to run from 1 for Monday to 7 for Sunday, since the array access is unchecked:
    // Monday 3 March 2025 gives index 0, "LUN.".
    return std::string(kJours[static_cast<std::size_t>(l.weekday() - 1)]) + ". " + pTwo(l.day()) + "/" + pTwo(l.month()) +
           "/" + std::to_string(l.year()) + " À " + pTwo(l.hour()) + ":" + pTwo(l.minute()) + ":" + pTwo(l.second());
}

std::string PassEntreePdfService::genererPass(const Vente& v, const std::vector<PassEntree>& passes) {
    const FontFaces faces = fonts_.faces();
    const auto settings = documentSettings();
    std::optional<QImage> logo;
    std::string titre = "TICKET D'ENTRÉE";
    std::string nb;
    std::string mentions;
    if (settings) {
        std::string path = settings->identite.logoPath;
        // The identity's logo path comes first; the print settings' path is used when that one is
        // empty.
        if (path.empty() && settings->impression.logoPath) path = *settings->impression.logoPath;
        logo = loadLogo(path, LogoRules{true, false, true, true}, documentManagedImages());
        // An empty title in the settings keeps the built-in one, so the header does not start at
        // the number.
        if (!settings->impression.titrePass.empty()) titre = settings->impression.titrePass;
        nb = settings->impression.nbPass;
        mentions = settings->impression.mentionsPass;
    }
    const std::string date = dateLine(v.createdAt);
    // QString does the upper-casing because it works on Unicode letters: "é" becomes "É", which a
    // byte-wise toupper would miss in UTF-8.
    const std::string client = v.clientNom && !v.clientNom->empty()
                                   ? QString::fromStdString(*v.clientNom).toUpper().toStdString()
                                   : std::string("CLIENT DE PASSAGE");
    const std::size_t n = passes.size();
    Document doc(faces);
    for (std::size_t i = 0; i < n; ++i) {
        const PassEntree& p = passes[i];
        const std::string pos = std::to_string(i + 1);
        std::vector<BlockPtr> b;
        if (logo) {
            b.push_back(image(*logo, 130, 80));
            b.push_back(gap(10));
        }
        // Position and total count the passes in the list, not their quantities: the third of
        // three ends in "-3/3" even when it holds a quantity of 2.
        const std::string header = titre + " N°" + v.reference + "-" + pos + "/" + std::to_string(n);
        // The QR code holds the bare reference; the position of the pass is printed as text in the
        // header and the footer.
        b.push_back(row({natural(box(qrCode(v.reference, 65), BoxStyle{.padding = 3, .borderWidth = 1})), fixed(8, gap(0)),
                         flex(column({para(header, style(8, true)), gap(3), para(date, style(7)), gap(6),
                                      para(client, style(8, true))}))}));
        b.push_back(gap(6));
        // The amount is printed as the caller gave it, without multiplying it by the quantity.
        const std::string montant =
            AppConstants::montantFormat().format(p.montant) + " " + AppConstants::currencySymbol;
        // The amount column and the black divider have fixed widths, so the article name takes
        // what is left and wraps there, up to four lines.
        b.push_back(box(row({flex(box(para(std::to_string(p.quantite) + " × " + p.articleNom, style(9, true), Align::left, 4),
                                      BoxStyle{.padding = 6})),
                             fixed(1, box(gap(40), BoxStyle{.background = QColor(Qt::black)})),
                             fixed(55, box(para(montant, style(9, true), Align::center),
                                           BoxStyle{.padding = 6, .paddingH = 4}))},
                            VAlign::center),
                        BoxStyle{.borderWidth = 1.5}));
        b.push_back(gap(12));
        if (!nb.empty()) {
            b.push_back(para("N.B. " + nb, style(8, true), Align::center));
            b.push_back(gap(8));
        }
        if (!mentions.empty()) {
            b.push_back(para(mentions, style(8, true), Align::center));
            b.push_back(gap(10));
        }
        b.push_back(para("(" + pos + ") " + v.createdByName + " - Fact.: " + v.reference + " - Tavrin", style(6),
                         Align::center));
        b.push_back(gap(6));
        b.push_back(aligned(barcode128(v.reference, 170, 36, style(7)), Align::center));
        // The blocks are moved into the page, which is why the list is declared afresh for each
        // pass.
        doc.addPage(PdfPageFormat{200, 700, 6, 8, 6, 8}, column(std::move(b)), true);
    }
    return doc.save("Pass " + v.reference);
}

}  // namespace tavrin::ventes
