/*
 * Drives the MongoDB section as a user would, filling its form and clicking its buttons, and
 * checks what reaches the preferences, the key store, the sync service and the screen. A test
 * calls open() first, then press() for each click; both wait for the background work, so the next
 * line can check its outcome. The section works on the fixture's own service and stores, which
 * lets a test compare what is shown with what was really saved.
 */
#include "features/parametres/widgets/mongodb_section.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

#include "cloud_sync_fixture.h"
#include "core/widgets/message_bar.h"
#include "features/parametres/widgets/mongodb_config_form.h"

namespace tavrin::parametres {
namespace {

// A key store that refuses every write.
class RefusingSecureKeyStoreStandIn : public InMemorySecureKeyStore {
public:
    // Saving a configuration with a password hits this exception, and its text is expected again
    // at the end of the section's error message.
    void write(const std::string&, const std::string&) override {
        throw std::runtime_error("trousseau verrouillé");
    }
};

// The section over a site's real database and the cloud sync service,
// talking to the in-memory cloud database.
class MongodbSectionTest : public testing::CloudSyncTest {
protected:
    // The section goes first because it holds plain pointers to the fixture's service and stores.
    // The wait then lets background work finish before the base class takes those down.
    void TearDown() override {
        section.reset();
        ParametresSection::waitForBackgroundForTests();
        CloudSyncTest::TearDown();
    }
    // Without a store the fixture's in-memory one is used. The confirm callback answers yes at
    // once, so full, push and pull operations run without a dialog that would wait for a user.
    MongodbSection& open(SecureKeyStore* store = nullptr) {
        section = std::make_unique<MongodbSection>(MongodbSection::Services{
            .sync = sync.get(),
            .preferences = &prefs,
            .secureStore = store ? store : &secure,
            .confirm = [](const QString&, const QString&) { return true; }});
        section->resize(900, 900);
        section->show();
        ParametresSection::waitForBackgroundForTests();
        return *section;
    }
    // A disabled button ignores clicks, so the check reports that case here under the button's
    // object name instead of letting a later expectation fail for no visible reason. ASSERT_TRUE
    // leaves only this helper, not the calling test.
    void press(QPushButton* b) {
        ASSERT_TRUE(b->isEnabled()) << b->objectName().toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
        ParametresSection::waitForBackgroundForTests();
    }
    QPushButton* button(const char* name) const { return section->findChild<QPushButton*>(name); }
    // Looks at labels and the message bar only. The form's line edits are left out, because the
    // password field rightly holds the secret.
    void expectNoTextHolds(const QString& secret) const {
        for (const QLabel* l : section->findChildren<QLabel*>())
            EXPECT_FALSE(l->text().contains(secret)) << l->objectName().toStdString();
        EXPECT_FALSE(MessageBar::of(section.get())->text().contains(secret));
    }
    std::unique_ptr<MongodbSection> section;
};

TEST_F(MongodbSectionTest, SavingStartsOrStopsTheServiceAndTheButtonsFollowItsStatus) {
    auto& s = open();
    EXPECT_EQ(s.bannerText(), "Non connecté");
    EXPECT_FALSE(button("mongoSyncNow")->isEnabled());
    EXPECT_FALSE(button("mongoDisconnect")->isEnabled());
    EXPECT_TRUE(section->findChild<QLabel*>("mongoStoreNotice")->isVisibleTo(section.get()))
        << "a session-only key store is said";

    s.form()->setValues({.host = " 127.0.0.1 ", .port = 27017, .database = "tavrin", .user = "admin",
                         .password = " s3cret ", .enabled = true});
    press(s.form()->saveButton());
    EXPECT_EQ(prefs.getString(MongoSyncConfig::kHostKey), "127.0.0.1");
    EXPECT_FALSE(prefs.getString(MongoSyncConfig::kPasswordKey)) << "never in the plain preferences";
    EXPECT_EQ(secure.read(MongoSyncConfig::kPasswordKey), " s3cret ");
    EXPECT_TRUE(sync->isConnected());
    EXPECT_TRUE(s.bannerText().startsWith("Connecté")) << s.bannerText().toStdString();
    EXPECT_EQ(MessageBar::of(&s)->text(), "Configuration MongoDB sauvegardée");
    for (const char* name : {"mongoSyncNow", "mongoFullSync", "mongoDisconnect", "mongoPushAll", "mongoPullAll"})
        EXPECT_TRUE(button(name)->isEnabled()) << name;
    expectNoTextHolds("s3cret");

    press(button("mongoPushAll"));
    EXPECT_TRUE(button("mongoPushAll")->isEnabled()) << "the flag is cleared after the push";

    // Saving with enabled off is also the way to stop: the configuration is stored with the same
    // success message, but the service disconnects.
    s.form()->setValues({.host = "127.0.0.1", .port = 27017, .database = "tavrin", .enabled = false});
    press(s.form()->saveButton());
    EXPECT_FALSE(sync->isConnected());
    EXPECT_EQ(s.bannerText(), "Non connecté");
    EXPECT_EQ(MessageBar::of(&s)->text(), "Configuration MongoDB sauvegardée");
    EXPECT_FALSE(button("mongoSyncNow")->isEnabled());
    EXPECT_FALSE(button("mongoDisconnect")->isEnabled());
}

TEST_F(MongodbSectionTest, ATestStoresNothingAndSaysWhetherTheDatabaseAnswers) {
    auto& s = open();
    s.form()->setValues({.host = "127.0.0.1", .port = 27017, .database = "tavrin", .password = "s3cret"});
    cloud->reachable = false;
    press(s.form()->testButton());
    EXPECT_TRUE(s.testFailed());
    EXPECT_EQ(s.testMessage(), "Connexion échouée. Vérifiez l'hôte, le port et les identifiants.");
    EXPECT_FALSE(s.testing());
    EXPECT_TRUE(s.form()->testButton()->isEnabled());

    // The same form values are tested again, so only the cloud's answer differs and the earlier
    // failure has to be replaced, not kept.
    cloud->reachable = true;
    press(s.form()->testButton());
    EXPECT_FALSE(s.testFailed());
    EXPECT_EQ(s.testMessage(), "Connexion réussie ! MongoDB accessible.");
    EXPECT_FALSE(prefs.getString(MongoSyncConfig::kHostKey)) << "a test stores nothing";
    EXPECT_FALSE(sync->isConnected()) << "nor touches the service";
    expectNoTextHolds("s3cret");
}

TEST_F(MongodbSectionTest, AFailedSaveShowsItsErrorAndClearsTheBusyFlag) {
    RefusingSecureKeyStoreStandIn refusing;
    auto& s = open(&refusing);
    // The service is enabled here on purpose: the write that throws must keep it from starting,
    // and the save button must still come back.
    s.form()->setValues({.host = "127.0.0.1", .port = 27017, .database = "tavrin", .password = "x", .enabled = true});
    press(s.form()->saveButton());
    EXPECT_FALSE(s.busy());
    EXPECT_TRUE(s.form()->saveButton()->isEnabled());
    EXPECT_EQ(MessageBar::of(&s)->text(), "Erreur lors de la sauvegarde: trousseau verrouillé");
    EXPECT_EQ(MessageBar::of(&s)->kind(), MessageKind::failure);
    EXPECT_FALSE(sync->isConnected()) << "nothing started";
}

TEST_F(MongodbSectionTest, OpeningShowsTheStoredConfigurationOnlyThroughItsDisplayForm) {
    // Stored before open(), because the section loads its configuration when it opens. The port
    // goes in as the number 27018 and comes back from the form as text.
    MongoSyncConfig{.host = "mongo.local", .port = 27018, .database = "tavrin_erp", .user = "admin",
                    .password = "s3cret", .enabled = false, .pullAuditLogs = true}
        .save(&prefs, &secure);
    auto& s = open();
    const auto input = s.form()->input();
    EXPECT_EQ(input.host, "mongo.local");
    EXPECT_EQ(input.port, "27018");
    EXPECT_EQ(input.password, "s3cret");
    EXPECT_TRUE(input.pullAuditLogs);
    EXPECT_FALSE(input.enabled);
    EXPECT_FALSE(section->findChild<QLabel*>("mongoShownConfig")->text().isEmpty());
    expectNoTextHolds("s3cret");
}

}  // namespace
}  // namespace tavrin::parametres
