// The staff service over a real database file and a real user service:
// identifiers drawn by the database, the active and inactive rules, the
// account deactivation of status changes and deletions, search and rights.
#include "features/personnel/services/personnel_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

#include "core/database/record_patch.h"
#include "features/personnel/services/personnel_lan_operations.h"
#include "features/users/services/users_test_fixture.h"

namespace tavrin::personnel {
namespace {

// The id given here is kept when the row is added through the database, and replaced when it is
// added through PersonnelService.
Personnel psMembre(std::int64_t id, const std::string& statut, const std::string& nom = "Nom",
                   const std::string& email = "x@site.test", const std::string& telephone = "") {
    Personnel p;
    p.id = id;
    p.nom = nom;
    p.prenom = "Prénom";
    p.email = email;
    p.telephone = telephone;
    p.statut = statut;
    p.typeContrat = "CDI";
    return p;
}

users::User psAdmin() {
    users::User u;
    u.id = "boss";
    u.username = "boss";
    u.isAdmin = true;
    return u;
}

// Rows added through the fixture's database need no right and do not reach a staff service's list,
// so the tests call loadPersonnel after preparing them.
class PersonnelServiceTest : public users::testing::UsersServiceTest {
protected:
    // The user is asked for at each write, so a signInAs made after staff() applies to the
    // instance already built.
    PersonnelService::Accounts accounts() {
        return {.actor = [this] { return users->signedInUser(); },
                .deactivate = [this](std::int64_t id) { users->deactivateUserForPersonnel(id); }};
    }
    std::unique_ptr<PersonnelService> staff() {
        return std::make_unique<PersonnelService>(std::vector<Personnel>{}, *service, accounts());
    }
    // An active account linked to the staff member.
    void linkAccount(std::int64_t personnelId) {
        users::User u;
        u.id = "u" + std::to_string(personnelId);
        u.username = "compte" + std::to_string(personnelId);
        u.isActive = true;
        u.personnelId = personnelId;
        addAccount(u);
    }
    // The account must exist: the result is dereferenced unchecked, so linkAccount comes first.
    bool accountActive(std::int64_t personnelId) { return users->getUserByPersonnelId(personnelId)->isActive; }
    // Sorted, so that the comparisons do not depend on the order the database returns its rows in.
    std::vector<std::int64_t> storedIds() {
        std::vector<std::int64_t> ids;
        for (const auto& p : service->getPersonnels()) ids.push_back(p.id);
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};

TEST_F(PersonnelServiceTest, IdentifiersComeFromTheDatabaseNotFromTheLoadedList) {
    signInAs(psAdmin());
    auto first = staff();
    first->loadPersonnel();
    EXPECT_EQ(first->addPersonnel(psMembre(42, "Actif")).id, 1) << "the given id is ignored";

    // Rows 2 and 7 are written past the staff service. The next draw is 8: it follows the highest
    // identifier and leaves the gap from 3 to 6 unused.
    service->addPersonnel(psMembre(2, "Actif"));
    service->addPersonnel(psMembre(7, "Actif"));
    auto loaded = staff();
    loaded->loadPersonnel();
    EXPECT_EQ(loaded->addPersonnel(psMembre(0, "Actif")).id, 8);

    // An instance that never loaded adds beside the stored rows, not over them.
    auto unloaded = staff();
    // This instance's list is empty, so an identifier worked out from the list would fall on a
    // stored row.
    EXPECT_EQ(unloaded->addPersonnel(psMembre(0, "Actif", "Neuf")).id, 9);
    EXPECT_EQ(storedIds(), (std::vector<std::int64_t>{1, 2, 7, 8, 9}));
    // An addition appends to the list without reloading it, so only the new member is there.
    ASSERT_EQ(unloaded->personnel().size(), 1u);

    // A deleted highest identifier stays taken: the marked row still names it.
    loaded->deletePersonnel(8);
    EXPECT_EQ(loaded->addPersonnel(psMembre(0, "Actif")).id, 10);
}

TEST_F(PersonnelServiceTest, TwoInstancesAddingAtOnceKeepEveryRow) {
    signInAs(psAdmin());
    // Read once before the threads start and captured by copy, so that the workers never reach the
    // user service.
    const auto me = users->currentUser();
    auto run = [&](std::vector<std::int64_t>& ids) {
        PersonnelService own({}, *service, {.actor = [me] { return me; }, .deactivate = {}});
        own.loadPersonnel();
        for (int i = 0; i < 15; ++i) ids.push_back(own.addPersonnel(psMembre(0, "Actif")).id);
    };
    // One vector per thread, so the identifiers are gathered without a lock and merged after the
    // joins.
    std::vector<std::int64_t> a, b;
    std::thread ta([&] { run(a); });
    std::thread tb([&] { run(b); });
    ta.join();
    tb.join();
    std::set<std::int64_t> all(a.begin(), a.end());
    all.insert(b.begin(), b.end());
    // Two threads of 15 additions give 30 distinct identifiers; one drawn twice would shrink the
    // set. The row count below also shows that no row was stored over another.
    EXPECT_EQ(all.size(), 30u);
    EXPECT_EQ(service->getPersonnels().size(), 30u);
}

TEST_F(PersonnelServiceTest, ActiveAndInactiveRulesSideBySide) {
    auto s = staff();
    EXPECT_EQ(s->activeCount(), 0);
    EXPECT_EQ(s->inactiveCount(), 0);
    struct Case {
        const char* statut;
        bool actif, inactif;
    };
    // "actif." and "Inactive" show that the whole word is compared, not its beginning; the
    // suspension and the two leaves belong to neither group.
    const Case cases[] = {{"Actif", true, false},           {" actif ", true, false},   {"ACTIF", true, false},
                          {"actif.", false, false},         {"Inactif ", false, true},  {"inactif", false, true},
                          {"Inactive", false, false},       {"Suspension", false, false},
                          {"Congé maladie", false, false}, {"Congé parental", false, false}};
    std::int64_t id = 0;
    // Identifiers follow the order of the cases from 1, so the fifth row is "Inactif ", read back
    // below with its trailing space: the comparison normalises, the stored text does not change.
    for (const auto& c : cases) service->addPersonnel(psMembre(++id, c.statut));
    s->loadPersonnel();
    std::set<std::string> actifs, inactifs;
    for (const auto& p : s->getActivePersonnel()) actifs.insert(p.statut);
    for (const auto& p : s->getInactivePersonnel()) inactifs.insert(p.statut);
    for (const auto& c : cases) {
        EXPECT_EQ(actifs.count(c.statut) == 1, c.actif) << c.statut;
        EXPECT_EQ(inactifs.count(c.statut) == 1, c.inactif) << c.statut;
    }
    EXPECT_EQ(s->activeCount(), 3);
    EXPECT_EQ(s->inactiveCount(), 2);
    ASSERT_TRUE(s->getPersonnelById(5));
    EXPECT_EQ(s->getPersonnelById(5)->statut, "Inactif ");
    EXPECT_FALSE(s->getPersonnelById(99));
}

TEST_F(PersonnelServiceTest, StatusChangesDeactivateTheAccountOnlyWhenLeavingActive) {
    signInAs(psAdmin());
    struct Case {
        const char *avant, *apres;
        bool accountStaysActive;
    };
    // The account goes inactive only in the first two cases, which start active and end otherwise.
    // The last one changes only the letter case, which is no change of status.
    const Case cases[] = {{"Actif", "Suspension", false},
                          {" actif", "INACTIF", false},
                          {"Suspension", "Inactif", true},
                          {"Inactif", "Actif", true},
                          {"Actif", "actif", true}};
    std::int64_t id = 0;
    for (const auto& c : cases) {
        service->addPersonnel(psMembre(++id, c.avant));
        linkAccount(id);
    }
    auto s = staff();
    s->loadPersonnel();
    id = 0;
    for (const auto& c : cases) {
        ++id;
        // The base comes from the loaded list, as a form would hold it. The new name gives each
        // case a change to store besides its status.
        s->modifierPersonnel(*s->getPersonnelById(id), psMembre(id, c.apres, "Changé"));
        EXPECT_EQ(accountActive(id), c.accountStaysActive) << c.avant << " -> " << c.apres;
        EXPECT_EQ(s->getPersonnelById(id)->statut, c.apres);
        // An edit writes over its row and never adds one.
        EXPECT_EQ(service->getPersonnels().size(), std::size(cases));
    }
    for (const auto& p : service->getPersonnels()) EXPECT_EQ(p.nom, "Changé");

    // A member removed since the form opened: refused, nothing stored.
    EXPECT_THROW(s->modifierPersonnel(psMembre(50, "Actif", "Hors liste"), psMembre(50, "Actif", "Jamais")),
                 RecordPatchRefused);
    EXPECT_EQ(service->getPersonnels().size(), std::size(cases));
}

TEST_F(PersonnelServiceTest, DeletionDeactivatesWhateverTheStatusAndDropsADeactivationFailure) {
    signInAs(psAdmin());
    service->addPersonnel(psMembre(1, "Suspension"));
    linkAccount(1);
    service->addPersonnel(psMembre(2, "Actif"));  // no account
    service->addPersonnel(psMembre(3, "Actif"));
    auto s = staff();
    s->loadPersonnel();
    // Member 1 is already suspended: a deletion deactivates the account without looking at the
    // status, unlike a modification.
    s->deletePersonnel(1);
    EXPECT_FALSE(accountActive(1));
    s->deletePersonnel(2);
    EXPECT_EQ(storedIds(), std::vector<std::int64_t>{3});
    EXPECT_EQ(s->personnel().size(), 1u);

    const auto me = users->currentUser();
    // The deactivation throws here, yet the member must leave both the database and the list.
    PersonnelService failing({}, *service,
                             {.actor = [me] { return me; },
                              .deactivate = [](std::int64_t) { throw std::runtime_error("compte injoignable"); }});
    failing.loadPersonnel();
    failing.deletePersonnel(3);
    EXPECT_TRUE(storedIds().empty());
    EXPECT_TRUE(failing.personnel().empty());
}

TEST_F(PersonnelServiceTest, SearchMatchesNamesAndMailInAnyCaseAndTelephoneAsTyped) {
    service->addPersonnel(psMembre(1, "Actif", "Dupont", "a@site.test"));
    service->addPersonnel(psMembre(2, "Actif", "Martin", "Paul.DUP@site.test"));
    service->addPersonnel(psMembre(3, "Actif", "Éloi", "e@site.test", "+33 6 06 12 34"));
    service->addPersonnel(psMembre(4, "Actif", "Autre", "o@site.test", "0612"));
    auto s = staff();
    s->loadPersonnel();
    auto ids = [](const std::vector<Personnel>& list) {
        std::vector<std::int64_t> out;
        for (const auto& p : list) out.push_back(p.id);
        return out;
    };
    EXPECT_EQ(ids(s->searchPersonnel("dup")), (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(ids(s->searchPersonnel("06 12")), std::vector<std::int64_t>{3});
    // The accented capital must be folded too: "Éloi" and "éLOI" meet only if lower-casing handles
    // more than ASCII letters.
    EXPECT_EQ(ids(s->searchPersonnel("éLOI")), std::vector<std::int64_t>{3});
    EXPECT_EQ(ids(s->searchPersonnel("")).size(), 4u);
    EXPECT_TRUE(s->searchPersonnel(" dup").empty()) << "the text is not trimmed";
}

TEST_F(PersonnelServiceTest, EachWriteNeedsItsRightBeforeAnything) {
    service->addPersonnel(psMembre(1, "Actif"));
    linkAccount(1);
    auto s = staff();
    s->loadPersonnel();
    // True only for a PersonnelRefuse with the permission text. A call that goes through gives
    // false, and another type of exception escapes and fails the test.
    auto refused = [](auto&& call) {
        try {
            call();
        } catch (const PersonnelRefuse& e) {
            return std::string(e.what()) == PersonnelService::kPermissionRefusee;
        }
        return false;
    };
    // Nobody signed in.
    EXPECT_TRUE(refused([&] { s->addPersonnel(psMembre(0, "Actif")); }));
    EXPECT_TRUE(refused([&] { s->modifierPersonnel(psMembre(1, "Actif"), psMembre(1, "Inactif")); }));
    EXPECT_TRUE(refused([&] { s->deletePersonnel(1); }));
    EXPECT_EQ(storedIds(), std::vector<std::int64_t>{1});
    EXPECT_TRUE(accountActive(1)) << "refused before the deactivation";

    users::User rh;
    rh.id = "rh";
    rh.username = "rh";
    rh.directPermissions.set("personnel", {"creer_personnel"});
    signInAs(rh);
    // The creation right alone is enough here, and the draw follows the stored member 1.
    EXPECT_EQ(s->addPersonnel(psMembre(0, "Actif")).id, 2);
    EXPECT_TRUE(refused([&] { s->modifierPersonnel(psMembre(1, "Actif"), psMembre(1, "Inactif")); }));
    EXPECT_TRUE(refused([&] { s->deletePersonnel(1); }));

    // Setting the module's rights replaces the earlier ones, so the creation that just succeeded
    // is refused next, on the same instance.
    rh.directPermissions.set("personnel", {"modifier_personnel", "supprimer_personnel"});
    signInAs(rh);
    EXPECT_TRUE(refused([&] { s->addPersonnel(psMembre(0, "Actif")); }));
    s->modifierPersonnel(*s->getPersonnelById(1), psMembre(1, "Inactif"));
    s->deletePersonnel(2);
    EXPECT_EQ(storedIds(), std::vector<std::int64_t>{1});
    EXPECT_EQ(service->getPersonnels()[0].statut, "Inactif");
}

TEST_F(PersonnelServiceTest, AFailedDrawOnAClientChangesNothing) {
    signInAs(psAdmin());
    becomeClient();
    // On a client machine the load reads this list from the repository.
    repo.personnels = {psMembre(1, "Actif")};
    auto s = staff();
    s->loadPersonnel();
    // The identifier is drawn before anything is sent, so this failure leaves no record to add to
    // the list.
    repo.failNextSequence = true;
    EXPECT_ANY_THROW(s->addPersonnel(psMembre(0, "Actif")));
    EXPECT_EQ(s->personnel().size(), 1u);
    // Cleared so that the calls checked below are those of the second addition alone.
    repo.calls.clear();
    // The answer carries the record under the field that creationPersonnel names, where creerFiche
    // looks for it.
    repo.operationAnswers[kOpCreerPersonnel] = Json{{"personnel", psMembre(2, "Actif").toJson()}};
    EXPECT_EQ(s->addPersonnel(psMembre(0, "Actif")).id, 2) << "the member as the server stored it";
    // The order matters: the record is sent under an identifier already drawn.
    EXPECT_EQ(repo.operations(), (std::vector<std::string>{"nextSequence", "runOperation"}));
    EXPECT_EQ(repo.calls[0].arguments, Json::array({"facturation", "ID_personnels"}));
    EXPECT_EQ(repo.calls[1].arguments[0], kOpCreerPersonnel);
    // The second member comes from the operation's answer, not from a reload: the repository's own
    // list still holds one.
    EXPECT_EQ(s->personnel().size(), 2u);
}

}  // namespace
}  // namespace tavrin::personnel
