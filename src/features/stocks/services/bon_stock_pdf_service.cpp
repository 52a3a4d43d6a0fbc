/*
 * Turns one stock voucher into the bytes of a PDF. Small helpers format the texts and build the
 * blocks of the page, and genererBonPdf stacks these blocks in reading order, then gives them to a
 * Document as one flow with a header and a footer callback. The voucher's type decides the title,
 * the accent colour, the warehouse rows and the signature roles. Company details are read from the
 * document settings at each call, and the service itself holds nothing but its fonts.
 */
#include "features/stocks/services/bon_stock_pdf_service.h"

#include <QColor>

#include <algorithm>

#include "core/currency/app_constants.h"
#include "features/ventes/services/document_settings.h"
#include "platform/pdf/pdf_document.h"

namespace tavrin::stocks {

using namespace tavrin::pdf;

namespace {

// The green is the accent of entry vouchers, but the table heading and the total amount use it for
// all types. Changing it for entries changes those on exits and transfers too.
const QColor kBonStockVert(0x40, 0xA1, 0x1E);
const QColor kBonStockRose(0xE2, 0x46, 0x70);
const QColor kBonStockBleu(0x00, 0x66, 0x99);
const QColor kBonStockTrait(0xE0, 0xE0, 0xE0);
const QColor kBonStockFond(0xF5, 0xF5, 0xF5);
const QColor kBonStockGrisBord(0xBD, 0xBD, 0xBD);
const QColor kBonStockGrisTexte(0x9E, 0x9E, 0x9E);

struct BonStockGenre {
    const char* titre;
    QColor couleur;
};

// The entry case leaves the switch and shares the final return, so a value outside the three cases
// is also titled and coloured as an entry.
BonStockGenre bonStockGenre(TypeBon t) {
    switch (t) {
    case TypeBon::sortie: return {"Bon de Sortie", kBonStockRose};
    case TypeBon::transfert: return {"Bon de Transfert", kBonStockBleu};
    case TypeBon::entree: break;
    }
    return {"Bon d'Entrée", kBonStockVert};
}

// The type colour with its HSL lightness times 0.6.
QColor bonStockOmbre(const QColor& c) {
    // Hue, saturation and alpha pass through unchanged. For the green 40A11E the lightness is (161
    // + 30) / 2 / 255, about 0.375, and becomes about 0.225.
    float h, s, l, a;
    c.getHslF(&h, &s, &l, &a);
    return QColor::fromHslF(h, s, std::clamp(l * 0.6f, 0.0f, 1.0f), a);
}

// Pads to two digits: 7 gives "07" and 12 stays "12". It expects the parts of a date, which are
// never negative.
std::string bonStockDeux(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

// Converts to local time before taking the parts, so a date held in UTC prints with the day and
// hour of this machine, as day/month/year hour:minute.
std::string bonStockDate(const DateTime& d) {
    const DateTime l = d.toLocal();
    return bonStockDeux(l.day()) + "/" + bonStockDeux(l.month()) + "/" + std::to_string(l.year()) + " " +
           bonStockDeux(l.hour()) + ":" + bonStockDeux(l.minute());
}

// Formats quantities as well as amounts, so a change of the amount format also shows in the
// quantity column. The currency mark is left to the callers.
std::string bonStockMontant(double v) { return AppConstants::montantFormat().format(v); }

// An absent name and an empty one both print as "N/A", so a warehouse row never shows a bare
// colon.
std::string bonStockOuNA(const std::optional<std::string>& s) { return s && !s->empty() ? *s : "N/A"; }

// An empty address or telephone, or absent settings, prints a fixed text in its place, while an
// empty e-mail is left off together with its " | " separator.
BlockPtr bonStockEntete(const BonStock& bon, const BonStockGenre& genre,
                        const std::optional<parametres::ParametresGeneraux>& settings) {
    // Points into the caller's settings and is null without them, so each field below tests it
    // before reading.
    const auto* id = settings ? &settings->identite : nullptr;
    const std::string adresse = id && !id->adresse.empty() ? id->adresse : "Adresse de l'entreprise";
    std::string contact = id && !id->telephone.empty() ? id->telephone : "+XXX XX XX XX XX";
    if (id && !id->email.empty()) contact += " | " + id->email;
    auto gauche = column({para("TAVRIN ERP", style(20, true, false, genre.couleur)), gap(4), para(adresse, style(9)),
                          para(contact, style(9))});
    auto cartouche = box(column({para(genre.titre, style(16, true, false, genre.couleur), Align::right), gap(4),
                                 para("N° " + bon.reference, style(12, true), Align::right),
                                 para(bonStockDate(bon.date), style(10), Align::right)},
                                Align::right),
                         BoxStyle{.padding = 12,
                                  .borderWidth = 2,
                                  .borderColor = genre.couleur,
                                  .background = bonStockOmbre(genre.couleur),
                                  .radius = 8});
    return column({row({flex(gauche), natural(cartouche)}), gap(20), rule(2, kBonStockTrait), gap(16)});
}

// The time arrives already formatted, so the pages of one document all carry the same moment even
// if the layout takes a while. Only the page number differs from one footer to the next.
BlockPtr bonStockPied(const std::string& genere, int page, int pages) {
    const Style gris = style(8, false, false, kBonStockGrisTexte);
    return column({gap(10), rule(1, kBonStockTrait), gap(8),
                   row({flex(para("Généré le " + genere, gris)),
                        natural(para("Page " + std::to_string(page) + "/" + std::to_string(pages), gris, Align::right))})});
}

// A transfer shows both warehouses, an entry only the destination and an exit only the source. A
// missing warehouse name still gets its row with "N/A", but the beneficiary row exists only on an
// exit that names one.
BlockPtr bonStockInfos(const BonStock& bon) {
    std::vector<std::pair<std::string, std::string>> lignes;
    switch (bon.type) {
    case TypeBon::transfert:
        lignes = {{"Entrepôt source", bonStockOuNA(bon.entrepotSourceNom)},
                  {"Entrepôt destination", bonStockOuNA(bon.entrepotDestinationNom)}};
        break;
    case TypeBon::entree: lignes = {{"Entrepôt", bonStockOuNA(bon.entrepotDestinationNom)}}; break;
    case TypeBon::sortie:
        lignes = {{"Entrepôt", bonStockOuNA(bon.entrepotSourceNom)}};
        if (bon.beneficiaire && !bon.beneficiaire->empty()) lignes.emplace_back("Bénéficiaire", *bon.beneficiaire);
        break;
    }
    std::vector<BlockPtr> rangs;
    for (const auto& [label, valeur] : lignes) {
        // The gap goes before each row except the first, so two rows give row, gap, row, with no
        // extra space at the bottom of the box.
        if (!rangs.empty()) rangs.push_back(gap(4));
        rangs.push_back(row({fixed(150, para(label, style(10, true))), flex(para(": " + valeur, style(10)))}));
    }
    return box(column(std::move(rangs)), BoxStyle{.padding = 12, .background = kBonStockFond, .radius = 6});
}

BlockPtr bonStockTableau(const BonStock& bon) {
    Table t;
    // One entry per column, in the order of the cells pushed below. The heading and the article
    // rows push six cells each, so adding or removing a column means changing all three places.
    t.columns = {{true, 30}, {false, 3}, {false, 1.5}, {true, 60}, {true, 80}, {true, 90}};
    const Style tete = style(10, true, false, Qt::white);
    t.rows.push_back({para("N°", tete, Align::center), para("Désignation", tete, Align::center),
                      para("Code", tete, Align::center), para("Quantité", tete, Align::right),
                      para("P.U.", tete, Align::right), para("Montant", tete, Align::right)});
    int n = 0;
    const Style corps = style(9);
    for (const auto& l : bon.lignes) {
        // Rows are numbered from 1 in the order of the voucher's lines. The amount is worked out
        // here: a quantity of 3 at a unit price of 1500 gives 4500.
        t.rows.push_back({para(std::to_string(++n), corps), para(l.articleNom, corps), para(l.articleCode, corps),
                          para(bonStockMontant(l.quantite), corps, Align::right),
                          para(bonStockMontant(l.prixUnitaire) + " F", corps, Align::right),
                          para(bonStockMontant(l.quantite * l.prixUnitaire) + " F", corps, Align::right)});
    }
    t.headingRows = 1;
    t.repeatHeading = true;
    t.headingBackground = kBonStockVert;
    t.cellPaddingH = 5;
    t.cellPaddingV = 5;
    t.borderWidth = 1;
    t.borderColor = Qt::black;
    return table(std::move(t));
}

// Prints the total stored in the voucher and does not add up the rows above, so code that changes
// the lines must also update montantTotal for the two to agree.
BlockPtr bonStockTotal(const BonStock& bon) {
    const std::string montant = bonStockMontant(bon.montantTotal) + " " + AppConstants::currencySymbol;
    auto contenu = row({flex(para("TOTAL", style(14, true))),
                        natural(para(montant, style(14, true, false, kBonStockVert), Align::right))},
                       VAlign::center);
    return aligned(sized(box(contenu, BoxStyle{.padding = 12,
                                               .borderWidth = 1,
                                               .borderColor = kBonStockGrisBord,
                                               .background = kBonStockFond,
                                               .radius = 6}),
                         250),
                   Align::right);
}

// Without a border colour the width is 0, and the black passed along only fills the field.
BlockPtr bonStockEncadre(const char* titre, const std::string& texte, QColor fond, std::optional<QColor> bord) {
    return box(column({para(titre, style(10, true)), gap(4), para(texte, style(9))}),
               BoxStyle{.padding = 10,
                        .borderWidth = bord ? 1.0 : 0.0,
                        .borderColor = bord.value_or(Qt::black),
                        .background = fond,
                        .radius = 6});
}

// The number of roles sets the number of columns: two for an entry, three for an exit or a
// transfer. The 40-point gap under each role is the room for the handwritten signature above its
// line.
BlockPtr bonStockSignatures(TypeBon type) {
    std::vector<const char*> roles;
    switch (type) {
    case TypeBon::entree: roles = {"Magasinier", "Responsable Stock"}; break;
    case TypeBon::sortie: roles = {"Demandeur", "Magasinier", "Responsable Stock"}; break;
    case TypeBon::transfert: roles = {"Expéditeur", "Transporteur", "Réceptionnaire"}; break;
    }
    std::vector<RowItem> cases;
    for (const char* role : roles) {
        auto ligne = sized(column({rule(1, kBonStockGrisBord), gap(4),
                                   para("Signature", style(8, false, false, kBonStockGrisTexte), Align::center)}),
                           120);
        cases.push_back(flex(column({para(role, style(10, true), Align::center), gap(40), aligned(ligne, Align::center)},
                                    Align::center)));
    }
    return row(std::move(cases));
}

}  // namespace

BonStockPdfService& BonStockPdfService::instance() {
    // Built at the first call; the language makes that construction happen once even when several
    // threads arrive together.
    static BonStockPdfService service;
    return service;
}

BonStockPdfService::BonStockPdfService() : fonts_(FontRules{{Face::regular, Face::bold}, false, true, false}) {}

void BonStockPdfService::setFontSource(std::shared_ptr<FontSource> source) { fonts_.setSource(std::move(source)); }

std::string BonStockPdfService::genererBonPdf(const BonStock& bon) {
    const BonStockGenre genre = bonStockGenre(bon.type);
    const auto settings = ventes::documentSettings();
    // Taken once, before the layout, and copied into the footer callback.
    const std::string genere = bonStockDate(DateTime::now());

    std::vector<BlockPtr> corps{bonStockInfos(bon), gap(20), bonStockTableau(bon), gap(20), bonStockTotal(bon)};
    // Each optional box brings its own gap, so a voucher without reason or notes leaves no blank
    // space where they would stand.
    if (bon.motif && !bon.motif->empty()) {
        corps.push_back(gap(15));
        corps.push_back(bonStockEncadre("Motif", *bon.motif, QColor(0xFF, 0xF8, 0xE1), QColor(0xFF, 0xE0, 0x82)));
    }
    if (bon.notes && !bon.notes->empty()) {
        corps.push_back(gap(10));
        corps.push_back(bonStockEncadre("Notes", *bon.notes, kBonStockFond, std::nullopt));
    }
    corps.push_back(gap(30));
    corps.push_back(keepWithNext(bonStockSignatures(bon.type)));

    Document doc(fonts_.faces());
    // The callbacks hold their own copies of the voucher, the settings and the time, so they do
    // not depend on the caller's objects. The header ignores the page numbers and is the same
    // throughout, while the footer needs the page count.
    doc.addFlow(
        kBonPageFormat, std::move(corps), [bon, genre, settings](int, int) { return bonStockEntete(bon, genre, settings); },
        [genere](int page, int pages) { return bonStockPied(genere, page, pages); });
    return doc.save(std::string(genre.titre) + " " + bon.reference);
}

}  // namespace tavrin::stocks
