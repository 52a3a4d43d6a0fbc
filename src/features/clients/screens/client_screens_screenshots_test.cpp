/*
 * Stores one client with a group, a third-party payer, custom fields and two account movements,
 * then shows three screens over it and saves what they draw as PNG files. The test holds no
 * expectation on the pictures. Each grab() follows clientScreensAttendre(), which lets loads and
 * layout end first; a grab made earlier could show a half-filled screen.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

#include "core/theme/app_theme.h"
#include "features/clients/screens/client_screens_test_fixture.h"
#include "features/clients/screens/compte_client_screen.h"
#include "features/clients/screens/depot_solde_dialog.h"
#include "features/comptabilite/services/controle_des_livres.h"

namespace tavrin::clients {
namespace {

using testing::client_screens::clientScreensAttendre;
using testing::client_screens::ClientsPoste;
using testing::client_screens::ClientsServeur;

// Pictures of the client form (wide and narrow), the deposit dialog and the
// account screen, for a look by eye; TAVRIN_SCREENSHOT_DIR names a folder.
TEST(ClientScreensScreenshots, FormDepositAndAccount) {
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    // An unset variable and an empty one both read as an empty string, and both skip the test.
    if (dir.isEmpty()) GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    QDir().mkpath(dir);
    AppTheme::apply(*qApp);
    ClientsServeur serveur;
    // `true` makes this machine work on the server's own database, so the rows added through
    // `serveur.db` are the ones its screens read.
    ClientsPoste poste(serveur, true, serveur.url());
    poste.parametres->initialize();
    poste.loginAdmin();
    serveur.db.addTiersPayant({.id = "tp-1", .nom = "Mutuelle du Pool", .couvertureDefaut = 0.8, .actif = true});
    serveur.db.addGroupe({.id = "grp-1", .nom = "VIP", .description = "Clients fidèles", .couleur = "#EA6E1B"});
    // The group and payer ids name the two rows added just above. The balance of -2500 is 1500
    // less 4000, the amounts of the two movements below.
    Client c{.id = "cli-1", .code = "CLI000012", .nom = "MBEMBA Aline", .groupeId = "grp-1",
             .remiseIndividuelleType = "pourcentage", .remiseIndividuelleValeur = 5, .tiersPayantId = "tp-1", .solde = -2500};
    c.champsPersonnalises.set("telephones", MapChamps{{"Téléphone", "+242 06 555 12 34"}});
    c.champsPersonnalises.set("Observation", "Préfère être appelée le matin");
    c.champsPersonnalises.set("Parrain", "Moussa");
    {
        // The account as weeks of the shop left it, for the pictures alone:
        // its balance and lines are typed in without the entries their
        // roads would post, which these pictures do not show.
        const comptabilite::SoldesDesTiersRompusAttendus commeDesSemainesDeLaBoutique;
        // These writes stay inside the block because the guard object above lives only until its
        // closing brace.
        serveur.db.addClientModel(c);
        serveur.db.enregistrerMouvement(MouvementCompteClient::nouveau(
            {.clientId = "cli-1", .type = TypeMouvementCompte::debit, .montant = 4000, .origine = OrigineM::vente,
             .referenceLabel = "Vente V-2026-0042"}));
        serveur.db.enregistrerMouvement(MouvementCompteClient::nouveau(
            {.clientId = "cli-1", .montant = 1500, .origine = OrigineM::depot, .note = "Espèces"}));
    }

    // The form gets the client as read back from the database, not the local `c`. The dereference
    // relies on the row stored above.
    ClientFormScreen form(*serveur.db.getClientModelById("cli-1"), poste.services());
    form.resize(1280, 800);
    form.show();
    clientScreensAttendre();
    form.grab().save(dir + "/client_form_wide.png");
    auto* defile = form.findChild<QScrollArea*>();
    // The scroll bar's maximum is known only once the form has been laid out, hence after the
    // first wait.
    defile->verticalScrollBar()->setValue(defile->verticalScrollBar()->maximum());
    clientScreensAttendre();
    form.grab().save(dir + "/client_form_wide_bottom.png");
    // Back to the top before narrowing, or the narrow picture would start from a scrolled
    // position.
    defile->verticalScrollBar()->setValue(0);
    form.resize(420, 800);
    clientScreensAttendre();
    form.grab().save(dir + "/client_form_narrow.png");

    DepotSoldeDialog depot(*serveur.db.getClientModelById("cli-1"), poste.services());
    depot.show();
    // The amount is entered with a decimal comma but the dialog is never confirmed, so the account
    // screen below is pictured without this deposit.
    depot.findChild<QLineEdit*>("montantController")->setText("1500,50");
    clientScreensAttendre();
    depot.grab().save(dir + "/depot_solde.png");

    CompteClientScreen compte(*serveur.db.getClientModelById("cli-1"), poste.services());
    compte.resize(1280, 800);
    compte.show();
    clientScreensAttendre();
    compte.grab().save(dir + "/compte_client.png");
}

}  // namespace
}  // namespace tavrin::clients
