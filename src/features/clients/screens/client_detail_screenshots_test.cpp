/*
 * Fills a test server with one invented client and a few records of each kind, opens the client
 * detail screen on them and saves PNG files. It runs only when the environment names an output
 * folder, and it checks nothing about the pictures. The records go into the server's database
 * before the screen is built, while the services handed to the screen work on the workstation's
 * own database. Each grab follows a wait, so that the picture is taken after pending work has had
 * time to finish.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QPlainTextEdit>

#include "core/theme/app_theme.h"
#include "features/clients/screens/client_detail_messagerie_tab.h"
#include "features/clients/screens/client_detail_screen.h"
#include "features/clients/screens/client_screens_test_fixture.h"
#include "features/comptabilite/services/controle_des_livres.h"
#include "features/crm/services/activite_service.h"
#include "features/crm/services/crm_activity_service.h"
#include "features/devis/services/devis_service.h"
#include "features/facturation/services/facturation_service.h"

namespace tavrin::clients {
namespace {

using testing::client_screens::clientScreensAttendre;
using testing::client_screens::ClientsPoste;
using testing::client_screens::ClientsServeur;

// Pictures of the client file's seven tabs on a wide window, its information
// tab on a narrow one and the send-message dialog, for a look by eye;
// TAVRIN_SCREENSHOT_DIR names a folder.
TEST(ClientDetailScreenshots, SevenTabsNarrowInfoAndSendDialog) {
    // An unset variable and an empty one both read as an empty string, so either one skips the
    // test. GTEST_SKIP returns from the test body at once, before any server or window exists.
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    // Saving a pixmap does not create folders, so the whole path has to exist before the first
    // grab. An existing folder is fine.
    QDir().mkpath(dir);
    AppTheme::apply(*qApp);
    ClientsServeur serveur;
    ClientsPoste poste(serveur, true, serveur.url());
    poste.loginAdmin();
    // The services are chained by plain pointers: activites points at stockage, quotes at factu,
    // and the database belongs to poste. Locals are destroyed in reverse order, so keep each one
    // declared after what it points to.
    crm::CrmActivityService stockage({.database = &poste.db});
    crm::ActiviteService activites({.storage = &stockage});
    facturation::FacturationService factu({.database = &poste.db, .users = poste.users.get()});
    devis::DevisService quotes({.database = &poste.db, .facturation = &factu});
    // One fixed moment serves for nearly every record, so the dates in the pictures do not depend
    // on the day of the run.
    const DateTime t = DateTime::local(2026, 3, 2, 10);
    Client c{.id = "cli-1", .code = "CLI000012", .nom = "MBEMBA Aline", .pointsFidelite = 120, .groupeId = "grp-1",
             .remiseIndividuelleType = "pourcentage", .remiseIndividuelleValeur = 5, .createdByName = "Awa Diop",
             .createdAt = t, .tiersPayantId = "tp-1", .couvertureTiers = 80};
    c.champsPersonnalises.set("telephones", MapChamps{{"Mobile", "+242 06 555 12 34"}});
    c.champsPersonnalises.set("emails", MapChamps{{"Travail", "aline@example.com"}});
    c.champsPersonnalises.set("adresses", MapChamps{{"Domicile", MapChamps{{"complete", "12 rue Mfoa"}, {"ville", "Brazzaville"}}}});
    c.champsPersonnalises.set("Observation", "Préfère être appelée le matin");
    {
        // The file as a year of the shop left it, for the pictures alone: its
        // sales, invoice and account lines are typed in without the entries
        // their roads would post, which these pictures do not show.
        const comptabilite::SoldesDesTiersRompusAttendus commeUneAnneeDeLaBoutique;
        serveur.db.addClientModel(c);
        // The ids "tp-1" and "grp-1" are the ones the client c already carries; change them in
        // both places or the links break.
        serveur.db.addTiersPayant({.id = "tp-1", .nom = "Mutuelle du Pool", .couvertureDefaut = 0.8, .actif = true});
        serveur.db.addGroupe({.id = "grp-1", .nom = "VIP", .couleur = "#EA6E1B"});
        // Four sales a day apart, alternating validated (i = 0, 2) and paid (i = 1, 3). The lines
        // come to 2 x 6500 + 1800 = 14800 before tax, and only i = 1 takes the 10 % global
        // discount. That sale's reference is TKT26000041, the one named by the account debit
        // further down.
        for (int i = 0; i < 4; ++i)
            serveur.db.addVente({.id = "v" + std::to_string(i), .reference = "TKT2600004" + std::to_string(i), .clientId = "cli-1",
                                 .date = t + std::chrono::hours(24 * i),
                                 .lignes = {ventes::LigneVente{.id = "l1", .articleNom = "Riz parfumé 5 kg", .quantite = 2, .prixUnitaireHT = 6500},
                                            ventes::LigneVente{.id = "l2", .articleNom = "Huile 1 L", .quantite = 1, .prixUnitaireHT = 1800}},
                                 .remiseGlobale = i == 1 ? 10.0 : 0.0,
                                 .statut = i % 2 ? ventes::StatutVente::payee : ventes::StatutVente::validee,
                                 .pointsFideliteGagnes = 5});
        facturation::Facture f;
        f.id = "f1";
        f.numero = "FAC-2026-00031";
        f.clientId = "cli-1";
        f.statut = facturation::StatutFacture::partiellementPayee;
        f.dateFacture = t;
        f.lignes = {facturation::LigneFacture{.id = "l", .description = "Prestation", .quantite = 1, .prixUnitaireHT = 50000}};
        // 20000 settled against a line of 50000 matches the partly paid status set above, so the
        // invoicing tab has both a paid and a remaining amount to show.
        f.montantRegle = 20000;
        serveur.db.addFacture(f);
        devis::Devis q{.id = "d1", .numero = "DEV-2026-00007", .clientId = "cli-1", .dateDevis = t};
        q.lignes = {devis::LigneDevis{.id = "l", .quantite = 1, .prixUnitaireHT = 125000}};
        serveur.db.addDevis(q);
        serveur.db.addActivite({.id = "a1", .titre = "Visite de suivi", .description = "Présenter la nouvelle gamme",
                                .type = crm::TypeActivite::visite, .dateDebut = t, .dateFin = t + std::chrono::hours(1),
                                .clientNom = "MBEMBA Aline", .lieu = "Boutique centre", .dateCreation = t});
        serveur.db.addCampagne({.id = "k1", .nom = "Soldes de mars", .objet = "Jusqu'à -30 %", .message = "Profitez des soldes !",
                                .canal = messagerie::CanalDiffusion::sms, .statut = messagerie::StatutCampagne::envoyee,
                                .dateEnvoi = t, .createdAt = t, .updatedAt = t});
        serveur.db.enregistrerMouvement(MouvementCompteClient::nouveau(
            {.clientId = "cli-1", .type = TypeMouvementCompte::debit, .montant = 4000, .origine = OrigineM::vente,
             .referenceLabel = "Vente TKT26000041"}));
        // This deposit names no type, unlike the debit before it, so it relies on the default of
        // that field.
        serveur.db.enregistrerMouvement(
            MouvementCompteClient::nouveau({.clientId = "cli-1", .montant = 1500, .origine = OrigineM::depot, .note = "Espèces"}));
    }

    // The screen receives the addresses of services declared earlier in the test, which therefore
    // outlive it.
    ClientDetailScreen ecran(c, {}, {.clients = poste.services(), .repository = &poste.repository, .activites = &activites,
                                     .facturation = &factu, .devis = &quotes});
    ecran.resize(1280, 800);
    ecran.show();
    clientScreensAttendre();
    // These names must stay in the order of the Onglet enumeration, because the loop casts the
    // index to a tab and uses the same index for the file name: i = 2 gives
    // client_detail_messagerie.png. A reordered enumeration would still compile and mislabel the
    // pictures.
    const char* noms[] = {"infos", "facturation", "messagerie", "calendrier", "historique", "statistiques", "compte"};
    for (int i = 0; i < 7; ++i) {
        ecran.selectTab(static_cast<ClientDetailScreen::Onglet>(i));
        clientScreensAttendre();
        ecran.grab().save(dir + "/client_detail_" + noms[i] + ".png");
    }
    // The loop leaves the last tab selected, so the information tab is chosen again before the
    // window shrinks. The same screen is resized rather than rebuilt, which makes the picture show
    // how it adapts to 420 pixels.
    ecran.selectTab(ClientDetailScreen::infos);
    ecran.resize(420, 800);
    clientScreensAttendre();
    ecran.grab().save(dir + "/client_detail_infos_narrow.png");

    ClientDetailMessageDialog envoi(c, {.clients = poste.services(), .repository = &poste.repository});
    // The text is set before the dialog is shown, so the grab shows a filled message.
    envoi.texte()->setPlainText("Bonjour, votre commande est prête.");
    envoi.show();
    clientScreensAttendre();
    envoi.grab().save(dir + "/client_detail_envoi_message.png");
}

}  // namespace
}  // namespace tavrin::clients
