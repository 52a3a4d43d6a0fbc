/*
 * Checks the administrator rule through the cloud sync's own entry points, as a refused user, as
 * an administrator and with nobody signed in. The signed-in state is process-wide, so the order of
 * the sign-in calls decides what each check sees.
 */
#include "core/services/administrator_changes.h"

#include <gtest/gtest.h>

#include "core/services/mongo_sync_service.h"
#include "platform/plugins/secure_key_store.h"
#include "platform/preferences.h"
#include "temp_dir.h"

namespace tavrin {
namespace {

// The cloud mirror's connection, start and stop are an administrator's; the
// program's own stop on the way out is not a user's change.
TEST(AdministratorChanges, TheCloudSyncRefusesAUserWhoIsNotAnAdministrator) {
    testing::TempDir dir;
    Preferences prefs{dir.file("preferences.json")};
    InMemorySecureKeyStore secrets;
    MongoSyncService sync{&prefs};
    const MongoSyncConfig config{.host = "127.0.0.1", .port = 1, .database = "boutique", .enabled = true};

    AdministratorChanges::signedIn(false);
    EXPECT_THROW(config.save(&prefs, &secrets), AdministratorRequired);
    // The refusal must come before the first write, else a rejected change would leave half a
    // configuration behind.
    EXPECT_FALSE(prefs.getString(MongoSyncConfig::kHostKey)) << "nothing stored";
    EXPECT_THROW(sync.start(config), AdministratorRequired);
    EXPECT_THROW(sync.stop(true), AdministratorRequired);
    // get() waits for the stop to end and would rethrow an error raised on the way.
    EXPECT_NO_THROW(sync.stop(false).get());
    try {
        AdministratorChanges::require();
        ADD_FAILURE() << "refused";
    } catch (const AdministratorRequired& e) {
        EXPECT_STREQ(e.what(), AdministratorChanges::kRefusal);
    }

    AdministratorChanges::signedIn(true);
    EXPECT_NO_THROW(config.save(&prefs, &secrets));
    EXPECT_EQ(prefs.getString(MongoSyncConfig::kHostKey), "127.0.0.1");
    // This also leaves the process-wide state open for tests that run later in the same program.
    AdministratorChanges::signedOut();
    EXPECT_TRUE(AdministratorChanges::allowed()) << "nobody signed in: the machine's own set-up";
}

}  // namespace
}  // namespace tavrin
