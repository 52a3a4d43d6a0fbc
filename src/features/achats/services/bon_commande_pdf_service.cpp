/*
 * Turns a purchase order into PDF bytes, either from a whole requisition or from one supplier's
 * order within it. Both entry points reduce their source to the same BcContenu, and bcDocument
 * builds the body sections from it in print order, then adds the header and footer for each page.
 * The section builders keep no state of their own; the company identity and the currency format
 * are read while the document is being built, and the fonts come from the service object. Saving
 * to disk is a thin step over the first entry point, which hands the bytes and a cleaned file name
 * to a temporary file object.
 */
#include "features/achats/services/bon_commande_pdf_service.h"

#include <QColor>

#include <cmath>
#include <cstdio>

#include "core/currency/app_constants.h"
#include "features/ventes/services/document_settings.h"
#include "platform/pdf/pdf_document.h"
#include "platform/number_format.h"

namespace tavrin::achats {

using namespace tavrin::pdf;
using expression_besoin::BonCommandeInfo;
using expression_besoin::ExpressionBesoin;
using expression_besoin::LigneExpressionBesoin;

namespace {

const QColor kBcBleu(0x15, 0x65, 0xC0);
const QColor kBcTrait(0xBD, 0xBD, 0xBD);
const QColor kBcGris(0x75, 0x75, 0x75);
const QColor kBcLegende(0x61, 0x61, 0x61);
const QColor kBcFond(0xF5, 0xF5, 0xF5);

// What a document prints, whichever way it came in.
struct BcContenu {
    std::string numero;
    DateTime dateCommande;
    std::optional<DateTime> dateReceptionPrevue;
    std::string fournisseurNom;
    std::optional<std::string> fournisseurEmail;
    // Borrowed from the caller's requisition or order, which has to stay alive and unchanged until
    // bcDocument returns. The bytes it returns no longer depend on it.
    const std::vector<LigneExpressionBesoin>* lignes;
    // Taken from the model's montantTotal(), not added up from the table, so the model and
    // bcTableau must treat unpriced lines alike for the page to add up.
    double total;
};

std::string bcMontant(double v) { return AppConstants::montantFormat().format(v) + " " + AppConstants::currencySymbol; }

// The day printed is the local one: 23:30 UTC on 5 January reads 06/01/2026 on a machine at UTC+1.
// The usual ten characters and the terminator fit in the buffer, and snprintf would cut anything
// longer.
std::string bcJour(const DateTime& d) {
    const DateTime l = d.toLocal();
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", l.day(), l.month(), l.year());
    return buf;
}

// Shared by the supplier and delivery boxes so that their captions match.
Style bcLegende() { return style(10, true, false, kBcLegende); }

// Missing settings and an empty company name both fall back to the default name. An empty e-mail
// drops its line altogether instead of printing a bare label.
BlockPtr bcEntete(const BcContenu& c) {
    const auto settings = ventes::documentSettings();
    std::string nom = "TAVRIN ERP";
    std::optional<std::string> email;
    if (settings && !settings->identite.raisonSociale.empty()) nom = settings->identite.raisonSociale;
    if (settings && !settings->identite.email.empty()) email = settings->identite.email;
    std::vector<BlockPtr> gauche{para(nom, style(24, true, false, kBcBleu)), gap(4),
                                 para("Adresse de l'entreprise", style(10)), para("Tél: +XXX XX XX XX XX", style(10))};
    if (email) gauche.push_back(para("Email: " + *email, style(10)));
    gauche.push_back(gap(4));
    gauche.push_back(para("RCCM: XXXXXX", style(9, false, false, kBcGris)));
    gauche.push_back(para("NIF: XXXXXX", style(9, false, false, kBcGris)));
    auto bande = box(para("BON DE COMMANDE", style(14, true, false, Qt::white)),
                     BoxStyle{.padding = 8, .paddingH = 14, .background = kBcBleu, .radius = 4});
    auto droite = column({bande, gap(10), para("N° " + c.numero, style(12, true), Align::right), gap(4),
                          para("Date: " + bcJour(c.dateCommande), style(11), Align::right)},
                         Align::right, false);
    return column({row({flex(column(std::move(gauche))), flex(droite)}), gap(20), rule(1, kBcTrait), gap(20)});
}

// Its signature is the one addFlow expects of a footer: it is called with the page number and the
// page count, and prints "Page 1/2" from them.
BlockPtr bcPied(int page, int pages) {
    const Style gris = style(8, false, false, kBcGris);
    return column({gap(10), rule(1, kBcTrait), gap(10),
                   row({flex(para("Document généré automatiquement par TAVRIN ERP", gris)),
                        natural(para("Page " + std::to_string(page) + "/" + std::to_string(pages), gris,
                                     Align::right))})});
}

BlockPtr bcFournisseur(const BcContenu& c) {
    std::vector<BlockPtr> v{para("FOURNISSEUR", bcLegende()), gap(8), para(c.fournisseurNom, style(14, true))};
    if (c.fournisseurEmail) v.push_back(para("Email: " + *c.fournisseurEmail, style(10, false, false, kBcGris)));
    return box(column(std::move(v)),
               BoxStyle{.padding = 12, .borderWidth = 1, .borderColor = kBcTrait, .background = kBcFond, .radius = 4});
}

// Each row must push five cells, one for each column declared here; adding a column means changing
// the heading and the article rows together.
BlockPtr bcTableau(const BcContenu& c) {
    Table t;
    t.columns = {{false, 0.8}, {false, 3}, {false, 1}, {false, 1.2}, {false, 1.5}};
    const Style tete = style(10, true, false, Qt::white);
    t.rows.push_back({para("N°", tete, Align::center), para("Désignation", tete, Align::center),
                      para("Qté", tete, Align::center), para("Prix Unit.", tete, Align::center),
                      para("Montant", tete, Align::center)});
    const Style corps = style(10);
    int n = 0;
    for (const auto& l : *c.lignes) {
        const std::string qte = BonCommandePdfService::formatQuantite(l.quantite) + " " + l.unite;
        // An unpriced line shows "-" as its price and 0 as its amount, which keeps it distinct
        // from a line priced at zero, where both cells show a zero amount.
        const std::string pu = l.prixUnitaire ? bcMontant(*l.prixUnitaire) : "-";
        const double montant = l.prixUnitaire ? l.quantite * *l.prixUnitaire : 0;
        // Row 0 is the heading, so the article being added lands at row n + 1. For the second
        // article n is 1, and row 2 gets the shading. This has to come before the ++n below, which
        // also makes the printed numbers start at 1.
        if (n % 2 == 1) t.rowBackgrounds[n + 1] = kBcFond;
        t.rows.push_back({para(std::to_string(++n), corps, Align::center), para(l.articleNom, corps),
                          para(qte, corps, Align::center), para(pu, corps, Align::right),
                          para(bcMontant(montant), corps, Align::right)});
    }
    // The first row is the heading and is printed again on each page the table runs on to.
    t.headingRows = 1;
    t.repeatHeading = true;
    t.headingBackground = kBcBleu;
    t.cellPaddingH = 8;
    t.cellPaddingV = 8;
    t.borderWidth = 1;
    t.borderColor = kBcTrait;
    return table(std::move(t));
}

// Prints the total it is given without recomputing it, in a box 200 points wide set against the
// right margin.
BlockPtr bcTotal(const BcContenu& c) {
    const Style blanc = style(12, true, false, Qt::white);
    auto contenu = row({flex(para("Total", blanc)), natural(para(bcMontant(c.total), blanc, Align::right))},
                       VAlign::center);
    return aligned(sized(box(contenu, BoxStyle{.padding = 8, .background = kBcBleu}), 200), Align::right);
}

BlockPtr bcLivraison(const BcContenu& c) {
    BlockPtr texte = c.dateReceptionPrevue
                         ? para("Date de livraison souhaitée: " + bcJour(*c.dateReceptionPrevue), style(11))
                         : para("À convenir avec le fournisseur", style(11, false, false, kBcGris));
    return box(column({para("INFORMATIONS DE LIVRAISON", bcLegende()), gap(8), texte}),
               BoxStyle{.padding = 12, .borderWidth = 1, .borderColor = kBcTrait, .radius = 4});
}

BlockPtr bcSignatures() {
    auto signature = [](const char* role) {
        return column({para(role, style(10, true)), gap(40), rule(1, kBcTrait), gap(4),
                       para("Date et Signature", style(9, false, false, kBcGris))});
    };
    // The two boxes take 400 of the 515 points between the margins, and the empty flexible block
    // takes up the rest, pushing them to opposite sides.
    return row({fixed(200, signature("Le Demandeur")), flex(gap(0)), fixed(200, signature("Le Responsable Achats"))});
}

}  // namespace

// Built on the first call and then shared, so a font source set on it applies to all who use this
// instance.
BonCommandePdfService& BonCommandePdfService::instance() {
    static BonCommandePdfService service;
    return service;
}

BonCommandePdfService::BonCommandePdfService() : fonts_(FontRules{{Face::regular, Face::bold}, false, true, false}) {}

void BonCommandePdfService::setFontSource(std::shared_ptr<FontSource> source) { fonts_.setSource(std::move(source)); }

std::string BonCommandePdfService::formatQuantite(double q) { return formatInput(q, 3); }

// Works byte by byte, so an accented letter in UTF-8 gives one "-" for each of its bytes. A "/"
// becomes "-" too, which keeps the number from adding a folder to the path. Two numbers can share
// a name: "BC/1" and "BC-1" both give "BC_BC-1.pdf".
std::string BonCommandePdfService::nomFichier(const std::string& numero) {
    std::string stem = "BC_" + numero;
    for (char& ch : stem) {
        const bool sur = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
                         ch == '.' || ch == '_' || ch == '-';
        if (!sur) ch = '-';
    }
    return stem + ".pdf";
}

namespace {

std::string bcDocument(FontProvider& fonts, const BcContenu& c) {
    std::vector<BlockPtr> corps{bcFournisseur(c), gap(20), bcTableau(c), gap(20), bcTotal(c), gap(20),
                                bcLivraison(c),   gap(30), keepWithNext(bcSignatures())};
    Document doc(fonts.faces());
    // The header is the same on each page, so one block is built and returned every time. The
    // footer depends on the page numbers and is built page by page.
    const BlockPtr entete = bcEntete(c);
    doc.addFlow(kBonCommandePageFormat, std::move(corps), [entete](int, int) { return entete; }, bcPied);
    return doc.save("Bon de commande " + c.numero);
}

}  // namespace

// A requisition without a supplier name prints "Non spécifié", and its missing e-mail leaves that
// line out. The lines and the total cover the whole requisition, whatever supplier orders it
// holds.
std::string BonCommandePdfService::genererBonCommandePdf(const DateTime& dateCommande,
                                                         const std::optional<DateTime>& dateReceptionPrevue,
                                                         const ExpressionBesoin& expression,
                                                         const std::string& numeroBonCommande) {
    return bcDocument(fonts_, BcContenu{.numero = numeroBonCommande,
                                        .dateCommande = dateCommande,
                                        .dateReceptionPrevue = dateReceptionPrevue,
                                        .fournisseurNom = expression.fournisseurNom.value_or("Non spécifié"),
                                        .fournisseurEmail = expression.fournisseurEmail,
                                        .lignes = &expression.lignes,
                                        .total = expression.montantTotal()});
}

// Only this order's lines and total are printed. The supplier name is a plain string here, so
// there is no fallback text.
std::string BonCommandePdfService::genererBonCommandePdfFromInfo(const BonCommandeInfo& bc) {
    return bcDocument(fonts_, BcContenu{.numero = bc.numero,
                                        .dateCommande = bc.dateCommande,
                                        .dateReceptionPrevue = bc.dateReceptionPrevue,
                                        .fournisseurNom = bc.fournisseurNom,
                                        .fournisseurEmail = bc.fournisseurEmail,
                                        .lignes = &bc.lignes,
                                        .total = bc.montantTotal()});
}

// The file lasts as long as the returned object, so the caller must hold on to it while the file
// is being printed or attached.
facturation::document_email::PdfTemporaire BonCommandePdfService::genererEtSauvegarderBonCommande(
    const DateTime& dateCommande, const std::optional<DateTime>& dateReceptionPrevue,
    const ExpressionBesoin& expression, const std::string& numeroBonCommande) {
    return facturation::document_email::PdfTemporaire(
        genererBonCommandePdf(dateCommande, dateReceptionPrevue, expression, numeroBonCommande),
        nomFichier(numeroBonCommande));
}

}  // namespace tavrin::achats
