/*
 * Builds the PDF voucher for goods received against an order, and can save it to a private
 * temporary file. The blocks of the body are made one by one by the helpers and laid out as a
 * flow, while the header and footer are made again for each page through callbacks. The table
 * joins three sources under one line key: the order, its earlier receptions and the quantities
 * received now. Fields left empty are mostly dropped together with their label.
 */
#include "features/stocks/services/bon_reception_pdf_service.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <stdexcept>

#include "features/stocks/services/bon_stock_pdf_service.h"
#include "platform/number_format.h"
#include "features/ventes/services/document_settings.h"
#include "platform/app_folders.h"
#include "platform/pdf/pdf_document.h"

namespace tavrin::stocks {

using namespace tavrin::pdf;
using expression_besoin::ExpressionBesoin;

namespace {

const QColor kBrVert(0x2E, 0x7D, 0x32);
const QColor kBrGrisTrait(0xBD, 0xBD, 0xBD);
const QColor kBrGrisClair(0xE0, 0xE0, 0xE0);
const QColor kBrFond(0xF5, 0xF5, 0xF5);
const QColor kBrGris616(0x61, 0x61, 0x61);
const QColor kBrGris757(0x75, 0x75, 0x75);

// Two digits for days, months, hours and minutes: 5 gives "05", 12 stays "12".
std::string brDeux(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

std::string brJour(const DateTime& d) {
    // Converted first, since near midnight the local day can differ from the stored one.
    const DateTime l = d.toLocal();
    return brDeux(l.day()) + "/" + brDeux(l.month()) + "/" + std::to_string(l.year());
}

std::string brJourHeure(const DateTime& d) {
    const DateTime l = d.toLocal();
    // brJour makes its own conversion, so it is given the date as received and not the local copy.
    return brJour(d) + " " + brDeux(l.hour()) + ":" + brDeux(l.minute());
}

// Whole units, the fraction dropped.
// A quantity with the decimals it has ("5,5"), as the reception screen shows it.
std::string brEntier(double v) { return formatInput(v, 3); }

// Company on the left, green title badge with number and date on the right, and a line below. It
// is called for each page, so it depends on nothing but its arguments.
BlockPtr brEntete(const std::string& numero, const DateTime& date,
                  const std::optional<parametres::ParametresGeneraux>& settings) {
    // The company that receives, as its invoices name it: a field it left
    // empty is left off rather than shown as a placeholder.
    const parametres::IdentiteEntreprise vide;
    // A reference to one of the two, without a copy; vide must therefore live as long as id is
    // used. Without settings each field is empty, and the left side holds nothing but a gap.
    const parametres::IdentiteEntreprise& id = settings ? settings->identite : vide;
    std::vector<BlockPtr> gauche;
    if (!id.raisonSociale.empty()) {
        gauche.push_back(para(id.raisonSociale, style(24, true, false, kBrVert)));
        gauche.push_back(gap(4));
    }
    if (!id.adresse.empty()) gauche.push_back(para(id.adresse, style(10)));
    if (!id.telephone.empty()) gauche.push_back(para("Tel: " + id.telephone, style(10)));
    if (!id.email.empty()) gauche.push_back(para("Email: " + id.email, style(10)));
    gauche.push_back(gap(4));
    if (!id.siretRccm.empty()) gauche.push_back(para("RCCM: " + id.siretRccm, style(9, false, false, kBrGris757)));
    if (!id.numeroTVA.empty()) gauche.push_back(para("NIF: " + id.numeroTVA, style(9, false, false, kBrGris757)));
    auto badge = box(para("BON DE RECEPTION", style(14, true, false, Qt::white)),
                     BoxStyle{.padding = 8, .paddingH = 16, .background = kBrVert, .radius = 4});
    auto droite = column({aligned(badge, Align::right), gap(10), para("N° " + numero, style(12, true), Align::right),
                          gap(4), para("Date: " + brJourHeure(date), style(11), Align::right)},
                         Align::right);
    return column({row({flex(column(std::move(gauche))), flex(droite)}), gap(20), rule(1, kBrGrisTrait), gap(16)});
}

// The total comes from the layout, so this can be called only once the number of pages is known.
BlockPtr brPied(int page, int pages) {
    const Style gris = style(8, false, false, kBrGris757);
    return column({gap(10), rule(1, kBrGrisTrait), gap(10),
                   row({flex(para("Document genere automatiquement par TAVRIN ERP", gris)),
                        natural(para("Page " + std::to_string(page) + "/" + std::to_string(pages), gris, Align::right))})});
}

// The name always has a line, "Non specifie" when it is unset or empty, whereas the e-mail line is
// simply left out.
BlockPtr brFournisseur(const ExpressionBesoin& eb) {
    std::vector<BlockPtr> c{para("FOURNISSEUR", style(10, true, false, kBrGris616)), gap(8),
                            para(eb.fournisseurNom && !eb.fournisseurNom->empty() ? *eb.fournisseurNom : "Non specifie",
                                 style(14, true))};
    if (eb.fournisseurEmail && !eb.fournisseurEmail->empty())
        c.push_back(para("Email: " + *eb.fournisseurEmail, style(10, false, false, kBrGris757)));
    return box(column(std::move(c)), BoxStyle{.padding = 12,
                                              .borderWidth = 1,
                                              .borderColor = kBrGrisTrait,
                                              .background = kBrFond,
                                              .radius = 4});
}

BlockPtr brCommande(const ExpressionBesoin& eb) {
    const auto cellule = [](const std::string& label, const std::string& valeur) {
        return flex(column({para(label, style(9, true, false, kBrGris616)), gap(2), para(valeur, style(11))}));
    };
    // One to three cells: the order's own number is always there, the two others only when known.
    // Being flexible, they share the width whatever their count.
    std::vector<RowItem> cells{cellule("Expression de Besoin:", eb.numero)};
    if (eb.numeroBonCommande && !eb.numeroBonCommande->empty())
        cells.push_back(cellule("Bon de Commande:", *eb.numeroBonCommande));
    if (eb.dateCommande) cells.push_back(cellule("Date commande:", brJour(*eb.dateCommande)));
    return box(row(std::move(cells)), BoxStyle{.padding = 12,
                                               .borderWidth = 1,
                                               .borderColor = kBrGrisClair,
                                               .background = QColor(Qt::white),
                                               .radius = 4});
}

// One row per order line, in the order's sequence. Quantities whose key matches no line of the
// order do not appear.
BlockPtr brTableau(const ExpressionBesoin& eb, const std::map<std::string, double>& quantites) {
    Table t;
    // Five columns, so the heading and each row below must give five cells in this order.
    t.columns = {{false, 0.6}, {false, 3.5}, {false, 1.2}, {false, 1.2}, {false, 1.2}};
    const Style tete = style(9, true, false, Qt::white);
    t.rows.push_back({para("N°", tete, Align::center), para("Désignation", tete, Align::center),
                      para("Commandé", tete, Align::center), para("Déjà reçu", tete, Align::center),
                      para("Reçu", tete, Align::center)});
    int n = 0;
    for (const auto& l : eb.lignes) {
        // The same key serves both lookups, so two variants of one article keep separate figures.
        const std::string cle = ExpressionBesoin::ligneKey(l);
        const auto it = quantites.find(cle);
        // A line missing from the map received nothing this time and shows 0; it is not left out,
        // so the reader sees the whole order.
        const double maintenant = it == quantites.end() ? 0 : it->second;
        // The earlier quantity is what the order itself has recorded, so a reception already added
        // to it before printing would be counted there as well as in the last column.
        t.rows.push_back({para(std::to_string(++n), style(10), Align::center), para(l.articleNom, style(10)),
                          para(brEntier(l.quantite) + " " + l.unite, style(10), Align::center),
                          para(brEntier(eb.getQuantiteRecuePourArticle(cle)), style(10), Align::center),
                          para(brEntier(maintenant), style(10, true), Align::center)});
        if (n % 2 == 0) t.rowBackgrounds[n] = kBrFond;
    }
    t.headingRows = 1;
    // The titles are printed once; a table that runs on to another page continues without them.
    t.repeatHeading = false;
    t.headingBackground = kBrVert;
    t.cellPaddingH = 8;
    t.cellPaddingV = 8;
    t.borderWidth = 1;
    t.borderColor = kBrGrisTrait;
    return table(std::move(t));
}

// The partielle argument alone decides; the quantities are not compared with the order. A total
// reception ignores a planned next delivery even when the order still has one.
BlockPtr brStatut(const ExpressionBesoin& eb, bool partielle) {
    if (!partielle)
        return box(para("RECEPTION TOTALE", style(12, true, false, QColor(0x1B, 0x5E, 0x20))),
                   BoxStyle{.padding = 12,
                            .borderWidth = 1,
                            .borderColor = QColor(0x4C, 0xAF, 0x50),
                            .background = QColor(0xE8, 0xF5, 0xE9),
                            .radius = 4});
    const QColor orange(0xE6, 0x51, 0x00);
    std::vector<RowItem> ligne{natural(para("RECEPTION PARTIELLE", style(12, true, false, orange)))};
    // A partial reception without a planned date shows the status alone.
    if (eb.prochaineLivraisonPrevue)
        ligne.push_back(flex(para("  -  Prochaine livraison prevue: " + brJourHeure(*eb.prochaineLivraisonPrevue),
                                  style(10, false, false, orange))));
    return box(row(std::move(ligne), VAlign::center), BoxStyle{.padding = 12,
                                                               .borderWidth = 1,
                                                               .borderColor = QColor(0xFF, 0x98, 0x00),
                                                               .background = QColor(0xFF, 0xF3, 0xE0),
                                                               .radius = 4});
}

BlockPtr brSignature(const char* role, const std::optional<std::string>& utilisateur) {
    std::vector<BlockPtr> c{para(role, style(10, true))};
    // Three cases: no value gives no name line, an empty name gives a blank line of the same
    // style, and any other name is printed.
    if (utilisateur) c.push_back(para(utilisateur->empty() ? std::string(" ") : *utilisateur, style(10)));
    // Room to sign by hand, above the line.
    c.push_back(gap(40));
    c.push_back(rule(1, kBrGrisTrait));
    c.push_back(gap(2));
    c.push_back(para("Date et Signature", style(9, false, false, kBrGris757)));
    return column(std::move(c));
}

}  // namespace

BonReceptionPdfService& BonReceptionPdfService::instance() {
    static BonReceptionPdfService service;
    return service;
}

BonReceptionPdfService::BonReceptionPdfService() : fonts_(FontRules{{Face::regular, Face::bold}, false, true, false}) {}

void BonReceptionPdfService::setFontSource(std::shared_ptr<FontSource> source) { fonts_.setSource(std::move(source)); }

std::string BonReceptionPdfService::genererBonReceptionPdf(const std::map<std::string, double>& quantites,
                                                           const DateTime& dateReception, const ExpressionBesoin& eb,
                                                           const std::optional<std::string>& notes,
                                                           const std::string& numeroBon, bool partielle,
                                                           const std::string& receptionnaire) {
    // Read once per voucher: a change of settings shows on the next one, and all pages of this one
    // carry the same identity.
    const auto settings = ventes::documentSettings();
    std::vector<BlockPtr> corps{brFournisseur(eb), gap(10), brCommande(eb), gap(20), brTableau(eb, quantites),
                                gap(15), brStatut(eb, partielle)};
    // Unset and empty notes are treated alike, and the gap goes with the box, so no hole is left
    // before the signatures.
    if (notes && !notes->empty()) {
        corps.push_back(gap(16));
        corps.push_back(box(column({para("Notes:", style(10, true)), gap(4), para(*notes, style(10))}),
                            BoxStyle{.padding = 12,
                                     .borderWidth = 1,
                                     .borderColor = kBrGrisClair,
                                     .background = QColor(0xFF, 0xFD, 0xE7),
                                     .radius = 4}));
    }
    corps.push_back(gap(30));
    // The receiver's name is always passed, even empty, so the left box keeps its name line; the
    // right one has none. The flexible gap pushes the two boxes to the edges.
    corps.push_back(row({fixed(200, brSignature("Le Magasinier / Receptionneur", receptionnaire)), flex(gap(0)),
                         fixed(200, brSignature("Le Responsable Stock", std::nullopt))}));
    Document doc(fonts_.faces());
    doc.addFlow(
        kBonPageFormat, std::move(corps),
        [numeroBon, dateReception, settings](int, int) { return brEntete(numeroBon, dateReception, settings); },
        [](int page, int pages) { return brPied(page, pages); });
    return doc.save("Bon de reception " + numeroBon);
}

// Keeps ASCII letters, digits, dot, underscore and hyphen, and turns each other byte into a
// hyphen: "BR/2024/7" gives "BR-2024-7". Two numbers can end up alike, as "A/1" and "A-1" do, so
// the name alone does not identify a voucher.
std::string BonReceptionPdfService::nomFichier(const std::string& numeroBon, std::int64_t millis) {
    std::string sur = numeroBon;
    for (char& c : sur) {
        // Plain ranges rather than isalnum, whose answer depends on the locale.
        const bool permis = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                            c == '_' || c == '-';
        if (!permis) c = '-';
    }
    return "BR_" + sur + "_" + std::to_string(millis) + ".pdf";
}

// Returns the path of the written file, or throws if the folder or the file cannot be made.
std::filesystem::path BonReceptionPdfService::sauvegarder(const std::string& pdf, const std::string& numeroBon) {
    // A folder of its own, readable by this user only, so that nobody else
    // on the machine can read the voucher or put a file in its place.
    const QString base = QString::fromStdString(temporaryDirectory().string());
    // The X's are replaced by random characters, so two saves of one number in the same
    // millisecond still land in different folders.
    QTemporaryDir dir(QDir(base).filePath(QStringLiteral("bon-reception-XXXXXX")));
    if (!dir.isValid()) throw std::runtime_error("dossier temporaire indisponible: " + dir.errorString().toStdString());
    // Otherwise the folder and the voucher would be deleted when dir goes out of scope, before the
    // caller could open the path. Removing them is left to the caller.
    dir.setAutoRemove(false);
    const std::string nom = nomFichier(numeroBon, DateTime::now().millisecondsSinceEpoch());
    const QString chemin = dir.filePath(QString::fromStdString(nom));
    QFile f(chemin);
    // The order matters: NewOnly refuses a file that already exists, the rights are narrowed while
    // the file is still empty, and only then are the bytes written. A short write counts as a
    // failure like the two others.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
        !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        f.write(pdf.data(), static_cast<qint64>(pdf.size())) != static_cast<qint64>(pdf.size()))
        throw std::runtime_error("écriture du bon de réception impossible: " + f.errorString().toStdString());
    f.close();
    return std::filesystem::path(chemin.toStdString());
}

std::filesystem::path BonReceptionPdfService::genererEtSauvegarderBonReception(
    const std::map<std::string, double>& quantites, const DateTime& dateReception, const ExpressionBesoin& eb,
    const std::optional<std::string>& notes, const std::string& numeroBon, bool partielle,
    const std::string& receptionnaire) {
    // The PDF is complete in memory before a folder is created, so a failure while building it
    // leaves nothing on disk.
    return sauvegarder(genererBonReceptionPdf(quantites, dateReception, eb, notes, numeroBon, partielle, receptionnaire),
                       numeroBon);
}

}  // namespace tavrin::stocks
