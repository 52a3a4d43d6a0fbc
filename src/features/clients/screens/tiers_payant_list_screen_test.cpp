/*
 * Runs the payer directory and the payer form as real widgets against a test server, and checks
 * the outcome both on screen and in the server's database. The fixture seeds three payers and
 * signs in an admin; ouvrir() and ouvrirForm() then build a screen on the services of the current
 * poste, so a change of user or of machine comes before them. Screen work finishes asynchronously,
 * which is why clientScreensAttendre() stands between an action and the checks on its result.
 * Client machine tests replace the poste and, to count or lose answers, go through the server's
 * proxy.
 */
#include "features/clients/screens/tiers_payant_list_screen.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "core/services/lan_operations.h"
#include "core/screens/module_screen_registry.h"
#include "core/widgets/message_bar.h"
#include "features/clients/screens/client_screen.h"
#include "features/clients/screens/client_screens_test_fixture.h"
#include "features/clients/screens/tiers_payant_form_screen.h"
#include "features/clients/screens/tiers_payants_screens_registration.h"
#include "features/clients/services/client_directory_lan_operations.h"
#include "features/home/screens/home_registry.h"

namespace tavrin::clients {
namespace {

using testing::client_screens::clientScreensAttendre;
using testing::client_screens::ClientsPoste;
using testing::client_screens::ClientsServeur;

// The rate is kept exactly as given, so a test can store a fraction (0.75) or a percentage (75)
// and see both forms handled. The kind goes through normalize(), so "mutuelle" is stored as
// "Mutuelle". The code stays empty and the payer stays active unless the test changes it.
TiersPayant tplsTiers(std::string id, std::string nom, double couverture, std::string type, std::optional<std::string> tel = {}) {
    TiersPayant t{.id = std::move(id), .code = "", .nom = std::move(nom), .telephone = std::move(tel), .couvertureDefaut = couverture};
    t.typeOrganisme = TypeOrganismeHelper::normalize(type);
    return t;
}

// Looks first among the visible top-level windows, which skips a dialog of the same name that is
// closed but not yet destroyed, then among the children of w's window. The second search does not
// look at visibility. Returns null when neither finds one, so callers assert on the result.
QDialog* tplsDialog(QWidget* w, const char* name) {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(top); d && d->objectName() == name && d->isVisible()) return d;
    return w->window()->findChild<QDialog*>(name);
}

// Owns one server, one poste and at most one directory and one form at a time. Member order
// matters: the server is declared first and so is destroyed last, after everything that uses it.
class TiersPayantScreensTest : public ::testing::Test {
protected:
    // A failed connection here is fatal, and GoogleTest then skips the test body. The three payers
    // cover the cases the tests rely on: a rate as a fraction with a phone, a rate as a percentage
    // without one, and an inactive payer. They make the "3 total · 2 actifs" read later.
    void SetUp() override {
        poste = std::make_unique<ClientsPoste>(serveur, true, serveur.url());
        ASSERT_TRUE(poste->connected);
        poste->loginAdmin();
        serveur.db.addTiersPayant(tplsTiers("tp_a", "Ascoma", 0.75, "Assurance", std::string("06 555 12 34")));
        serveur.db.addTiersPayant(tplsTiers("tp_b", "Brousse Mutuelle", 75, "mutuelle"));
        TiersPayant inactif = tplsTiers("tp_c", "CNSS", 0.5, "securite_sociale");
        inactif.actif = false;
        serveur.db.addTiersPayant(inactif);
    }
    // The widgets go first because they were built on the poste's services. The wait then lets
    // pending work end while those services still exist, and the poste goes last.
    void TearDown() override {
        screen.reset();
        form.reset();
        clientScreensAttendre();
        poste.reset();
    }
    // The 1280 px width gives the desktop layout; the phone test narrows the screen afterwards.
    // The wait lets the first load finish, so all() is filled on return. A new call destroys the
    // previous screen and any reference to it.
    TiersPayantListScreen& ouvrir() {
        screen = std::make_unique<TiersPayantListScreen>(std::function<void()>{}, poste->services());
        screen->resize(1280, 800);
        screen->show();
        clientScreensAttendre();
        return *screen;
    }
    // Without a payer the form creates one; with a payer it edits that one. The previous form is
    // destroyed, so a reference from an earlier call must not be used again. The saved signal
    // fills sauve, which is not cleared here: a test that saves several times resets it itself.
    TiersPayantFormScreen& ouvrirForm(std::optional<TiersPayant> tp = std::nullopt) {
        form = std::make_unique<TiersPayantFormScreen>(std::move(tp), poste->services());
        QObject::connect(form.get(), &TiersPayantFormScreen::saved, [this](const TiersPayant& t) { sauve = t; });
        form->resize(1280, 800);
        form->show();
        clientScreensAttendre();
        return *form;
    }
    // Needs ouvrir() first, since the dialog is searched from the directory's window. The
    // assertion leaves this helper alone, so after a missing dialog the calling test goes on and
    // fails at its own checks.
    void confirmer(const char* name) {
        QDialog* d = tplsDialog(screen.get(), name);
        ASSERT_TRUE(d) << name;
        d->findChild<QPushButton*>("confirmYes")->click();
        clientScreensAttendre();
    }
    // Replaces the signed-in admin by a user whose rights are just the ones given. Called before
    // the screen opens, so that its buttons are built for this user.
    void setUser(users::PermissionMap perms) {
        poste->users->setCurrentUser(users::User{.id = "u2", .firstName = "Ali", .lastName = "Sow", .directPermissions = std::move(perms)});
    }

    ClientsServeur serveur;
    std::unique_ptr<ClientsPoste> poste;
    std::unique_ptr<TiersPayantListScreen> screen;
    std::unique_ptr<TiersPayantFormScreen> form;
    // Last payer announced by the form's saved signal; empty means no save has succeeded since the
    // last reset.
    std::optional<TiersPayant> sauve;
};

TEST_F(TiersPayantScreensTest, SearchByPhoneDigitsKeepsTheCountsAndTheRateReadsOneWay) {
    auto& s = ouvrir();
    ASSERT_EQ(s.all().size(), 3u);
    EXPECT_EQ(s.findChild<QLabel*>("counts")->text(), QString::fromUtf8("3 total · 2 actifs"));
    // Only Ascoma's phone, "06 555 12 34", holds these digits, so a match proves the phone is
    // searched.
    s.onSearch("555");
    ASSERT_EQ(s.shown().size(), 1u);
    EXPECT_EQ(s.shown()[0]->nom, "Ascoma") << "found by phone alone";
    // The counts describe the whole directory: one payer is shown, yet the text still says three.
    EXPECT_EQ(s.findChild<QLabel*>("counts")->text(), QString::fromUtf8("3 total · 2 actifs"));
    s.onSearch("zzz");
    EXPECT_EQ(s.findChild<QLabel*>("emptyMessage")->text(), QString::fromUtf8("Aucun résultat pour \"zzz\""));
    s.onSearch("");
    // 0.75 and 75 both read 75 %.
    EXPECT_EQ(s.chipTexts(s.all()[0]), (QStringList{"Assurance", "Couverture 75%"}));
    EXPECT_EQ(s.chipTexts(s.all()[1]), (QStringList{"Mutuelle", "Couverture 75%"}));
    // Adds two fields to the default kind and rate. CNSS has no phone, so that field yields no
    // chip: three texts come out for four visible fields, and 0.5 reads 50%.
    s.toggleField("statut");
    s.toggleField("telephone");
    EXPECT_EQ(s.chipTexts(s.all()[2]), (QStringList{QString::fromUtf8("Sécurité sociale"), "Couverture 50%", "Inactif"}));
}

// "Cimenterie" is not a canonical kind, so its column comes last although Dangote was added before
// Eneo. "Autre" has no payer here and gets no column.
TEST_F(TiersPayantScreensTest, KanbanColumnsFollowTheKindsAndSelectionIsCompleteByCounts) {
    serveur.db.addTiersPayant(tplsTiers("tp_d", "Dangote", 0.3, "Cimenterie"));
    serveur.db.addTiersPayant(tplsTiers("tp_e", "Eneo", 0.3, "Entreprise"));
    auto& s = ouvrir();
    s.setViewMode(TiersPayantViewMode::kanban);
    std::vector<std::string> types;
    for (const auto& c : colonnesKanbanTiersPayants(s.shown())) types.push_back(c.type);
    EXPECT_EQ(types, (std::vector<std::string>{"Mutuelle", "Assurance", "Sécurité sociale", "Entreprise", "Cimenterie"}));
    EXPECT_EQ(s.findChildren<QWidget*>("kanbanColumn").size(), 5);

    s.setViewMode(TiersPayantViewMode::list);
    s.setSelectionMode(true);
    s.toggleSelection("tp_a");
    s.toggleSelection("tp_b");
    s.toggleSelection("tp_c");
    // The query keeps Brousse Mutuelle, Dangote and Eneo. Of the selected payers just tp_b remains
    // shown, but three selected against three shown still counts as complete.
    s.onSearch("e");  // hides one of the three selected, shows three
    ASSERT_EQ(s.shown().size(), 3u);
    EXPECT_TRUE(s.completeSelection()) << "only the counts are compared";
    EXPECT_EQ(s.findChild<QPushButton*>("selectAllBtn")->text(), QString::fromUtf8("Tout désélectionner"));
}

TEST_F(TiersPayantScreensTest, OnAPhoneToutShowsOnceSomethingIsSelected) {
    auto& s = ouvrir();
    // The layout follows the width on resize, so the same screen switches from desktop to phone
    // without being reopened.
    s.resize(420, 800);
    clientScreensAttendre();
    EXPECT_TRUE(s.findChild<QWidget*>("fabNouveau")->isVisible());
    EXPECT_FALSE(s.findChild<QWidget*>("clientsBtn")->isVisible());
    s.setSelectionMode(true);
    EXPECT_FALSE(s.findChild<QWidget*>("mobileTout")->isVisible());
    EXPECT_FALSE(s.findChild<QWidget*>("fabNouveau")->isVisible());
    s.toggleSelection("tp_a");
    EXPECT_TRUE(s.findChild<QWidget*>("mobileTout")->isVisible());
    EXPECT_TRUE(s.findChild<QWidget*>("mobileDelete")->isVisible());
    // One of three is selected, so the selection is not complete and the press selects all three
    // instead of clearing.
    s.findChild<QPushButton*>("mobileTout")->click();
    EXPECT_EQ(s.selection().size(), 3u);
}

// The user may edit but neither create nor delete. Hiding the buttons is one barrier; calling the
// methods directly shows that the action checks the right as well.
TEST_F(TiersPayantScreensTest, RightsAreCheckedWhereTheDirectoryDeletes) {
    setUser(users::PermissionMap{{"tiers_payants", {"modifier"}}});
    auto& s = ouvrir();
    EXPECT_FALSE(s.canCreate());
    EXPECT_FALSE(s.findChild<QPushButton*>("nouveauBtn")->isVisibleTo(&s));
    // The button is still built for each card and merely hidden, so it can be found. isHidden()
    // tests the button's own flag, whatever its parents show.
    EXPECT_TRUE(s.findChildren<QWidget*>("deleteBtn").first()->isHidden());
    // Reached anyway, the deletion is refused and nothing goes.
    s.deleteTiersPayant(s.all()[0]);
    // The confirmation opens even without the right; the refusal comes after the user has said
    // yes.
    confirmer("confirmDeleteTiers");
    EXPECT_EQ(MessageBar::of(&s)->text(), "Vous n'avez pas la permission d'effectuer cette action");
    EXPECT_EQ(serveur.db.getTiersPayants().size(), 3u);
    s.openForm();
    EXPECT_EQ(MessageBar::of(&s)->text(), "Vous n'avez pas la permission d'effectuer cette action");
}

TEST_F(TiersPayantScreensTest, DeletingASelectionLeavesRulesAndClientsInPlace) {
    // A coverage rule and a client both point at tp_a before it is deleted, to show that the
    // deletion does not cascade.
    serveur.db.addRegleCouverture(RegleCouverture::nouvelle({.tiersPayantId = "tp_a", .refId = "art1", .tauxDefaut = 0.5}));
    serveur.db.addClientModel(Client{.id = "c1", .code = "CLI000001", .nom = "Awa", .tiersPayantId = std::string("tp_a")});
    auto& s = ouvrir();
    s.setSelectionMode(true);
    s.toggleSelection("tp_a");
    s.toggleSelection("tp_c");
    s.deleteSelected();
    // The dialog is fetched here rather than through confirmer() because its title, with the
    // number selected, has to be read before the press closes it.
    QDialog* d = tplsDialog(&s, "confirmDeleteSelection");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->findChild<QLabel*>("confirmTitle")->text(), "Supprimer 2 tiers payants ?");
    d->findChild<QPushButton*>("confirmYes")->click();
    clientScreensAttendre();
    EXPECT_EQ(serveur.db.getTiersPayants().size(), 1u);
    // A successful batch leaves selection mode and refreshes the list, so the screen agrees with
    // the database.
    EXPECT_FALSE(s.selectionMode());
    EXPECT_EQ(s.all().size(), 1u);
    EXPECT_EQ(serveur.db.getReglesCouverture("tp_a").size(), 1u);
    // The client keeps the id of a payer that no longer exists, so code reading tiersPayantId must
    // cope with an id that finds nothing.
    EXPECT_EQ(serveur.db.getClientModelById("c1")->tiersPayantId, "tp_a");
}

// On a client machine the selection goes as one operation the server runs
// under its own check of the right.
TEST_F(TiersPayantScreensTest, ADeletionOnAClientMachineIsOneOperationTheServerChecks) {
    // Replaces the fixture's poste by a client machine that reaches the server through the proxy.
    // The new poste needs its own sign-in.
    poste = std::make_unique<ClientsPoste>(serveur, false, serveur.proxy->url());
    ASSERT_TRUE(poste->connected);
    poste->loginAdmin();
    // Calls the registered operation directly, past the screen. An unknown account is refused
    // before anything is deleted, so the server does not rely on the checks made by the client.
    const auto supprimer = LanOperationRegistry::instance().find(kOpSupprimerTiersPayants);
    ASSERT_TRUE(supprimer);
    EXPECT_THROW((*supprimer)(serveur.db, LanOperationCaller{.account = "inconnu"}, Json{{"ids", Json::array({"tp_a"})}}),
                 LanOperationRefused);
    EXPECT_EQ(serveur.db.getTiersPayants().size(), 3u);

    auto& s = ouvrir();
    s.setSelectionMode(true);
    s.toggleSelection("tp_a");
    s.toggleSelection("tp_c");
    // The empty set loses no answer; the call names the operation so that counted() below can show
    // one write for two payers.
    serveur.proxy->loseAnswers({}, kOpSupprimerTiersPayants);
    s.deleteSelected();
    confirmer("confirmDeleteSelection");
    EXPECT_EQ(serveur.proxy->counted(), 1) << "both payers in one write";
    ASSERT_EQ(serveur.db.getTiersPayants().size(), 1u);
    EXPECT_EQ(serveur.db.getTiersPayants()[0].id, "tp_b");
}

TEST_F(TiersPayantScreensTest, TheShellAndTheClientDirectoryOpenIt) {
    ModuleScreenRegistry registry;
    registerTiersPayantScreens(registry);
    ASSERT_TRUE(registry.contains("TiersPayantListScreen"));
    const auto shown = registry.registeredOnly(home::homeRegistry());
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const auto& e) { return e.screenId == "TiersPayantListScreen"; }));
    QString opened;
    // The callback stands in for the shell: it receives the opened widget with its title, and must
    // dispose of it, hence the delete.
    std::unique_ptr<QWidget> page(registry.create("TiersPayantListScreen", [&](QWidget* w, const QString& title) {
        opened = title;
        delete w;
    }));
    ASSERT_TRUE(page);
    page->findChild<QPushButton*>("clientsBtn")->click();
    EXPECT_EQ(opened, "Clients");
    ASSERT_TRUE(ClientScreen::openers().tiersPayants);
    std::unique_ptr<QWidget> fromClients(ClientScreen::openers().tiersPayants());
    EXPECT_TRUE(qobject_cast<TiersPayantListScreen*>(fromClients.get()));
    page.reset();
    fromClients.reset();
    clientScreensAttendre();
    // The openers are shared by the whole process, so they are emptied for the tests that follow,
    // once the pages are gone.
    ClientScreen::openers() = {};
}

// --- the form -------------------------------------------------------------------------

TEST_F(TiersPayantScreensTest, ANewPayerWithTheDefaults) {
    // Only the name is typed, so the other checks read the form's defaults. The rate shows as 80
    // and is stored as 0.8, and the spaces around the name are trimmed.
    auto& f = ouvrirForm();
    EXPECT_EQ(f.findChild<QLineEdit*>("tauxField")->text(), "80");
    f.findChild<QLineEdit*>("nomField")->setText("  Ascoma Vie ");
    f.save();
    clientScreensAttendre();
    ASSERT_TRUE(sauve);
    const auto stored = serveur.db.getTiersPayantById(sauve->id);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->id.starts_with("tp_"));
    EXPECT_EQ(stored->nom, "Ascoma Vie");
    EXPECT_DOUBLE_EQ(stored->couvertureDefaut, 0.8);
    EXPECT_EQ(stored->niveauCouverture, NiveauCouverture::global);
    EXPECT_EQ(stored->typeOrganisme, "Autre");
    EXPECT_TRUE(stored->actif);
    EXPECT_FALSE(stored->couvertureParClient);
    EXPECT_EQ(stored->createdByName, "Awa Diop");
}

TEST_F(TiersPayantScreensTest, RateInputsAreCheckedAndStoredAsFractions) {
    // An empty stocke means the entry must be refused with the text in erreur. "12,5" is divided
    // by 100 and stored as 0.125, while "132.000" is reported as ambiguous rather than as out of
    // range.
    struct Cas {
        const char* saisie;
        std::optional<double> stocke;
        const char* erreur;
    };
    // Typed texts as people type them: a rate reads, or the field says why
    // in full; never a rate of 0 % or 100 % nobody typed.
    const Cas cas[] = {{"12,5", 0.125, ""},
                       {"2,5", 0.025, ""},
                       {"100", 1.0, ""},
                       {"100,5", std::nullopt, "Entre 0 et 100"},
                       {"150", std::nullopt, "Entre 0 et 100"},
                       {"1 250 000", std::nullopt, "Entre 0 et 100"},
                       {"1 250,50", std::nullopt, "Entre 0 et 100"},
                       {"-3", std::nullopt, "Entre 0 et 100"},
                       {"1 250.000", std::nullopt,
                        "« 1 250.000 » est ambigu : écrivez 1 250 000 pour des milliers, ou une virgule pour des décimales (1 250,000)"},
                       {"132.000", std::nullopt,
                        "« 132.000 » est ambigu : écrivez 132 000 pour des milliers, ou une virgule pour des décimales (132,000)"},
                       {"", std::nullopt, "Nombre invalide"},
                       {"abc", std::nullopt, "Nombre invalide"},
                       {".", std::nullopt, "Nombre invalide"}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.saisie);
        sauve.reset();
        // Puts the percentage 75 back each round, since an accepted case has replaced it by a
        // fraction and the next form must again open at "75".
        serveur.db.updateTiersPayant(tplsTiers("tp_b", "Brousse Mutuelle", 75, "mutuelle"));
        auto& f = ouvrirForm(serveur.db.getTiersPayantById("tp_b"));
        EXPECT_EQ(f.findChild<QLineEdit*>("tauxField")->text(), "75") << "a stored 75 opens at 75";
        f.findChild<QLineEdit*>("tauxField")->setText(c.saisie);
        f.save();
        clientScreensAttendre();
        auto* err = f.findChild<QLabel*>("tauxError");
        if (c.stocke) {
            ASSERT_TRUE(sauve);
            EXPECT_NEAR(serveur.db.getTiersPayantById("tp_b")->couvertureDefaut, *c.stocke, 1e-9);
        } else {
            EXPECT_FALSE(sauve);
            EXPECT_EQ(err->text(), QString::fromUtf8(c.erreur));
            EXPECT_FALSE(err->isHidden());
        }
    }
    // A stored percentage saved unchanged becomes a fraction.
    TiersPayant pct = tplsTiers("tp_p", "Pourcent", 45, "Autre");
    serveur.db.addTiersPayant(pct);
    sauve.reset();
    // Nothing is typed: the form opens on 45 and saving alone turns the stored value into 0.45.
    ouvrirForm(pct).save();
    clientScreensAttendre();
    EXPECT_NEAR(serveur.db.getTiersPayantById("tp_p")->couvertureDefaut, 0.45, 1e-9);
}

TEST_F(TiersPayantScreensTest, OnAPhoneTheFormSavesFromAFloatingButton) {
    auto& f = ouvrirForm(serveur.db.getTiersPayantById("tp_a"));
    EXPECT_FALSE(f.findChild<QWidget*>("fabSave")->isVisible());
    // The form opened wide with its usual save button; narrowing it hides that button and leaves
    // the floating one to do the same save.
    f.resize(420, 800);
    clientScreensAttendre();
    EXPECT_FALSE(f.findChild<QWidget*>("saveBtn")->isVisible());
    f.findChild<QPushButton*>("fabSave")->click();
    clientScreensAttendre();
    EXPECT_TRUE(sauve);
}

TEST_F(TiersPayantScreensTest, AClearedPhoneIsStoredAsNone) {
    TiersPayant t = *serveur.db.getTiersPayantById("tp_a");
    // The description is stored first, so that clearing it is a real change. Both cleared fields
    // must end as absent values, not as empty strings.
    t.description = "Assureur";
    serveur.db.updateTiersPayant(t);
    auto& f = ouvrirForm(t);
    f.findChild<QLineEdit*>("telephoneField")->clear();
    f.findChild<QPlainTextEdit*>("descriptionField")->clear();
    f.save();
    clientScreensAttendre();
    ASSERT_TRUE(sauve);
    const auto stored = serveur.db.getTiersPayantById("tp_a");
    EXPECT_FALSE(stored->telephone);
    EXPECT_FALSE(stored->description);
    EXPECT_EQ(stored->updatedByName, "Awa Diop");
}

TEST_F(TiersPayantScreensTest, KindsComeFromTheSettingsAndTheFormChecksItsRight) {
    EXPECT_EQ(typesOrganismeDepuisParametres(nullptr, "Autre"), typesOrganismeParDefaut());
    // "assurance" normalises to a kind already in the list and is not repeated, and the null entry
    // is skipped. "Opticien" follows the canonical kinds, and the payer's own kind, "Employeur",
    // is appended so that the form can still show it.
    const Json liste = Json::array({"assurance", "Mutuelle", "Opticien", nullptr});
    EXPECT_EQ(typesOrganismeDepuisParametres(&liste, "Employeur"),
              (std::vector<std::string>{"Mutuelle", "Assurance", "Sécurité sociale", "Entreprise", "Autre", "Opticien", "Employeur"}));
    const Json pasListe = "Mutuelle";
    // A setting that is present but not a list throws, unlike an absent one, which gives the
    // defaults.
    EXPECT_THROW(typesOrganismeDepuisParametres(&pasListe, "Autre"), std::runtime_error);

    setUser(users::PermissionMap{{"tiers_payants", {"modifier"}}});
    auto& f = ouvrirForm();
    f.findChild<QLineEdit*>("nomField")->setText("Nouveau");
    f.save();
    clientScreensAttendre();
    EXPECT_FALSE(sauve);
    EXPECT_EQ(MessageBar::of(&f)->text(), "Vous n'avez pas la permission d'effectuer cette action");
    EXPECT_EQ(serveur.db.getTiersPayants().size(), 3u);
}

// The form on a client machine writes only what was typed: a phone number
// changed elsewhere meanwhile stays; the name changed on both sides is
// refused with the stored name, nothing written, and the next press applies.
TEST_F(TiersPayantScreensTest, AnEditKeepsAFieldChangedMeanwhileAndRefusesOneChangedOnBothSides) {
    poste = std::make_unique<ClientsPoste>(serveur, false, serveur.url());
    ASSERT_TRUE(poste->connected);
    poste->loginAdmin();
    // Reads the stored payer, changes it and writes it straight to the server's database, as
    // another machine would while the form is open.
    auto ailleurs = [&](auto change) {
        auto t = *serveur.db.getTiersPayantById("tp_a");
        change(t);
        serveur.db.updateTiersPayant(t);
    };

    auto& f = ouvrirForm(serveur.db.getTiersPayantById("tp_a"));
    // Must come after the form has opened: the form still holds the old phone, and saving must not
    // write it back over the new one.
    ailleurs([](TiersPayant& t) { t.telephone = "07 000 00 00"; });
    f.findChild<QLineEdit*>("nomField")->setText("Ascoma Vie");
    f.save();
    clientScreensAttendre();
    ASSERT_TRUE(sauve);
    EXPECT_EQ(serveur.db.getTiersPayantById("tp_a")->nom, "Ascoma Vie");
    EXPECT_EQ(serveur.db.getTiersPayantById("tp_a")->telephone, "07 000 00 00");

    sauve.reset();
    // Opening this form destroys the first one, so f is no longer valid from here on.
    auto& f2 = ouvrirForm(serveur.db.getTiersPayantById("tp_a"));
    ailleurs([](TiersPayant& t) { t.nom = "Ascoma SA"; });
    f2.findChild<QLineEdit*>("nomField")->setText("Ma saisie");
    f2.save();
    clientScreensAttendre();
    EXPECT_FALSE(sauve);
    EXPECT_NE(MessageBar::of(&f2)->text().toStdString().find(
                  "Ce champ a été modifié entre-temps (Nom : Ascoma SA). Enregistrer à nouveau remplace cette valeur "
                  "par la vôtre."),
              std::string::npos)
        << MessageBar::of(&f2)->text().toStdString();
    EXPECT_EQ(serveur.db.getTiersPayantById("tp_a")->nom, "Ascoma SA");
    // The refusal has shown the stored name, so a second press with nothing retyped now replaces
    // "Ascoma SA" by the typed name.
    f2.save();
    clientScreensAttendre();
    ASSERT_TRUE(sauve);
    EXPECT_EQ(serveur.db.getTiersPayantById("tp_a")->nom, "Ma saisie");
    EXPECT_EQ(serveur.db.getTiersPayantById("tp_a")->telephone, "07 000 00 00");
}

// A payer made on a client machine, every answer of the first press lost:
// pressed again after a correction, the same payer, stored once with its
// first values, which the form says; it then edits the stored payer, and the
// next press applies the correction. The server checks the creation right itself.
TEST_F(TiersPayantScreensTest, ANewPayerPressedAgainAfterLostAnswersIsStoredOnce) {
    poste = std::make_unique<ClientsPoste>(serveur, false, serveur.proxy->url());
    ASSERT_TRUE(poste->connected);
    poste->loginAdmin();
    auto& f = ouvrirForm();
    f.findChild<QLineEdit*>("nomField")->setText("Sanlam");
    // The answers are lost, not the requests: the form reports an error although the server has
    // stored the payer, which makes four.
    serveur.proxy->loseAnswers({1, 2, 3}, kOpCreerTiersPayant);
    f.save();
    clientScreensAttendre();
    EXPECT_FALSE(sauve);
    EXPECT_TRUE(MessageBar::of(&f)->text().startsWith("Erreur: ")) << MessageBar::of(&f)->text().toStdString();
    ASSERT_EQ(serveur.db.getTiersPayants().size(), 4u) << "the server ran the first try";

    serveur.proxy->loseAnswers({});
    f.findChild<QLineEdit*>("nomField")->setText("Sanlam Vie");
    // The name now differs from the one already stored under this creation. The server adds no
    // fifth payer, and the form reports the difference instead of claiming success.
    f.save();
    clientScreensAttendre();
    EXPECT_FALSE(sauve);
    EXPECT_EQ(MessageBar::of(&f)->text(), QString("Erreur: ") + LanOperationAppliedOtherwise::kReason);
    ASSERT_EQ(serveur.db.getTiersPayants().size(), 4u);
    EXPECT_TRUE(f.isEdit());
    EXPECT_EQ(f.findChild<QLineEdit*>("nomField")->text(), "Sanlam Vie") << "what was typed stays";

    // The form has switched to editing, so this press updates the stored payer: still four payers,
    // and the creator's name is kept.
    f.save();
    clientScreensAttendre();
    ASSERT_TRUE(sauve) << MessageBar::of(&f)->text().toStdString();
    EXPECT_EQ(serveur.db.getTiersPayants().size(), 4u);
    EXPECT_EQ(serveur.db.getTiersPayantById(sauve->id)->nom, "Sanlam Vie") << "the correction, onto the first payer";
    EXPECT_EQ(serveur.db.getTiersPayantById(sauve->id)->createdByName, "Awa Diop");

    // Calls the creation directly with an unknown account: it is refused, and tp_x must not have
    // been written.
    const auto creer = LanOperationRegistry::instance().find(kOpCreerTiersPayant);
    ASSERT_TRUE(creer);
    EXPECT_THROW((*creer)(serveur.db, LanOperationCaller{.account = "inconnu"},
                          Json{{"tiersPayant", tplsTiers("tp_x", "X", 0.5, "Autre").toJson()}}),
                 LanOperationRefused);
    EXPECT_FALSE(serveur.db.getTiersPayantById("tp_x"));
}

}  // namespace
}  // namespace tavrin::clients
