/*
 * Gives widget tests a shown page stack, a main-thread dispatcher and a way to let background work
 * finish, on top of the user service test it extends. Screens are built from raw pointers to the
 * fixture's database, users, journal and refresh counter, so they have to be gone before those
 * are. After each action that loads or closes something, a test calls settle() before it looks at
 * the widgets.
 */
#pragma once

// The staff screens over a real database file and a real user service, in a
// 1280 × 800 page stack, the refresh counter and workers delivered on the
// Qt loop as in the application.

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>

#include <memory>

#include "core/repository/posted_value_notifier.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/page_stack.h"
#include "features/personnel/screens/personnel_list_screen.h"
#include "features/users/services/users_test_fixture.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/dispatcher.h"

namespace tavrin::personnel::staff_screens_testing {

class PersonnelScreensTest : public users::testing::UsersServiceTest {
protected:
    void SetUp() override {
        UsersServiceTest::SetUp();
        Dispatcher::setMain(std::make_shared<QtMainDispatcher>());
        stack = std::make_unique<PageStack>(new QWidget);
        stack->resize(1280, 800);
        stack->show();
    }
    // The order matters: pending work is drained while the widgets still exist, dialogs go next,
    // then the stack, and the dispatcher is removed only after a second drain, so that late
    // deliveries still find one.
    void TearDown() override {
        settle();
        // Deleting a dialog deletes the dialogs it parents: hold them weakly.
        QList<QPointer<QDialog>> dialogs;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w)) dialogs << d;
        // A dialog already deleted through its parent reads as null here, and deleting null does
        // nothing.
        for (const auto& d : dialogs) delete d.data();
        stack.reset();
        settle();
        Dispatcher::setMain(nullptr);
        UsersServiceTest::TearDown();
    }
    void settle() {
        // One pass is not enough when a delivered result starts another load or closes a widget,
        // so the wait, the events and the deletions are repeated six times.
        for (int i = 0; i < 6; ++i) {
            ventes::LatestLoad::waitForTests();
            QCoreApplication::processEvents();
            // processEvents() leaves deleteLater() requests pending, so they are sent explicitly.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    PersonnelScreenServices services() {
        return {.database = service.get(), .users = users.get(), .journal = &journal, .refreshCounter = &refresh};
    }
    users::User admin() {
        users::User u;
        u.id = "boss";
        u.username = "boss";
        u.firstName = "Ada";
        u.lastName = "Chef";
        u.isAdmin = true;
        return u;
    }
    // A user holding only the given features of "personnel" (and "utilisateurs").
    users::User holder(std::vector<std::string> personnel, std::vector<std::string> comptes = {}) {
        users::User u;
        u.id = "agent";
        u.username = "agent";
        u.directPermissions.set("personnel", std::move(personnel));
        // With no account features given, the module is left out of the permissions rather than
        // set to an empty list.
        if (!comptes.empty()) u.directPermissions.set("utilisateurs", std::move(comptes));
        return u;
    }
    // Stored straight into the database under its own id.
    Personnel addMember(std::int64_t id, const std::string& prenom, const std::string& nom, const std::string& statut = "Actif",
                        const std::string& poste = "Serveur", std::optional<std::int64_t> dept = std::nullopt) {
        Personnel p;
        p.id = id;
        p.prenom = prenom;
        p.nom = nom;
        p.email = prenom + "@site.test";
        p.statut = statut;
        p.poste = poste;
        p.departementId = dept;
        service->addPersonnel(p);
        return p;
    }
    PersonnelScreen* directory() {
        auto* s = new PersonnelScreen(services());
        stack->push(s);
        settle();
        return s;
    }
    template <class T = QWidget>
    T* find(QWidget* root, const char* name) {
        return root->findChild<T*>(QString::fromUtf8(name));
    }
    QString label(QWidget* root, const char* name) {
        auto* l = find<QLabel>(root, name);
        // A missing label gives "<absent>", so a test can tell it from a label whose text is
        // empty.
        return l ? l->text() : QStringLiteral("<absent>");
    }
    QString message() { return MessageBar::of(stack.get())->text(); }

    // Declared before the stack, so it is destroyed after it: screens in the stack hold its
    // address.
    PostedValueNotifier<int> refresh{0};
    std::unique_ptr<PageStack> stack;
};

}  // namespace tavrin::personnel::staff_screens_testing
