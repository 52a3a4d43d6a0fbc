/*
 * Fills a test server's database with payers, a coverage rule, sales and one global invoice, then
 * opens the payer screens in turn on a till signed in as administrator and saves a PNG of each.
 * The statement screen comes last, since the invoice sheet and the PDF's figures are both taken
 * from it. Nothing is asserted about the pictures, and the test is skipped when no folder is
 * named.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>

#include "core/theme/app_theme.h"
#include "features/clients/screens/client_screens_test_fixture.h"
#include "features/clients/screens/couverture_regles_screen.h"
#include "features/clients/screens/tiers_payant_echeances_screen.h"
#include "features/clients/screens/tiers_payant_form_screen.h"
#include "features/clients/screens/tiers_payant_list_screen.h"
#include "features/clients/services/tiers_payant_echeances_pdf_service.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/facturation/services/facturation_service.h"
#include "pdf_read_back.h"

namespace tavrin::clients {
namespace {

using testing::client_screens::clientScreensAttendre;
using testing::client_screens::ClientsPoste;
using testing::client_screens::ClientsServeur;

// Pictures of the payer screens for a look by eye; TAVRIN_SCREENSHOT_DIR names a folder.
TEST(TiersPayantScreenshots, DirectoryFormRulesStatementSheetAndPdf) {
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    // GTEST_SKIP returns from the test, so a run without the variable starts no server, opens no
    // window and writes no file.
    if (dir.isEmpty()) GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    QDir().mkpath(dir);
    AppTheme::apply(*qApp);
    ClientsServeur serveur;
    // Declared after the server it talks to, so it is destroyed first; the screens below, declared
    // later still, go before both.
    ClientsPoste poste(serveur, true, serveur.url());
    poste.parametres->initialize();
    poste.loginAdmin();
    // The same value is stored on the server and handed to the form, the rules screen, the
    // statement and the PDF, so they all describe one payer.
    TiersPayant msp{.id = "tp1", .code = "MSP", .nom = "Mutuelle Santé Plus", .telephone = std::string("+237 6 99 12 34 56"),
                    .couvertureDefaut = 0.8, .numeroConvention = std::string("CV-2026-17"), .typeOrganisme = "Mutuelle",
                    .niveauCouverture = NiveauCouverture::categorie, .couvertureParClient = true};
    serveur.db.addTiersPayant(msp);
    // The rate is given as 70 where the other payers hold fractions such as 0.8, so the list is
    // drawn with both ways of writing it.
    serveur.db.addTiersPayant({.id = "tp2", .code = "ASC", .nom = "Ascoma Assurances", .couvertureDefaut = 70, .typeOrganisme = "Assurance"});
    serveur.db.addTiersPayant({.id = "tp3", .nom = "CNPS", .couvertureDefaut = 0.6, .typeOrganisme = "Sécurité sociale", .actif = false});
    serveur.db.addTiersPayant({.id = "tp4", .nom = "Brasseries du Cameroun", .couvertureDefaut = 1, .typeOrganisme = "Entreprise"});
    serveur.db.addCategorie({.id = "k1", .nom = "Verres correcteurs"});
    serveur.db.addRegleCouverture(RegleCouverture::nouvelle({.tiersPayantId = "tp1", .niveau = NiveauCouverture::categorie,
                                                             .refId = "k1", .refNom = "", .tauxDefaut = 0.9})
                                      .copyWith(true, {{"cli-000000000001", 1.0}}));
    // Each sale has lines of 30000, 2 x 15000, 2000 and 1.5 x 1000, that is 63500 before tax, with
    // a payer's rate of 0.8. The single digit of i keeps the references three digits wide,
    // V-2026-001 to V-2026-006.
    for (int i = 1; i <= 6; ++i)
        serveur.db.addVente(ventes::Vente{
            .id = "v" + std::to_string(i),
            .reference = "V-2026-00" + std::to_string(i),
            .clientNom = std::string(i % 2 ? "Aline Mbemba" : "Paul Ndzi"),
            .tiersPayantId = std::string("tp1"),
            .couvertureTiers = 0.8,
            .date = DateTime::local(2026, 3, i, 10),
            .lignes = {ventes::LigneVente{.articleNom = "Monture", .quantite = 1, .prixUnitaireHT = 30000},
                       ventes::LigneVente{.articleNom = "Verres", .quantite = 2, .prixUnitaireHT = 15000},
                       ventes::LigneVente{.articleNom = "Étui", .quantite = 1, .prixUnitaireHT = 2000},
                       ventes::LigneVente{.articleNom = "Lingette", .quantite = 1.5, .prixUnitaireHT = 1000}},
            .statut = ventes::StatutVente::payee});
    comptabilite::ComptabiliteService compta(serveur.db);
    facturation::FacturationService fs({.database = &serveur.db, .compta = &compta});
    // Needs the sales above already stored. Only v1 and v2 go on the invoice; v3 to v6 stay off
    // it.
    creerFactureGlobaleTiersPayant(serveur.db, fs, {.tiersPayantId = "tp1", .venteIds = {"v1", "v2"}, .dateEcheance = DateTime::now()});

    TiersPayantListScreen list({}, poste.services(), &fs);
    list.resize(1280, 800);
    list.show();
    clientScreensAttendre();
    list.grab().save(dir + "/tp_list.png");
    list.setViewMode(TiersPayantViewMode::grid);
    clientScreensAttendre();
    list.grab().save(dir + "/tp_grid.png");
    list.setViewMode(TiersPayantViewMode::kanban);
    clientScreensAttendre();
    list.grab().save(dir + "/tp_kanban.png");

    TiersPayantFormScreen form(msp, poste.services());
    form.resize(1280, 800);
    form.show();
    clientScreensAttendre();
    form.grab().save(dir + "/tp_form.png");

    CouvertureReglesScreen regles(msp, poste.services());
    regles.resize(1280, 800);
    regles.show();
    clientScreensAttendre();
    regles.grab().save(dir + "/tp_rules.png");

    TiersPayantEcheancesScreen etat(msp, poste.services(), &fs);
    etat.resize(1280, 800);
    etat.show();
    clientScreensAttendre();
    etat.grab().save(dir + "/tp_statement.png");
    etat.showFactureGlobaleSheet();
    clientScreensAttendre();
    // The sheet is looked for by object name among the application's top-level widgets, not inside
    // the statement screen. When none is visible, no picture is written and the test goes on.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == "factureGlobaleSheet" && top->isVisible()) top->grab().save(dir + "/tp_sheet.png");

    std::map<std::string, double> parts;
    std::map<std::string, double> payes;
    for (const auto& v : etat.etat().ventes()) {
        parts[v.id] = EcheancesTiersPayant::montantTiers(v);
        payes[v.id] = etat.etat().montantTiersPaye(v);
    }
    TiersPayantEcheancesPdfService pdf;
    // The paid amounts go first and the payer's shares second; both maps have the same type and
    // the same sale ids as keys, so swapping them would still compile.
    testing::pdfRenderPng(pdf.generate(payes, parts, msp, etat.etat().ventes()), (dir + "/tp_pdf.png").toStdString());
}

}  // namespace
}  // namespace tavrin::clients
