// The leave service over a real database file, on a fixed clock in Paris:
// loading ends the leaves whose end has passed, one write at a time.
#include "features/personnel/services/conge_service.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/database/isar_models/personnel/conge_isar.h"
#include "database_service_fixture.h"
#include "platform/clock.h"
#include "platform/sqlite.h"
#include "scoped_time_zone.h"

namespace tavrin::personnel {
namespace {

// Runs the database fixture on a manual clock. The clock is installed before the base set-up and
// removed after the base tear-down, so the database service works on it for its whole life.
class CongeServiceTest : public tavrin::testing::DatabaseServiceTest {
protected:
    void SetUp() override {
        Clock::setInstance(clock);
        DatabaseServiceTest::SetUp();
    }
    void TearDown() override {
        DatabaseServiceTest::TearDown();
        Clock::setInstance(nullptr);
    }
    // Writes through the database service, behind the back of any CongeService, which sees the
    // leave only after its next load. The notification fields are filled so that a test can check
    // that ending a leave keeps them.
    Conge store(std::int64_t id, std::int64_t personnelId, DateTime debut, DateTime fin,
                StatutConge statut = StatutConge::actif) {
        Conge c{.id = id,
                .personnelId = personnelId,
                .type = TypeConge::congesPayes,
                .dateDebut = debut,
                .dateFin = fin,
                .motif = "motif " + std::to_string(id),
                .statut = statut,
                .dateCreation = DateTime::local(2025, 1, 10, 8, 30),
                .notificationEnvoyee = true,
                .notificationChannel = "email",
                .notificationDate = DateTime::local(2025, 1, 11, 9, 0)};
        service->addConge(c);
        return c;
    }
    StatutConge storedStatut(std::int64_t id) {
        for (const auto& c : service->getConges())
            if (c.id == id) return c.statut;
        // Marks the test as failed; the value returned after it only satisfies the signature.
        ADD_FAILURE() << "no leave " << id;
        return StatutConge::annule;
    }

    // Must stay above the clock: members are initialised in order, and the clock's local time has
    // to be computed in this zone.
    tavrin::testing::ScopedTimeZone paris{"Europe/Paris"};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(DateTime::local(2025, 6, 2, 9, 0));
};

// At 09:00 on 2 June, leaves 1 and 4 are over and get ended, leave 2 runs until the 3rd, leave 3
// is over but cancelled and so stays cancelled, and leave 5 starts in July.
TEST_F(CongeServiceTest, LoadingEndsWhatHasEndedAndKeepsEveryOtherField) {
    const auto aujourdhui = store(1, 7, DateTime::local(2025, 5, 26), DateTime::local(2025, 6, 2));
    store(2, 7, DateTime::local(2025, 5, 30), DateTime::local(2025, 6, 3));
    store(3, 8, DateTime::local(2025, 4, 1), DateTime::local(2025, 4, 5), StatutConge::annule);
    const auto ancien = store(4, 7, DateTime::local(2025, 3, 1), DateTime::local(2025, 3, 10));
    store(5, 8, DateTime::local(2025, 7, 1), DateTime::local(2025, 7, 10));

    // Starts from an empty list: the constructor reads nothing, so the counts stay at zero
    // although five leaves are stored.
    CongeService conges({}, *service);
    EXPECT_EQ(conges.totalConges(), 0);
    EXPECT_EQ(conges.congesEnCours(), 0);
    conges.loadConges();

    EXPECT_EQ(storedStatut(1), StatutConge::termine) << "ends at 00:00 of its last day";
    EXPECT_EQ(storedStatut(2), StatutConge::actif);
    EXPECT_EQ(storedStatut(3), StatutConge::annule);
    EXPECT_EQ(storedStatut(4), StatutConge::termine);
    EXPECT_EQ(storedStatut(5), StatutConge::actif);

    const auto list = conges.conges();
    std::vector<std::int64_t> order;
    for (const auto& c : list) order.push_back(c.id);
    // The starts are 1 July, 30 May, 26 May, 1 April and 1 March, which gives 5, 2, 1, 3, 4;
    // ending 1 and 4 does not move them.
    EXPECT_EQ(order, (std::vector<std::int64_t>{5, 2, 1, 3, 4})) << "latest start first, kept";
    // Compared as a whole record, so any field lost while ending the leave would show, in the
    // loaded list here and in the database below.
    EXPECT_EQ(*conges.getCongeById(1), aujourdhui.copyWith({.statut = StatutConge::termine}));
    for (const auto& c : service->getConges())
        if (c.id == 4) {
            EXPECT_EQ(c, ancien.copyWith({.statut = StatutConge::termine}));
        }

    EXPECT_EQ(conges.totalConges(), 5);
    EXPECT_EQ(conges.congesEnCours(), 1) << "only leave 2, still active";
    EXPECT_EQ(conges.congesTermines(), 2);
    EXPECT_EQ(conges.congesPlanifies(), 1);

    std::vector<std::int64_t> du7;
    for (const auto& c : conges.getCongesForPersonnel(7)) du7.push_back(c.id);
    // Leaves 3 and 5 belong to member 8 and drop out; the rest keep the latest start first.
    EXPECT_EQ(du7, (std::vector<std::int64_t>{2, 1, 4}));
    EXPECT_TRUE(conges.getCongesForPersonnel(99).empty());
}

// All three leaves are over, and loading handles them by latest start: 2 (10 May), 1 (1 May), 3 (1
// April). The write for leave 1 is refused, so 2 is already ended, 1 stays active and 3 is never
// reached.
TEST_F(CongeServiceTest, AFailedEndingEmptiesTheListAndKeepsTheEndingsBeforeIt) {
    store(1, 7, DateTime::local(2025, 5, 1), DateTime::local(2025, 5, 3));  // handled second
    store(2, 7, DateTime::local(2025, 5, 10), DateTime::local(2025, 5, 12));  // handled first
    store(3, 7, DateTime::local(2025, 4, 1), DateTime::local(2025, 4, 3));
    const std::string table = quoteIdentifier(CongeIsar::schema().name());
    // Updates and inserts are both refused for leave 1, so its ending fails whichever of the two
    // the write uses. The triggers come after the three leaves are stored, or leave 1 could not
    // have been inserted.
    db().withWriteConnection([&](SqliteConnection& c) {
        c.exec("CREATE TRIGGER refus_conge_u BEFORE UPDATE ON " + table +
               " WHEN NEW.businessId = 1 BEGIN SELECT RAISE(ABORT, 'refus'); END;");
        c.exec("CREATE TRIGGER refus_conge_i BEFORE INSERT ON " + table +
               " WHEN NEW.businessId = 1 BEGIN SELECT RAISE(ABORT, 'refus'); END;");
    });
    CongeService conges({}, *service);
    conges.loadConges();
    EXPECT_EQ(conges.totalConges(), 0);
    EXPECT_EQ(storedStatut(2), StatutConge::termine);
    EXPECT_EQ(storedStatut(1), StatutConge::actif);
    EXPECT_EQ(storedStatut(3), StatutConge::actif) << "nothing after the failure";
}

TEST_F(CongeServiceTest, WritesDrawIdsAndChangeOnlyLoadedLeaves) {
    CongeService conges({}, *service);
    // The id 42, the cancelled status and the 2020 creation date are all there to be overridden:
    // the stored leave has to come back with a drawn id, active and dated by the clock.
    Conge demande{.id = 42, .personnelId = 7, .type = TypeConge::maladie, .dateDebut = DateTime::local(2025, 6, 10),
                  .dateFin = DateTime::local(2025, 6, 12), .statut = StatutConge::annule,
                  .dateCreation = DateTime::local(2020, 1, 1)};
    const Conge premier = conges.addConge(demande);
    EXPECT_EQ(premier.id, 1) << "the first of an empty database";
    EXPECT_EQ(premier.statut, StatutConge::actif);
    EXPECT_TRUE(premier.dateCreation.isAtSameMomentAs(DateTime::local(2025, 6, 2, 9, 0))) << "the application clock";
    store(2, 7, DateTime::local(2025, 6, 20), DateTime::local(2025, 6, 21));
    store(7, 7, DateTime::local(2025, 6, 20), DateTime::local(2025, 6, 21), StatutConge::termine);
    conges.loadConges();
    // The next id follows the highest one stored, so the gap from 3 to 6 is not filled.
    EXPECT_EQ(conges.addConge(demande).id, 8) << "after 1, 2 and 7";
    // Leaves 1, 2 and 7 from the load, plus the new 8.
    EXPECT_EQ(conges.totalConges(), 4);
    EXPECT_EQ(conges.conges().back().id, 8) << "appended";

    // Gone, or no longer active: refused with the reason, nothing stored moves.
    const auto avant = service->getConges();
    // Returns the message of the exception, or "accepté" when nothing was thrown, so one
    // comparison checks both the refusal and its reason.
    const auto refus = [](const std::function<void()>& f) -> std::string {
        try {
            f();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "accepté";
    };
    Conge absent = demande.copyWith({.id = 99});
    Conge absentEdite = absent;
    // The edited copy has to differ from its base, so that there is a change to apply to a leave
    // that is not stored.
    absentEdite.motif = "Autre motif";
    EXPECT_NE(refus([&] { conges.modifierConge(absent, absentEdite); }), "accepté");
    // Called without the helper because an id that is not loaded is ignored rather than refused.
    conges.marquerNotificationEnvoyee(99, "email");
    EXPECT_EQ(refus([&] { conges.annulerConge(7); }), "Ce congé est terminé : il ne peut plus être annulé");
    EXPECT_EQ(refus([&] { conges.annulerConge(99); }), "Ce congé a été supprimé entre-temps");
    // The whole stored list is compared, so none of the attempts above may have altered any leave.
    EXPECT_EQ(service->getConges(), avant);
    EXPECT_EQ(conges.getCongeById(7)->statut, StatutConge::termine);

    // The second cancellation below is refused by the stored status that this first one wrote.
    conges.annulerConge(8);
    EXPECT_EQ(storedStatut(8), StatutConge::annule);
    EXPECT_EQ(refus([&] { conges.annulerConge(8); }), "Ce congé est déjà annulé");
    // Moves the clock past the creation time, so the notification date can only match if it was
    // read at the moment of marking.
    clock->set(DateTime::local(2025, 6, 3, 14, 5));
    conges.marquerNotificationEnvoyee(1, "whatsapp");
    const Conge marque = *conges.getCongeById(1);
    EXPECT_TRUE(marque.notificationEnvoyee);
    EXPECT_EQ(marque.notificationChannel, "whatsapp");
    EXPECT_TRUE(marque.notificationDate->isAtSameMomentAs(DateTime::local(2025, 6, 3, 14, 5)));
    conges.deleteConge(2);
    EXPECT_FALSE(conges.getCongeById(2));
    // Leaves 1, 7 and 8 remain.
    EXPECT_EQ(service->countConges(), 3);

    // A refused write leaves the list as it was.
    const std::string table = quoteIdentifier(CongeIsar::schema().name());
    // This trigger has no condition, so every update of a leave is refused from here on.
    db().withWriteConnection([&](SqliteConnection& c) {
        c.exec("CREATE TRIGGER refus_conge_w BEFORE UPDATE ON " + table + " BEGIN SELECT RAISE(ABORT, 'refus'); END;");
    });
    EXPECT_ANY_THROW(conges.annulerConge(1));
    // The exception left annulerConge() before the loaded leave was replaced, so leave 1 still
    // reads as active.
    EXPECT_EQ(conges.getCongeById(1)->statut, StatutConge::actif);
}

}  // namespace
}  // namespace tavrin::personnel
