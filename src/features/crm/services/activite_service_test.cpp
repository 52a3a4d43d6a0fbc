/*
 * Runs the activity service and its storage adapter over a real database with a clock that moves
 * only when a test sets it. Writes go in through the service under test, and the database service
 * is read or written directly where a test must get past the rules or see what was really stored.
 * The signed-in user is a fixture member looked up at each check, so a test changes rights by
 * assigning it.
 */
#include "features/crm/services/activite_service.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/database/isar_models/crm/activite_isar.h"
#include "core/database/record_patch.h"
#include "database_service_fixture.h"
#include "features/crm/services/crm_activity_service.h"
#include "platform/clock.h"
#include "platform/sqlite.h"
#include "scoped_time_zone.h"

namespace tavrin::crm::activite_service_testing {
namespace {

using tavrin::testing::ScopedTimeZone;

// The two services over a real file, the clock at 10:00 local on a Wednesday.
class ActiviteServices : public tavrin::testing::DatabaseServiceTest {
protected:
    // The base comes first because the storage adapter takes its database service. The manual
    // clock is in place before any activity is built, since their creation dates are read from it.
    void SetUp() override {
        DatabaseServiceTest::SetUp();
        clock = std::make_shared<ManualClock>(DateTime::local(2026, 6, 10, 10, 0));
        Clock::setInstance(clock);
        storageOwned = std::make_unique<CrmActivityService>(CrmActivityService::Options{.database = service.get()});
        // The lambda reads the member when it is called, so a user assigned later in a test counts
        // from the next check on.
        servicesOwned = std::make_unique<ActiviteService>(
            ActiviteService::Options{.storage = storageOwned.get(), .currentUser = [this] { return user; }});
    }
    void TearDown() override {
        // Takes the manual clock away again, so that it does not leak into the tests that follow.
        Clock::setInstance(nullptr);
        DatabaseServiceTest::TearDown();
    }
    // Ends an hour after its start and is planned unless told otherwise. The end matters for the
    // late count, and the creation date is the manual clock's present time.
    Activite activite(const std::string& id, DateTime debut, StatutActivite s = StatutActivite::planifie) {
        return Activite{.id = id,
                        .titre = "RDV " + id,
                        .type = TypeActivite::visite,
                        .statut = s,
                        .dateDebut = debut,
                        .dateFin = debut + std::chrono::hours(1),
                        .dateCreation = DateTime::now(),
                        .creePar = "Awa"};
    }
    // Makes later reads of the activities fail, which stands for a broken store.
    void dropTable() {
        db().withWriteConnection(
            [&](SqliteConnection& c) { c.exec("DROP TABLE " + quoteIdentifier(ActiviteIsar::schema().name())); });
    }

    // A member, so the zone is set before SetUp builds its local times and stays until the fixture
    // is destroyed. Without it the calendar day would depend on the machine.
    ScopedTimeZone tz{"Africa/Douala"};
    std::shared_ptr<ManualClock> clock;
    // An administrator by default, so that tests about dates and fields are not stopped by a
    // right.
    std::optional<users::User> user = users::User{.id = "u1", .isAdmin = true};
    std::unique_ptr<CrmActivityService> storageOwned;
    // Declared after the adapter and so destroyed before it, as it holds a plain pointer to it.
    std::unique_ptr<ActiviteService> servicesOwned;
    CrmActivityService& storage() { return *storageOwned; }
    ActiviteService& act() { return *servicesOwned; }
};

TEST(CrmActiviteCodes, WrittenAndReadBack) {
    struct Case {
        std::string code;
        StatutActivite statut;
    };
    // Reading ignores case and accepts several spellings for one status: "encours" and "Ouverte"
    // both mean in progress. An unknown code falls back to planned.
    for (const Case& c : std::vector<Case>{{"PLANIFIEE", StatutActivite::planifie},
                                           {"encours", StatutActivite::enCours},
                                           {"Ouverte", StatutActivite::enCours},
                                           {"complete", StatutActivite::termine},
                                           {"annulee", StatutActivite::annule},
                                           {"reporte", StatutActivite::reporte},
                                           {"inconnu", StatutActivite::planifie}})
        EXPECT_EQ(crmStatutFromCode(c.code), c.statut) << c.code;
    // What is written must be a code that reading understands, or the status would change on the
    // way through the store.
    EXPECT_EQ(crmStatutCode(StatutActivite::enCours), "encours");
    EXPECT_EQ(crmStatutFromCode(crmStatutCode(StatutActivite::enCours)), StatutActivite::enCours);
    // The second argument is the type returned for an unknown code, which is why "dejeuner" gives
    // a different answer in each of the two calls below.
    EXPECT_EQ(crmTypeFromCode("RENDEZVOUS", TypeActivite::autre), TypeActivite::rendezvous);
    EXPECT_EQ(crmTypeFromCode("Visite", TypeActivite::autre), TypeActivite::visite);
    EXPECT_EQ(crmTypeFromCode("dejeuner", TypeActivite::rendezvous), TypeActivite::rendezvous);
    EXPECT_EQ(crmTypeFromCode("dejeuner", TypeActivite::autre), TypeActivite::autre);
    EXPECT_EQ(crmPrioriteFromCode("URGENTE"), PrioriteActivite::urgente);
    // "moyenne" is accepted when read, but the normal priority is written as "normale".
    EXPECT_EQ(crmPrioriteFromCode("moyenne"), PrioriteActivite::normale);
    EXPECT_EQ(crmPrioriteCode(PrioriteActivite::normale), "normale");
}

TEST_F(ActiviteServices, TheDateRuleCountsOnlyTheCalendarDay) {
    // 08:00 is two hours before the clock's 10:00 but on the same day, so it is accepted; 23:59
    // the evening before is refused.
    EXPECT_NO_THROW(act().ajouterActivite(activite("a1", DateTime::local(2026, 6, 10, 8, 0))));
    try {
        act().ajouterActivite(activite("a2", DateTime::local(2026, 6, 9, 23, 59)));
        FAIL();
    } catch (const std::runtime_error& e) {
        // The sentence is spelled out instead of using the constant, so a change to the text users
        // see is noticed here.
        EXPECT_STREQ(e.what(), "Impossible de créer une activité à une date antérieure à aujourd'hui");
    }
    EXPECT_EQ(service->getActivites().size(), 1u) << "nothing stored for the refusal";
    // Once its day is past, an activity cannot be changed, not even its status.
    clock->set(DateTime::local(2026, 6, 11, 9, 0));
    // Opened and edited are the same activity, so there is nothing to write and the refusal can
    // only come from the date.
    auto a1 = activite("a1", DateTime::local(2026, 6, 10, 8, 0), StatutActivite::termine);
    try {
        RecordPatchSession session;
        act().modifierActivite(a1, a1, session);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Impossible de modifier une activité pour une date antérieure à aujourd'hui");
    }
}

TEST_F(ActiviteServices, EveryFieldIsKeptAndEnCoursComesBack) {
    // Values are set away from the helper's defaults, so a field lost on the way to the store or
    // back shows up as a difference.
    Activite a = activite("a1", DateTime::local(2026, 6, 12, 0, 0), StatutActivite::enCours);
    a.journeeEntiere = true;
    a.rappelActive = true;
    a.rappelMinutesAvant = 1440;
    a.clientId = "c9";
    a.clientNom = "Sahel SARL";
    a.contactId = "k1";
    a.prospectId = "p1";
    a.assigneA = "u2";
    a.priorite = PrioriteActivite::haute;
    a.dateCreation = DateTime::local(2026, 6, 1, 8, 0);
    act().ajouterActivite(a);
    auto lues = act().getActivites();
    ASSERT_EQ(lues.size(), 1u);
    // Comparing the JSON covers each field it contains at once, including those this test does not
    // name.
    EXPECT_EQ(lues[0].toJson(), a.toJson());
    // An edit keeps them too.
    const Activite ouverte = a;
    // The opened copy was taken before this change, so the result is the one difference between
    // the two, and the save has to leave the rest alone.
    a.resultat = "Signé";
    RecordPatchSession session;
    const Activite rendu = act().modifierActivite(ouverte, a, session);
    EXPECT_EQ(rendu.resultat, "Signé");
    lues = act().getActivites();
    EXPECT_EQ(lues[0].statut, StatutActivite::enCours);
    EXPECT_EQ(lues[0].resultat, "Signé");
    // The reminder of 1440 minutes, a full day, was not part of the edit and must survive it, as
    // must the status and the creation date.
    EXPECT_EQ(lues[0].rappelMinutesAvant, 1440);
    EXPECT_EQ(lues[0].dateCreation, a.dateCreation);
}

TEST_F(ActiviteServices, IdentifiersAndUnknownUpdates) {
    // An empty id asks the store to make one.
    const Activite vide = activite("", DateTime::local(2026, 6, 10, 11, 0));
    EXPECT_EQ(act().ajouterActivite(vide).id, "") << "the caller's activity comes back as given";
    // The clock stands still, so both ids carry the same millisecond; the part after the last
    // underscore has to tell them apart, or the second would overwrite the first.
    act().ajouterActivite(vide);
    auto lues = service->getActivites();
    ASSERT_EQ(lues.size(), 2u) << "two activities made in one millisecond do not replace each other";
    EXPECT_NE(lues[0].id, lues[1].id);
    EXPECT_TRUE(lues[0].id.starts_with("act_" + std::to_string(DateTime::now().millisecondsSinceEpoch()) + "_"));
    // Its day is tomorrow, so the date rule lets it through and the exception comes from the id
    // that is not stored.
    const Activite absente = activite("absent", DateTime::local(2026, 6, 11, 9, 0));
    Activite editee = absente;
    editee.titre = "Autre";
    RecordPatchSession session;
    EXPECT_THROW(act().modifierActivite(absente, editee, session), std::runtime_error);
    // The failed edit must not have created the activity: the two from above are still the only
    // ones.
    EXPECT_EQ(service->getActivites().size(), 2u);
}

TEST_F(ActiviteServices, StatisticsAndAFailingStore) {
    act().ajouterActivite(activite("demain", DateTime::local(2026, 6, 11, 9, 0)));
    act().ajouterActivite(activite("maintenant", DateTime::local(2026, 6, 10, 9, 0)));
    // Written straight to the store: the service refuses a past start.
    service->addActivite(activite("semaine", DateTime::local(2026, 6, 3, 9, 0), StatutActivite::termine));
    // "maintenant" is today's only one and ends at 10:00, exactly the clock's time, which is not
    // yet late. "semaine" is a week old but finished, so it is not late either. The two others are
    // the planned ones.
    const std::vector<std::pair<std::string, int>> attendu{
        {"total", 3}, {"aujourdhui", 1}, {"enRetard", 0}, {"terminees", 1}, {"planifiees", 2}};
    EXPECT_EQ(act().getStatistiques(), attendu);
    dropTable();
    EXPECT_TRUE(act().getActivites().empty());
    // The five names stay in place with zeros, so a caller can still show its figures when the
    // store fails.
    EXPECT_EQ(act().getStatistiques(), (std::vector<std::pair<std::string, int>>{
                                               {"total", 0}, {"aujourdhui", 0}, {"enRetard", 0}, {"terminees", 0}, {"planifiees", 0}}));
    EXPECT_ANY_THROW(storage().getAll()) << "the adapter hands the failure on";
}

TEST_F(ActiviteServices, RightsByRoad) {
    // Tomorrow, so that the date rule never plays a part and a refusal can only come from the
    // right.
    const auto debut = DateTime::local(2026, 6, 11, 9, 0);
    struct Case {
        std::optional<users::User> user;
        std::optional<CrmRight> road;
        bool allowed;
    };
    // Each of these two users holds exactly one right, so it can be tried on its own road and on
    // the other's.
    users::User agenda{.id = "u2", .directPermissions = users::PermissionMap{{"crm_calendrier", {"creer_rdv"}}}};
    users::User commercial{.id = "u3", .directPermissions = users::PermissionMap{{"crm_leads", {"modifier"}}}};
    const std::vector<Case> cases{
        {std::nullopt, crmRightCreerRdv(), false},
        {std::nullopt, std::nullopt, true},  // the client file names no right
        {agenda, crmRightCreerRdv(), true},
        {agenda, crmRightLeadModifier(), false},
        {commercial, crmRightLeadModifier(), true},
        {commercial, crmRightCreerRdv(), false},
        {users::User{.id = "a", .isAdmin = true}, crmRightCreerRdv(), true},
    };
    int n = 0;
    for (const Case& c : cases) {
        user = c.user;
        // The id follows the position in the list: "r2" is the third case, one that is allowed and
        // so ends up stored. The edit at the end depends on this, so new cases belong after it.
        const std::string id = "r" + std::to_string(n++);
        try {
            act().ajouterActivite(activite(id, debut), c.road);
            // Reached only if the call did not throw, so each case is checked on either path.
            EXPECT_TRUE(c.allowed) << id;
        } catch (const std::runtime_error& e) {
            EXPECT_FALSE(c.allowed) << id;
            EXPECT_STREQ(e.what(), "Vous n'avez pas la permission d'effectuer cette action");
        }
    }
    // This user may create but not modify. "r2" is stored and its day is not past, which leaves
    // the missing right as the reason for the exception; an unknown id would throw the same type.
    user = agenda;
    RecordPatchSession session;
    const Activite r2 = activite("r2", debut);
    EXPECT_THROW(act().modifierActivite(r2, r2, session), std::runtime_error) << "no modifier_rdv";
}

}  // namespace
}  // namespace tavrin::crm::activite_service_testing
