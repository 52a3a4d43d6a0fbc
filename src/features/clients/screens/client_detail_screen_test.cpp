/*
 * Runs the client file offscreen against a test server with a real database, and compares what its
 * widgets show with amounts worked out by hand. A test stores its records in the server's database
 * first, since the screen loads when it opens, then opens the file, waits for the background work
 * and finds the widgets by object name. Actions are checked twice, on the screen and in the stored
 * records. The fixture plays the server machine; the tests outside it mostly play a client machine
 * working over the network, with answers lost or no server at all. Any action that loads or saves
 * in the background needs a wait before its result is read.
 */
#include "features/clients/screens/client_detail_screen.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QApplication>

#include <map>
#include <set>
#include <string>

#include "core/currency/app_constants.h"
#include "core/services/commentaire_service.h"
#include "core/services/lan_operations.h"
#include "core/widgets/commentaire_thread.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/page_stack.h"
#include "features/clients/screens/client_detail_calendrier_tab.h"
#include "features/clients/screens/client_detail_compte_tab.h"
#include "features/clients/screens/client_detail_facturation_tab.h"
#include "features/clients/screens/client_detail_historique_tab.h"
#include "features/clients/screens/client_detail_info_tab.h"
#include "features/clients/screens/client_detail_messagerie_tab.h"
#include "features/clients/screens/client_detail_openers.h"
#include "features/clients/screens/client_detail_statistiques_tab.h"
#include "features/clients/screens/client_screen.h"
#include "features/clients/screens/client_screen_state.h"
#include "features/clients/screens/client_screens_test_fixture.h"
#include "features/clients/widgets/compte_mouvements_list.h"
#include "features/clients/services/client_directory_lan_operations.h"
#include "features/crm/services/activite_service.h"
#include "features/crm/services/crm_activity_service.h"
#include "features/crm/widgets/activite_form_dialog.h"
#include "features/devis/services/devis_service.h"
#include "features/analytiques/services/analytics_kpi_rules.h"
#include "features/analytiques/services/analytics_kpi_service.h"
#include "features/facturation/screens/facturation_screen.h"
#include "features/facturation/screens/facturation_screen_support.h"
#include "features/facturation/services/facturation_service.h"
#include "features/facturation/screens/facture_detail_screen.h"
#include "features/home/screens/home_figures.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/comptabilite/services/controle_des_livres.h"
#include "features/tresorerie/services/tresorerie_service.h"
#include "compte_tresorerie_ouvert.h"
#include "factures_par_leurs_routes.h"
#include "scoped_time_zone.h"

namespace tavrin::clients {
namespace {

using testing::client_screens::clientScreensAttendre;
using testing::client_screens::ClientsPoste;
using testing::client_screens::ClientsServeur;

// One machine's client file services over the test server.
struct CdstServices {
    // Members are initialised in the order they are declared, not in the order of this list, and
    // several take the address of an earlier one: activites needs stockage, facturation needs
    // compta, devis needs facturation. Reordering the declarations would hand out pointers to
    // objects not yet built. The ClientsPoste is held by reference and must outlive this object.
    explicit CdstServices(ClientsPoste& p)
        : poste(p),
          stockage(crm::CrmActivityService::Options{.database = &p.db}),
          activites(crm::ActiviteService::Options{.storage = &stockage}),
          compta(p.db),
          facturation(facturation::FacturationService::Options{.database = &p.db, .compta = &compta, .users = p.users.get()}),
          devis(devis::DevisService::Options{.database = &p.db, .facturation = &facturation}) {}
    // The result carries raw pointers to these members, so a screen or dialog made from it has to
    // be gone before this object is.
    ClientDetailServices services() {
        return {.clients = poste.services(),
                .repository = &poste.repository,
                .activites = &activites,
                .facturation = &facturation,
                .devis = &devis};
    }
    ClientsPoste& poste;
    crm::CrmActivityService stockage;
    crm::ActiviteService activites;
    comptabilite::ComptabiliteService compta;
    facturation::FacturationService facturation;
    devis::DevisService devis;
};

class ClientDetailScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppConstants::resetToDefaults();
        // The second argument says which machine is played: true for the server machine, false for
        // a client machine that reaches the server by its address.
        poste = std::make_unique<ClientsPoste>(serveur, true, serveur.url());
        ASSERT_TRUE(poste->connected);
        poste->loginAdmin();
        svc = std::make_unique<CdstServices>(*poste);
        // The group id matches no stored group, which lets the opening test see what is shown when
        // a group cannot be found. The custom fields give one e-mail address and one phone number,
        // each under a label, for the contact card and the send dialog.
        awa = Client{.id = "cli-1", .code = "CLI000001", .nom = "Awa", .groupeId = "grp-absent"};
        awa.champsPersonnalises = MapChamps{{"emails", MapChamps{{"Travail", "awa@example.com"}}},
                                            {"telephones", MapChamps{{"Mobile", "+237 690 00 00 00"}}}};
        serveur.db.addClientModel(awa);
    }
    // Order matters: the screen holds raw pointers to the services, and its load may still be
    // running on a worker. It is destroyed first, the pending work is waited for, then the
    // services go, and last the machine they refer to.
    void TearDown() override {
        ecran.reset();
        clientScreensAttendre();
        svc.reset();
        poste.reset();
        AppConstants::resetToDefaults();
    }
    // May be called again within a test to reopen the file on changed data; the earlier screen is
    // destroyed once the new one has been built. The callback notes each closing in fermetures,
    // with true when the opener is to reload.
    void ouvrir(int largeur = 1280) {
        ecran = std::make_unique<ClientDetailScreen>(awa, std::vector<ChampPersonnalise>{}, svc->services(),
                                                     [this](bool reload) { fermetures.push_back(reload); });
        ecran->resize(largeur, 800);
        ecran->show();
        clientScreensAttendre();
    }
    QString message() { return MessageBar::of(ecran.get())->text(); }
    // One line of quantity 1, so prix is the amount of the sale. The id is "v-" plus the reference
    // and the day falls in March 2026.
    void vente(const char* ref, ventes::StatutVente st, double prix, int jour) {
        serveur.db.addVente({.id = std::string("v-") + ref,
                             .reference = ref,
                             .clientId = "cli-1",
                             .date = DateTime::local(2026, 3, jour, 10),
                             .lignes = {ventes::LigneVente{.id = "l", .articleNom = "Riz", .quantite = 1, .prixUnitaireHT = prix}},
                             .statut = st});
    }
    // An invoice of 1 000 billed to Awa (dated the given day of March 2026):
    // its draft validated through the invoicing service, which posts its
    // entry, then `regle` of it cashed in.
    facturation::Facture facture(const char* numero, int jour, double regle = 0) {
        facturation::Facture f;
        // The id is built from the number, so a test can find the record again: "FAC-5" is stored
        // as "f-FAC-5". The tax rate is set to 0, which makes the 1 000 of the line the full
        // amount to pay.
        f.id = std::string("f-") + numero;
        f.numero = numero;
        f.clientId = "cli-1";
        f.dateFacture = DateTime::local(2026, 3, jour, 9);
        f.lignes = {facturation::LigneFacture{.id = "l", .quantite = 1, .prixUnitaireHT = 1000, .tauxTva = 0}};
        return valider(f, regle);
    }
    // Returns the invoice read back from the database, not the draft it was given, so callers get
    // the state, the total and the paid amount as stored. With regle left at 0 no payment is made
    // and the whole amount stays due.
    facturation::Facture valider(facturation::Facture brouillon, double regle = 0) {
        routes().validerBrouillon(brouillon);
        if (regle > 0) encaisser(brouillon.id, regle);
        return *serveur.db.getFactureById(brouillon.id);
    }
    // Money paid on a stored invoice, cashed in the treasury's cash account
    // (opened on the server's file at its first use).
    void encaisser(const std::string& factureId, double montant) {
        // The account is opened by the first payment only; later payments find it stored. Its id
        // has to match the "caisse-1" that routes() names as the account to cash into.
        if (!serveur.db.getCompteTresorerieById("caisse-1"))
            testing::ouvrirCompteTresorerie(serveur.db, tresorerie::CompteTresorerie{.id = "caisse-1", .numero = "CA-001",
                                                                                    .nom = "Caisse",
                                                                                    .type = tresorerie::TypeCompte::caisse});
        routes().payer(factureId, montant);
    }
    // The invoicing and the treasury's roads, by Awa Diop signed in.
    testing::FacturesParLeursRoutes routes() {
        // Built anew at each call from references to the fixture's database and services, so it
        // must not be kept past them. The acting user is a callback, read when the treasury asks
        // and not when this object is made.
        return {serveur.db,
                svc->compta,
                svc->facturation,
                {.compte = {.id = "caisse-1"}, .mode = facturation::ModeReglement::especes},
                {.id = "u1", .nom = "Awa Diop"},
                tresorerie::TresorerieDependances{.acteur = [this] { return poste->users->signedInUser(); }}};
    }

    // Declared first, so the zone is set before the server and the machine exist and is restored
    // after they are gone. The tests build their dates in local time and compare days, which would
    // otherwise depend on the computer's own zone.
    testing::ScopedTimeZone tz{"Africa/Douala"};
    ClientsServeur serveur;
    std::unique_ptr<ClientsPoste> poste;
    std::unique_ptr<CdstServices> svc;
    Client awa;
    std::unique_ptr<ClientDetailScreen> ecran;
    std::vector<bool> fermetures;
};

TEST_F(ClientDetailScreenTest, OpensOnTheLoadedFileWithItsSevenTabs) {
    vente("TKT1", ventes::StatutVente::payee, 100000, 3);
    vente("TKT2", ventes::StatutVente::validee, 25400, 4);
    // A sale of another client: the counts of 2 below would show 3 if the file did not filter by
    // client.
    serveur.db.addVente({.id = "v-autre", .reference = "TKT9", .clientId = "cli-2", .date = DateTime::local(2026, 3, 4)});
    facture("TKT1", 3);  // the first sale's own invoice: one purchase
    const auto depot = testing::client_screens::deposerSurLeCompte(serveur.db, "cli-1", 5000);
    {
        // An account an earlier release left apart from its record: the
        // record says 500 more than its movements, and a sale's debit of
        // 7 000 stands without the sale it was taken for.
        comptabilite::SoldesDesTiersRompusAttendus anterieur;
        // Worked through: the deposit leaves the record at 5 000, the 500 added here make it 5
        // 500, and recording the debit of 7 000 brings it to -1 500. The movements alone give 5
        // 000 - 7 000 = -2 000, so the two sources can be told apart.
        auto record = *serveur.db.getClientModelById("cli-1");
        record.solde += 500;
        serveur.db.updateClientModel(record);
        serveur.db.enregistrerMouvement({.id = "m2", .clientId = "cli-1", .type = TypeMouvementCompte::debit, .montant = 7000,
                                         .origine = OrigineM::vente, .createdAt = depot.createdAt + std::chrono::hours(24)});
    }
    ouvrir();
    ASSERT_FALSE(ecran->isLoading());
    auto* bar = ecran->findChild<QTabBar*>("tabBar");
    QStringList tabs;
    for (int i = 0; i < bar->count(); ++i) tabs << bar->tabText(i);
    EXPECT_EQ(tabs, (QStringList{"Infos", "Facturation", "Messagerie", "Calendrier", "Historique", "Statistiques", "Compte"}));
    EXPECT_EQ(ecran->findChild<QLabel*>("titre")->text(), "Fiche client");
    EXPECT_EQ(ecran->findChild<QLabel*>("nbVentes")->text(), "2");
    EXPECT_EQ(ecran->data().transactions.size(), 2u) << "the invoice numbered as a sale is that sale";
    EXPECT_EQ(ecran->data().factures.size(), 1u);
    // 100 000 + 25 400 = 125 400. The invoice numbered TKT1 adds nothing, since its sale is
    // already counted.
    EXPECT_EQ(ecran->findChild<QLabel*>("totalAchats")->text(), QString::fromStdString(AppConstants::formatCurrency(125400)));
    EXPECT_TRUE(ecran->findChild<QPushButton*>("modifier")->isVisible());

    // A group not found shows its id; the contact card with its consent chips.
    auto* info = ecran->infoTab();
    auto rows = info->findChild<QWidget*>("overviewRows")->findChildren<QLabel*>("infoValeur");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1]->text(), "grp-absent");
    ASSERT_TRUE(info->findChild<QLabel*>("preferenceEmail"));
    // Awa is created without any consent setting, so the chips show the defaults: refused for
    // e-mail, accepted for WhatsApp.
    EXPECT_FALSE(info->findChild<QLabel*>("preferenceEmail")->property("accepte").toBool());
    EXPECT_TRUE(info->findChild<QLabel*>("preferenceWhatsApp")->property("accepte").toBool());
    // Sections are chosen by index, and the rows are looked up again after each choice because
    // their content depends on the chosen section.
    info->selectOverview(1);
    EXPECT_EQ(info->findChild<QWidget*>("overviewRows")->findChild<QLabel*>("sectionVide")->text(),
              "Aucune autre information disponible");
    info->selectOverview(3);
    EXPECT_EQ(info->findChild<QWidget*>("overviewRows")->findChild<QLabel*>("sectionVide")->text(),
              "Aucune information de tiers payant");
    EXPECT_TRUE(info->findChild<QWidget*>("timelineCount"));
    const auto timeline = info->findChildren<QWidget*>("timelineMouvement");
    ASSERT_EQ(timeline.size(), 2);
    // The debit is dated 24 hours after the deposit and comes from a sale, so "Vente" must stand
    // above the deposit.
    EXPECT_EQ(timeline[0]->findChild<QLabel*>("titre")->text(), "Vente") << "newest first";

    // The account's balance comes from the movements, not the record's -1 500.
    ASSERT_DOUBLE_EQ(serveur.db.getClientModelById("cli-1")->solde, -1500);
    ecran->selectTab(ClientDetailScreen::compte);
    // 5 000 - 7 000, with a narrow no-break space as thousands separator. The 1 000 unpaid on
    // invoice TKT1 is not taken off as well, which would read -3 000: that invoice stands for a
    // sale.
    EXPECT_EQ(ecran->compteTab()->findChild<QLabel*>("solde")->text(), QString::fromUtf8("-2\u202F000 FCFA"));

    // A narrow window writes the total in thousands.
    ecran->resize(420, 800);
    QCoreApplication::processEvents();
    // A minimum width in the layout could keep the window wider than asked. The width is checked
    // first, so that a failure on the short total is not mistaken for a formatting error.
    ASSERT_EQ(ecran->width(), 420);
    EXPECT_EQ(ecran->findChild<QLabel*>("totalAchats")->text(), "125k");
}

// A quote, its proforma and a draft are listed but bought nothing; the quote's
// converted invoice and a sale count once each; a cancelled sale not at all.
TEST_F(ClientDetailScreenTest, TotalAchatsCountsSalesAndValidatedInvoicesOnly) {
    // Only the first of these two sales may reach the total: the cancelled one would lift it from
    // 3 000 to 53 000.
    vente("TKT1", ventes::StatutVente::payee, 2000, 3);
    vente("TKT2", ventes::StatutVente::annulee, 50000, 3);
    auto base = facture("FAC-1", 4);  // the quote's converted invoice: 1000
    // The proforma and the draft are copies of a validated invoice of 1 000 with another id and
    // number and with one property changed each. They are stored directly, without going through
    // the invoicing service, so they differ from a counted invoice only where the test needs it.
    auto proforma = base;
    proforma.id = "f-pro";
    proforma.numero = "PRO-1";
    proforma.type = facturation::TypeFacture::proforma;
    serveur.db.addFacture(proforma);
    auto brouillon = base;
    brouillon.id = "f-brouillon";
    brouillon.numero = "FAC-2";
    brouillon.statut = facturation::StatutFacture::brouillon;
    serveur.db.addFacture(brouillon);
    devis::Devis q{.id = "d1", .numero = "DEV-1", .clientId = "cli-1", .dateDevis = DateTime::local(2026, 3, 2)};
    q.lignes = {devis::LigneDevis{.id = "l", .quantite = 1, .prixUnitaireHT = 1000}};
    q.statut = devis::StatutDevis::converti;
    serveur.db.addDevis(q);
    ouvrir();
    // Two sales, three invoices and one quote are listed. The total is 2 000 + 1 000 = 3 000; the
    // proforma, the draft and the quote would each add another 1 000 if they were counted.
    ASSERT_EQ(ecran->data().transactions.size(), 6u);
    EXPECT_EQ(ecran->findChild<QLabel*>("totalAchats")->text(), QString::fromStdString(AppConstants::formatCurrency(3000)));
    // The statistics tab sums the same purchases.
    ecran->selectTab(ClientDetailScreen::statistiques);
    auto* montant = ecran->statistiquesTab()->findChild<QLabel*>("montantTotal");
    ASSERT_TRUE(montant);
    EXPECT_EQ(montant->text(), QString::fromStdString(AppConstants::formatCurrency(3000)));

    // The directory's "Achats" is the file's figure, not the stored running
    // total (777 for Bako, whose one sale is 400), on the server machine and
    // on a client machine, which asks the server for the whole list at once.
    serveur.db.addClientModel(Client{.id = "cli-2", .code = "CLI000002", .nom = "Bako", .totalAchats = 777});
    serveur.db.addVente({.id = "v-bako", .reference = "TKT9", .clientId = "cli-2", .date = DateTime::local(2026, 3, 5, 10),
                         .lignes = {ventes::LigneVente{.id = "l", .articleNom = "Riz", .quantite = 1, .prixUnitaireHT = 400}},
                         .statut = ventes::StatutVente::payee});
    // A second machine on the same server, with its own database object: false makes it a client
    // machine. The list must show the same figures on both.
    ClientsPoste client(serveur, false, serveur.url());
    ASSERT_TRUE(client.connected);
    for (ClientsPoste* machine : {poste.get(), &client}) {
        SCOPED_TRACE(machine == &client ? "client machine" : "server machine");
        ClientScreen liste(ClientScreenServices{
            .database = &machine->db,
            .parametres = machine->parametres.get(),
            .currentUser = [] { return std::optional(users::User{.id = "u1", .isAdmin = true}); },
            .refreshCounter = &machine->refresh,
            .channels = &machine->channels});
        liste.show();
        clientScreensAttendre();
        std::map<std::string, std::string> achats;
        // Keyed by name, the comparison covers the whole list: a missing client, an extra one or a
        // wrong amount makes it fail. The values are the formatted texts the list would show.
        for (const auto& c : liste.clients()) achats[c.nom] = liste.getFieldValue(c, kChampAchats);
        EXPECT_EQ(achats, (std::map<std::string, std::string>{{"Awa", AppConstants::formatCurrency(3000)},
                                                              {"Bako", AppConstants::formatCurrency(400)}}));
    }
}

// Follows one file opened by a user who is not an administrator, then a second one opened by an
// administrator. The user is set before each opening, because the rights belong to whoever is
// signed in when the file is opened.
TEST_F(ClientDetailScreenTest, WithoutTheEditRightNoModifierAndAnEditClosesTheFile) {
    poste->users->setCurrentUser(users::User{.id = "u2", .firstName = "Moussa", .lastName = "Bello"});
    ouvrir();
    EXPECT_FALSE(ecran->canEdit());
    EXPECT_FALSE(ecran->canSendMessage());
    // The two buttons are withheld in different ways: "modifier" exists but is hidden, while
    // "nouveauMessage" is not created at all, so findChild returns null for it.
    EXPECT_FALSE(ecran->findChild<QPushButton*>("modifier")->isVisible());
    ecran->selectTab(ClientDetailScreen::messagerie);
    EXPECT_FALSE(ecran->messagerieTab()->findChild<QPushButton*>("nouveauMessage"));
    EXPECT_TRUE(ecran->messagerieTab()->findChild<QLabel*>("aucuneCampagne"));

    poste->loginAdmin();
    // The first file is destroyed and its closings forgotten, so that fermetures holds only what
    // the administrator's file reports.
    ecran.reset();
    fermetures.clear();
    ouvrir();
    // The edit form opens as a window of its own and not as a child of the file, so it is searched
    // among the application's top-level widgets. Null means that no form is open.
    auto formOuvert = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<ClientFormScreen*>(w)) return f;
        return static_cast<ClientFormScreen*>(nullptr);
    };
    ecran->editClient();
    auto* form = formOuvert();
    ASSERT_TRUE(form);
    delete form;
    // Pending events are run so that a closing triggered by the form's destruction would show up
    // before the list is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(fermetures.empty()) << "left without a save: the file stays";
    ecran->editClient();
    form = formOuvert();
    ASSERT_TRUE(form);
    // The signal is sent by hand, and nothing is stored by the form. What is tested is the file's
    // reaction: one single closing, with true so that the opener reloads.
    emit form->saved(awa);
    delete form;
    QCoreApplication::processEvents();
    EXPECT_EQ(fermetures, (std::vector<bool>{true}));
}

// Six invoices of 1 000 are set up on consecutive days. FAC-1 to FAC-4 are unpaid, FAC-5 has 400
// paid, and FAC-6 has 300 paid and is already authorised. The unpaid, part-paid and authorised
// states each give a different deposit line.
TEST_F(ClientDetailScreenTest, BillingListsThreeInvoicesAndReleasesADepositBalance) {
    for (int j = 1; j <= 5; ++j) facture(("FAC-" + std::to_string(j)).c_str(), j, j == 5 ? 400 : 0);
    facturation::Facture dejaAutorisee = facture("FAC-6", 6, 300);
    // Only the flag is set, without a date or an author. This is the state in which the card can
    // say no more than that the balance is locked.
    dejaAutorisee.soldeAutoriseEnTresorerie = true;
    serveur.db.updateFacture(dejaAutorisee);
    ouvrir();
    ecran->selectTab(ClientDetailScreen::facturation);
    auto* tab = ecran->facturationTab();
    EXPECT_EQ(tab->findChild<QLabel*>("nbFactures")->text(), "6") << "the invoices that bill the client count";
    const auto cartes = tab->findChildren<QFrame*>("documentCard");
    // The cards stop at three, newest first: FAC-6, FAC-5, FAC-4. The other three are left to the
    // button, whose text gives their number.
    ASSERT_EQ(cartes.size(), 3);
    EXPECT_EQ(cartes[0]->property("numero").toString(), "FAC-6");
    EXPECT_EQ(tab->findChild<QPushButton*>("autresFactures")->text(), "Voir les 3 autres factures");
    // Authorised without a date: locked text, in blue, no button.
    auto* ligne6 = cartes[0]->findChild<QLabel*>("ligneAcompte");
    EXPECT_EQ(ligne6->text(), QString::fromUtf8("Solde trésorerie verrouillé"));
    EXPECT_TRUE(ligne6->property("autorise").toBool());
    EXPECT_FALSE(cartes[0]->findChild<QPushButton*>("solder"));
    EXPECT_FALSE(cartes[2]->findChild<QLabel*>("ligneAcompte")) << "nothing paid: no deposit line";

    // The second card is FAC-5, the one with a part payment and no authorisation yet, so it alone
    // among the three offers the button.
    auto* solder = cartes[1]->findChild<QPushButton*>("solder");
    ASSERT_TRUE(solder);
    solder->click();
    clientScreensAttendre();
    EXPECT_EQ(message(), QString::fromUtf8("Solde autorisé pour FAC-5. La trésorerie peut maintenant encaisser le reste."));
    const auto stockee = *serveur.db.getFactureById("f-FAC-5");
    EXPECT_TRUE(stockee.soldeAutoriseEnTresorerie);
    ASSERT_TRUE(stockee.notesInternes);
    EXPECT_NE(stockee.notesInternes->find("Solde autorisé depuis la fiche client par Awa Diop."), std::string::npos);
    // The cards are looked up again instead of reusing the earlier list, as the ones found before
    // the click may have been replaced when the file was refreshed.
    const auto apres = ecran->facturationTab()->findChildren<QFrame*>("documentCard");
    EXPECT_TRUE(apres[1]->findChild<QLabel*>("ligneAcompte")->text().startsWith(QString::fromUtf8("Solde autorisé le ")));

    // A refusal is said; the invoice keeps its state.
    tab = ecran->facturationTab();
    // FAC-1 has no card among the three shown, so the method is called directly. With nothing paid
    // on it there is no deposit balance to release, and the refusal carries the reason.
    tab->autoriserSolde(*serveur.db.getFactureById("f-FAC-1"));
    clientScreensAttendre();
    EXPECT_EQ(message(), "Impossible d'autoriser le solde: Cette facture n'est pas en acompte");
    poste->users->logout();
    // No wait is needed before reading the message: the missing user is noticed before any
    // background work starts.
    tab->autoriserSolde(stockee);
    EXPECT_EQ(message(), "Utilisateur introuvable");
}

// A fresh shop's client with one validated invoice stored at 46 999,97,
// 20 000 of it paid, and a quote: every figure of the billing and account
// tabs read back from the screen, against the stored records and the sums
// worked out by hand.
TEST_F(ClientDetailScreenTest, BillingAndAccountFiguresAreTheStoredInvoicesRoundedWhereShown) {
    facturation::Facture f;
    f.id = "f-FAC-2026-0001";
    f.numero = "FAC-2026-0001";
    f.clientId = "cli-1";
    f.dateFacture = DateTime::local(2026, 3, 5, 9);
    // The price has decimals on purpose: it shows that the stored total and the screen agree once
    // the amount is set to whole francs, 46 999,97 becoming 47 000.
    f.lignes = {facturation::LigneFacture{.id = "l", .quantite = 1, .prixUnitaireHT = 46999.97, .tauxTva = 0}};
    // The draft is replaced by the stored invoice, so f.id and the figures used later come from
    // the database.
    f = valider(f, 20000);
    devis::Devis q{.id = "d1", .numero = "DEV-1", .clientId = "cli-1", .dateDevis = DateTime::local(2026, 3, 2)};
    q.lignes = {devis::LigneDevis{.id = "l", .quantite = 1, .prixUnitaireHT = 47000, .tauxTva = 0}};
    // The quote is sent but not converted. It gets a card of its own, yet the billed, paid and
    // pending figures below must leave its 47 000 out.
    q.statut = devis::StatutDevis::envoye;
    serveur.db.addDevis(q);
    ouvrir(1280);
    const auto stockee = *serveur.db.getFactureById(f.id);
    // Its line priced at 46 999,97 is made on the file's whole-franc grid.
    ASSERT_DOUBLE_EQ(stockee.totalTTC(), 47000);

    ecran->selectTab(ClientDetailScreen::facturation);
    auto* tab = ecran->facturationTab();
    const auto carte = tab->findChildren<QFrame*>("documentCard");
    ASSERT_EQ(carte.size(), 2);
    const QString g = QString::fromUtf8("\u202F");
    const auto montant = [](double v) { return QString::fromStdString(AppConstants::formatCurrency(v)); };
    // Each figure has two references: a text written by hand, which catches an error shared by the
    // screen and the model, and one computed from the stored record, which catches a screen that
    // shows something else than what is stored.
    struct Case {
        const char* what;
        QString shown;
        QString expected;  // worked out by hand
        QString fromRecord;
    };
    const Case cases[] = {
        {"billed", tab->findChild<QLabel*>("totalFacture")->text(), "47" + g + "000 FCFA", montant(stockee.totalTTC())},
        {"paid", tab->findChild<QLabel*>("paye")->text(), "20" + g + "000 FCFA", montant(stockee.montantRegle)},
        {"pending", tab->findChild<QLabel*>("enAttente")->text(), "27" + g + "000 FCFA", montant(stockee.montantRestant())},
        {"count", tab->findChild<QLabel*>("nbFactures")->text(), "1", "1"},
        {"invoice badge", carte[0]->findChild<QLabel*>("statut")->text(), QString::fromUtf8("Partiellement payée"),
         facturation::statutPresentation(stockee.statut).label},
        {"invoice amount", carte[0]->findChild<QLabel*>("montant")->text(), "Montant: 47" + g + "000 FCFA",
         "Montant: " + montant(stockee.totalTTC())},
        {"quote badge", carte[1]->findChild<QLabel*>("statut")->text(), QString::fromUtf8("Envoyé"), QString::fromUtf8("Envoyé")},
        {"quote amount", carte[1]->findChild<QLabel*>("montant")->text(), "Montant: 47" + g + "000 FCFA",
         "Montant: " + montant(q.totalTTC())},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.shown, c.expected) << c.what;
        EXPECT_EQ(c.shown, c.fromRecord) << c.what;
    }

    // The account: no movement, 26 999,97 owed on the invoice.
    ecran->selectTab(ClientDetailScreen::compte);
    auto* compte = ecran->compteTab();
    // Negative means that the client owes. There is no account movement, so the balance is only
    // the open part of the invoice: 47 000 - 20 000 = 27 000, shown as -27 000.
    EXPECT_DOUBLE_EQ(compte->solde(), -stockee.montantRestant());
    EXPECT_EQ(compte->findChild<QLabel*>("solde")->text(), "-27" + g + "000 FCFA");
    EXPECT_EQ(compte->findChild<QLabel*>("resteFactures")->text(),
              QString::fromUtf8("dont 27") + g + QString::fromUtf8("000 FCFA restant dû sur factures"));

    // Paid in full, nothing is owed any more and the file says so.
    encaisser(f.id, stockee.montantRestant());
    ouvrir(1280);
    ecran->selectTab(ClientDetailScreen::compte);
    EXPECT_DOUBLE_EQ(ecran->compteTab()->solde(), 0);
    // isHidden() is true only when the label itself was hidden. A test on isVisible() would also
    // pass if a parent were merely not shown.
    EXPECT_TRUE(ecran->compteTab()->findChild<QLabel*>("resteFactures")->isHidden());
    ecran->selectTab(ClientDetailScreen::facturation);
    EXPECT_EQ(ecran->facturationTab()->findChild<QLabel*>("enAttente")->text(), "0 FCFA");
}

// The hardware shop's first week: its client bought 29 400 (3 x 9 800) on an
// invoice billed without a sale and paid 12 500 of it; the shop owes its
// supplier an invoice of 26 934. Every screen that names the client's
// figures, the receivables or the month's turnover reads the same amount,
// worked out by hand, and the supplier's invoice is in none of them.
TEST_F(ClientDetailScreenTest, TheHardwareShopsWeekReadsOneFigureOnTheFileTheInvoicingTheHomeAndTheAnalytics) {
    // Month figures depend on the clock, so one instant is taken here and reused for the invoice
    // dates, the start of the month and the home's own "now".
    const DateTime maintenant = DateTime::now();
    facturation::Facture achat{.id = "f-client", .numero = "FAC-2026-00001", .clientId = "cli-1", .clientNom = "Awa",
                               .dateFacture = maintenant, .dateEcheance = maintenant + std::chrono::hours(24 * 30),
                               .statut = facturation::StatutFacture::brouillon};
    // 3 x 9 800 = 29 400 with no tax. After the payment of 12 500 there remains 16 900, the amount
    // expected for the open, aged and account figures.
    achat.lignes = {facturation::LigneFacture{.id = "l", .description = "Ciment", .quantite = 3, .prixUnitaireHT = 9800,
                                              .tauxTva = 0}};
    valider(achat, 12500);
    facturation::Facture dette{.id = "f-fourn", .numero = "FAF-2026-00001",
                               .categorie = facturation::CategorieFacture::fournisseur,
                               .origine = facturation::OrigineFacture::achat, .clientId = "frn-1",
                               .clientNom = "Quincaillerie du Port", .dateFacture = maintenant,
                               .dateEcheance = maintenant + std::chrono::hours(24 * 30),
                               .statut = facturation::StatutFacture::validee};
    dette.lignes = {facturation::LigneFacture{.id = "l", .description = "Clous", .quantite = 1, .prixUnitaireHT = 26934,
                                              .tauxTva = 0}};
    // Stored directly as already validated. If a screen took it for a client's invoice, turnover
    // would read 29 400 + 26 934 = 56 334.
    serveur.db.addFacture(dette);

    ouvrir(1280);
    // Each tab is selected before its figures are read, and the pointers stay usable afterwards
    // because the tabs live on together in the same file.
    ecran->selectTab(ClientDetailScreen::facturation);
    auto* facturationTab = ecran->facturationTab();
    ecran->selectTab(ClientDetailScreen::statistiques);
    auto* statistiques = ecran->statistiquesTab();
    ecran->selectTab(ClientDetailScreen::compte);
    auto* compte = ecran->compteTab();
    const auto comptesLignes = compte->findChild<CompteMouvementsList*>()->shownTexts();

    facturation::FacturationScreen hub({.database = &poste->db, .facturation = &svc->facturation,
                                        .users = poste->users.get(), .refreshCounter = &poste->refresh});
    hub.resize(1280, 800);
    hub.show();
    clientScreensAttendre();
    ASSERT_FALSE(hub.isLoading());

    const DateTime debutMois = DateTime::local(maintenant.toLocal().year(), maintenant.toLocal().month(), 1);
    // The period ends an hour after the instant the invoice is dated, so the invoice lies inside
    // it and not on its edge.
    const DateTime finPeriode = maintenant + std::chrono::hours(1);
    const double caAccueil = poste->db.getVentesStats().value("caMonth", 0.0);
    const analytiques::AnalyticsKpiService kpis(poste->db);
    const double caAnalyses = kpis.getStatsGlobalForPeriod(debutMois, finPeriode).ca;
    // The home's month: its card, its trend's last point and the six-month chart.
    home::FigureSources sources;
    sources.salesStats = [&] { return poste->db.getVentesStats(); };
    // The same "now" as the invoices decides which month the home treats as the current one. The
    // check that follows covers the optional parts and the empty list, which the figures further
    // down read without testing them again.
    const home::Figures accueil = home::loadFigures(poste->db, sources, {.admin = true, .dashboard = true, .now = maintenant});
    ASSERT_TRUE(accueil.admin && accueil.admin->caMonth && !accueil.admin->caByMonth.empty()) << accueil.error;
    // The analytics' month: the tile, its trend's base, the estimated monthly
    // revenue and the daily curve count the invoice as the tile does.
    const auto indicateurs = kpis.getIndicateursForPeriod(debutMois, finPeriode);
    // The daily points are added up over the period; the sum must give back the month's turnover
    // of 29 400.
    double courbe = 0;
    for (const auto& j : indicateurs.caEvolution) courbe += j.ca;
    // The deposit dialog opened from the account tab says the tab's balance.
    compte->ouvrirDepot();
    auto* depot = compte->depotOuvert();
    ASSERT_TRUE(depot);
    const QString soldeDepot = depot->findChild<QLabel*>("soldeActuel")->text();
    // Closed without a deposit: only the balance it displays was needed, and a recorded deposit
    // would change the account figures.
    depot->reject();

    // A label that is missing gives "(absent)" instead of a null pointer, so the comparison fails
    // on its own row with its name while the others are still checked.
    const auto texte = [](QWidget* w, const char* nom) {
        auto* l = w->findChild<QLabel*>(nom);
        return l ? l->text() : QString("(absent)");
    };
    const auto montant = [](double v) { return QString::fromStdString(AppConstants::formatCurrency(v)); };
    struct Figure {
        const char* ou;
        QString lu;
        QString attendu;  // by hand
    };
    // Most rows compare formatted text, so amounts are judged as a user reads them. The estimated
    // monthly revenue depends on how much of the month has passed, so its reference is computed
    // from 29 400 by the shared rule.
    const Figure figures[] = {
        {"file header: purchases", texte(ecran.get(), "totalAchats"), montant(29400)},
        {"invoicing tab: billed", texte(facturationTab, "totalFacture"), montant(29400)},
        {"invoicing tab: paid", texte(facturationTab, "paye"), montant(12500)},
        {"invoicing tab: open", texte(facturationTab, "enAttente"), montant(16900)},
        {"invoicing tab: count", texte(facturationTab, "nbFactures"), "1"},
        {"statistics tab: total", texte(statistiques, "montantTotal"), montant(29400)},
        {"statistics tab: paid", texte(statistiques, "montantPaye"), montant(12500)},
        {"account tab: balance", texte(compte, "solde"), montant(-16900)},
        {"account tab: lines", QString::number(comptesLignes.size()), "2"},
        {"invoicing hub: aged balance", texte(&hub, "balanceTotal"), "Total: " + montant(16900)},
        {"invoicing hub: month's turnover", texte(&hub, "stat_caMois_amount"), montant(29400)},
        {"home: month's turnover", montant(caAccueil), montant(29400)},
        {"home: month's card", montant(*accueil.admin->caMonth), montant(29400)},
        {"home: six-month chart, this month", montant(accueil.admin->caByMonth.back()), montant(29400)},
        {"analytics: month's turnover", montant(caAnalyses), montant(29400)},
        {"analytics: turnover of the sales tab", montant(indicateurs.totalCA), montant(29400)},
        {"analytics: the trend's turnover", montant(kpis.getTotalCAForPeriod(debutMois, finPeriode)), montant(29400)},
        {"analytics: daily curve", montant(courbe), montant(29400)},
        {"analytics: estimated monthly revenue", montant(indicateurs.mrr),
         montant(analytiques::kpi::mrr(29400, debutMois, finPeriode))},
        {"deposit dialog: current balance", soldeDepot, QString::fromUtf8("Solde actuel : ") + montant(-16900)},
    };
    EXPECT_DOUBLE_EQ(indicateurs.mrr, kpis.getMRREstime(debutMois, finPeriode));
    // Growth from nothing has no ordinary percentage, since the earlier period is zero. The test
    // asks only that it be reported as positive.
    EXPECT_GT(indicateurs.caCroissance, 0) << "an invoice this month and nothing before is growth";
    // The hub keeps its currency on the line of its number (a no-break
    // space): the figure is what is compared.
    for (const auto& f : figures) EXPECT_EQ(QString(f.lu).replace(QChar(0x00A0), ' '), f.attendu) << f.ou;
}

// An invoice listed on a screen opens from it: from its card in the client
// file and from its row among the hub's recent invoices.
TEST_F(ClientDetailScreenTest, AListedInvoiceOpensFromTheFileAndFromTheRecentInvoices) {
    const DateTime maintenant = DateTime::now();
    facturation::Facture f{.id = "f-ouvre", .numero = "FAC-2026-00042", .clientId = "cli-1", .clientNom = "Awa",
                           .dateFacture = maintenant, .dateEcheance = maintenant + std::chrono::hours(24 * 30),
                           .statut = facturation::StatutFacture::brouillon};
    f.lignes = {facturation::LigneFacture{.id = "l", .description = "Ciment", .quantite = 1, .prixUnitaireHT = 9800, .tauxTva = 0}};
    valider(f);
    // Sends a real press and release near the widget's top-left corner, so the click handling is
    // exercised and not just the method behind it. The null check leaves this lambda only; the
    // checks after the call still run.
    const auto clic = [](QWidget* w) {
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, 5));
        QApplication::processEvents();
    };

    // Created with new and handed to the page stack, which shows it as its first page; the test
    // does not delete it. The stack is what lets a click put the invoice's sheet on top.
    auto* fichier = new ClientDetailScreen(awa, std::vector<ChampPersonnalise>{}, svc->services(), [](bool) {});
    PageStack pileFichier(fichier);
    pileFichier.resize(1280, 800);
    pileFichier.show();
    clientScreensAttendre();
    fichier->selectTab(ClientDetailScreen::facturation);
    const auto cartes = fichier->facturationTab()->findChildren<QFrame*>("documentCard");
    ASSERT_FALSE(cartes.isEmpty());
    clic(cartes.front());
    // The depth is checked as soon as the click is handled: the sheet is pushed at once and loads
    // afterwards.
    EXPECT_EQ(pileFichier.depth(), 2) << "the invoice's sheet above the file";
    EXPECT_NE(qobject_cast<facturation::FactureDetailScreen*>(pileFichier.top()), nullptr);
    // The sheet's own load is allowed to finish before the test goes on, so it is not left running
    // while the second half uses the same services.
    clientScreensAttendre();

    auto* hub = new facturation::FacturationScreen({.database = &poste->db, .facturation = &svc->facturation,
                                                    .users = poste->users.get(), .refreshCounter = &poste->refresh});
    PageStack pileHub(hub);
    pileHub.resize(1280, 800);
    pileHub.show();
    clientScreensAttendre();
    ASSERT_FALSE(hub->isLoading());
    const auto lignes = hub->findChildren<QLabel*>("recenteNumero");
    // Only one client invoice was stored, so exactly one row may be there, and the click on it can
    // lead nowhere else.
    ASSERT_EQ(lignes.size(), 1);
    EXPECT_EQ(lignes.front()->text(), "FAC-2026-00042");
    clic(lignes.front());
    EXPECT_EQ(pileHub.depth(), 2) << "the invoice's sheet above the hub";
    EXPECT_NE(qobject_cast<facturation::FactureDetailScreen*>(pileHub.top()), nullptr);
    clientScreensAttendre();
}

// Goes through the send dialog in order: an empty text, a client with no contact details, a double
// click, and a message without a subject. Only the last two may store something, one message each.
TEST_F(ClientDetailScreenTest, TheSendDialogChecksThenRecordsOneMessage) {
    ouvrir();
    ecran->selectTab(ClientDetailScreen::messagerie);
    ecran->messagerieTab()->findChild<QPushButton*>("nouveauMessage")->click();
    auto* d = ecran->messagerieTab()->envoiOuvert();
    ASSERT_TRUE(d);
    // The dialog has a message bar of its own. Refusals appear there, while message() reads the
    // bar of the file behind it, where the success is announced after the dialog closes.
    auto barre = [d] { return MessageBar::of(d)->text(); };
    d->texte()->setPlainText("   ");
    d->envoyer();
    EXPECT_EQ(barre(), "Veuillez entrer un message");

    // The copy has no custom fields, so there is neither an address nor a number. The text is
    // filled in so that the missing contact is what stops the sending, for each of the three
    // types.
    Client sansContact = awa;
    sansContact.champsPersonnalises = {};
    ClientDetailMessageDialog vide(sansContact, svc->services());
    vide.texte()->setPlainText("Bonjour");
    for (const auto& [type, texte] : {std::pair{MessageType::email, "Pas de email pour ce client"},
                                      std::pair{MessageType::sms, "Pas de SMS pour ce client"},
                                      std::pair{MessageType::whatsapp, "Pas de WhatsApp pour ce client"}}) {
        vide.choisirType(type);
        vide.envoyer();
        EXPECT_EQ(MessageBar::of(&vide)->text(), texte);
    }
    EXPECT_EQ(serveur.db.getMessagesByClient("cli-1").size(), 0u);

    // The subject typed under e-mail goes with the SMS; a double click records once.
    d->sujet()->setText("Promo");
    // Changing the type hides the subject field but keeps what was typed in it; the stored SMS
    // below still has the subject "Promo".
    d->choisirType(MessageType::sms);
    EXPECT_FALSE(d->sujet()->isVisible());
    d->texte()->setPlainText("  Bonjour Awa  ");
    int reloads = ecran->loads();
    d->boutonEnvoyer()->click();
    EXPECT_FALSE(d->boutonEnvoyer()->isEnabled());
    // A disabled button ignores click(), so the second press starts nothing. This holds only
    // because the button is disabled within the first click, before any event is processed.
    d->boutonEnvoyer()->click();
    clientScreensAttendre();
    const auto stored = serveur.db.getMessagesByClient("cli-1");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].objet, "Promo");
    // Stored without the two spaces typed on either side.
    EXPECT_EQ(stored[0].contenu, "Bonjour Awa");
    EXPECT_EQ(stored[0].type, MessageType::sms);
    // rfind with position 0 can only match at the start, so this checks the prefix of the id.
    EXPECT_EQ(stored[0].id.rfind("msg-", 0), 0u);
    EXPECT_EQ(message(), QString::fromUtf8("Message envoyé et sauvegardé"));
    // Recording a message makes the file load again, which is how the new message reaches its tab.
    // The test asks for a higher count, not for a precise number of loads.
    EXPECT_GT(ecran->loads(), reloads);
    EXPECT_FALSE(ecran->messagerieTab()->envoiOuvert()) << "closed once recorded";

    ecran->messagerieTab()->ouvrirEnvoi();
    d = ecran->messagerieTab()->envoiOuvert();
    d->texte()->setPlainText("Sans sujet");
    d->envoyer();
    clientScreensAttendre();
    const auto deux = serveur.db.getMessagesByClient("cli-1");
    ASSERT_EQ(deux.size(), 2u);
    // The new message is found by its text, so the test does not rely on the order of the list.
    // Its subject must be absent, not an empty string.
    for (const auto& m : deux) {
        if (m.contenu == "Sans sujet") {
            EXPECT_FALSE(m.objet);
        }
    }
}

TEST_F(ClientDetailScreenTest, CalendarGroupsByDayAndListsAnAddedActivity) {
    // Activities are tied to the client here by name, so the one for Bintou must stay out of Awa's
    // file. Each lasts one hour, and they are stored out of date order so that the sorting is
    // really tested.
    auto activite = [&](const char* id, const char* nom, int jour, int heure) {
        serveur.db.addActivite({.id = id, .titre = id, .dateDebut = DateTime::local(2026, 3, jour, heure),
                                .dateFin = DateTime::local(2026, 3, jour, heure + 1), .clientNom = nom,
                                .dateCreation = DateTime::local(2026, 2, 1)});
    };
    activite("a-3mars", "Awa", 3, 9);
    activite("a-1mars-matin", "Awa", 1, 8);
    activite("a-1mars-soir", "Awa", 1, 17);
    activite("a-autre", "Bintou", 2, 9);
    ouvrir();
    ecran->selectTab(ClientDetailScreen::calendrier);
    auto* tab = ecran->calendrierTab();
    QStringList jours;
    for (auto* l : tab->findChildren<QLabel*>("jour")) jours << l->text();
    EXPECT_EQ(jours, (QStringList{"dimanche 01 mars 2026", "mardi 03 mars 2026"}));
    QStringList titres;
    for (auto* a : tab->findChildren<QWidget*>("activite")) titres << a->property("titre").toString();
    // Days run forward, but within a day the later activity comes first: 17:00 before 8:00 on 1
    // March. The 2nd has no heading, because its only activity belongs to Bintou.
    EXPECT_EQ(titres, (QStringList{"a-1mars-soir", "a-1mars-matin", "a-3mars"}));

    tab->ouvrirAjout();
    auto* form = qobject_cast<crm::ActiviteFormDialog*>(tab->ajoutOuvert());
    ASSERT_TRUE(form);
    // Saved just as it opened, with nothing typed. The file then goes from Awa's three activities
    // to four, both in the loaded data and in the header.
    form->save();
    clientScreensAttendre();
    EXPECT_EQ(ecran->data().activites.size(), 4u);
    EXPECT_EQ(ecran->findChild<QLabel*>("nbActivites")->text(), "4");
}

TEST_F(ClientDetailScreenTest, CommentsThroughTheSharedThread) {
    ouvrir();
    auto* thread = ecran->commentaires();
    ASSERT_TRUE(thread);
    // Comments are stored under a type and an id together; the same pair is used below to read
    // them back from the server.
    EXPECT_EQ(thread->targetType(), "client");
    EXPECT_EQ(thread->targetId(), "cli-1");
    for (const char* t : {"Un", "Deux", "Trois"}) {
        thread->field()->setPlainText(t);
        thread->submitCommentaire();
        // Each comment is left to finish before the next is typed, as the field is shared and is
        // emptied once a comment has been recorded.
        clientScreensAttendre();
    }
    // A text of spaces only is not recorded, so the count stays at three.
    thread->field()->setPlainText("   ");
    thread->submitCommentaire();
    clientScreensAttendre();
    EXPECT_EQ(thread->commentaires().size(), 3u);
    EXPECT_EQ(serveur.db.getCommentaires("cli-1", "client").size(), 3u);
    auto* toggle = thread->findChild<QPushButton*>("commentairesToggle");
    ASSERT_TRUE(toggle);
    // Three comments with two shown leaves one behind the button.
    EXPECT_EQ(toggle->text(), "Voir plus (1)");
    // A reload of the file keeps the thread and what is typed in it.
    thread->field()->setPlainText("en cours");
    ecran->loadData();
    clientScreensAttendre();
    // The pointer is compared as well as the text: the reload must keep the same widget, not make
    // a new one and copy the text over.
    EXPECT_EQ(ecran->commentaires(), thread);
    EXPECT_EQ(thread->field()->toPlainText(), "en cours");
}

// The same two writes as on the server machine, made from a client machine. The checks read the
// server's database, because a write that stayed on the client machine would otherwise go
// unnoticed.
TEST(ClientDetailScreenLan, AClientMachineStoresTheMessageAndTheCommentOnTheServer) {
    ClientsServeur serveur;
    // The server must know the comment operations before a client machine asks for them; they are
    // registered here by hand.
    commentaires::registerCommentaireLanOperations(LanOperationRegistry::instance());
    serveur.db.addClientModel({.id = "cli-1", .code = "CLI000001", .nom = "Awa"});
    ClientsPoste poste(serveur, false, serveur.url());
    ASSERT_TRUE(poste.connected);
    poste.loginAdmin();
    CdstServices svc(poste);
    Client awa = *serveur.db.getClientModelById("cli-1");
    // The address is added to the copy given to the screen only, not to the stored client. That is
    // enough for the dialog, which checks the contact details of the client it is given.
    awa.champsPersonnalises = MapChamps{{"emails", MapChamps{{"Travail", "awa@example.com"}}}};
    {
        // The inner block destroys the screen while the services still exist. The wait after it
        // lets remaining work finish before they are destroyed in turn.
        ClientDetailScreen ecran(awa, {}, svc.services());
        ecran.resize(1280, 800);
        ecran.show();
        clientScreensAttendre();
        EXPECT_FALSE(ecran.isLoading());
        ecran.messagerieTab()->ouvrirEnvoi();
        auto* d = ecran.messagerieTab()->envoiOuvert();
        d->texte()->setPlainText("Bonjour");
        d->envoyer();
        clientScreensAttendre();
        EXPECT_EQ(serveur.db.getMessagesByClient("cli-1").size(), 1u);

        auto* thread = ecran.commentaires();
        thread->field()->setPlainText("Sur le poste");
        thread->submitCommentaire();
        clientScreensAttendre();
        // Kept by the server machine, listed as it stored it.
        ASSERT_EQ(serveur.db.getCommentaires("cli-1", "client").size(), 1u);
        ASSERT_EQ(thread->commentaires().size(), 1u);
        // Equal ids show that the thread lists the comment the server stored, and not a local copy
        // with an id of its own.
        EXPECT_EQ(thread->commentaires()[0].id, serveur.db.getCommentaires("cli-1", "client")[0].id);
        EXPECT_TRUE(thread->field()->toPlainText().isEmpty());
    }
    clientScreensAttendre();
}

}  // namespace
}  // namespace tavrin::clients

namespace tavrin::clients {
namespace {

// Every answer of the first send lost: the server recorded the message.
// "Envoyer" pressed again as it was is the same message, recorded once; pressed
// again with its text changed, the user hears that the first text was kept,
// and the next press sends the changed text as a message of its own.
TEST(ClientDetailScreenLan, AMessageSentAgainAfterLostAnswersIsRecordedOnce) {
    testing::client_screens::ClientsServeur serveur;
    serveur.db.addClientModel({.id = "cli-1", .code = "CLI000001", .nom = "Awa"});
    // The client machine speaks to the server through the proxy, which can drop answers after the
    // server has done the work.
    testing::client_screens::ClientsPoste poste(serveur, false, serveur.proxy->url());
    ASSERT_TRUE(poste.connected);
    poste.loginAdmin();
    CdstServices svc(poste);
    Client awa{.id = "cli-1", .code = "CLI000001", .nom = "Awa"};
    awa.champsPersonnalises = MapChamps{{"emails", MapChamps{{"Travail", "awa@example.com"}}}};
    // A multiset keeps repeated texts, so a message stored twice has a count of 2; a plain set
    // would hide it.
    const auto contenus = [&] {
        std::multiset<std::string> out;
        for (const auto& m : serveur.db.getMessagesByClient("cli-1")) out.insert(m.contenu);
        return out;
    };
    // Both passes write to the same database, so each uses its own text: "Salut" when it is sent
    // again unchanged, "Bonjour" when it is corrected. The final comparison therefore covers the
    // messages of both.
    for (const bool corrige : {false, true}) {
        SCOPED_TRACE(corrige ? "corrected" : "as it was");
        ClientDetailMessageDialog d(awa, svc.services());
        bool enregistre = false, premierGarde = false;
        QObject::connect(&d, &ClientDetailMessageDialog::recorded, [&] { enregistre = true; });
        QObject::connect(&d, &ClientDetailMessageDialog::recordedWithFirstText, [&] { premierGarde = true; });
        const std::string texte = corrige ? "Bonjour" : "Salut";
        d.texte()->setPlainText(QString::fromStdString(texte));
        // The answers to tries 1, 2 and 3 of this operation are dropped. The user sees an error
        // although the server has stored the message, which is the case where a second press could
        // store it twice.
        serveur.proxy->loseAnswers({1, 2, 3}, kOpEnregistrerMessageClient);
        d.envoyer();
        testing::client_screens::clientScreensAttendre();
        EXPECT_TRUE(MessageBar::of(&d)->text().startsWith("Erreur lors de l'envoi: ")) << MessageBar::of(&d)->text().toStdString();
        ASSERT_EQ(contenus().count(texte), 1u) << "the server ran the first try";

        serveur.proxy->loseAnswers({});
        if (corrige) d.texte()->setPlainText("Bonjour Awa");
        // Answers get through again. The dialog must present this press as the same message as
        // before; a fresh identity would make the server store a second one.
        d.envoyer();
        testing::client_screens::clientScreensAttendre();
        EXPECT_EQ(contenus().count(texte), 1u) << "recorded once, with the first text";
        // The signal for a plain success is sent only when the text was unchanged. With a
        // corrected text the user is told that the first one was kept, through the other signal.
        EXPECT_EQ(enregistre, !corrige);
        if (!corrige) continue;
        EXPECT_TRUE(premierGarde);
        EXPECT_EQ(MessageBar::of(&d)->text(),
                  QString("Erreur lors de l'envoi: ") + LanOperationAppliedOtherwise::kReason);
        EXPECT_EQ(contenus().count("Bonjour Awa"), 0u);
        EXPECT_EQ(d.texte()->toPlainText(), "Bonjour Awa") << "what the user typed stays";

        // With the first message settled, this press counts as a new one, and the corrected text
        // is stored beside "Bonjour" without replacing it.
        d.envoyer();
        testing::client_screens::clientScreensAttendre();
        EXPECT_TRUE(enregistre) << "a new message";
        EXPECT_EQ(contenus(), (std::multiset<std::string>{"Salut", "Bonjour", "Bonjour Awa"}));
    }
}

TEST(ClientDetailScreenLan, AClientMachineWithoutItsServerSaysSoAndKeepsTheDialogOpen) {
    testing::client_screens::ClientsServeur serveur;
    // A port nobody listens on: every read and write of the client machine fails.
    testing::client_screens::ClientsPoste poste(serveur, false, "http://127.0.0.1:1");
    // Signing in works without the server, so the failures seen below come from the reads and
    // writes and not from a missing user.
    poste.loginAdmin();
    CdstServices svc(poste);
    Client awa{.id = "cli-1", .code = "CLI000001", .nom = "Awa"};
    awa.champsPersonnalises = MapChamps{{"emails", MapChamps{{"Travail", "awa@example.com"}}}};
    ClientDetailScreen ecran(awa, {}, svc.services());
    ecran.resize(1280, 800);
    ecran.show();
    testing::client_screens::clientScreensAttendre();
    // A failed load has to end the loading state too; otherwise the tabs, and with them the send
    // dialog, would stay out of reach.
    EXPECT_FALSE(ecran.isLoading()) << "the tabs show what could be read";
    EXPECT_TRUE(MessageBar::of(&ecran)->text().startsWith("Erreur lors du chargement: ")) << MessageBar::of(&ecran)->text().toStdString();

    ecran.messagerieTab()->ouvrirEnvoi();
    auto* d = ecran.messagerieTab()->envoiOuvert();
    d->texte()->setPlainText("Bonjour");
    d->envoyer();
    testing::client_screens::clientScreensAttendre();
    // The same dialog object is expected, not a new one: a failed send must leave it in place with
    // its text, and with its button enabled again so that the user can retry.
    ASSERT_EQ(ecran.messagerieTab()->envoiOuvert(), d) << "still open with its inputs";
    EXPECT_EQ(d->texte()->toPlainText(), "Bonjour");
    EXPECT_TRUE(d->boutonEnvoyer()->isEnabled());
    EXPECT_TRUE(MessageBar::of(d)->text().startsWith("Erreur lors de l'envoi: ")) << MessageBar::of(d)->text().toStdString();
}

TEST(ClientDetailOpener, OpensOnThePageStackAndTellsTheOpenerWhenLeft) {
    testing::client_screens::ClientsServeur serveur;
    testing::client_screens::ClientsPoste poste(serveur, true, serveur.url());
    poste.loginAdmin();
    CdstServices svc(poste);
    const ClientDetailServices services = svc.services();
    // A pointer to a local object is installed for the whole process, so it has to be taken back
    // before the test returns; the last line of the test does that. Services must also be in place
    // before the opener is called.
    setClientDetailOpenerServicesForTests(&services);
    auto* accueil = new QWidget;
    PageStack pile(accueil);
    pile.resize(1280, 800);
    pile.show();
    std::vector<bool> fermetures;
    // The opener is given a widget that lies on the page stack, and the file goes on top of it:
    // the depth passes from 1 to 2 before the load has finished.
    openClientDetail(accueil, Client{.id = "cli-1", .code = "CLI000001", .nom = "Awa"},
                     [&](bool reload) { fermetures.push_back(reload); });
    ASSERT_EQ(pile.depth(), 2);
    auto* fiche = qobject_cast<ClientDetailScreen*>(pile.top());
    ASSERT_TRUE(fiche);
    testing::client_screens::clientScreensAttendre();
    fiche->findChild<QPushButton*>("retour")->click();
    testing::client_screens::clientScreensAttendre();
    EXPECT_EQ(pile.depth(), 1);
    // Going back without an edit tells the opener once, with false, so it has no reason to reload.
    EXPECT_EQ(fermetures, (std::vector<bool>{false}));
    setClientDetailOpenerServicesForTests(nullptr);
}

}  // namespace
}  // namespace tavrin::clients
