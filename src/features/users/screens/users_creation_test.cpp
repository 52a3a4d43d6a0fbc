// "Nouvel utilisateur" on the users screen: the staff members offered, the
// two warnings, and a creation with a group, its password never sent.
#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/password_hash.h"

#include <atomic>
#include <functional>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include "core/widgets/message_bar.h"
#include "core/widgets/screen_load.h"
#include "features/personnel/widgets/add_edit_personnel_dialog.h"
#include "features/users/screens/users_management_screen.h"
#include "features/users/services/users_test_fixture.h"
#include "features/users/widgets/user_form_dialog.h"

namespace tavrin::users {
namespace {

class UsersCreationTest : public testing::UsersServiceTest {
protected:
    void SetUp() override {
        UsersServiceTest::SetUp();
        service->addPermissionGroup(PermissionGroup{.id = "g-vente", .name = "Vente", .permissions = PermissionMap{{"clients", {"consulter"}}},
                                                    .createdAt = DateTime::now()});
        users->initialize();
        signInAs(User{.id = "u-boss", .username = "chef", .firstName = "Claire", .isAdmin = true});
    }
    void TearDown() override {
        personnel::setPersonnelWelcomeSenders({});
        screen.reset();
        UsersServiceTest::TearDown();
    }
    UsersManagementScreen* open() {
        screen = std::make_unique<UsersManagementScreen>(UsersManagementScreen::Options{
            .users = users.get(),
            .database = service.get(),
            .openDialog =
                [this](QWidget* d) {
                    if (d->objectName() == "initialPasswordDialog") {
                        motsDePasseMontres.push_back(d->findChild<QLabel*>("initialPassword")->text());
                        return;
                    }
                    form = qobject_cast<UserFormDialog*>(d);
                },
            .refreshCounter = &refresh,
            .gestionEntrepots = [] { return false; },
            .worker = [](std::function<void()> work, std::function<void()> done) {
                work();
                done();
            }});
        screen->resize(1280, 800);
        screen->show();
        return screen.get();
    }
    personnel::Personnel member(std::int64_t id, const std::string& prenom, const std::string& nom, const std::string& email,
                                const std::string& tel = "") {
        personnel::Personnel p;
        p.id = id;
        p.prenom = prenom;
        p.nom = nom;
        p.email = email;
        p.telephone = tel;
        p.poste = "Serveur";
        p.statut = "Actif";
        service->addPersonnel(p);
        return p;
    }
    void link(std::int64_t id, const std::string& username) {
        addAccount(User{.id = "u-" + username, .username = username, .personnelId = id});
    }
    QString bar() { return MessageBar::of(screen.get())->text(); }

    PostedValueNotifier<int> refresh{0};
    std::unique_ptr<UsersManagementScreen> screen;
    QPointer<UserFormDialog> form;
    QStringList motsDePasseMontres;  // the generated passwords shown to the administrator
};

TEST_F(UsersCreationTest, WarningsWhenNoStaffMemberIsLeft) {
    open()->showAddUserDialog();
    EXPECT_EQ(bar(), QStringLiteral("Aucun personnel trouvé dans le système. Créez d'abord un personnel."));
    EXPECT_FALSE(form);

    member(1, "Ana", "Martin", "ana@x.test");
    member(2, "Ben", "Petit", "ben@x.test");
    link(1, "ana");
    link(2, "ben");
    addAccount(User{.id = "u-ghost", .username = "ghost", .personnelId = 9});
    screen->showAddUserDialog();
    EXPECT_EQ(bar(), QStringLiteral("Tous les personnels ont déjà un compte utilisateur :\n\"ana\" → Ana Martin\n\"ben\" → Ben "
                                    "Petit\n\"ghost\" → ID 9"));
    EXPECT_EQ(MessageBar::of(screen.get())->kind(), MessageKind::warning);
}

TEST_F(UsersCreationTest, CreationWithAGroupOffersOnlyMembersWithoutAccount) {
    member(1, "Ana", "Martin", "ana@x.test");
    member(2, "Ab", "Cd Ef", "ab@x.test", "0600");
    link(1, "ana");
    std::vector<std::string> sent;
    personnel::setPersonnelWelcomeSenders(
        {.email = [&](const std::string&, const std::string&, const std::string&, const std::string& u) {
             sent.push_back("email:" + u);
             return MessageResult::ok();
         },
         .whatsapp = [&](const std::string&, const std::string&, const std::string&, const std::string& u) {
             sent.push_back("whatsapp:" + u);
             return MessageResult::ok();
         }});
    open()->showAddUserDialog();
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->creating());
    EXPECT_FALSE(form->submit()) << "no staff member chosen";
    EXPECT_EQ(form->findChild<QLabel*>("personnelError")->text(), "Veuillez selectionner un personnel");
    // The empty field already offers the member without an account: initials, name, "poste - email".
    auto* offres = form->findChild<QListWidget*>("personnelOffers");
    ASSERT_TRUE(offres);
    ASSERT_EQ(offres->count(), 1) << "only the member without an account";
    EXPECT_TRUE(offres->isVisibleTo(form));
    form->choosePersonnel(personnel::Personnel{.id = 2, .nom = "Cd Ef", .prenom = "Ab", .email = "ab@x.test"});
    EXPECT_EQ(form->findChild<QLineEdit*>("usernameController")->text(), "a.cdef");
    ASSERT_TRUE(form->findChild<QLabel*>("usernameHelp"));
    EXPECT_EQ(form->findChild<QLabel*>("usernameHelp")->text(), "Auto-genere au format p.nom, modifiable");
    auto* group = form->findChild<QComboBox*>("groupSelector");
    group->setCurrentIndex(group->findData("g-vente"));
    ASSERT_TRUE(form->submit());
    // The staff read and the account's write run on a worker.
    ScreenLoad::waitForTests();

    const auto account = users->getUserByPersonnelId(2);
    ASSERT_TRUE(account);
    EXPECT_EQ(account->username, "a.cdef");
    EXPECT_EQ(account->groupId, "g-vente");
    EXPECT_TRUE(account->mustChangePassword);
    EXPECT_EQ(sent, (std::vector<std::string>{"email:a.cdef", "whatsapp:a.cdef"}));
    EXPECT_EQ(bar(), QStringLiteral("Utilisateur a.cdef créé.\nNotifications: Email, WhatsApp"));
    EXPECT_EQ(MessageBar::of(screen.get())->kind(), MessageKind::success);
    // The generated password, shown once to the administrator, is the one the account signs in with.
    ASSERT_EQ(motsDePasseMontres.size(), 1);
    EXPECT_EQ(motsDePasseMontres[0].size(), 7);
    EXPECT_TRUE(verifyPassword(motsDePasseMontres[0].toStdString(), account->passwordHash));

    // The same name again: refused, red, nothing created.
    member(3, "Al", "Cdef", "al@x.test");
    screen->showAddUserDialog();
    ASSERT_TRUE(form);
    form->choosePersonnel(personnel::Personnel{.id = 3, .nom = "Cdef", .prenom = "Al", .email = "al@x.test"});
    form->submit();
    EXPECT_EQ(bar(), QStringLiteral("Erreur: Un utilisateur avec ce nom existe deja"));
    EXPECT_FALSE(users->getUserByPersonnelId(3));
    EXPECT_EQ(motsDePasseMontres.size(), 1) << "no password shown for an account refused";

    // A member gone meanwhile: the worker's refusal lands on the screen and
    // the progress dialog goes.
    screen->createFromForm(Json{{"username", "zed"}, {"personnelId", 99}});
    ScreenLoad::waitForTests();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(bar(), QStringLiteral("Erreur: Personnel non trouve"));
    EXPECT_FALSE(screen->findChild<QDialog*>("creationProgress"));
    EXPECT_FALSE(users->getUserByPersonnelId(99));
}

// The creation form names every missing field at once, and its group list
// offers only groups that can be chosen (a stored group without a name is none).
TEST_F(UsersCreationTest, TheFormReportsEveryMissingFieldAndOffersNoBlankGroup) {
    service->addPermissionGroup(PermissionGroup{.id = "g-vide", .name = " ", .createdAt = DateTime::now()});
    users->initialize();
    member(2, "Ab", "Cd Ef", "ab@x.test");
    open()->showAddUserDialog();
    ASSERT_TRUE(form);
    form->show();
    EXPECT_FALSE(form->submit());
    EXPECT_TRUE(form->findChild<QLabel*>("personnelError")->isVisibleTo(form));
    EXPECT_TRUE(form->findChild<QLabel*>("usernameError")->isVisibleTo(form));
    EXPECT_EQ(form->findChild<QLabel*>("usernameError")->text(), "Le nom d'utilisateur est requis");
    auto* groupes = form->findChild<QComboBox*>("groupSelector");
    QStringList offerts;
    for (int i = 0; i < groupes->count(); ++i) offerts << groupes->itemText(i);
    EXPECT_EQ(offerts.front(), "Aucun - permissions manuelles");
    EXPECT_TRUE(offerts.contains("Vente"));
    for (const QString& t : offerts) EXPECT_FALSE(t.trimmed().isEmpty()) << offerts.join("|").toStdString();
}

// No notice could be sent (no gateway, no address): the administrator is
// told so, in red, and how the password is to reach the new user.
TEST_F(UsersCreationTest, AnAccountNobodyWasToldOfIsReportedAsAFailure) {
    member(2, "Ab", "Cd Ef", "ab@x.test", "0600");
    personnel::setPersonnelWelcomeSenders(
        {.email = [](const std::string&, const std::string&, const std::string&, const std::string&) {
             return MessageResult::failure("Aucune passerelle configurée");
         },
         .whatsapp = {}});
    open()->showAddUserDialog();
    ASSERT_TRUE(form);
    form->choosePersonnel(personnel::Personnel{.id = 2, .nom = "Cd Ef", .prenom = "Ab", .email = "ab@x.test"});
    ASSERT_TRUE(form->submit());
    ScreenLoad::waitForTests();
    ASSERT_TRUE(users->getUserByPersonnelId(2));
    EXPECT_EQ(bar(), QStringLiteral("Utilisateur a.cdef créé, mais aucune notification n'a été envoyée (ni e-mail ni "
                                    "WhatsApp).\nCommuniquez-lui son mot de passe vous-même."));
    EXPECT_EQ(motsDePasseMontres.size(), 1);
    EXPECT_EQ(MessageBar::of(screen.get())->kind(), MessageKind::failure);
}

// The welcome notices run on the screens' worker pool: the screen closed
// while they are on their way, they still end (with what they own) before
// the test's senders and services go, and nothing reaches the freed screen.
TEST_F(UsersCreationTest, TheScreenClosedWhileTheWelcomeNoticesRunLetsThemEnd) {
    member(2, "Ab", "Cd Ef", "ab@x.test", "0600");
    std::atomic<bool> started{false};
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::vector<std::string> sent;
    std::mutex sentMutex;
    const auto record = [&](const std::string& what) {
        std::lock_guard lock(sentMutex);
        sent.push_back(what);
    };
    personnel::setPersonnelWelcomeSenders(
        {.email = [&](const std::string&, const std::string&, const std::string&, const std::string& u) {
             started = true;
             released.wait();
             record("email:" + u);
             return MessageResult::ok();
         },
         .whatsapp = [&](const std::string&, const std::string&, const std::string&, const std::string& u) {
             record("whatsapp:" + u);
             return MessageResult::ok();
         }});
    screen = std::make_unique<UsersManagementScreen>(UsersManagementScreen::Options{
        .users = users.get(),
        .database = service.get(),
        .openDialog = [this](QWidget* d) { form = qobject_cast<UserFormDialog*>(d); },
        .refreshCounter = &refresh,
        .gestionEntrepots = [] { return false; }});
    screen->resize(1280, 800);
    screen->show();
    // Without a runner the screen's reads run on threads of their own.
    const auto pumpUntil = [](const std::function<bool()>& done) {
        for (int i = 0; i < 5000 && !done(); ++i) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    screen->showAddUserDialog();
    pumpUntil([this] { return !form.isNull(); });
    ASSERT_TRUE(form);
    form->choosePersonnel(personnel::Personnel{.id = 2, .nom = "Cd Ef", .prenom = "Ab", .email = "ab@x.test"});
    ASSERT_TRUE(form->submit());
    for (int i = 0; i < 5000 && !started; ++i) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(started) << "the notices began";
    screen.reset();
    release.set_value();
    ScreenLoad::waitForTests();
    std::lock_guard lock(sentMutex);
    EXPECT_EQ(sent, (std::vector<std::string>{"email:a.cdef", "whatsapp:a.cdef"}));
    EXPECT_TRUE(users->getUserByPersonnelId(2));
}

// A load that read the accounts before a creation was applied, delivered
// after it (a slow read beside a quick creation), must not take the new
// account out of the cache: the screen closed then would leave it unknown.
TEST_F(UsersCreationTest, ALoadReadBeforeACreationDoesNotTakeTheNewAccountAway) {
    member(2, "Ab", "Cd Ef", "ab@x.test", "0600");
    personnel::setPersonnelWelcomeSenders({});
    bool hold = false;
    std::vector<std::function<void()>> held;
    screen = std::make_unique<UsersManagementScreen>(UsersManagementScreen::Options{
        .users = users.get(),
        .database = service.get(),
        .refreshCounter = &refresh,
        .gestionEntrepots = [] { return false; },
        .worker = [&](std::function<void()> work, std::function<void()> done) {
            work();
            if (hold) held.push_back(std::move(done));
            else done();
        }});
    screen->show();
    hold = true;
    screen->reload();  // reads the accounts now, before the creation
    hold = false;
    ASSERT_EQ(held.size(), 1u);
    screen->createFromForm(Json{{"username", "ab.c"}, {"personnelId", 2}});
    ScreenLoad::waitForTests();
    ASSERT_TRUE(users->getUserByPersonnelId(2)) << "the creation applied";

    held.front()();  // the older read lands now
    ScreenLoad::waitForTests();
    EXPECT_TRUE(users->getUserByPersonnelId(2));
    const auto shown = screen->filteredUsers();
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const User& u) { return u.username == "ab.c"; }));
    screen.reset();
    EXPECT_TRUE(users->getUserByPersonnelId(2));
}

// The detail pane's buttons act on the selected account: every load that
// applies shows it as stored, and a change that came while the screen was
// covered is read when it shows again.
TEST_F(UsersCreationTest, TheDetailPaneFollowsTheStoredAccountAfterLoadsAndCoveredTicks) {
    addAccount(User{.id = "u-ana", .username = "ana", .firstName = "Ana", .isActive = true});
    open()->selectUser("u-ana");
    ASSERT_TRUE(screen->selectedUser());
    const auto changeElsewhere = [this](const std::function<void(User&)>& change) {
        for (User u : service->getUsers())
            if (u.id == "u-ana") {
                change(u);
                service->updateUser(u);
            }
    };
    changeElsewhere([](User& u) { u.phone = "0700"; });
    screen->reload();
    ScreenLoad::waitForTests();
    EXPECT_EQ(screen->selectedUser()->phone, std::optional<std::string>("0700")) << "a load the user asked for";

    screen->hide();  // another page over it
    changeElsewhere([](User& u) { u.isActive = false; });
    refresh.set(refresh.value() + 1);
    ScreenLoad::waitForTests();
    EXPECT_TRUE(screen->selectedUser()->isActive) << "nothing read while covered";
    screen->show();
    ScreenLoad::waitForTests();
    ASSERT_TRUE(screen->selectedUser());
    EXPECT_FALSE(screen->selectedUser()->isActive);
}

TEST_F(UsersCreationTest, DetailsShowTheLinkedStaffRows) {
    member(1, "Ana", "Martin", "ana@x.test", "0611");
    addAccount(User{.id = "u-ana", .username = "ana", .firstName = "Ana", .phone = "0700", .personnelId = 1});
    addAccount(User{.id = "u-lost", .username = "lost", .personnelId = 42});
    open()->selectUser("u-ana");
    QStringList shown;
    for (auto* l : screen->findChild<QWidget*>("personalSection")->findChildren<QLabel*>()) shown << l->text();
    for (const char* t : {"Poste", "Serveur", "Sexe", "Homme", "Type de contrat", "CDI", "Tél. professionnel", "0611"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(t))) << t;
    screen->selectUser("u-lost");
    shown.clear();
    for (auto* l : screen->findChild<QWidget*>("personalSection")->findChildren<QLabel*>()) shown << l->text();
    EXPECT_FALSE(shown.contains("Poste")) << "a missing member shows no staff rows";
}

// The linked member's photo replaces the initials in the row and the top
// card; a text file, a device or a missing file leave the initials.
TEST_F(UsersCreationTest, RowsAndTopCardShowTheLinkedStaffPhoto) {
    QTemporaryDir dir;
    const QString png = dir.filePath("ana.png");
    QImage red(60, 40, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(png));
    const QString text = dir.filePath("note.png");
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    f.close();
    const std::pair<std::string, std::string> cases[] = {
        {"ana", png.toStdString()}, {"ben", text.toStdString()}, {"cid", "/dev/zero"}, {"dan", dir.filePath("none.png").toStdString()}};
    std::int64_t id = 1;
    for (const auto& [username, avatar] : cases) {
        personnel::Personnel p = member(id, username, "X", username + "@x.test");
        p.avatar = avatar;
        service->updatePersonnel(p);
        addAccount(User{.id = "u-" + username, .username = username, .firstName = username, .personnelId = id});
        ++id;
    }
    open();
    for (const auto& [username, avatar] : cases) {
        screen->selectUser("u-" + username);
        auto* card = screen->findChild<QWidget*>("userAvatar");
        ASSERT_TRUE(card);
        EXPECT_EQ(card->property("hasPhoto").toBool(), username == "ana") << username;
    }
    // The painted row: the circle's centre is the photo's red for Ana only.
    auto* list = screen->findChild<QAbstractItemView*>("userList");
    ASSERT_TRUE(list);
    const QImage shot = list->viewport()->grab().toImage();
    int redRows = 0;
    for (int y = 0; y < shot.height(); ++y) {
        const QColor c = shot.pixelColor(list->viewport()->width() > 40 ? 30 : 0, y);
        if (c.red() > 200 && c.green() < 60 && c.blue() < 60) ++redRows;
    }
    EXPECT_GT(redRows, 20) << "one 48 px circle of red";
    EXPECT_LT(redRows, 60) << "and only one";
}

}  // namespace
}  // namespace tavrin::users
