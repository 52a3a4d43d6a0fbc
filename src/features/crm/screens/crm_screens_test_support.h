#pragma once

// Shared by the CRM screens' tests: a real file, the services over it, a
// page stack at 1280 x 800 hosting the screen, and the modal dialogs.

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

#include "core/repository/posted_value_notifier.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/page_stack.h"
#include "database_service_fixture.h"
#include "features/crm/services/activite_service.h"
#include "features/crm/services/crm_activity_service.h"
#include "features/crm/services/prospect_service.h"
#include "features/users/services/user_service.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "scoped_time_zone.h"

namespace tavrin::testing::crm_screens {

inline void crmWait() {
    for (int i = 0; i < 4; ++i) {
        ventes::LatestLoad::waitForTests();
        QCoreApplication::processEvents();
    }
}

// Runs `act` on the next modal dialog of that name that opens, once; a
// watcher still waiting is replaced by a new one. True once it ran.
inline std::shared_ptr<bool> crmOnNextModal(const QString& name, std::function<void(QWidget*)> act) {
    for (QTimer* old : qApp->findChildren<QTimer*>("crmModalWatch", Qt::FindDirectChildrenOnly)) old->deleteLater();
    auto ran = std::make_shared<bool>(false);
    auto* t = new QTimer(qApp);
    t->setObjectName("crmModalWatch");
    t->setInterval(5);
    QObject::connect(t, &QTimer::timeout, [t, name, act, ran] {
        QWidget* w = QApplication::activeModalWidget();
        if (w && w->objectName() == name && !*ran) {
            t->stop();
            t->deleteLater();
            *ran = true;
            act(w);
        }
    });
    t->start();
    QTimer::singleShot(3000, t, [t] { t->deleteLater(); });
    return ran;
}

class CrmScreenTest : public DatabaseServiceTest {
protected:
    void SetUp() override {
        DatabaseServiceTest::SetUp();
        users = std::make_unique<users::UserService>(users::UserService::Options{.database = service.get()});
        storage = std::make_unique<crm::CrmActivityService>(crm::CrmActivityService::Options{.database = service.get()});
        activites = std::make_unique<crm::ActiviteService>(crm::ActiviteService::Options{
            .storage = storage.get(), .currentUser = [this] { return users->signedInUser(); }});
        pile = std::make_unique<PageStack>(new QWidget);
        pile->resize(1280, 800);
        pile->show();
    }
    void TearDown() override {
        crmWait();
        // A watcher whose dialog never came must not answer the next test's.
        for (QTimer* w : qApp->findChildren<QTimer*>("crmModalWatch", Qt::FindDirectChildrenOnly)) delete w;
        pile.reset();
        crmWait();
        activites.reset();
        storage.reset();
        users.reset();
        DatabaseServiceTest::TearDown();
    }
    QString message() { return MessageBar::of(pile.get())->text(); }

    // Far from midnight while the suite runs in the evening of UTC.
    ScopedTimeZone tz{"Pacific/Honolulu"};
    PostedValueNotifier<int> refresh{0};
    std::unique_ptr<users::UserService> users;
    std::unique_ptr<crm::CrmActivityService> storage;
    std::unique_ptr<crm::ActiviteService> activites;
    std::unique_ptr<PageStack> pile;
};

// The same with an administrator logged in and a prospect service of the
// test's own, as the directory hands it to its dialogs.
class CrmProspectsTest : public CrmScreenTest {
protected:
    void SetUp() override {
        CrmScreenTest::SetUp();
        users->setCurrentUser(users::User{.id = "a", .isAdmin = true});
        prospects = std::make_unique<crm::ProspectService>(crm::ProspectService::Options{
            .database = service.get(), .currentUser = [this] { return users->signedInUser(); }});
    }
    void TearDown() override {
        crmWait();
        pile.reset();
        crmWait();
        prospects.reset();
        CrmScreenTest::TearDown();
    }
    std::unique_ptr<crm::ProspectService> prospects;
};

}  // namespace tavrin::testing::crm_screens
