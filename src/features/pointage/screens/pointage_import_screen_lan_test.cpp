// The badge import wizard of a client machine over the site's real LAN server
// on loopback, behind a proxy that can throw the server's answers away after
// it applied them: the import runs off the GUI thread (the guard fails the
// test otherwise) and merges into the records as the server stores them.
#include "features/pointage/screens/pointage_import_screen.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "core/repository/posted_value_notifier.h"
#include "core/services/lan_operations.h"
#include "core/theme/lumo_button.h"
#include "core/widgets/message_bar.h"
#include "features/pointage/screens/pointage_import_screen_test_support.h"
#include "features/pointage/services/pointage_lan_operations.h"
#include "features/users/services/user_service.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "lan_lossy_proxy.h"
#include "lan_site_machines.h"
#include "platform/csv.h"
#include "scoped_time_zone.h"

namespace tavrin::pointage {
namespace {

using import_screen_testing::matinStocke;
using import_screen_testing::membreBadge;

// A client machine whose answers go through a proxy that may lose them.
struct PislPoste {
    explicit PislPoste(tavrin::testing::LanSiteServer& site)
        : proxy(site.server->port()),
          machine(proxy.url(), site.server->localCredential(), tavrin::testing::lanClientShortTimeouts()) {
        users.setCurrentUser(users::User{.id = "admin", .username = "admin", .isAdmin = true});
    }
    tavrin::testing::LanLossyProxy proxy;
    tavrin::testing::LanClientMachineInTempDir<> machine;
    users::UserService users{users::UserService::Options{.database = &machine.db}};
};

class PointageImportScreenLanTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerPointageLanOperations(LanOperationRegistry::instance()); }
    static void settle() { ventes::LatestLoad::waitForTests(); }
    static void press(QWidget* root, const char* name) {
        auto* b = root->findChild<LumoButton*>(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        ASSERT_TRUE(b->isEnabled()) << name;
        b->click();
    }

    tavrin::testing::ScopedTimeZone paris{"Europe/Paris"};
    tavrin::testing::LanSiteServer site;
    PostedValueNotifier<int> counter{0};
};

// The server stored the lot at the first press, whose answers were all lost:
// the user sees the failure with the lines kept, and the press again meets
// the first write (one record per member and day, not two) and says it
// worked. The day's record is merged as the server stores it by then: a
// change made there after the screen read it stays.
TEST_F(PointageImportScreenLanTest, AnImportPressedAgainAfterLostAnswersWritesOnceOverTheStoredDay) {
    site.db.addPersonnel(membreBadge(1, "Aline"));
    site.db.addPersonnel(membreBadge(2, "Bruno"));
    site.db.addPointage(matinStocke());

    PislPoste poste(site);
    ASSERT_TRUE(poste.machine.connected);
    auto s = std::make_unique<PointageImportScreen>(PointageImportScreenServices{
        .database = &poste.machine.db, .users = &poste.users, .refreshCounter = &counter});
    settle();
    ASSERT_EQ(s->staffCount(), 2u);
    const std::string path = site.dir.file("badgeuse.csv").string();
    csv::writeFileBytes(path,
                        "Badge;Date;Entrée;Sortie\n"
                        "101;15/01/2024;;17:00\n"
                        "102;15/01/2024;08:30;17:30\n");
    s->chooseFile(QString::fromStdString(path));
    press(s.get(), "analyseButton");
    settle();
    press(s.get(), "processButton");
    ASSERT_EQ(s->currentStep(), PointageImportScreen::apercu);

    // Meanwhile, on the server machine, the day's break is corrected.
    Pointage corrige = matinStocke();
    corrige.pauseMinutes = 30;
    site.db.updatePointage(corrige);

    poste.proxy.loseAnswers({1, 2, 3}, "_operation");
    press(s.get(), "importButton");
    settle();
    EXPECT_GE(poste.proxy.lostSoFar(), 1);
    EXPECT_EQ(s->currentStep(), PointageImportScreen::apercu);
    EXPECT_FALSE(s->busy());
    const QString echec = MessageBar::of(s.get())->text();
    EXPECT_TRUE(echec.startsWith(QStringLiteral("Erreur"))) << echec.toStdString();
    EXPECT_EQ(site.db.getPointages().size(), 2u) << "the server applied the first press";

    poste.proxy.loseAnswers({});
    press(s.get(), "importButton");
    settle();
    ASSERT_EQ(s->currentStep(), PointageImportScreen::resultat);
    EXPECT_EQ(s->findChild<QLabel*>("resultTitle")->text(), "Import réussi !");
    EXPECT_EQ(s->findChild<QLabel*>("resultImported")->text(), "2");
    EXPECT_EQ(s->findChild<QLabel*>("resultFailed")->text(), "0");

    auto stored = site.db.getPointages();
    ASSERT_EQ(stored.size(), 2u) << "written once";
    std::sort(stored.begin(), stored.end(), [](const Pointage& a, const Pointage& b) { return a.id < b.id; });
    EXPECT_EQ(stored[0].id, 1);
    EXPECT_EQ(Pointage::formatTime(stored[0].heureArrivee), "08:00");
    EXPECT_EQ(Pointage::formatTime(stored[0].heureDepart), "17:00");
    EXPECT_EQ(stored[0].pauseMinutes, 30) << "the server's correction stays";
    EXPECT_EQ(stored[1].personnelId, 2);
    EXPECT_EQ(Pointage::formatTime(stored[1].heureArrivee), "08:30");
    EXPECT_FALSE(stored[1].estModifie) << "a second run would have merged the line into the record the first made";
}

}  // namespace
}  // namespace tavrin::pointage
