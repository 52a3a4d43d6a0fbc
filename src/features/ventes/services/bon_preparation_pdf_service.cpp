/*
 * Builds the kitchen's preparation slip for an order as a narrow PDF. The small helpers each
 * return a block or a formatted string, and genererBonPreparation stacks the blocks from top to
 * bottom in one list before laying them out as a single column. Optional data such as the logo,
 * phone, address or notes adds its block only when present, so a missing value leaves no hole. The
 * service is one shared instance because it holds the loaded fonts.
 */
#include "features/ventes/services/bon_preparation_pdf_service.h"

#include <QString>

#include <cmath>

#include "features/ventes/services/document_settings.h"
#include "platform/number_format.h"
#include "platform/pdf/pdf_document.h"

namespace tavrin::ventes {

using namespace tavrin::pdf;

namespace bon_preparation_detail {

const QColor kBorder(0x9E, 0x9E, 0x9E);
const QColor kNotes(0xFF, 0xF8, 0xE1);

// Pads to two digits: 7 becomes "07" and 12 stays "12". Meant for the non-negative parts of a
// date.
std::string bTwo(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }
// Converts to local time before splitting, so the day printed is the local one. 7 December 2026 at
// 9:05 gives "07/12/2026 09:05".
std::string dateTime(const DateTime& d) {
    const DateTime l = d.toLocal();
    return bTwo(l.day()) + "/" + bTwo(l.month()) + "/" + std::to_string(l.year()) + " " + bTwo(l.hour()) + ":" +
           bTwo(l.minute());
}

BlockPtr separator() {
    std::string s;
    for (int i = 0; i < 30; ++i) s += "- ";
    return para(s, style(6), Align::center);
}

// The bold flag applies to the value only; the label stays regular.
BlockPtr infoRow(const std::string& label, const std::string& value, bool bold = false) {
    return labelValue(label, style(8), value, style(8, bold));
}

BlockPtr notesBox(const std::string& title, const std::string& body) {
    return box(column({para(title, style(7, true)), gap(2), para(body, style(7))}),
               BoxStyle{.padding = 4, .borderWidth = 0.5, .borderColor = kBorder, .background = kNotes});
}

// 24 characters at most, then "...".
std::string shortName(const std::string& name) {
    // Counted on a QString and not on UTF-8 bytes, so "é" counts as one and the cut cannot fall
    // inside its bytes. A name of 24 characters is kept whole; one of 25 becomes 27, dots
    // included.
    const QString q = QString::fromStdString(name);
    if (q.size() <= 24) return name;
    return (q.left(24) + QStringLiteral("...")).toStdString();
}

}  // namespace bon_preparation_detail

using namespace bon_preparation_detail;

BonPreparationPdfService& BonPreparationPdfService::instance() {
    static BonPreparationPdfService service;
    return service;
}

// One attempt per process: a failed load is not tried again.
BonPreparationPdfService::BonPreparationPdfService()
    : fonts_(FontRules{{Face::regular, Face::bold}, false, false, false}) {}

void BonPreparationPdfService::setFontSource(std::shared_ptr<FontSource> source) { fonts_.setSource(std::move(source)); }

// A filtered list, even an empty one, replaces the order's lines in both the items and the total.
// The zone name only replaces the title; the order's details and notes print in either case.
std::string BonPreparationPdfService::genererBonPreparation(const Commande& c,
                                                            const std::optional<std::vector<LigneVente>>& lignesFiltrees,
                                                            const std::optional<std::string>& zoneNom) {
    const FontFaces faces = fonts_.faces();
    const auto settings = documentSettings();
    std::optional<QImage> logo;
    if (settings && settings->impression.logoPath)
        logo = loadLogo(*settings->impression.logoPath, LogoRules{false, false, true, true}, documentManagedImages());
    // Both choices already exist outside this call, so the reference binds to one of them without
    // copying.
    const std::vector<LigneVente>& lignes = lignesFiltrees ? *lignesFiltrees : c.lignes;

    std::vector<BlockPtr> b;
    // Puts 8 units after a block by default. Blocks that need a tighter distance are pushed onto
    // the list directly.
    auto add = [&](BlockPtr block, double after = 8) {
        b.push_back(std::move(block));
        if (after > 0) b.push_back(gap(after));
    };
    if (logo) add(image(*logo, 60, 60));
    // Upper-cased through QString so that accented letters change too: "Pâtisserie" becomes
    // "PÂTISSERIE".
    const std::string title = zoneNom ? QString::fromStdString(*zoneNom).toUpper().toStdString() : "BON DE PREPARATION";
    add(para(title, style(12, true), Align::center));
    add(separator());

    std::vector<BlockPtr> info{infoRow("Commande:", c.reference, true), gap(2), infoRow("Date:", dateTime(c.dateCreation)),
                               gap(2), infoRow("Contact:", c.clientNom ? *c.clientNom : "Non renseigne")};
    // Each optional row brings its own gap before it, so skipping one does not leave a double
    // space.
    if (c.clientTelephone) {
        info.push_back(gap(2));
        info.push_back(infoRow("Tel:", *c.clientTelephone));
    }
    info.push_back(gap(2));
    info.push_back(infoRow("Type:", c.typeCommandeId));
    if (c.dateLivraisonPrevue) {
        info.push_back(gap(2));
        info.push_back(infoRow("Livraison:", dateTime(*c.dateLivraisonPrevue), true));
    }
    if (c.clientAdresse && !c.clientAdresse->empty()) {
        info.push_back(gap(2));
        info.push_back(para("Adresse: " + *c.clientAdresse, style(7)));
    }
    add(column(std::move(info)));
    add(separator());

    std::vector<BlockPtr> items;
    for (const LigneVente& l : lignes) {
        items.push_back(row({natural(para("• ", style(12, true))),
                             flex(column({para(shortName(l.articleNom), style(8, true)),
                                          para("Code: " + l.articleCode + " - Qte: " + formatInput(l.quantite, 3), style(7))}))}));
        items.push_back(gap(6));
    }
    // Counts lines, not quantities: one line of 3 and one of 2 print "2 article(s)".
    items.push_back(box(labelValue("TOTAL ARTICLES:", style(8, true), std::to_string(lignes.size()) + " article(s)",
                                   style(8, true)),
                        BoxStyle{.padding = 4, .borderWidth = 0.5, .borderColor = kBorder}));
    add(column(std::move(items)));
    add(separator());
    // The gap here is 4 and not 8, which keeps the two notes boxes close together when both are
    // printed.
    if (c.notes && !c.notes->empty()) {
        b.push_back(notesBox("Notes generales", *c.notes));
        b.push_back(gap(4));
    }
    if (c.notesLivraison && !c.notesLivraison->empty()) add(notesBox("Notes livraison", *c.notesLivraison));
    add(separator());
    // The barcode's own text line is left out: the reference follows it in 7 pt.
    b.push_back(aligned(barcode128(c.reference, 160, 40, std::nullopt), Align::center));
    b.push_back(gap(2));
    add(para(c.reference, style(7), Align::center));
    // Carries the same reference as the barcode, so either code identifies the order.
    b.push_back(aligned(qrCode(c.reference, 60), Align::center));
    b.push_back(gap(4));
    add(para(c.reference, style(7), Align::center));
    add(separator());
    // The box holds nothing but a gap of 30, which leaves room to write the preparer's name by
    // hand.
    b.push_back(column({para("Prepare par:", style(7)), gap(2),
                        box(gap(30), BoxStyle{.borderWidth = 0.5, .borderColor = kBorder}), gap(4),
                        labelValue("Signature:", style(7), "Date: ___/___/______", style(7))}));

    Document doc(faces);
    // A long order makes a longer slip: every line prints.
    doc.addPage(PdfPageFormat{200, 1200, 5, 5, 5, 5}, column(std::move(b)), true);
    // The PDF is returned as a string; this method writes no file itself.
    return doc.save("Bon de preparation " + c.reference);
}

}  // namespace tavrin::ventes
