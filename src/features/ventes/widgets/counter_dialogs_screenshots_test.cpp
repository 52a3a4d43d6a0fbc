/*
 * Opens the counter's dialogs, top bar, order panel and table plan one after another with sample
 * data, and saves a picture of each as a PNG in the given folder. It checks no result: the
 * pictures are for the eye. The steps share state, as the sale serves both payment dialogs and the
 * order added for the details view also appears in the side panel and is copied for the table
 * plan.
 */
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "../screens/cash_screens_test_fixture.h"
#include "core/theme/app_theme.h"
#include "features/ventes/screens/pos_top_bar.h"
#include "features/ventes/screens/vue_salle_screen.h"
#include "features/ventes/widgets/acompte_dialog.h"
#include "features/ventes/widgets/commande_details_modal.h"
#include "features/ventes/widgets/commandes_side_panel.h"
#include "features/ventes/widgets/ouverture_caisse_modal.h"
#include "features/ventes/widgets/paiement_dialog.h"
#include "features/ventes/widgets/type_livraison_dialog.h"

namespace tavrin::testing {
namespace {

// Pictures of the counter's dialogs and of the table plan for a look by
// eye, written only when TAVRIN_SCREENSHOT_DIR names a folder.
class CounterDialogsScreenshots : public CashScreensTest {};

TEST_F(CounterDialogsScreenshots, Grab) {
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    // Skips before any widget is built, so a normal run spends nothing on this test.
    if (dir.isEmpty()) GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    // Set before the widgets are made, so that all the pictures carry the application's look.
    qApp->setStyleSheet(AppTheme::styleSheet());
    using ventes::TypePaiement;
    auto v = vente("v1", {{"Paracétamol 500 mg", 2, 1500}, {"Sirop toux", 1, 4500}, {"Vitamine C", 3, 1000}}, {},
                   DateTime::local(2026, 12, 17, 18, 0), ventes::StatutVente::brouillon);
    v.clientId = "cli-1";
    v.clientNom = "Koffi Mensah";
    const auto modes = parametres::ModePaiementConfig::defaults();
    // The type avoir together with this exact name is what isTiersPayantRow recognises as a
    // payer's row; another spelling would make it an ordinary payment.
    const ventes::Paiement tiers{.id = "tp", .type = TypePaiement::avoir, .nomMode = "Tiers payant", .montant = 8000,
                                 .reference = "org-1"};

    ventes::PaiementDialog pay(modes, {tiers}, v);
    pay.show();
    // The button's name is built from the first default mode's id, so the picture follows the
    // order of those defaults. The result of findChild is used directly, which means the button
    // and the field must exist under these names.
    pay.findChild<QPushButton*>("mode_" + QString::fromStdString(modes[0].id))->click();
    pay.findChild<QLineEdit*>("cashField")->setText("5000");
    // The size is fitted after the field is filled, and pending events are handled before the grab
    // so that the picture shows the final layout.
    pay.adjustSize();
    QApplication::processEvents();
    pay.grab().save(dir + "/pos_paiement_dialog.png");
    {
        // The block ends the dialog's life before the next one opens. Only active types are passed
        // on.
        std::vector<parametres::TypeCommandeConfig> types;
        for (const auto& t : parametres::TypeCommandeConfig::builtins())
            if (t.actif) types.push_back(t);
        ventes::TypeLivraisonDialog type(3, types, nullptr);
        type.show();
        QApplication::processEvents();
        type.grab().save(dir + "/pos_type_livraison.png");
    }

    // Uses the same sale as the payment dialog, but with no payer row.
    ventes::AcompteDialog dep(modes, {}, v);
    dep.show();
    dep.findChild<QLineEdit*>("montantField")->setText("4000");
    dep.adjustSize();
    QApplication::processEvents();
    dep.grab().save(dir + "/pos_acompte_dialog.png");

    ventes::pos::PosTopBar bar({});
    bar.resize(1280, 58);
    bar.show();
    ventes::SessionCaisse session;
    session.reference = "POS-17122026-AD-001";
    session.statut = ventes::StatutCaisse::ouverte;
    session.nombreVentes = 4;
    session.totalVentesTTC = 38500;
    ventes::pos::PosTopBar::Inputs barre;
    barre.session = session;
    // The flags here and below are all switched on so that one picture shows the bar with these
    // options together.
    barre.boutonCommandes = barre.panneauCommandes = true;
    barre.nomUtilisateur = "Awa Diallo";
    barre.pointDeVente = "Pharmacie du Port";
    barre.historique = barre.fermerCaisse = barre.consulterCaisse = barre.toutesCommandes = true;
    bar.setInputs(barre);
    QApplication::processEvents();
    bar.grab().save(dir + "/pos_top_bar.png");

    auto* open = ventes::OuvertureCaisseModal::show(nullptr, services(), {});
    open->fondField()->setText("25000");
    open->adjustSize();
    QApplication::processEvents();
    open->grab().save(dir + "/pos_ouverture_caisse.png");
    open->reject();

    ventes::Commande c;
    c.id = "cmd-1";
    c.reference = "CMD-2612-0007";
    c.statut = ventes::StatutCommande::confirmee;
    c.dateCreation = DateTime::local(2026, 12, 17, 12, 5);
    c.createdAt = c.dateCreation;
    c.dateConfirmation = DateTime::local(2026, 12, 17, 12, 9);
    c.clientNom = "Koffi Mensah";
    c.clientTelephone = "+242 06 555 12 12";
    c.tableNom = "T4";
    c.salleNom = "Terrasse";
    c.createdByName = "Awa Diallo";
    c.notes = "Sans piment";
    // The lines come to 2 x 4500 + 1 x 1500 + 3 x 1000 = 13500 before any tax.
    for (const auto& [id, nom, q, pu] : std::vector<std::tuple<std::string, std::string, double, double>>{
             {"l1", "Poulet braisé", 2, 4500}, {"l2", "Alloco", 1, 1500}, {"l3", "Jus de bissap", 3, 1000}}) {
        ventes::LigneVente l;
        l.id = id;
        l.articleId = id;
        l.articleNom = nom;
        l.quantite = q;
        l.prixUnitaireHT = pu;
        c.lignes.push_back(l);
    }
    // The deposit and the list of payments state the same 5000 and should be changed together.
    c.acompteVerse = 5000;
    c.paiements = {paiement(TypePaiement::especes, 5000, "Espèces")};
    // Stored before the side panel is built further down, whose first load then finds it.
    service->addCommande(c);
    // The host is the modal's parent and lives on the stack, so it has to outlast the use of
    // details, which is closed before the test ends.
    QWidget host;
    host.resize(1280, 800);
    host.show();
    auto* details = ventes::CommandeDetailsModal::show(&host, c, services(), {.onChargerDansPanier = [] {}});
    details->resize(1100, 720);
    QApplication::processEvents();
    details->grab().save(dir + "/pos_commande_details.png");
    details->reject();

    // With onNouvelleCommande set, the "+" button is in the picture. No location service is given,
    // so no warehouse filter applies.
    auto panel = std::make_unique<ventes::CommandesSidePanel>(
        ventes::CommandesSidePanel::Options{.services = services(), .onNouvelleCommande = [] {}});
    panel->resize(320, 700);
    panel->show();
    settle();
    // The order is confirmed and has no stepId, so it is listed under the built-in step for that
    // status, the second tab.
    panel->selectTab(1);
    QApplication::processEvents();
    panel->grab().save(dir + "/pos_commandes_side_panel.png");

    const clients::FormeTable formes[] = {clients::FormeTable::carre, clients::FormeTable::cercle,
                                          clients::FormeTable::rectangle, clients::FormeTable::triangle};
    // Places seven tables in rows of four: i = 5 goes to column 1 of row 1, at x = 40 + 170 = 210
    // and y = 40 + 180 = 220, with the second shape. The first four belong to "Terrasse", the
    // other three to "Salle principale".
    for (int i = 0; i < 7; ++i)
        service->addTableSalle(clients::TableSalle{.id = "t" + std::to_string(i), .nom = "T" + std::to_string(i + 1),
                                                   .forme = formes[i % 4], .updatedAt = DateTime::local(2026, 12, 1, 8, 0),
                                                   .salleNom = i < 4 ? std::optional<std::string>("Terrasse")
                                                                     : std::optional<std::string>("Salle principale"),
                                                   .posX = 40.0 + 170 * (i % 4), .posY = 40.0 + 180 * (i / 4)});
    // A copy under its own id and reference, tied to table "t3". That table is named "T4", the
    // same as the tableNom copied from the first order. The deposit and its payment are cleared
    // together so that they still agree.
    auto onTable = c;
    onTable.id = "cmd-2";
    onTable.reference = "CMD-2612-0008";
    onTable.tableId = "t3";
    onTable.statut = ventes::StatutCommande::prete;
    onTable.acompteVerse = 0;
    onTable.paiements = {};
    service->addCommande(onTable);
    // Built only now that the tables and both orders are in the service.
    auto plan = std::make_unique<ventes::VueSalleScreen>(services());
    plan->resize(1280, 800);
    plan->show();
    settle();
    QApplication::processEvents();
    plan->grab().save(dir + "/pos_vue_salle_grille.png");
    // The same widget is pictured again after its mode is switched, so both views show identical
    // data.
    plan->findChild<QPushButton*>("modeButton")->click();
    QApplication::processEvents();
    plan->grab().save(dir + "/pos_vue_salle_plan.png");
}

}  // namespace
}  // namespace tavrin::testing
