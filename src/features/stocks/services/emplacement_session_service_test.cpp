/*
 * Checks the session service against the fixture's database: which warehouses a user is given, and
 * that the working location is set in memory, reaches the preferences under the user's id and can
 * be cleared.
 */
#include "features/stocks/services/emplacement_session_service.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/database/isar_database_service_native.h"
#include "database_service_fixture.h"

namespace tavrin::testing {
namespace {

class EmplacementSession : public DatabaseServiceTest {
protected:
    void entrepot(const std::string& id, bool actif) {
        stocks::Entrepot e;
        e.id = id;
        e.nom = "Entrepôt " + id;
        e.code = id;
        e.actif = actif;
        service->addEntrepot(e);
    }
    std::vector<std::string> accessibles(const std::vector<std::string>& ids, bool admin) {
        std::vector<std::string> out;
        // A new service per call is enough, since the warehouse query reads the database and no
        // session state.
        for (const auto& e : EmplacementSessionService(*service).getEntrepotsAccessibles(ids, admin))
            out.push_back(e.id);
        return out;
    }
};

TEST_F(EmplacementSession, AccessibleWarehousesAreTheActiveOnesTheUserIsBoundTo) {
    entrepot("W1", true);
    entrepot("W2", true);
    entrepot("W3", false);
    auto tous = accessibles({}, false);
    // Sorted because the test does not rely on the order in which the database lists them.
    std::sort(tous.begin(), tous.end());
    EXPECT_EQ(tous, (std::vector<std::string>{"W1", "W2"}));
    // W3 is in the list but inactive, so being bound to it is not enough.
    EXPECT_EQ(accessibles({"W2", "W3"}, false), (std::vector<std::string>{"W2"}));
    // For an administrator the list is ignored, so W1 comes back as well.
    EXPECT_EQ(accessibles({"W2"}, true).size(), 2u);
}

TEST_F(EmplacementSession, TheWorkingLocationTakesEffectAtOnceAndIsKeptForTheUser) {
    becomeClient();
    EmplacementSessionService session(*service);
    EXPECT_FALSE(session.emplacementActif());
    stocks::Emplacement e;
    e.id = "EMP-7";
    e.entrepotId = "W1";
    session.setEmplacementActif("u1", e);
    ASSERT_TRUE(session.emplacementActif());
    EXPECT_EQ(session.emplacementActif()->entrepotId, "W1");
    EXPECT_EQ(prefs.getString("emplacement_travail_u1"), "EMP-7");
    session.clear();
    EXPECT_FALSE(session.emplacementActif());
}

}  // namespace
}  // namespace tavrin::testing
