/*
 * Builds the pieces a home page needs, hands them out as one HomeContext, and lets a test decide
 * when background work runs and when its results arrive. SetUp creates the settings service and
 * the screen registry on top of the base fixture; context() then passes out plain pointers to what
 * the fixture owns. Work given to the context's worker either runs on the spot or waits in a queue
 * until runHeld() is called. settle() is the common last step: it brings results back to the page
 * and carries out pending deletions, so a test calls it before looking at widgets.
 */
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPropertyAnimation>
#include <QTest>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "core/currency/app_constants.h"
#include "core/repository/dadud_service.h"
#include "core/screens/module_screen_registry.h"
#include "core/services/app_terminology_service.h"
#include "core/widgets/screen_load.h"
#include "features/home/screens/home_context.h"
#include "features/home/screens/home_figures.h"
#include "features/home/screens/home_registry.h"
#include "features/parametres/services/parametres_service.h"
#include "features/users/services/users_test_fixture.h"
#include "platform/plugins/secure_key_store.h"
#include "scoped_time_zone.h"

namespace tavrin::home::testing {

// The home pages over a real database file, the real user and settings
// services and a screen registry that knows every module; the workers run
// when the test says (at once unless held).
class HomePagesTest : public users::testing::UsersServiceTest {
protected:
    void SetUp() override {
        UsersServiceTest::SetUp();
        AppConstants::resetToDefaults();
        // Takes a pointer to the database service that the base SetUp prepares, so the base call
        // has to come first.
        settings = std::make_unique<parametres::ParametresService>(
            parametres::ParametresService::Options{.database = service.get(), .connection = &connection});
        registerScreens({});
    }
    void TearDown() override {
        // Results still in the queue are delivered while the services they may use exist. The
        // settings service goes next, before the base class takes down the database it points to.
        settle();
        settings.reset();
        UsersServiceTest::TearDown();
    }

    // Builds a fresh registry without the screens named in missing, so a test can see how a page
    // treats a module that has no screen. A context taken earlier keeps a pointer to the replaced
    // registry: call context() again afterwards.
    void registerScreens(std::initializer_list<const char*> missing) {
        screens = std::make_unique<ModuleScreenRegistry>();
        std::set<std::string> seen;
        for (const auto* list : {&homeRegistry(), &dashboardRegistry()})
            for (const ModuleItem& m : *list) {
                if (std::find(missing.begin(), missing.end(), m.screenId) != missing.end()) continue;
                // A screen listed in both registries is added once, from the first list that names
                // it.
                if (!seen.insert(m.screenId).second) continue;
                const QString name = QString::fromStdString(m.screenId);
                screens->add({.screenId = m.screenId, .factory = [name](const OpenModuleAction&) {
                                  auto* l = new QLabel(name);
                                  l->setObjectName(name);
                                  return static_cast<QWidget*>(l);
                              }});
            }
    }

    // The pointers and the worker's captured this belong to the fixture, so whatever uses the
    // context must be gone before the test ends.
    HomeContext context() {
        return HomeContext{.database = service.get(),
                           .users = users.get(),
                           .parametres = settings.get(),
                           .preferences = &prefs,
                           .terminology = &AppTerminologyService::instance(),
                           .screens = screens.get(),
                           .sources = &sources,
                           .refreshCounter = &refresh,
                           .worker = [this](std::function<void()> work) {
                               if (holdWork)
                                   held.push_back(std::move(work));
                               else
                                   work();
                           }};
    }
    // Delivers what the workers posted back.
    void settle() {
        // Delivering one result can start another load or schedule another deletion, hence several
        // rounds. The explicit DeferredDelete pass is needed because processEvents() alone does
        // not carry out deleteLater() outside a running event loop.
        for (int i = 0; i < 6; ++i) {
            ScreenLoad::waitForTests();
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // The index is the order in which work was queued. The slot is emptied, not erased, so the
    // other indexes stay valid: after runHeld(1), the first job is still 0. Moving the job out
    // first also matters because it may queue more work and make the vector reallocate.
    void runHeld(std::size_t i) {
        auto work = std::move(held.at(i));
        held.at(i) = nullptr;
        work();
        settle();
    }

    users::User signInAdmin() {
        users::User u{.id = "user_boss", .username = "boss", .firstName = "Awa", .isAdmin = true};
        signInAs(u);
        return u;
    }
    // Grants just the "consulter" action on each code, to an account that is not an administrator.
    users::User signInWith(std::initializer_list<const char*> codes) {
        users::User u{.id = "user_seller", .username = "seller", .firstName = "Moussa"};
        for (const char* c : codes) u.directPermissions.set(c, {"consulter"});
        signInAs(u);
        return u;
    }
    void giveRights(std::initializer_list<const char*> codes) { signInWith(codes); }

    // Pictures for a person to look at, when TAVRIN_SHOTS_DIR names a folder.
    static void shot(QWidget& w, const char* name) {
        const QByteArray dir = qgetenv("TAVRIN_SHOTS_DIR");
        if (dir.isEmpty()) return;
        // The page fades in and its cards come one after the other: take it once fully shown.
        QTest::qWait(1600);
        // Jumps animations that are still running to their final value, so the picture does not
        // depend on timing.
        for (auto* a : w.findChildren<QPropertyAnimation*>()) a->setCurrentTime(a->duration());
        QCoreApplication::processEvents();
        QDir().mkpath(QString::fromLocal8Bit(dir));
        w.grab().save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
    }

    // A fixed zone at UTC+0 without daylight saving keeps day and month limits the same on every
    // machine.
    tavrin::testing::ScopedTimeZone tz{"Africa/Abidjan"};
    InMemorySecureKeyStore secrets;
    // Keeps pointers to prefs and secrets; secrets is declared above it and is therefore destroyed
    // after it.
    DadudService connection{{.preferences = &prefs, .secrets = &secrets}};
    std::unique_ptr<parametres::ParametresService> settings;
    std::unique_ptr<ModuleScreenRegistry> screens;
    FigureSources sources;
    PostedValueNotifier<int> refresh{0};
    // Set it before the page starts its load: the worker reads it at the moment work is handed
    // over.
    bool holdWork = false;
    std::vector<std::function<void()>> held;
};

}  // namespace tavrin::home::testing
