// The staff form on a real database and user service: defaults, the lists
// of departments and positions, the save table, the required fields, the
// bonus dialog, the account step with its messages, the photo, the password.
#include "features/personnel/widgets/add_edit_personnel_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <fstream>
#include <regex>
#include <set>

#include "core/services/image_sync_service.h"
#include "core/theme/lumo_text_field.h"
#include "features/personnel/screens/personnel_screens_test_fixture.h"
#include "features/personnel/services/department_service.h"
#include "features/personnel/services/personnel_service.h"
#include "features/users/services/initial_password.h"
#include "platform/password_hash.h"

namespace tavrin::personnel {
namespace {

using staff_screens_testing::PersonnelScreensTest;

// Helpers here act on the last form opened, through `dialog`. The form deletes itself when it
// closes, so that pointer turns null, and the tests read a null `dialog` as proof that the form
// closed. A test that expects it to stay open asserts the pointer before using it again.
class PersonnelFormTest : public PersonnelScreensTest {
protected:
    // The senders are process-wide, while the ones a test installs capture that test's locals by
    // reference. Clearing them here keeps a later test from calling into a finished one, and lets
    // other tests count on none being installed.
    void TearDown() override {
        setPersonnelWelcomeSenders({});
        PersonnelScreensTest::TearDown();
    }
    // A form whose save goes to a real staff service, as the directory's does.
    AddEditPersonnelDialog* form(std::optional<Personnel> p = std::nullopt) {
        // A fresh staff service replaces the previous one at each call, so an earlier form should
        // be closed first: its save action reaches the service through `staff`. The actor is asked
        // for at the time of the call, so signing in as someone else after the form opened changes
        // what its save may do.
        staff = std::make_unique<PersonnelService>(
            std::vector<Personnel>{}, *service,
            PersonnelService::Accounts{.actor = [this] { return users->signedInUser(); }, .deactivate = {}});
        staff->loadPersonnel();
        // Same rule as the form's own creating(): no member, or one of id 0. The save action below
        // dereferences `base` only when this is false, which guarantees that a member was given.
        const bool creating = !p || p->id == 0;
        auto* d = new AddEditPersonnelDialog(
            p,
            [this, creating, base = p](const Personnel& r, const PersonnelPrepare& prepare) -> std::optional<Personnel> {
                // Counted before the store is tried, so a store that throws counts too. Zero
                // therefore means that the form stopped by itself, before its save action.
                ++stores;
                // The record as the form handed it over, before the store draws an id or files the
                // photo. It stays empty for as long as the form refuses its fields.
                built = r;
                if (creating) return staff->addPersonnel(r, prepare);
                staff->modifierPersonnel(*base, r);
                // An edit draws no new id, so there is no stored record to hand back; the form
                // must also close properly on this empty answer.
                return std::nullopt;
            },
            {.database = service.get(), .users = users.get(), .images = images.get(),
             .pickImage = [this](QWidget*) { return picked; }},
            stack.get());
        // Without this attribute a closed form would only be hidden, and `dialog` would never
        // become null.
        d->setAttribute(Qt::WA_DeleteOnClose);
        // open() returns at once, unlike exec(), so the test keeps control and can drive the form.
        d->open();
        dialog = d;
        // The form loads its lists on a worker; the tests need them in place before they choose a
        // department or a position.
        settle();
        return d;
    }
    // An unknown object name gives null, which text() and type() would dereference, so the names
    // must match those the form sets on its controls.
    LumoTextField* field(const char* name) { return dialog->findChild<LumoTextField*>(name); }
    QString text(const char* name) { return field(name)->text(); }
    void type(const char* name, const QString& t) { field(name)->setText(t); }
    // The four texts a save requires while the account switch is off. With the switch on, a user
    // name is needed as well.
    void fillRequired() {
        type("nomController", "Dupont");
        type("prenomController", "Jean");
        type("emailController", "jean@site.test");
        type("posteController", "Serveur");
    }
    // Goes through the real button, so a disabled button blocks the save here as it does for a
    // user. After a successful save the form is already gone when this returns.
    void confirm() {
        QTest::mouseClick(dialog->findChild<QPushButton*>("formConfirm"), Qt::LeftButton);
        settle();
    }
    // Reads the form's own bar, so it is valid only while the form is open. After it closes, the
    // outcome is read with message() instead.
    QString formMessage() { return MessageBar::of(dialog)->text(); }

    // Base class members are constructed before this one, so `prefs` and `dir` are ready when this
    // initialiser uses them.
    std::unique_ptr<ImageSyncService> images = std::make_unique<ImageSyncService>(
        ImageSyncService::Options{.preferences = &prefs, .documentsDirectory = dir.path()});
    std::unique_ptr<PersonnelService> staff;
    QPointer<AddEditPersonnelDialog> dialog;
    // Read when the photo button is pressed, not when the form opens. Left empty, it acts as a
    // cancelled choice.
    std::optional<std::string> picked;
    std::optional<Personnel> built;
    int stores = 0;
};

TEST_F(PersonnelFormTest, NewAndEditedDefaults) {
    signInAs(admin());
    form();
    EXPECT_TRUE(dialog->creating());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Créer un nouvel agent"));
    EXPECT_EQ(dialog->findChild<QPushButton*>("formConfirm")->text(), QStringLiteral("Créer"));
    EXPECT_TRUE(dialog->findChild<QWidget*>("compteBanner"));
    EXPECT_EQ(dialog->findChild<QComboBox*>("sexeDropdown")->currentText(), "Homme");
    // The first pair is written out because it fixes the element type; the bare braces after it
    // could not be deduced alone.
    for (auto [name, value] : {std::pair{"nationaliteController", "Française"}, {"paysController", "France"},
                               {"dureeHebdomadaireController", "35"}, {"pourcentageTempsPartielController", "100"},
                               {"soldeCongesController", "25"}, {"soldeRTTController", "0"},
                               {"soldeRecuperationsController", "0"}, {"nombreEnfantsController", "0"},
                               {"horairesDebutController", "08:00"}, {"horairesFinController", "17:00"}})
        EXPECT_EQ(text(name), QString::fromUtf8(value)) << name;
    EXPECT_EQ(dialog->findChild<QComboBox*>("typeContratDropdown")->currentText(), "CDI");
    EXPECT_EQ(dialog->findChild<QComboBox*>("statutDropdown")->currentText(), "Actif");
    EXPECT_EQ(dialog->joursTravailles(), (std::vector<std::string>{"Lundi", "Mardi", "Mercredi", "Jeudi", "Vendredi"}));
    // The next form() overwrites `dialog`, so this form is closed while it can still be reached.
    dialog->close();
    settle();

    // Saved empty, shown as the defaults again; id 0 still creates.
    Personnel p;
    p.nom = "Roux";
    p.prenom = "Lea";
    p.dureeHebdomadaire = 37.5;
    p.statut = "Actif";
    form(p);
    EXPECT_TRUE(dialog->creating()) << "a prepared record of id 0 creates";
    EXPECT_EQ(text("nationaliteController"), QStringLiteral("Française"));
    // The number 37.5 is shown with a decimal comma, the same form the save test types in.
    EXPECT_EQ(text("dureeHebdomadaireController"), "37,5");
    dialog->close();
    settle();
    // No member 4 is stored. The form works from the record it is given, and nothing is saved
    // here, so the id alone switches it to editing.
    p.id = 4;
    form(p);
    EXPECT_FALSE(dialog->creating());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Modifier l'agent"));
    EXPECT_EQ(dialog->findChild<QPushButton*>("formConfirm")->text(), "Enregistrer");
    EXPECT_FALSE(dialog->findChild<QWidget*>("compteBanner"));
    EXPECT_EQ(dialog->joursTravailles().size(), 5u) << "no stored days: the five week days";
}

TEST_F(PersonnelFormTest, DepartmentAndCatalogueLists) {
    signInAs(admin());
    // A separate service on the same database: the form has its own, and sees these rows only
    // because they are stored before it opens and loads.
    DepartmentService depts(*service);
    // Must come before the positions are added, since they refer to departments 4 and 5.
    depts.loadAll();  // the five default departments
    const Poste actif = depts.addPoste({.titre = "Chef de rang", .departementId = 4, .statut = "actif"});
    depts.addPoste({.titre = "Ancien poste", .departementId = 4, .statut = "inactif"});
    depts.addPoste({.titre = "Comptable", .departementId = 5, .statut = "actif"});
    form();
    EXPECT_FALSE(dialog->loading());
    EXPECT_EQ(dialog->departments().size(), 5u);
    EXPECT_FALSE(dialog->findChild<QComboBox*>("posteDropdown")->isEnabled()) << "no department: disabled";
    // Typed first, so that the catalogue title has something to replace.
    type("posteController", "Libre");
    dialog->setDepartment(4);
    // Of the three positions stored, one belongs to department 4 and is inactive, and one belongs
    // to department 5, which leaves "Chef de rang".
    ASSERT_EQ(dialog->offeredPostes().size(), 1u) << "inactive and other departments' positions are not offered";
    dialog->setPoste(actif.id);
    EXPECT_EQ(text("posteController"), "Chef de rang") << "a catalogue position replaces the free title";
    dialog->setDepartment(5);
    EXPECT_FALSE(dialog->posteId()) << "a department change clears the position";
    EXPECT_EQ(text("posteController"), "Chef de rang") << "but keeps the text";
}

TEST_F(PersonnelFormTest, SaveTableAndDayOrder) {
    signInAs(admin());
    form();
    fillRequired();
    type("nomController", "   ");
    type("dureeHebdomadaireController", "37,5");
    type("tauxHoraireController", "");
    // A readable value is typed on purpose: its absence from the record then comes from the
    // part-time switch being off, not from an empty text.
    type("pourcentageTempsPartielController", "50");
    // A number the form cannot read stops the save, said at the field and
    // in the bar; nothing is stored empty or as 0.
    for (const char* refused : {"abc", "85.000", "inf", "85 00"}) {
        // A dot followed by three digits is refused rather than read as 85 or 85000, and so is a
        // space that does not set off a group of three. "85 000" further down has a proper group
        // and gives 85000.
        type("salaireBaseController", QString::fromUtf8(refused));
        confirm();
        // `built` is filled only by the save action, so an empty one shows that the refusal came
        // before any store.
        EXPECT_FALSE(built) << refused;
        EXPECT_FALSE(field("salaireBaseController")->errorText().isEmpty()) << refused;
        EXPECT_TRUE(formMessage().startsWith(QString::fromUtf8("Salaire brut mensuel (€) : "))) << formMessage().toStdString();
    }
    type("salaireBaseController", "85 000");
    // No press of the button happens in between: changing the text is enough to clear the error.
    EXPECT_EQ(field("salaireBaseController")->errorText(), "") << "the message goes once the text reads";
    type("soldeCongesController", "12,5");
    // The five default days start with "Lundi". Taking it out and putting it back appends it,
    // giving Mardi, Mercredi, Jeudi, Vendredi, Lundi, and the record must keep that order.
    dialog->toggleDay("Lundi", false);
    dialog->toggleDay("Lundi", true);
    EXPECT_EQ(dialog->joursTravailles().back(), "Lundi") << "selection order, not week order";
    dialog->setTypeContrat("CDD");
    dialog->setTypeContrat("CDI");
    confirm();
    ASSERT_TRUE(built);
    EXPECT_EQ(built->nom, "   ") << "a name of spaces passes and is kept";
    EXPECT_EQ(built->dureeHebdomadaire, 37.5);
    EXPECT_FALSE(built->tauxHoraire) << "empty: none";
    EXPECT_EQ(built->salaireBase, std::optional(85000.0));
    EXPECT_FALSE(built->pourcentageTempsPartiel) << "part time off";
    EXPECT_EQ(built->soldeConges, 12.5);
    EXPECT_FALSE(built->primes);
    EXPECT_FALSE(built->diplomes);
    EXPECT_FALSE(built->nomNaissance) << "empty text gives none";
    EXPECT_EQ(built->telephone, "") << "the phone stays an empty text";
    EXPECT_EQ(built->joursTravailles->back(), "Lundi");
    EXPECT_EQ(built->typeContrat, "CDI");
    EXPECT_FALSE(dialog) << "closed after the store";
    // The four refused presses before this one left no member behind.
    ASSERT_EQ(service->getPersonnels().size(), 1u);
    EXPECT_EQ(service->getPersonnels()[0].id, 1) << "the store drew the id";
}

TEST_F(PersonnelFormTest, RequiredFieldsInOrderAndAFailedStoreKeepsTheForm) {
    signInAs(admin());
    form();
    // Each step adds just what the previous message asked for, and the texts stay in the form. The
    // messages thus prove the order of the checks: names, email, position, then user name. The
    // first step does nothing, to test the untouched form.
    const std::vector<std::pair<std::function<void()>, QString>> steps{
        {[] {}, QStringLiteral("Le nom et le prénom sont obligatoires")},
        {[this] {
             type("nomController", "Dupont");
             type("prenomController", "Jean");
         },
         QStringLiteral("L'email professionnel est obligatoire")},
        {[this] { type("emailController", "j@x.test"); }, QStringLiteral("Le poste est obligatoire")},
        {[this] {
             type("posteController", "Serveur");
             dialog->setAccountSwitch(true);
             // Spaces alone do not count as a user name, whereas a last name made of spaces is
             // accepted.
             type("usernameController", "  ");
         },
         QStringLiteral("Le nom d'utilisateur est obligatoire")},
    };
    for (const auto& [act, expected] : steps) {
        act();
        confirm();
        EXPECT_EQ(formMessage(), expected);
        // The next step types into the form, which would crash on a null pointer, so the test
        // stops here if the form closed.
        ASSERT_TRUE(dialog);
    }
    EXPECT_EQ(stores, 0);

    // A refused store: red, form open with its values, the button usable again.
    signInAs(holder({}));
    // The user name is still blank, so the switch must go off for the save to get past the form's
    // checks and reach the store, where the missing right is found.
    dialog->setAccountSwitch(false);
    confirm();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(formMessage(), QStringLiteral("Erreur: ") + QString::fromUtf8(PersonnelService::kPermissionRefusee));
    EXPECT_EQ(MessageBar::of(dialog)->kind(), MessageKind::failure);
    EXPECT_EQ(text("nomController"), "Dupont");
    EXPECT_TRUE(dialog->findChild<QPushButton*>("formConfirm")->isEnabled());
}

TEST_F(PersonnelFormTest, BonusDialogAndTextLists) {
    signInAs(admin());
    form();
    struct Case {
        QString montant;
        double expected;
    };
    // A space may group thousands, comma and dot both work as the decimal sign, and surrounding
    // spaces are ignored. Each case adds one bonus, so four are held after the loop.
    for (const auto& c : {Case{"1 500", 1500.0}, Case{"12,5", 12.5}, Case{"12.5", 12.5}, Case{" 7 ", 7.0}}) {
        QDialog* d = dialog->showAddPrimeDialog();
        d->findChild<LumoTextField*>("primeNom")->setText("Prime");
        d->findChild<LumoTextField*>("primeMontant")->setText(c.montant);
        QTest::mouseClick(d->findChild<QPushButton*>("primeOk"), Qt::LeftButton);
        settle();
        EXPECT_EQ(dialog->primes().back().montant, c.expected) << c.montant.toStdString();
    }
    // A blank or unreadable amount adds nothing: the dialog stays and says why.
    for (const char* refuse : {" ", "abc"}) {
        // Guarded by a QPointer because a dialog that wrongly accepted the amount could be deleted
        // by the time it is checked.
        QPointer<QDialog> d = dialog->showAddPrimeDialog();
        d->findChild<LumoTextField*>("primeNom")->setText("Prime");
        d->findChild<LumoTextField*>("primeMontant")->setText(refuse);
        QTest::mouseClick(d->findChild<QPushButton*>("primeOk"), Qt::LeftButton);
        settle();
        ASSERT_TRUE(d) << refuse;
        EXPECT_TRUE(d->isVisible()) << refuse;
        EXPECT_EQ(dialog->primes().size(), 4u) << refuse;
        d->close();
        settle();
    }
    // The type was never chosen, so this is the dialog's default.
    EXPECT_EQ(dialog->primes()[1].type, "mensuelle");
    const auto rows = dialog->findChildren<QLabel*>("primeText");
    // The list is redrawn as bonuses are added; exactly four labels means that no row of an
    // earlier drawing remains.
    ASSERT_EQ(rows.size(), 4);
    // The amount typed as "12,5" is shown with a dot and two decimals.
    EXPECT_EQ(rows[1]->text(), QStringLiteral("12.50 € - mensuelle"));
    EXPECT_EQ(rows[0]->text(), QStringLiteral("1500.00 € - mensuelle"));

    QPointer<QDialog> vide = dialog->showAddPrimeDialog();
    vide->findChild<LumoTextField*>("primeNom")->setText("Sans montant");
    QTest::mouseClick(vide->findChild<QPushButton*>("primeOk"), Qt::LeftButton);
    settle();
    ASSERT_TRUE(vide && vide->isVisible());
    EXPECT_EQ(MessageBar::of(vide)->text(), "Le nom et le montant sont requis");
    EXPECT_EQ(dialog->primes().size(), 4u);
    vide->reject();

    // Enter in the input adds the element and does not save the form.
    fillRequired();
    // With the required texts filled in, a Return that leaked through to the form's confirm button
    // would really save, and `stores` would show it.
    auto* input = dialog->findChild<LumoTextField*>("input_diplomes");
    input->setText("BTS");
    QTest::keyClick(input->editor(), Qt::Key_Return);
    settle();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(stores, 0);
    EXPECT_EQ(input->text(), "");
    // The Return above already added one "BTS". This second one is kept as a duplicate, the empty
    // text is dropped, and the removal takes away a single copy, so exactly one is left.
    dialog->addListItem("diplomes", "BTS");
    dialog->addListItem("diplomes", "");
    dialog->removeListItem("diplomes", "BTS");
    EXPECT_EQ(dialog->list("diplomes"), (std::vector<std::string>{"BTS"}));
}

TEST_F(PersonnelFormTest, UserNameProposal) {
    signInAs(admin());
    struct Case {
        QString prenom, nom, typed, expected;
    };
    // The proposal is the first name, a dot and the last name, in lower case with spaces removed:
    // "Ab Cd" and "Ef" give "abcd.ef". A missing first name still leaves the dot, two missing
    // names give nothing, and a user name already typed is not replaced.
    for (const auto& c : {Case{"Ab Cd", "Ef", "", "abcd.ef"}, Case{"", " Ef ", "", ".ef"}, Case{"", "", "", ""},
                          Case{"Ab", "Ef", "choisi", "choisi"}}) {
        form();
        type("prenomController", c.prenom);
        type("nomController", c.nom);
        type("usernameController", c.typed);
        dialog->setAccountSwitch(true);
        EXPECT_EQ(text("usernameController"), c.expected);
        dialog->setAccountSwitch(false);
        EXPECT_FALSE(field("usernameController")->isVisibleTo(dialog));
        dialog->setAccountSwitch(true);
        EXPECT_EQ(text("usernameController"), c.expected) << "kept across the switch";
        dialog->close();
        settle();
    }
}

TEST_F(PersonnelFormTest, AccountStepLinksTheAccountAndSendsWithoutThePassword) {
    signInAs(admin());
    // The senders run on the save's worker, hence the mutex around each push. The checks further
    // down read the vector without it, because the form closes only after the sends are done.
    std::vector<std::vector<std::string>> sent;
    std::mutex m;
    setPersonnelWelcomeSenders(
        {.email = [&](const std::string& email, const std::string& prenom, const std::string& nom, const std::string& username) {
             std::lock_guard l(m);
             sent.push_back({"email", email, prenom, nom, username});
             return MessageResult::ok();
         },
         .whatsapp = [&](const std::string& prenom, const std::string& nom, const std::string& tel, const std::string& username) {
             std::lock_guard l(m);
             sent.push_back({"whatsapp", prenom, nom, tel, username});
             // One channel fails on purpose, to show that the failure neither undoes the account
             // nor appears among the notices sent.
             return MessageResult::failure("Erreur 500: down");
         }});
    form();
    fillRequired();
    type("telephoneController", "0600");
    dialog->setAccountSwitch(true);
    // The spaces around the name must not reach the account or the messages, which all expect
    // "jean.d".
    type("usernameController", "  jean.d  ");
    // Two presses: the sends run on a worker, the button is off meanwhile.
    QTest::mouseClick(dialog->findChild<QPushButton*>("formConfirm"), Qt::LeftButton);
    // Checked before settle() runs, while the save is still under way; afterwards the form no
    // longer exists.
    EXPECT_FALSE(dialog->findChild<QPushButton*>("formConfirm")->isEnabled());
    QTest::mouseClick(dialog->findChild<QPushButton*>("formConfirm"), Qt::LeftButton);
    settle();
    EXPECT_EQ(stores, 1) << "one member from one save";
    EXPECT_EQ(service->getPersonnels().size(), 1u);
    EXPECT_FALSE(dialog);

    // Found through the id the store drew, which proves that the account was linked to the stored
    // member and not to the id 0 the form started with.
    const auto account = users->getUserByPersonnelId(service->getPersonnels()[0].id);
    ASSERT_TRUE(account);
    EXPECT_EQ(account->username, "jean.d");
    EXPECT_TRUE(account->mustChangePassword);
    EXPECT_TRUE(account->isActive);
    // The new account has no group and no direct permission: creating a member grants no rights by
    // itself.
    EXPECT_FALSE(account->groupId);
    EXPECT_TRUE(account->directPermissions.empty());
    ASSERT_EQ(sent.size(), 2u);
    // The two senders take their arguments in different orders: the address comes first for the
    // email, while the phone number follows the names for WhatsApp.
    EXPECT_EQ(sent[0], (std::vector<std::string>{"email", "jean@site.test", "Jean", "Dupont", "jean.d"}));
    EXPECT_EQ(sent[1], (std::vector<std::string>{"whatsapp", "Jean", "Dupont", "0600", "jean.d"}));
    // Only the email is listed, since the other send failed, and the bar still reports a success.
    EXPECT_EQ(message(), QStringLiteral("Compte \"jean.d\" créé pour Jean Dupont.\nNotifications : Email"));
    EXPECT_EQ(MessageBar::of(stack.get())->kind(), MessageKind::success);
    // The welcome carries the user name only: the generated password is
    // shown once to the one who made the account, and it is the account's.
    QLabel* montre = nullptr;
    // The form is already destroyed and the label sits in a window of its own, so it is looked for
    // among all the widgets of the application.
    for (QWidget* w : QApplication::allWidgets())
        if (w->objectName() == "initialPassword") montre = qobject_cast<QLabel*>(w);
    ASSERT_NE(montre, nullptr);
    EXPECT_TRUE(montre->isVisible());
    // The account keeps only a hash, so the text shown is checked against it rather than compared.
    EXPECT_TRUE(verifyPassword(montre->text().toStdString(), account->passwordHash));
    // Closes the password window so that it does not linger into the next test.
    montre->window()->close();
}

TEST_F(PersonnelFormTest, AccountRefusalsAndEditingNeverCreates) {
    // No senders installed: nothing goes out.
    signInAs(admin());
    form();
    fillRequired();
    dialog->setAccountSwitch(true);
    // This account also serves the cases below, where the same name is then already in use.
    type("usernameController", "solo");
    confirm();
    EXPECT_EQ(message(), QStringLiteral("Compte \"solo\" créé pour Jean Dupont.\nNotifications : Aucune notification envoyée"));

    struct Case {
        const char* what;
        users::User actor;
        QString expected;
    };
    const std::vector<Case> cases{
        {"a name in use", admin(), QStringLiteral("Employé créé, mais erreur compte utilisateur: Un utilisateur avec ce nom existe deja")},
        {"no right on accounts", holder({"creer_personnel"}), QStringLiteral("Employé créé, mais erreur compte utilisateur: ")},
    };
    for (const auto& c : cases) {
        signInAs(c.actor);
        form();
        fillRequired();
        dialog->setAccountSwitch(true);
        type("usernameController", "solo");
        confirm();
        EXPECT_FALSE(dialog) << c.what << ": the form closes";
        EXPECT_TRUE(message().startsWith(c.expected)) << c.what << ": " << message().toStdString();
        // A warning and not a failure, because the member itself was stored.
        EXPECT_EQ(MessageBar::of(stack.get())->kind(), MessageKind::warning) << c.what;
    }
    EXPECT_EQ(service->getPersonnels().size(), 3u) << "the members stay stored";
    EXPECT_EQ(users->users().size(), std::size_t(2)) << "the seeded administrator and solo";

    signInAs(admin());
    // One of the members whose account was refused, so it has none yet: an account created by
    // mistake while editing would raise the count.
    const Personnel edited = service->getPersonnels()[1];
    form(edited);
    dialog->setAccountSwitch(true);  // not offered when editing; even set, it creates nothing
    confirm();
    EXPECT_EQ(users->users().size(), std::size_t(2));
    EXPECT_FALSE(dialog);
}

TEST_F(PersonnelFormTest, PhotoIsFiledUnderTheNewMembersId) {
    signInAs(admin());
    const std::string image = dir.file("photo.png").string();
    // The pixels are left unset; the test needs only a file that decodes as an image.
    QImage(8, 8, QImage::Format_RGB32).save(QString::fromStdString(image));
    const std::string texte = dir.file("notes.txt").string();
    std::ofstream(texte) << "pas une image";
    struct Case {
        const char* what;
        std::string path;
        bool remove;
        // A function of the id, because the store draws it during the save and the file name
        // depends on it.
        std::function<std::optional<std::string>(std::int64_t id)> expected;
    };
    const std::vector<Case> cases{
        {"an image", image, false, [](std::int64_t id) { return "img_pers_" + std::to_string(id) + ".jpg"; }},
        {"a text file keeps the path", texte, false, [texte](std::int64_t) { return texte; }},
        {"a device keeps the path", "/dev/zero", false, [](std::int64_t) { return std::string("/dev/zero"); }},
        {"picked then removed", image, true, [](std::int64_t) { return std::optional<std::string>(); }},
    };
    for (const auto& c : cases) {
        // Set before the button is pressed, since the form's picker returns whatever is held here
        // at that moment.
        picked = c.path;
        form();
        fillRequired();
        QTest::mouseClick(dialog->findChild<QToolButton*>("photoButton"), Qt::LeftButton);
        EXPECT_EQ(dialog->photoPath(), c.path) << c.what;
        if (c.remove) QTest::mouseClick(dialog->findChild<QPushButton*>("photoRemove"), Qt::LeftButton);
        confirm();
        // Each case stores one more member, so the last one belongs to this case.
        const Personnel stored = service->getPersonnels().back();
        EXPECT_EQ(stored.avatar, c.expected(stored.id)) << c.what;
    }
    // The first member comes from the image case. Its file must exist on disk under the new name,
    // which ends in .jpg although a .png was picked.
    EXPECT_TRUE(std::filesystem::exists(images->localDir("personnel") / ("img_pers_" + std::to_string(service->getPersonnels()[0].id) + ".jpg")));
    // Uploads may still be running; they must end before the image service and the fixture members
    // it uses are destroyed.
    images->waitForUploads();
}

TEST(PersonnelInitialPassword, PatternAndEveryCharacterDrawn) {
    const std::regex pattern("^[A-Z]{4}[0-9]{3}$");
    std::set<char> lettres, chiffres;
    std::set<std::string> distinct;
    // Gives 40000 letters and 30000 digits, about 1500 and 3000 draws for each possible character,
    // so with even draws a missing one is practically impossible.
    for (int i = 0; i < 10000; ++i) {
        const std::string p = users::generateInitialPassword();
        // Stops the test on a bad length too, which the iterator arithmetic below relies on: a
        // string shorter than four characters would be read past its end.
        ASSERT_TRUE(std::regex_match(p, pattern)) << p;
        lettres.insert(p.begin(), p.begin() + 4);
        chiffres.insert(p.begin() + 4, p.end());
        distinct.insert(p);
    }
    EXPECT_EQ(lettres.size(), 26u);
    EXPECT_EQ(chiffres.size(), 10u);
    // Four letters and three digits allow about 457 million values, so 10000 independent draws
    // should hardly ever repeat one. The bound leaves a wide margin and still catches a generator
    // that cycles.
    EXPECT_GT(distinct.size(), 9900u) << "independent draws";
}

}  // namespace
}  // namespace tavrin::personnel
