// The staff screens of a client machine over the site's real LAN server on
// loopback: every add, edit and delete reaches the server off the GUI thread
// (the guard fails the test otherwise), and the screen shows its outcome.
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "features/personnel/services/conge_service.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/services/journal_operation_service.h"
#include "core/services/lan_operations.h"
#include "core/theme/lumo_text_field.h"
#include "features/personnel/screens/conges_screen.h"
#include "features/personnel/screens/departements_screen.h"
#include "features/personnel/screens/department_detail_screen.h"
#include "features/personnel/screens/paie_screen.h"
#include "features/personnel/screens/personnel_screens_test_fixture.h"
#include "features/personnel/services/paie_service.h"
#include "features/personnel/services/personnel_lan_operations.h"
#include "features/users/services/record_patch_lan_operation.h"
#include "features/personnel/widgets/add_edit_personnel_dialog.h"
#include "features/personnel/widgets/add_edit_conge_dialog.h"
#include "features/personnel/widgets/department_dialog.h"
#include "features/personnel/widgets/poste_dialog.h"
#include "lan_lossy_proxy.h"
#include "lan_site_machines.h"

namespace tavrin::personnel {
namespace {

using namespace staff_screens_testing;

// One client machine, with its own database, user service and journal file. The base is built
// before the members, so db and dir exist when users and journal take them.
struct PslPoste : tavrin::testing::LanClientMachineInTempDir<> {
    using LanClientMachineInTempDir::LanClientMachineInTempDir;
    users::UserService users{users::UserService::Options{.database = &db}};
    JournalOperationService journal{dir.file("journal_operations.json")};
};

// Two machines live in one process: service is the server's side and poste the client's. The tests
// act through screens opened on poste and check the outcome by reading service directly, so a
// screen showing a wrong copy cannot make them pass.
class PersonnelScreensLanTest : public PersonnelScreensTest {
protected:
    void SetUp() override {
        PersonnelScreensTest::SetUp();
        // The operations are registered before the server starts, so that it knows them from the
        // first request on.
        registerPersonnelLanOperations(LanOperationRegistry::instance());
        users::registerRecordPatchLanOperation(LanOperationRegistry::instance());
        users->setCurrentUser(admin());
        // Port 0 lets the system pick a free port. The real number is known only after start,
        // which is why the client machine is built afterwards from server->port().
        server = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
            .service = service.get(), .preferences = &prefs, .bindAddress = "127.0.0.1", .port = 0});
        ASSERT_TRUE(server->start(false));
        poste = std::make_unique<PslPoste>("http://127.0.0.1:" + std::to_string(server->port()),
                                           server->localCredential());
        ASSERT_TRUE(poste->connected);
        poste->users.setCurrentUser(admin());
    }
    void TearDown() override {
        // Takes things down from user to used: running work ends, the screens go, then the client
        // machine they point into, then the server, and last the base fixture with the service the
        // server points to.
        settle();
        while (stack->canGoBack()) stack->pop();
        settle();
        poste.reset();
        server.reset();
        PersonnelScreensTest::TearDown();
    }
    // Hands out plain pointers into poste, so a screen made with them must be gone before poste is
    // reset. The refresh counter is the fixture's own.
    PersonnelScreenServices ecrans() {
        return {.database = &poste->db, .users = &poste->users, .journal = &poste->journal, .refreshCounter = &refresh};
    }
    template <class S>
    S* ouvrir(S* s) {
        // Pushes the screen and waits for its first load, so the caller can act on loaded records
        // at once.
        stack->push(s);
        settle();
        return s;
    }
    // Presses yes on an open confirmation. It must hold a "confirmYes" button, since the search
    // result is used unchecked. Being static, it can be called from lambdas that do not capture
    // the fixture.
    static void oui(QWidget* confirmation) { confirmation->findChild<QPushButton*>("confirmYes")->click(); }

    std::unique_ptr<EmbeddedCouchServer> server;
    std::unique_ptr<PslPoste> poste;
};

TEST_F(PersonnelScreensLanTest, StaffWritesOfAClientMachineRunOffTheGuiThread) {
    service->addDepartment(Department{.id = 1, .nom = "Direction", .statut = "actif"});
    service->addDepartment(Department{.id = 2, .nom = "Salle", .statut = "actif"});
    service->addPoste(Poste{.id = 1, .titre = "Serveur", .departementId = 2, .statut = "actif"});
    addMember(1, "Awa", "Koné", "Actif", "Serveur", 2);
    addMember(2, "Moussa", "Diallo");
    // The leaves start ten days from now and end two days later, so they have not begun when they
    // are cancelled or deleted.
    const DateTime debut = DateTime::now().add(std::chrono::hours(24 * 10));
    for (std::int64_t id : {1, 2})
        service->addConge(Conge{.id = id, .personnelId = 1, .type = TypeConge::congesPayes, .dateDebut = debut,
                                .dateFin = debut.add(std::chrono::hours(48)), .statut = StatutConge::actif});
    // This lookup and the two below read the server's records anew at each call and answer nullopt
    // for an absent one, which is how a deletion is recognised.
    const auto conge = [this](std::int64_t id) -> std::optional<Conge> {
        for (const auto& c : service->getConges())
            if (c.id == id) return c;
        return std::nullopt;
    };
    const auto membre = [this](std::int64_t id) -> std::optional<Personnel> {
        for (const auto& p : service->getPersonnels())
            if (p.id == id) return p;
        return std::nullopt;
    };
    // Looks up by name, as the identifier of a department created through the form is not chosen
    // by the test.
    const auto departement = [this](const std::string& nom) -> std::optional<Department> {
        for (const auto& d : service->getDepartments())
            if (d.nom == nom) return d;
        return std::nullopt;
    };

    // One row per write: the press, a check on the server's records, and the message expected. An
    // empty message means the text is not checked.
    struct Cas {
        const char* nom;
        std::function<void()> presser;
        std::function<bool()> stocke;
        QString message = {};
    };
    // The rows run in order on the same data. Member 2 must be edited before the row that deletes
    // him, and "Salle" must outlive the department deletion because the position row opens its
    // page.
    const std::vector<Cas> cas = {
        {"department creation",
         [&] {
             auto* dialog = ouvrir(new DepartementsScreen(ecrans()))->showCreateDialog();
             dialog->setNom("Achats");
             dialog->save();
         },
         [&] { return departement("Achats").has_value(); }},
        {"department deletion", [&] { oui(ouvrir(new DepartementsScreen(ecrans()))->deleteDepartment(
                                         *departement("Direction"))); },
         [&] { return !departement("Direction"); }},
        {"position deletion",
         [&] {
             oui(ouvrir(new DepartmentDetailScreen(*departement("Salle"), ecrans()))
                     ->deletePoste(service->getPostes().front()));
         },
         [&] { return service->getPostes().empty(); }},
        {"leave cancellation", [&] { oui(ouvrir(new CongesScreen(ecrans()))->cancelConge(1)); },
         [&] { return conge(1) && conge(1)->statut == StatutConge::annule; }, QStringLiteral("Congé annulé")},
        {"leave deletion", [&] { oui(ouvrir(new CongesScreen(ecrans()))->deleteConge(2)); },
         [&] { return !conge(2); }, QStringLiteral("Congé supprimé")},
        {"member edit",
         [&] {
             auto* dialog = qobject_cast<AddEditPersonnelDialog*>(
                 ouvrir(new PersonnelScreen(ecrans()))->showEditDialog(*membre(2)));
             // Lets the work begun by opening the form finish before the name is typed into it.
             settle();
             dialog->findChild<LumoTextField*>("nomController")->setText("Diallo-Sy");
             dialog->save();
         },
         [&] { return membre(2) && membre(2)->nom == "Diallo-Sy"; }},
        {"member deletion",
         [&] {
             // The member's confirmation names its button "deleteOk", so oui() does not fit here.
             QWidget* confirmation = ouvrir(new PersonnelScreen(ecrans()))->deletePersonnel(2);
             confirmation->findChild<QPushButton*>("deleteOk")->click();
         },
         [&] { return !membre(2); }},
    };
    for (const Cas& c : cas) {
        c.presser();
        // The press only starts the write, which runs off the GUI thread; the outcome can be read
        // once this has settled.
        settle();
        EXPECT_TRUE(c.stocke()) << c.nom;
        if (!c.message.isEmpty()) EXPECT_EQ(message(), c.message) << c.nom;
        while (stack->canGoBack()) stack->pop();
        // Each row starts from an empty stack, so a screen of the row before cannot react to the
        // next write.
        settle();
    }
}

// The leave screen of a client machine acts on the leave as the server stores
// it: an edit keeps what another machine changed since the screen loaded,
// and a cancellation of a leave ended meanwhile is refused with its reason.
TEST_F(PersonnelScreensLanTest, ALeavesEditAndCancellationReadItAsStored) {
    addMember(1, "Awa", "Koné");
    const DateTime debut = DateTime::now().add(std::chrono::hours(24 * 10));
    for (std::int64_t id : {1, 2})
        service->addConge(Conge{.id = id, .personnelId = 1, .type = TypeConge::congesPayes, .dateDebut = debut,
                                .dateFin = debut.add(std::chrono::hours(48)), .motif = "Vacances",
                                .statut = StatutConge::actif});
    // An unknown identifier gives a default leave, so a lost record fails the comparisons below
    // instead of stopping the lookup.
    const auto conge = [this](std::int64_t id) {
        for (const auto& c : service->getConges())
            if (c.id == id) return c;
        return Conge{};
    };
    // Opened before the server's records change, so the screen holds both leaves as active and
    // leave 1 as not yet notified.
    auto* ecran = ouvrir(new CongesScreen(ecrans()));
    ASSERT_TRUE(ecran->service().getCongeById(1));

    // Meanwhile another machine tells the member of leave 1 and ends leave 2.
    Conge notifie = conge(1);
    // Written straight to the server's service, with no refresh tick from the test, so the screen
    // is left with what it loaded.
    notifie.notificationEnvoyee = true;
    notifie.notificationChannel = "email";
    service->updateConge(notifie);
    Conge termine = conge(2);
    termine.statut = StatutConge::termine;
    service->updateConge(termine);

    // The form starts from the screen's older copy, where the notice is not sent. Saving that copy
    // whole would put the notice back to unsent; only the type, changed by the user, may reach the
    // stored leave.
    auto* dialog = ecran->showEditDialog(*ecran->service().getCongeById(1));
    dialog->setType(TypeConge::formation);
    dialog->save();
    settle();
    EXPECT_EQ(conge(1).type, TypeConge::formation);
    EXPECT_TRUE(conge(1).notificationEnvoyee) << "the other machine's notice stays";
    EXPECT_EQ(conge(1).notificationChannel, "email");
    EXPECT_EQ(conge(1).statut, StatutConge::actif);

    // Leave 2 was active when the screen loaded, so the press is possible; the refusal comes from
    // the stored status, and leave 2 must stay ended.
    oui(ecran->cancelConge(2));
    settle();
    EXPECT_EQ(message(), QStringLiteral("Erreur: Ce congé est terminé : il ne peut plus être annulé"));
    EXPECT_EQ(conge(2).statut, StatutConge::termine);
    // The same screen can still cancel leave 1 after the refusal, and the type saved by the
    // earlier edit is kept.
    oui(ecran->cancelConge(1));
    settle();
    EXPECT_EQ(conge(1).statut, StatutConge::annule);
    EXPECT_EQ(conge(1).type, TypeConge::formation);
}

// A department's and a member's edit forms of a client machine save what the
// user changed over the record as the server stores it: what another machine
// changed since the form opened stays.
TEST_F(PersonnelScreensLanTest, StaffEditsKeepWhatAnotherMachineChangedMeanwhile) {
    service->addDepartment(Department{.id = 1, .nom = "Salle", .statut = "actif"});
    addMember(1, "Moussa", "Diallo");
    // Both lookups take the first record, as the test stores a single department and a single
    // member, and read it again at each call.
    const auto departement = [this] { return service->getDepartments().at(0); };
    const auto membre = [this] { return service->getPersonnels().at(0); };

    auto* depts = ouvrir(new DepartementsScreen(ecrans()));
    auto* dialog = depts->showEditDialog(departement());
    // The order matters: the form is already open, so it does not know this description. Changed
    // before the opening, it would be in the form and the test would prove nothing.
    service->updateDepartment(departement().copyWith({.description = "Salle du rez-de-chaussée"}));
    dialog->setNom("Grande salle");
    dialog->save();
    settle();
    EXPECT_EQ(departement().nom, "Grande salle");
    EXPECT_EQ(departement().description, "Salle du rez-de-chaussée");
    while (stack->canGoBack()) stack->pop();
    settle();

    auto* form = qobject_cast<AddEditPersonnelDialog*>(ouvrir(new PersonnelScreen(ecrans()))->showEditDialog(membre()));
    settle();
    // Same order for the member: the form is open first, then the telephone changes on the server,
    // then the name is typed. Each side changes a different field, so both must be found in the
    // end.
    Personnel ailleurs = membre();
    ailleurs.telephone = "06 11 22 33";
    service->updatePersonnel(ailleurs);
    form->findChild<LumoTextField*>("nomController")->setText("Diallo-Sy");
    form->save();
    settle();
    EXPECT_EQ(membre().nom, "Diallo-Sy");
    EXPECT_EQ(membre().telephone, "06 11 22 33");
}

// A cancellation whose answers were all lost, pressed again: the server
// cancelled it at the first press and the second meets that result, so the
// user hears it worked rather than that the leave is already cancelled.
TEST_F(PersonnelScreensLanTest, ALeaveCancellationPressedAgainAfterLostAnswersSucceedsOnce) {
    addMember(1, "Awa", "Koné");
    const DateTime debut = DateTime::now().add(std::chrono::hours(24 * 10));
    service->addConge(Conge{.id = 1, .personnelId = 1, .type = TypeConge::congesPayes, .dateDebut = debut,
                            .dateFin = debut.add(std::chrono::hours(48)), .statut = StatutConge::actif});
    // The proxy stands between this second client machine and the server. It is declared before
    // the machine that takes its address, and so outlives it.
    tavrin::testing::LanLossyProxy proxy(server->port());
    PslPoste perdu(proxy.url(), server->localCredential());
    ASSERT_TRUE(perdu.connected);
    perdu.users.setCurrentUser(admin());
    auto* ecran = ouvrir(new CongesScreen(
        {.database = &perdu.db, .users = &perdu.users, .journal = &perdu.journal, .refreshCounter = &refresh}));
    // The request still reaches the server and only the answers are lost, so the screen reports an
    // error for a cancellation that was in fact stored.
    proxy.loseAnswers({1, 2, 3}, "_operation");
    oui(ecran->cancelConge(1));
    settle();
    // At least one, not an exact number: the test does not depend on how many attempts the client
    // makes.
    EXPECT_GE(proxy.lostSoFar(), 1);
    EXPECT_TRUE(message().startsWith(QStringLiteral("Erreur"))) << message().toStdString();
    EXPECT_EQ(service->getConges().at(0).statut, StatutConge::annule) << "the server applied the first press";

    // An empty list lets every answer through again.
    proxy.loseAnswers({});
    // The same screen is pressed again. Treated as a new cancellation, this would meet a leave
    // already cancelled and be refused; success shows it was recognised as the first one.
    oui(ecran->cancelConge(1));
    settle();
    EXPECT_EQ(message(), QStringLiteral("Congé annulé"));
    EXPECT_EQ(service->getConges().at(0).statut, StatutConge::annule);
    while (stack->canGoBack()) stack->pop();
    // The screens are closed here rather than left to TearDown, because they point into perdu, a
    // local that is gone by then.
    settle();
}

// A client machine whose answers go through a proxy that may lose them.
struct PslPosteDerriereProxy {
    // poste takes its address from proxy.url(), so proxy has to be declared before it; members are
    // built in the order of their declaration, not of this list. The credential is the server's
    // own, as the proxy only relays.
    explicit PslPosteDerriereProxy(EmbeddedCouchServer& server, const users::User& user)
        : proxy(server.port()), poste(proxy.url(), server.localCredential()) {
        poste.users.setCurrentUser(user);
    }
    // The refresh counter comes in as an argument because it belongs to the fixture, not to this
    // machine. The other pointers lead into poste, so the screens must close before this object
    // goes.
    PersonnelScreenServices ecrans(PostedValueNotifier<int>& refresh) {
        return {.database = &poste.db, .users = &poste.users, .journal = &poste.journal, .refreshCounter = &refresh};
    }
    tavrin::testing::LanLossyProxy proxy;
    PslPoste poste;
};

// A creation whose answers were all lost, pressed again once the user
// corrected a field: the server stored the record at the first press under
// the identifier the form drew, and the second press meets it with other
// values, so the form closes as done, the page tells the user that his
// correction was not applied and the server holds one record, as first typed.
TEST_F(PersonnelScreensLanTest, CreationsPressedAgainAfterLostAnswersStoreOneRecord) {
    service->addDepartment(Department{.id = 1, .nom = "Salle", .statut = "actif"});
    addMember(1, "Awa", "Koné");
    PslPosteDerriereProxy perdu(*server, admin());
    ASSERT_TRUE(perdu.poste.connected);
    const auto texte = [](QDialog* d, const char* nom, const char* t) {
        d->findChild<LumoTextField*>(nom)->setText(QString::fromUtf8(t));
    };
    // One row per kind of record. ouvrir opens the form and fills it, corriger changes one field
    // between the two presses, and stockes counts only what the form added: the department and the
    // member stored beforehand are subtracted.
    struct Cas {
        const char* operation;
        std::function<QDialog*()> ouvrir;
        std::function<void(QDialog*)> corriger;
        std::function<void(QDialog*)> enregistrer;
        std::function<std::size_t()> stockes;
        std::function<std::string()> stocke;  // the corrected field as stored
    };
    // The operation name serves twice, as the trace and as the part of the path whose answers the
    // proxy loses.
    const std::vector<Cas> cas = {
        {kOpCreerDepartement,
         [&] {
             auto* d = ouvrir(new DepartementsScreen(perdu.ecrans(refresh)))->showCreateDialog();
             d->setNom("Achats");
             return d;
         },
         [](QDialog* d) { static_cast<DepartmentDialog*>(d)->setNom("Achats et stocks"); },
         [](QDialog* d) { static_cast<DepartmentDialog*>(d)->save(); },
         [&] { return service->getDepartments().size() - 1; },
         [&] { return service->getDepartments().back().nom; }},
        {kOpCreerPoste,
         [&] {
             auto* d = ouvrir(new DepartmentDetailScreen(service->getDepartments().at(0), perdu.ecrans(refresh)))
                           ->showAddPosteDialog();
             d->setTitre("Serveur");
             return d;
         },
         [](QDialog* d) { static_cast<PosteDialog*>(d)->setTitre("Chef de rang"); },
         [](QDialog* d) { static_cast<PosteDialog*>(d)->save(); },
         [&] { return service->getPostes().size(); },
         [&] { return service->getPostes().back().titre; }},
        {kOpCreerPersonnel,
         [&] {
             auto* d = qobject_cast<QDialog*>(ouvrir(new PersonnelScreen(perdu.ecrans(refresh)))->showAddDialog());
             // The form settles before it is filled, so that nothing started by its opening is
             // still running when the fields are set.
             settle();
             texte(d, "nomController", "Diallo");
             texte(d, "prenomController", "Moussa");
             texte(d, "emailController", "moussa@site.test");
             texte(d, "posteController", "Serveur");
             return d;
         },
         [&](QDialog* d) { texte(d, "prenomController", "Mamadou"); },
         [](QDialog* d) { static_cast<AddEditPersonnelDialog*>(d)->save(); },
         [&] { return service->getPersonnels().size() - 1; },
         [&] { return service->getPersonnels().back().prenom; }},
        {kOpCreerConge,
         [&] {
             auto* ecran = ouvrir(new CongesScreen(perdu.ecrans(refresh)));
             ecran->setNoticeRunner({});
             auto* d = ecran->showAddDialog();
             // Only the member is chosen for the first press. The reason is set by the correction
             // alone, so "Mariage" in the stored leave would mean the second press had been
             // applied.
             d->selectPersonnel(1);
             return d;
         },
         [](QDialog* d) { static_cast<AddEditCongeDialog*>(d)->setMotif("Mariage"); },
         [](QDialog* d) { static_cast<AddEditCongeDialog*>(d)->save(); },
         [&] { return service->getConges().size(); },
         [&] { return service->getConges().back().motif.value_or(""); }},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.operation);
        // The dialog may be destroyed once it is accepted, so it is held by a QPointer and a null
        // one counts as closed further down.
        QPointer<QDialog> dialog(c.ouvrir());
        // Only the answers of this operation are lost; the other requests of the screen are
        // answered as usual.
        perdu.proxy.loseAnswers({1, 2, 3}, std::string("_operation/") + c.operation);
        c.enregistrer(dialog);
        settle();
        EXPECT_GE(perdu.proxy.lostSoFar(), 1);
        EXPECT_EQ(c.stockes(), 1u) << "the server stored the first press";
        ASSERT_TRUE(dialog && dialog->isVisible()) << "the form stays open with its values";
        // Read after the first press and before the correction: this is the value that has to
        // stand at the end.
        const std::string premiere = c.stocke();

        perdu.proxy.loseAnswers({});
        // For the department, the form now says "Achats et stocks" while the server holds
        // "Achats". The second press must neither rename that record nor add a second one.
        c.corriger(dialog);
        c.enregistrer(dialog);
        settle();
        EXPECT_TRUE(!dialog || dialog->result() == QDialog::Accepted) << "the form closes as done";
        EXPECT_EQ(message(), QString::fromUtf8(LanOperationAppliedOtherwise::kReason));
        EXPECT_EQ(c.stockes(), 1u) << "one record for the two presses";
        EXPECT_EQ(c.stocke(), premiere) << "the first values stand";
        while (stack->canGoBack()) stack->pop();
        // Closes this row's screen and form before the next row loses answers of its own.
        settle();
    }
}

// A payslip step whose answers were all lost, pressed again: the server
// moved the payslip at the first press and the second meets that result,
// so the user is not told it moved on elsewhere.
TEST_F(PersonnelScreensLanTest, PayslipStepsPressedAgainAfterLostAnswersSucceedOnce) {
    const Personnel awa = addMember(1, "Awa", "Koné");
    PslPosteDerriereProxy perdu(*server, admin());
    ASSERT_TRUE(perdu.poste.connected);
    // The screen opens first because the payslip below is made for the month and year it shows.
    auto* ecran = ouvrir(new PaieScreen(perdu.ecrans(refresh)));
    // The payslip is stored on the server's side, behind the screen's back, so the screen has to
    // load again before it can act on it.
    PaieService({}, *service).addFichePaie(PaieService::genererFichePaie(awa, ecran->mois(), ecran->annee(), {}, {}));
    ecran->loadData();
    settle();
    const std::int64_t id = service->getFichesPaie().at(0).id;
    // presser is a pointer to the screen's method, called with the payslip's identifier; apres is
    // the status expected after the first press and still there after the second.
    struct Etape {
        const char* operation;
        void (PaieScreen::*presser)(std::int64_t);
        StatutPaie apres;
    };
    // The order is part of the test: the payment starts from the validated payslip that the first
    // step leaves.
    for (const Etape& e : {Etape{kOpValiderFichePaie, &PaieScreen::validerFiche, StatutPaie::valide},
                           Etape{kOpPayerFichePaie, &PaieScreen::marquerPayee, StatutPaie::paye}}) {
        SCOPED_TRACE(e.operation);
        perdu.proxy.loseAnswers({1, 2, 3}, std::string("_operation/") + e.operation);
        (ecran->*e.presser)(id);
        settle();
        EXPECT_GE(perdu.proxy.lostSoFar(), 1);
        EXPECT_TRUE(message().startsWith(QStringLiteral("Erreur"))) << message().toStdString();
        EXPECT_EQ(service->getFichesPaie().at(0).statut, e.apres) << "the server applied the first press";

        perdu.proxy.loseAnswers({});
        // Clears the error of the first press. Without this the old text would still be there, and
        // an empty message could not show that the second press was accepted.
        MessageBar::of(stack.get())->showMessage(QString());
        (ecran->*e.presser)(id);
        settle();
        EXPECT_EQ(message(), QString()) << "no refusal";
        EXPECT_EQ(service->getFichesPaie().at(0).statut, e.apres);
        // The screen's own copy must have moved too, not only the server's record.
        EXPECT_EQ(ecran->service().getFichePaieById(id)->statut, e.apres);
    }
}

// The payroll screen of a client machine generates, validates and pays off
// the GUI thread, on the payslips as the server stores them: a payslip paid
// on another machine since the screen loaded stays paid, and the user is
// told why nothing was validated.
TEST_F(PersonnelScreensLanTest, PayslipsOfAClientMachineMoveOnAsStored) {
    addMember(1, "Awa", "Koné");
    addMember(2, "Moussa", "Diallo");
    auto* ecran = ouvrir(new PaieScreen(ecrans()));
    // Finds a member's payslip for the month the screen shows; nullopt means none was made.
    const auto fiche = [&](std::int64_t membre) -> std::optional<FichePaie> {
        for (const auto& f : service->getFichesPaie())
            if (f.personnelId == membre && f.mois == ecran->mois() && f.annee == ecran->annee()) return f;
        return std::nullopt;
    };
    // The generation starts only when its confirmation is accepted, so the test presses that
    // button.
    ecran->genererFiches()->findChild<QPushButton*>("confirmGenerer")->click();
    settle();
    // Stops here if a payslip was not made, since the lines below use both without checking.
    ASSERT_TRUE(fiche(1) && fiche(2)) << message().toStdString();
    EXPECT_EQ(service->getFichesPaie().size(), 2u);

    ecran->validerFiche(fiche(1)->id);
    settle();
    EXPECT_EQ(fiche(1)->statut, StatutPaie::valide);

    const std::int64_t autre = fiche(2)->id;
    // Each call names the status it starts from and moves one step on: from brouillon to valide,
    // then from valide to paye. The screen is not told and still holds this payslip as a draft.
    service->avancerFichePaie(autre, StatutPaie::brouillon, DateTime::now());
    service->avancerFichePaie(autre, StatutPaie::valide, DateTime::now());
    // From the screen's copy the validation looks possible, but the stored payslip is paid.
    // Applying it would bring a paid payslip back to valide.
    ecran->validerFiche(autre);
    settle();
    EXPECT_TRUE(message().contains(QStringLiteral("changé de statut entre-temps sur un autre poste"))) << message().toStdString();
    EXPECT_EQ(fiche(2)->statut, StatutPaie::paye);
    EXPECT_TRUE(fiche(2)->datePaiement.has_value());

    // Payslip 1 was validated through this screen, so its payment goes through even after the
    // refusal for the other one.
    ecran->marquerPayee(fiche(1)->id);
    settle();
    EXPECT_EQ(fiche(1)->statut, StatutPaie::paye);
    while (stack->canGoBack()) stack->pop();
    settle();
}

// A month's generation whose answers were all lost, pressed again: the
// server made the payslips at the first press and the second meets them, so
// the user hears of success and the server holds one per member; a new run
// of the done month is refused with the reason.
TEST_F(PersonnelScreensLanTest, AGenerationPressedAgainAfterLostAnswersMakesTheMonthOnce) {
    addMember(1, "Awa", "Koné");
    addMember(2, "Moussa", "Diallo");
    PslPosteDerriereProxy perdu(*server, admin());
    ASSERT_TRUE(perdu.poste.connected);
    auto* ecran = ouvrir(new PaieScreen(perdu.ecrans(refresh)));
    // Each call opens a new confirmation on the same screen, so a repeated generation has to be
    // recognised beyond the dialog that started it.
    const auto generer = [&] {
        ecran->genererFiches()->findChild<QPushButton*>("confirmGenerer")->click();
        settle();
    };
    perdu.proxy.loseAnswers({1, 2, 3}, std::string("_operation/") + kOpGenererFichesPaie);
    generer();
    EXPECT_GE(perdu.proxy.lostSoFar(), 1);
    EXPECT_TRUE(message().startsWith(QStringLiteral("Erreur"))) << message().toStdString();
    // The user was told of an error, yet one payslip for each of the two members is already
    // stored.
    EXPECT_EQ(service->getFichesPaie().size(), 2u) << "the server made the month at the first press";

    perdu.proxy.loseAnswers({});
    // Success is expected with the count still at 2, not 4: this press meets the result of the
    // first instead of generating again.
    generer();
    EXPECT_EQ(message(), QStringLiteral("Fiches de paie générées avec succès"));
    EXPECT_EQ(service->getFichesPaie().size(), 2u);
    // The summary comes from the screen's own service, so it shows that the drafts made at the
    // first press have reached the client.
    EXPECT_EQ(ecran->service().getResumeMensuel(ecran->mois(), ecran->annee()).nombreBrouillons, 2);

    // The generation before this one ended in success, so this press is a new request and meets
    // the rule against generating a month twice.
    generer();
    EXPECT_TRUE(message().contains(QStringLiteral("Les fiches de paie de ce mois sont déjà générées"))) << message().toStdString();
    EXPECT_EQ(service->getFichesPaie().size(), 2u);
}

// A deletion whose answers were all lost, pressed again on the same screen:
// the server deleted the record at the first press and the second meets that
// success under the record's kept key, deleting nothing else.
TEST_F(PersonnelScreensLanTest, DeletionsPressedAgainAfterLostAnswersSucceedOnce) {
    // There are two records of each kind, so a deletion leaves exactly one. If the second press
    // deleted something more, the count would fall from 1 to 0.
    service->addDepartment(Department{.id = 1, .nom = "Direction", .statut = "actif"});
    service->addDepartment(Department{.id = 2, .nom = "Salle", .statut = "actif"});
    service->addPoste(Poste{.id = 1, .titre = "Serveur", .departementId = 2, .statut = "actif"});
    service->addPoste(Poste{.id = 2, .titre = "Chef", .departementId = 2, .statut = "actif"});
    addMember(1, "Awa", "Koné");
    addMember(2, "Moussa", "Diallo");
    const DateTime debut = DateTime::now().add(std::chrono::hours(24 * 10));
    for (std::int64_t id : {1, 2})
        service->addConge(Conge{.id = id, .personnelId = 1, .type = TypeConge::congesPayes, .dateDebut = debut,
                                .dateFin = debut.add(std::chrono::hours(48)), .statut = StatutConge::actif});
    PslPosteDerriereProxy perdu(*server, admin());
    ASSERT_TRUE(perdu.poste.connected);
    // The row works in two stages: it opens the screen once and answers a function that can be
    // pressed twice on that same screen, where the key of the first press is kept.
    struct Cas {
        const char* operation;
        std::function<std::function<void()>()> ouvrirPuisPresser;  // opens the screen, answers its press
        std::function<std::size_t()> stockes;
        std::function<std::string()> stocke;  // the corrected field as stored
    };
    const std::vector<Cas> cas = {
        {kOpSupprimerDepartement,
         [&] {
             auto* ecran = ouvrir(new DepartementsScreen(perdu.ecrans(refresh)));
             // Copied before the first press and captured by value. The stored record is gone by
             // the second press, which still has to name the same department.
             const Department direction = service->getDepartments().at(0);
             return [ecran, direction] { oui(ecran->deleteDepartment(direction)); };
         },
         [&] { return service->getDepartments().size(); }, {}},
        {kOpSupprimerPoste,
         [&] {
             // "Direction" was deleted by the row before, so the last department is "Salle", to
             // which both positions belong.
             auto* ecran = ouvrir(new DepartmentDetailScreen(service->getDepartments().back(), perdu.ecrans(refresh)));
             const Poste serveur = service->getPostes().at(0);
             return [ecran, serveur] { oui(ecran->deletePoste(serveur)); };
         },
         [&] { return service->getPostes().size(); },
         [&] { return service->getPostes().back().titre; }},
        {kOpSupprimerConge,
         [&] {
             auto* ecran = ouvrir(new CongesScreen(perdu.ecrans(refresh)));
             return [ecran] { oui(ecran->deleteConge(1)); };
         },
         [&] { return service->getConges().size(); },
         [&] { return service->getConges().back().motif.value_or(""); }},
        {kOpSupprimerPersonnel,
         [&] {
             auto* ecran = ouvrir(new PersonnelScreen(perdu.ecrans(refresh)));
             // Member 2 has no leave, as both leaves belong to member 1, so this row deletes a
             // member without any.
             return [ecran] { ecran->deletePersonnel(2)->findChild<QPushButton*>("deleteOk")->click(); };
         },
         [&] { return service->getPersonnels().size(); }, {}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.operation);
        const std::function<void()> presser = c.ouvrirPuisPresser();
        // Counts the applied keys after the screen has opened and just before the first press, so
        // the difference below comes from the two presses alone.
        const std::int64_t cles = AppliedOperations::count(*service);
        perdu.proxy.loseAnswers({1, 2, 3}, std::string("_operation/") + c.operation);
        presser();
        settle();
        EXPECT_GE(perdu.proxy.lostSoFar(), 1);
        EXPECT_EQ(c.stockes(), 1u) << "the server deleted at the first press";

        perdu.proxy.loseAnswers({});
        // Empties the bar, or the error left by the first press would be read as the outcome of
        // the second.
        MessageBar::of(stack.get())->showMessage(QString());
        presser();
        settle();
        EXPECT_FALSE(message().startsWith(QStringLiteral("Erreur"))) << message().toStdString();
        EXPECT_EQ(c.stockes(), 1u) << "the other one stays";
        // Two presses add one key. From 3 applied operations, for instance, the count must be 4; 5
        // would mean the second press ran as a deletion of its own.
        EXPECT_EQ(AppliedOperations::count(*service), cles + 1) << "the press again met the first key";
        while (stack->canGoBack()) stack->pop();
        // The row's screen is closed while perdu still exists, and the next row starts with an
        // empty stack.
        settle();
    }
}

}  // namespace
}  // namespace tavrin::personnel
