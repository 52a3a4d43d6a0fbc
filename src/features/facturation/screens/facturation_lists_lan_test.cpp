// The settlement and credit-note lists of a client machine, driven offscreen
// over the real data repository and the site's real LAN server on loopback
// (through a proxy that loses the answers it is told to), while the server's
// own records change between the list's load and the user's press.
#include <QApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "core/repository/data_repository_core.h"
#include "core/repository/data_repository_feed.h"
#include "core/services/commentaire_service.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/services/lan_operations.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/screen_load.h"
#include "core/services/journal_operation_service.h"
#include "core/widgets/commentaire_thread.h"
#include "features/devis/screens/devis_form_screen.h"
#include "features/devis/screens/devis_list_screen.h"
#include "features/devis/screens/facturation_lan_screens_fixture.h"
#include "features/devis/services/devis_service.h"
#include "features/facturation/screens/avoirs_list_screen.h"
#include "features/facturation/screens/facture_form_screen.h"
#include "features/facturation/screens/reglements_list_screen.h"
#include "features/facturation/services/facturation_lan_operations.h"
#include "features/tresorerie/services/tresorerie_service.h"
#include "features/users/services/record_patch_lan_operation.h"
#include "compte_tresorerie_ouvert.h"
#include "lan_lossy_proxy.h"
#include "lan_site_machines.h"
#include "platform/dispatcher.h"
#include "platform/password_hash.h"

namespace tavrin::facturation {
namespace {

// The administrator signed in on the client machine, so no action in these tests is missing for
// lack of rights.
const users::User kFllSigne{.id = "u_poste", .username = "poste2", .firstName = "Awa", .lastName = "Koné",
                             .isAdmin = true};

// Two machines live in one process: calls on service and fs act as the server machine on its own
// records, while poste is the client whose screens are under test. Expectations about what was
// stored therefore read service or fs, never the client's copy.
class FacturationListsLanTest : public testing::FacturationLanScreensTest {
protected:
    // Fills the shared operation registry once, before the first test, so that the operations the
    // client sends by name are known when the server receives them.
    static void SetUpTestSuite() {
        registerFacturationLanOperations(LanOperationRegistry::instance());
        devis::registerDevisLanOperations(LanOperationRegistry::instance());
        users::registerRecordPatchLanOperation(LanOperationRegistry::instance());
        commentaires::registerCommentaireLanOperations(LanOperationRegistry::instance());
    }
    void SetUp() override {
        // The base sets up the site first; the client machine can join only after that.
        FacturationLanScreensTest::SetUp();
        poste = &rejoindre(kFllSigne);
    }
    // Presses `action` on the row of `id`, confirming its dialog, and waits for the answer.
    template <class Screen, class T>
    static void fllPress(Screen* s, const std::vector<T>& visible, const std::string& id, const char* action,
                         const char* dialog) {
        int row = -1;
        for (int i = 0; i < int(visible.size()); ++i)
            if (visible[std::size_t(i)].id == id) row = i;
        // An assertion failing here returns from the helper before anything is pressed, and the
        // test then goes on to its own expectations.
        ASSERT_GE(row, 0) << id;
        // Armed before the press, because the dialog appears as a result of it and nothing else
        // would answer it.
        fllConfirmWhenShown(dialog, "confirmButton");
        s->skeleton()->triggerRowAction(row, action);
        // The press gets its answer from another thread; without this wait the message and the
        // stored record would be read too early.
        settleLan();
    }
    // Clicks `button` of the dialog named `dialog` once it shows.
    static void fllConfirmWhenShown(const char* dialog, const char* button) {
        // Captures a plain pointer, so the button name must outlive the dialog; the callers pass
        // string literals.
        quandDialogue(dialog, [button](QDialog* d) { d->findChild<QPushButton*>(button)->click(); });
    }
    // Stores a cash settlement of 600 tied to no invoice, so changing its status leaves every
    // invoice's settled amount alone.
    Reglement fllReglement(const std::string& id, StatutReglement statut) {
        Reglement r{.id = id, .numero = "REG-" + id, .clientNom = "Awa", .dateReglement = maintenant(), .montant = 600,
                    .modeReglement = ModeReglement::especes, .statut = statut, .createdAt = maintenant(),
                    .updatedAt = maintenant()};
        fs->addReglement(r);
        return r;
    }
    // Stores a credit note of 1 x 500 without tax, 500 in all, directly in the status the test
    // asks for, with no validation step in between.
    Avoir fllAvoir(const std::string& id, StatutAvoir statut) {
        Avoir a{.id = id, .numero = "AV-" + id, .factureOrigineId = "f", .clientNom = "Awa", .dateAvoir = maintenant(),
                .lignes = {LigneFacture{.id = "l", .description = "Retour", .quantite = 1, .prixUnitaireHT = 500,
                                        .tauxTva = 0}},
                .statut = statut, .createdAt = maintenant()};
        service->addAvoir(a);
        return a;
    }

    // Set in SetUp for each test and not owned here.
    testing::FacturationPosteLan* poste = nullptr;
};

// Covers three situations for a press made on an outdated list: the stored status forbids it,
// another field has changed meanwhile, and the same press is repeated after its answer was lost.
TEST_F(FacturationListsLanTest, SettlementStatusPressesActOnTheStoredSettlementOnce) {
    // One line of 1000 at a zero tax rate, so the two payments of 400 and 600 settle it exactly.
    Facture f{.id = "x", .numero = "FAC-x", .clientId = "c", .clientNom = "Awa", .dateFacture = maintenant(),
              .dateEcheance = maintenant(),
              .lignes = {LigneFacture{.id = "l", .description = "S", .quantite = 1, .prixUnitaireHT = 1000, .tauxTva = 0}},
              .statut = StatutFacture::brouillon, .createdAt = maintenant(), .updatedAt = maintenant()};
    fs->addFacture(f);
    // The invoice starts as a draft and is validated before the treasury takes payments on it.
    fs->validerFacture(f.id, "u_admin", "Admin");
    // Paid whole at the treasury's cash-in: 400, then the 600 of "reg_c".
    tavrin::testing::ouvrirCompteTresorerie(*service, *compta, tresorerie::CompteTresorerie{
        .id = "bq-1", .numero = "BQ-001", .nom = "Banque", .type = tresorerie::TypeCompte::banque});
    // The treasury is given the invoicing service, so each payment also becomes a settlement on
    // the invoice.
    tresorerie::TresorerieService tresor(*service, *compta,
                                         {.facturation = fs.get(), .acteur = [this] { return users->signedInUser(); }});
    // The last element identifies each payment; the settlement made from "c" is found below as
    // "reg_c".
    for (const auto& [montant, id] : {std::pair{400.0, "x400"}, {600.0, "c"}})
        tresor.enregistrerEncaissement("bq-1", "u_admin", "Admin", f.id, ModeReglement::virement, montant, std::nullopt, id);
    ASSERT_EQ(fs->getFactureById("x")->statut, StatutFacture::payee);
    fllReglement("reg_a", StatutReglement::brouillon);
    fllReglement("reg_b", StatutReglement::brouillon);
    auto* liste = montrer(new ReglementsListScreen(poste->ecrans()));
    // Two settlements from the treasury plus the two drafts.
    ASSERT_EQ(liste->visibleReglements().size(), 4u);

    // Meanwhile, on the server machine: one is cancelled, another gets its reference.
    fs->annulerReglement("reg_a", "");
    // Read and written on the server after the list has loaded, so the client's copy of reg_b has
    // no reference.
    Reglement b = *service->getReglementById("reg_b");
    b.reference = "CHQ-77";
    service->updateReglement(b);

    // The list still offers "Valider" on its copy: the stored status refuses it.
    fllPress(liste, liste->visibleReglements(), "reg_a", "validate", "validerReglementDialog");
    EXPECT_EQ(messageLan(liste), QString::fromUtf8("Erreur lors de la validation: Ce règlement a été annulé "
                                                   "entre-temps : il ne peut plus être validé"));
    // The refused press must leave the cancellation as it was.
    EXPECT_EQ(service->getReglementById("reg_a")->statut, StatutReglement::annule);

    fllPress(liste, liste->visibleReglements(), "reg_b", "validate", "validerReglementDialog");
    EXPECT_EQ(messageLan(liste), QString::fromUtf8("Règlement validé avec succès"));
    b = *service->getReglementById("reg_b");
    EXPECT_EQ(b.statut, StatutReglement::valide);
    EXPECT_EQ(b.reference, std::optional<std::string>("CHQ-77")) << "the other machine's change stays";

    // A cancellation applied by the server, every answer lost: the press after
    // is the same action and says it worked; the amount goes back once.
    proxy->loseAnswers({1, 2, 3}, "_operation");
    fllPress(liste, liste->visibleReglements(), "reg_c", "cancel", "annulerReglementDialog");
    // The number of attempts the client makes is not fixed here; at least one lost answer proves
    // that the failure was the intended one.
    EXPECT_GE(proxy->lostSoFar(), 1);
    EXPECT_TRUE(messageLan(liste).startsWith(QString::fromUtf8("Erreur lors de l'annulation: ")));
    // Already cancelled on the server, although the screen has just reported an error.
    EXPECT_EQ(service->getReglementById("reg_c")->statut, StatutReglement::annule);
    // An empty list lets every answer through again.
    proxy->loseAnswers({});
    fllPress(liste, liste->visibleReglements(), "reg_c", "cancel", "annulerReglementDialog");
    EXPECT_EQ(messageLan(liste), QString::fromUtf8("Règlement annulé"));
    // 1000 less the cancelled 600 leaves 400. Applying the cancellation a second time would have
    // given -200.
    EXPECT_DOUBLE_EQ(fs->getFactureById("x")->montantRegle, 400);
    EXPECT_EQ(service->getReglementById("reg_c")->statut, StatutReglement::annule);
}

// The same rules on credit notes: av_a and av_b are refused for what happened to them on the
// server, av_c keeps a change made there, and av_d is validated twice with the first answer lost.
TEST_F(FacturationListsLanTest, CreditNoteStatusPressesActOnTheStoredCreditNoteOnce) {
    fllAvoir("av_a", StatutAvoir::brouillon);
    fllAvoir("av_b", StatutAvoir::valide);
    fllAvoir("av_c", StatutAvoir::brouillon);
    fllAvoir("av_d", StatutAvoir::brouillon);
    auto* liste = montrer(new AvoirsListScreen(poste->ecrans()));
    ASSERT_EQ(liste->visibleAvoirs().size(), 4u);

    // Meanwhile, on the server machine.
    fs->annulerAvoir("av_a");
    // The loop variable is a copy, so nothing changes until updateAvoir writes it back. av_d is
    // left alone for the lost-answer case.
    for (auto a : service->getAllAvoirs()) {
        if (a.id == "av_b") {
            a.statut = StatutAvoir::rembourse;
            a.montantRembourse = 500;
            a.referenceRemboursement = "VIR-9";
            service->updateAvoir(a);
        } else if (a.id == "av_c") {
            a.notes = "Vu avec le client";
            service->updateAvoir(a);
        }
    }
    // Reads the server's record. An unknown id gives an empty credit note, so the expectation
    // fails on a value instead of the test stopping on a missing one.
    const auto stocke = [this](const std::string& id) {
        for (auto& a : service->getAllAvoirs())
            if (a.id == id) return a;
        return Avoir{};
    };

    // One refused press: the row, the action and its dialog, the message expected and the status
    // that must remain on the server.
    struct Refus {
        const char* id;
        const char* action;
        const char* dialogue;
        const char* message;
        StatutAvoir reste;
    };
    for (const Refus& r : {Refus{"av_a", "validate", "validerAvoirDialog",
                                 "Erreur lors de la validation: Cet avoir a été annulé entre-temps : il ne peut plus "
                                 "être validé",
                                 StatutAvoir::annule},
                           Refus{"av_b", "cancel", "annulerAvoirDialog",
                                 "Erreur lors de l'annulation: Cet avoir a été remboursé : il ne peut plus être annulé",
                                 StatutAvoir::rembourse}}) {
        // The list still holds av_a as a draft and av_b as validated, so both presses start from a
        // status that the server no longer has.
        fllPress(liste, liste->visibleAvoirs(), r.id, r.action, r.dialogue);
        EXPECT_EQ(messageLan(liste), QString::fromUtf8(r.message)) << r.id;
        EXPECT_EQ(stocke(r.id).statut, r.reste) << r.id;
    }
    // The refund's amount and reference must survive the refused cancellation along with the
    // status.
    EXPECT_DOUBLE_EQ(stocke("av_b").montantRembourse, 500);
    EXPECT_EQ(stocke("av_b").referenceRemboursement, std::optional<std::string>("VIR-9"));

    fllPress(liste, liste->visibleAvoirs(), "av_c", "validate", "validerAvoirDialog");
    EXPECT_EQ(messageLan(liste), QString::fromUtf8("Avoir validé avec succès"));
    EXPECT_EQ(stocke("av_c").statut, StatutAvoir::valide);
    // The note was added after the list loaded. Had the client sent its whole copy, the note would
    // be gone.
    EXPECT_EQ(stocke("av_c").notes, std::optional<std::string>("Vu avec le client"));

    // A validation applied, its answers lost: pressed again, it says it worked.
    proxy->loseAnswers({1, 2, 3}, "_operation");
    fllPress(liste, liste->visibleAvoirs(), "av_d", "validate", "validerAvoirDialog");
    EXPECT_GE(proxy->lostSoFar(), 1);
    // The server has validated av_d although no answer came back.
    EXPECT_EQ(stocke("av_d").statut, StatutAvoir::valide);
    proxy->loseAnswers({});
    // The stored status is no longer a draft, yet this press succeeds where the one on av_a was
    // refused: a repeat of the same action is told apart from a change made elsewhere.
    fllPress(liste, liste->visibleAvoirs(), "av_d", "validate", "validerAvoirDialog");
    EXPECT_EQ(messageLan(liste), QString::fromUtf8("Avoir validé avec succès"));
}

// The server machine's LAN server stops and starts again on its port while
// the client machine's lists are open, one of them opened while it was away
// (and so empty); records are added on the server meanwhile. Once it answers,
// every list loads again by itself, with the shop's own feed settings.
TEST_F(FacturationListsLanTest, OpenListsLoadAgainByThemselvesOnceTheServerAnswersAgain) {
    // The feed reports from its own threads, so a real Qt main dispatcher is installed to bring
    // its notices to the GUI thread.
    Dispatcher::setMain(std::make_shared<QtMainDispatcher>());
    struct MainBack {
        // Runs on every way out, including a failed assertion. Declared before the machine and the
        // feed, it is destroyed after them, so the dispatcher stays in place while they stop.
        ~MainBack() { Dispatcher::setMain(nullptr); }
    } mainBack;
    fllReglement("reg_a", StatutReglement::brouillon);
    fllAvoir("av_a", StatutAvoir::brouillon);
    // The machine joins with an account, which outlives a restart of the server.
    service->addUser(users::User{.id = "u_caisse", .username = "caisse", .passwordHash = hashPassword("secret-1"),
                                 .firstName = "Awa", .lastName = "Koné", .isAdmin = true});
    // Connects through the proxy's address, which stays the same while the server behind it goes
    // away.
    testing::FacturationPosteLan machine(proxy->url(), {"caisse", "secret-1"}, kFllSigne);
    ASSERT_TRUE(machine.connected);
    // The feed follows the server for this machine and owns the refresh counter that the lists
    // watch.
    DataRepositoryFeed flux(machine.core, machine.channels);
    flux.start();
    // Wired by hand so that the lists get this feed's counter; with another counter they would
    // never hear that the server is back.
    FacturationScreenServices services{.database = &machine.db, .facturation = &machine.fs, .users = &machine.users,
                                       .refreshCounter = &flux.refreshCounter()};
    auto* reglements = montrer(new ReglementsListScreen(services));
    ASSERT_EQ(reglements->visibleReglements().size(), 1u);

    // Read before the server object is destroyed. The new server must listen on the same port,
    // since the proxy keeps sending there.
    const int port = server->port();
    // Ends the LAN server only; service and its records stay usable, which is how the two
    // additions below are made.
    server.reset();
    auto* avoirs = montrer(new AvoirsListScreen(services));
    EXPECT_TRUE(avoirs->visibleAvoirs().empty()) << "nothing to show while the server is away";
    // After these additions the server holds two of each. The settlement list still shows one and
    // the credit-note list none, so both must reload to reach two.
    fllReglement("reg_b", StatutReglement::brouillon);
    fllAvoir("av_b", StatutAvoir::brouillon);

    // Built on the same service and preferences, so the account and the records carry over to the
    // new server.
    server = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
        .service = service.get(), .preferences = &prefs, .bindAddress = "127.0.0.1", .port = port});
    ASSERT_TRUE(server->start(false));
    struct Liste {
        const char* nom;
        // Counts the rows at the moment of the call, so the wait below sees a reload as soon as it
        // lands.
        std::function<std::size_t()> lignes;
    };
    const std::vector<Liste> listes = {{"règlements", [&] { return reglements->visibleReglements().size(); }},
                                       {"avoirs", [&] { return avoirs->visibleAvoirs().size(); }}};
    // The limit is in real time, because the application clock is moved by hand and would say
    // nothing about a blocked wait.
    const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    const auto toutes = [&] {
        for (const auto& l : listes)
            if (l.lignes() != 2u) return false;
        return true;
    };
    // The feed's waits run on the application clock, which moves here as time would.
    while (!toutes() && std::chrono::steady_clock::now() < fin) {
        // 50 ms of application time for about 5 ms of sleep, so the feed's waits between attempts
        // pass up to ten times faster than real time.
        clock->advance(std::chrono::milliseconds(50));
        settleLan();
        // Sockets and server threads need real time to progress, which moving the clock does not
        // give them.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // On failure the message adds the feed's phase, online state and refresh count, which tells a
    // feed that never reconnected from a list that ignored the refresh.
    for (const auto& l : listes)
        EXPECT_EQ(l.lignes(), 2u) << l.nom << " | feed phase " << static_cast<int>(flux.phase()) << ", online "
                                  << flux.isLanOnline() << ", refreshes " << flux.refreshCounter().value();
    // The feed stops first, so no refresh reaches a list being taken down; pending work is then
    // let through before the lists are deleted.
    flux.stop();
    window.close();
    settleLan();
    // The lists use the machine, the services and the feed's counter, all locals of this test, so
    // they are deleted before those go out of scope.
    delete reglements;
    delete avoirs;
}

// The invoice and quote forms, the quote list and a comment thread of a client machine: each
// press reaches the server off the GUI thread (the guard fails the test
// otherwise) and shows its outcome as before.
TEST_F(FacturationListsLanTest, InvoiceAndQuoteWritesOfAClientMachineRunOffTheGuiThread) {
    const clients::Contact awa{.id = "cli_awa", .nom = "Traoré", .prenom = "Awa"};
    service->addContact(awa);
    const LigneFacture ligne{.id = "l", .description = "Pose", .quantite = 2, .prixUnitaireHT = 1000, .tauxTva = 0};
    // Serves two cases below: the invoice edit and the comment thread.
    Facture brouillon{.id = "fac_b", .numero = "FAC-b", .clientId = awa.id, .clientNom = "Awa Traoré",
                      .dateFacture = maintenant(), .dateEcheance = maintenant(), .lignes = {ligne},
                      .statut = StatutFacture::brouillon, .createdAt = maintenant(), .updatedAt = maintenant()};
    fs->addFacture(brouillon);
    const auto devisStocke = [this](const std::string& id) {
        devis::Devis d{.id = id, .numero = "DEV-" + id, .clientId = "cli_awa", .clientNom = "Awa Traoré",
                       .dateDevis = maintenant(), .dateValidite = maintenant(), .dureeValidite = 30,
                       .lignes = {devis::LigneDevis{.id = "l", .description = "Pose", .quantite = 1,
                                                    .prixUnitaireHT = 500}},
                       .createdAt = maintenant(), .updatedAt = maintenant()};
        service->addDevis(d);
    };
    // One quote to edit and one to delete, so that neither case depends on the other.
    devisStocke("dev_e");
    devisStocke("dev_s");

    struct Cas {
        const char* nom;
        std::function<QWidget*()> presser;  // opens the screen, presses, returns where the answer shows
        const char* message;
        // Looks at the server's records, so a success message alone is not enough to pass.
        std::function<bool()> stocke;
    };
    std::vector<Cas> cas = {
        {"new invoice",
         [&]() -> QWidget* {
             auto* form = montrer(new FactureFormScreen(poste->ecrans(), {}));
             form->selectClient(awa);
             form->addLignes({ligne});
             // With the stored draft, the new invoice makes two on the server, the count this case
             // expects.
             form->save();
             settleLan();
             // The message is looked for from the window rather than from the form, as for the
             // other saves in this table.
             return &window;
         },
         "Facture créée", [&] { return fs->getFactures().size() == 2; }},
        {"invoice edit",
         [&]() -> QWidget* {
             auto* form = montrer(new FactureFormScreen(poste->ecrans(), {.factureId = "fac_b"}));
             // The notes are the one field changed, so finding them on the server shows that the
             // edit went through.
             form->findChild<QPlainTextEdit*>("notesField")->setPlainText("Livraison mardi");
             form->save();
             settleLan();
             return &window;
         },
         "Facture modifiée",
         [&] { return fs->getFactureById("fac_b")->notes == std::optional<std::string>("Livraison mardi"); }},
        {"quote edit",
         [&]() -> QWidget* {
             auto* form = montrer(new devis::DevisFormScreen({.devisId = "dev_e"}, poste->ecransDevis()));
             form->findChild<QPlainTextEdit*>("notesField")->setPlainText("Chantier au 2e");
             form->saveDevis();
             settleLan();
             return &window;
         },
         "Devis modifié avec succès",
         [&] { return service->getDevisById("dev_e")->notes == std::optional<std::string>("Chantier au 2e"); }},
        {"quote deletion",
         [&]() -> QWidget* {
             auto* liste = montrer(new devis::DevisListScreen(poste->ecransDevis()));
             // Taken from the server's records instead of the list's rows; the list needs the
             // quote itself to ask for confirmation.
             const auto d = *service->getDevisById("dev_s");
             // This dialog's accepting button has another name than the one fllPress clicks, hence
             // the direct call.
             fllConfirmWhenShown("supprimerDialog", "ouiButton");
             liste->confirmDelete(d);
             settleLan();
             // Unlike the forms' cases, the message is read from the list itself.
             return liste;
         },
         "Devis supprimé", [&] { return !service->getDevisById("dev_s"); }},
        {"comment",
         [&]() -> QWidget* {
             auto* fil = montrer(new CommentaireThread({.database = &poste->db, .users = &poste->users}, "facture",
                                                       "fac_b", "Aucun commentaire"));
             fil->field()->setPlainText("Relancer vendredi");
             // Goes through the button, so the field, the click and the post are covered together.
             fil->findChild<QPushButton*>("sendCommentaire")->click();
             settleLan();
             return fil;
         },
         // Kept by the server machine, the thread's read and post both off the GUI thread.
         "", [&] { return service->getCommentaires("fac_b", "facture").size() == 1; }},
    };
    for (const Cas& c : cas) {
        QWidget* ou = c.presser();
        // Checked before the screens are removed, since the message is read from a live widget.
        EXPECT_EQ(messageLan(ou), QString::fromUtf8(c.message)) << c.nom;
        EXPECT_TRUE(c.stocke()) << c.nom;
        // Clears the window between cases, so that a message left by one case cannot satisfy the
        // next.
        for (QWidget* w : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) w->deleteLater();
        settleLan();
        // Qt holds back deleteLater requests until control returns to the event loop they were
        // made from, which does not happen inside a test body; this carries them out now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Calls the client's database directly with whole records, the path that the screens' operations
// avoid, and expects each call to be refused with the server unchanged.
TEST_F(FacturationListsLanTest, AClientMachinesWholeRecordWritesAreRefusedAndTheServerKeepsItsRecords) {
    // The notes tell the two versions apart: "Au serveur" must remain, and "Copie du poste" would
    // mean that the client's copy was written.
    const Facture stockee{.id = "fac_s", .numero = "FAC-s", .clientId = "c", .clientNom = "Awa",
                          .dateFacture = maintenant(), .dateEcheance = maintenant(), .notes = "Au serveur",
                          .createdAt = maintenant(), .updatedAt = maintenant()};
    fs->addFacture(stockee);
    fllReglement("reg_s", StatutReglement::brouillon);
    devis::Devis d{.id = "dev_s", .numero = "DEV-s", .clientId = "c", .clientNom = "Awa", .dateDevis = maintenant(),
                   .dateValidite = maintenant(), .notes = "Au serveur", .createdAt = maintenant(),
                   .updatedAt = maintenant()};
    service->addDevis(d);
    // Counted beforehand, so the checks hold whatever taxes and terms the site starts with.
    const std::size_t taxes = service->getAllTaxes().size(), conditions = service->getAllConditionsPaiement().size();

    // The copies this machine read earlier, changed.
    Facture f = stockee;
    f.notes = "Copie du poste";
    devis::Devis dc = d;
    dc.notes = "Copie du poste";
    IsarDatabaseService& db = poste->db;
    const std::vector<std::pair<const char*, std::function<void()>>> ecritures = {
        {"invoice updated", [&] { db.updateFacture(f); }},
        {"invoice deleted", [&] { db.deleteFacture("fac_s"); }},
        {"settlement updated", [&] { db.updateReglement(*db.getReglementById("reg_s")); }},
        {"tax added", [&] { db.addTaxe(Taxe{.id = "tx_n", .code = "TXN"}); }},
        {"quote updated", [&] { db.updateDevis(dc); }},
        {"quote deleted", [&] { db.deleteDevis("dev_s"); }},
    };
    for (const auto& [nom, ecrire] : ecritures) {
        try {
            // The client's database calls reach the server over the network and must stay off the
            // GUI thread; a refusal thrown there is caught here.
            tavrin::testing::offGuiThread(ecrire);
            // Does not stop the loop, so one write wrongly accepted does not hide the others.
            ADD_FAILURE() << nom << " was written";
        } catch (const LanWriteError& e) {
            // Only the beginning is fixed, as the message goes on differently after it.
            EXPECT_TRUE(std::string(e.what()).starts_with("Cette modification passe par le serveur : ")) << nom;
        }
    }
    EXPECT_EQ(fs->getFactures().size(), 1u);
    EXPECT_EQ(fs->getFactureById("fac_s")->notes, std::optional<std::string>("Au serveur"));
    // The settlement was sent back unchanged, so its presence is all that can be checked.
    EXPECT_TRUE(service->getReglementById("reg_s"));
    EXPECT_EQ(service->getDevisById("dev_s")->notes, std::optional<std::string>("Au serveur"));
    EXPECT_EQ(service->getAllTaxes().size(), taxes);
    EXPECT_EQ(service->getAllConditionsPaiement().size(), conditions);

    // The invoicing screens' start on a client machine stores nothing and reads the server's terms.
    tavrin::testing::offGuiThread([&] { poste->fs.initialize(); });
    EXPECT_EQ(service->getAllConditionsPaiement().size(), conditions);
    // An equal count shows that the client reads the server's terms and not an empty set of its
    // own.
    EXPECT_EQ(tavrin::testing::offGuiThread([&] { return poste->fs.getConditionsPaiement().size(); }), conditions);
}

}  // namespace
}  // namespace tavrin::facturation
