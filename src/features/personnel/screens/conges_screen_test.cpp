// The leave list and its form on a real database: filters, counters, the
// card's texts, the dates the form proposes, and the writes with their
// journal entry, bars and refusals.
#include "features/personnel/screens/conges_screen.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include <fstream>

#include "core/database/isar_models/personnel/conge_isar.h"
#include "core/theme/lumo_badge.h"
#include "features/personnel/screens/personnel_screens_test_fixture.h"
#include "features/personnel/services/conge_service.h"
#include "platform/clock.h"
#include "platform/json.h"
#include "platform/sqlite.h"
#include "scoped_time_zone.h"

namespace tavrin::personnel {
namespace {

using staff_screens_testing::PersonnelScreensTest;

// Each test starts with an admin signed in at 10:00 on Monday 2 June 2025, Paris time, so every
// date below can be worked out by hand.
class CongesScreenTest : public PersonnelScreensTest {
protected:
    // The time and user are set after the base's own set up, so they are the ones a test body
    // starts from.
    void SetUp() override {
        PersonnelScreensTest::SetUp();
        clock->set(DateTime::local(2025, 6, 2, 10, 0));  // a Monday
        signInAs(admin());
    }
    // Stores a leave straight through the service, with no form or notice involved. The default
    // status is active even for past dates, which lets a test watch what loading the screen does
    // to it. The value returned is the one built here, not one read back.
    Conge leave(std::int64_t id, std::int64_t pid, DateTime debut, DateTime fin, StatutConge s = StatutConge::actif,
                TypeConge t = TypeConge::congesPayes, DateTime creation = DateTime::local(2025, 1, 1)) {
        Conge c{.id = id, .personnelId = pid, .type = t, .dateDebut = debut, .dateFin = fin, .statut = s, .dateCreation = creation};
        service->addConge(c);
        return c;
    }
    // The tests read cards and counters as soon as this returns, so settle() has to let the load
    // finish first.
    CongesScreen* screen() {
        auto* s = new CongesScreen(services());
        stack->push(s);
        settle();
        return s;
    }
    // Keeps the order of the input, so comparing ids checks the sort as well as the selection.
    static std::vector<std::int64_t> ids(const std::vector<Conge>& v) {
        std::vector<std::int64_t> out;
        for (const auto& c : v) out.push_back(c.id);
        return out;
    }
    // Null when the leave has no card, for example when a filter hides it.
    QWidget* card(CongesScreen* s, std::int64_t id) { return s->findChild<QWidget*>(QStringLiteral("congeCard_%1").arg(id)); }
    // The ASSERT leaves only this helper when the button is missing; the calling test carries on,
    // and its next checks fail as well.
    void press(QWidget* dialog, const char* name) {
        auto* b = dialog->findChild<QPushButton*>(QString::fromUtf8(name));
        ASSERT_TRUE(b) << name;
        b->click();
        settle();
    }

    // As a member it is built before SetUp() runs, so the local times set there are already read
    // in this zone.
    tavrin::testing::ScopedTimeZone paris{"Europe/Paris"};
};

// The first half calls congesFiltered() on plain vectors; the second goes through the screen and
// its stored leaves.
TEST_F(CongesScreenTest, FiltersApplyInOrderAndTheCountersIgnoreThem) {
    const std::vector<Personnel> staff{{.id = 1, .nom = "Durand", .prenom = "Ana", .statut = "Actif"},
                                       {.id = 2, .nom = "Martin", .prenom = "Ben", .statut = "Actif"}};
    const DateTime j = DateTime::local(2025, 6, 10);
    // Creation days run 1, 3, 2, 4 January, so the input is not in sorted order: newest first
    // gives 4, 2, 3, 1. Leave 3 belongs to member 9, who is not in the staff.
    const std::vector<Conge> all{
        {.id = 1, .personnelId = 1, .type = TypeConge::maladie, .dateDebut = j, .dateFin = j, .dateCreation = DateTime::local(2025, 1, 1)},
        {.id = 2, .personnelId = 2, .type = TypeConge::congesPayes, .dateDebut = j, .dateFin = j, .statut = StatutConge::termine,
         .dateCreation = DateTime::local(2025, 1, 3)},
        {.id = 3, .personnelId = 9, .type = TypeConge::maladie, .dateDebut = j, .dateFin = j, .dateCreation = DateTime::local(2025, 1, 2)},
        {.id = 4, .personnelId = 2, .type = TypeConge::maladie, .dateDebut = j, .dateFin = j, .statut = StatutConge::annule,
         .dateCreation = DateTime::local(2025, 1, 4)},
    };
    struct Case {
        const char* what;
        CongeFilters f;
        std::vector<std::int64_t> expected;
    };
    // With no search, leave 3 stays despite its unknown member. A single space is a real search,
    // found in any "first last" name, so only leave 3 drops out. "MARTIN" gives nothing because
    // leaves 2 and 4 are finished and cancelled, and afficherAnnules is off; "ana" finding "Ana"
    // shows the folding.
    const std::vector<Case> cases{
        {"active only, newest first", {}, {3, 1}},
        {"every leave", {.afficherAnnules = true}, {4, 2, 3, 1}},
        {"type", {.type = TypeConge::congesPayes, .afficherAnnules = true}, {2}},
        {"one space keeps the known members", {.search = " ", .afficherAnnules = true}, {4, 2, 1}},
        {"search folded", {.search = "MARTIN"}, {}},
        {"search with type", {.search = "ana", .type = TypeConge::maladie}, {1}},
    };
    for (const auto& c : cases) EXPECT_EQ(ids(congesFiltered(all, staff, c.f)), c.expected) << c.what;

    addMember(1, "Ana", "Durand");
    leave(1, 1, DateTime::local(2025, 6, 3), DateTime::local(2025, 6, 4));  // tomorrow: in progress and planned
    leave(2, 1, DateTime::local(2025, 5, 1), DateTime::local(2025, 5, 2));  // ends at load
    leave(3, 7, DateTime::local(2025, 7, 1), DateTime::local(2025, 7, 4), StatutConge::annule);
    auto* s = screen();
    // None of the stored leaves has this type, so the list is empty while the counters still cover
    // all three. Leave 1 counts in two of them, and the cancelled leave 3 only in the total.
    s->setTypeFilter(TypeConge::maladie);
    EXPECT_TRUE(s->shown().empty());
    EXPECT_EQ(label(s, "countEnCours"), "1");
    EXPECT_EQ(label(s, "countPlanifies"), "1");
    EXPECT_EQ(label(s, "countTermines"), "1");
    EXPECT_EQ(label(s, "countTotal"), "3");
    EXPECT_EQ(label(s, "congesEmpty"), "Aucun congé trouvé");
    s->setTypeFilter(std::nullopt);
    // The switch brings back finished leaves as well as cancelled ones, hence three cards.
    s->setAfficherAnnules(true);
    EXPECT_EQ(s->shown().size(), 3u);
    EXPECT_EQ(card(s, 1)->findChild<LumoBadge*>()->label(), "En cours");
    EXPECT_EQ(card(s, 2)->findChild<LumoBadge*>()->label(), "Terminé");
    EXPECT_EQ(label(card(s, 3), "congeName"), "Employé inconnu");
    EXPECT_EQ(label(card(s, 3), "congePoste"), "");
    EXPECT_FALSE(card(s, 3)->findChild<QToolButton*>("congeMenu")) << "a cancelled leave has no menu";
    // Only the end date carries the year, and the length counts both ends: 3 and 4 June make 2.
    EXPECT_EQ(label(card(s, 1), "congePeriode"), "03/06 → 04/06/2025");
    EXPECT_EQ(label(card(s, 1), "congeDuree"), "2 jour(s)");
}

TEST_F(CongesScreenTest, TheFormProposesTomorrowAndCountsWorkingDays) {
    const std::vector<Personnel> staff{{.id = 1, .nom = "Durand", .prenom = "Ana", .statut = "Actif"},
                                       {.id = 2, .nom = "Martin", .prenom = "Ben", .statut = "Inactif"}};
    std::optional<DateTime> nextPick;
    // Stands in for the calendar: each pick returns whatever nextPick holds at that moment.
    auto picker = [&](QWidget*, const DateTime&, const DateTime&, const DateTime&) { return nextPick; };
    std::vector<Conge> saved;
    auto open = [&](std::optional<Conge> c = std::nullopt) {
        return new AddEditCongeDialog(c, staff, [&](const Conge& b) { saved.push_back(b); }, picker);
    };
    {
        std::unique_ptr<AddEditCongeDialog> d(open());
        EXPECT_EQ(d->findChild<QComboBox*>("congePersonnel")->count(), 1) << "only \"Actif\" is offered";
        d->save();
        settle();
        EXPECT_TRUE(saved.empty());
        // isHidden() reads the label's own flag; isVisible() would also need the dialog itself to
        // be on screen.
        EXPECT_FALSE(d->findChild<QLabel*>("congePersonnelError")->isHidden());
        d->selectPersonnel(1);
        EXPECT_EQ(label(d.get(), "congeJours"), "2 jour(s) ouvré(s)");
        d->setMotif("   ");
        d->save();
        settle();
        ASSERT_EQ(saved.size(), 1u);
        EXPECT_EQ(saved[0].id, 0);
        // The proposal is now plus one and plus two days, and it keeps the time of day.
        EXPECT_EQ(saved[0].dateDebut, DateTime::local(2025, 6, 3, 10, 0));
        EXPECT_EQ(saved[0].dateFin, DateTime::local(2025, 6, 4, 10, 0));
        EXPECT_EQ(saved[0].motif, "   ") << "as typed";
        EXPECT_EQ(d->result(), QDialog::Accepted);
    }
    struct Case {
        const char* what;
        DateTime now;
        // Left empty, the date is not picked and the proposal stands.
        std::optional<DateTime> start, end;
        const char* days;
        DateTime debut, fin;
    };
    // Thursday 5 June proposes Friday and Saturday, so one working day. In the second case the
    // proposed start is 3 June at 10:00, so an end picked at midnight that day lies before it, and
    // the start moves to the day before the new end. A start past the end pulls the end onto the
    // same day. Only weekends are left out: Monday 9 June counts, although it is Whit Monday.
    const std::vector<Case> cases{
        {"Thursday", DateTime::local(2025, 6, 5, 9, 0), {}, {}, "1", DateTime::local(2025, 6, 6, 9, 0), DateTime::local(2025, 6, 7, 9, 0)},
        {"end before start moves the start", DateTime::local(2025, 6, 2, 10, 0), {}, DateTime::local(2025, 6, 3), "2",
         DateTime::local(2025, 6, 2), DateTime::local(2025, 6, 3)},
        {"start after the end moves the end", DateTime::local(2025, 6, 2, 10, 0), DateTime::local(2025, 6, 9), {}, "1",
         DateTime::local(2025, 6, 9), DateTime::local(2025, 6, 9)},
        {"Saturday to Sunday", DateTime::local(2025, 6, 2, 10, 0), DateTime::local(2025, 6, 7), DateTime::local(2025, 6, 8), "0",
         DateTime::local(2025, 6, 7), DateTime::local(2025, 6, 8)},
        {"Friday to Monday", DateTime::local(2025, 6, 2, 10, 0), DateTime::local(2025, 6, 6), DateTime::local(2025, 6, 9), "2",
         DateTime::local(2025, 6, 6), DateTime::local(2025, 6, 9)},
    };
    for (const auto& c : cases) {
        // The clock is set before the form opens, because the proposed dates are taken from it.
        clock->set(c.now);
        std::unique_ptr<AddEditCongeDialog> d(open());
        if (c.start) {
            nextPick = c.start;
            d->pickStart();
        }
        if (c.end) {
            nextPick = c.end;
            d->pickEnd();
        }
        EXPECT_EQ(label(d.get(), "congeJours"), QString::fromUtf8(c.days) + " jour(s) ouvré(s)") << c.what;
        EXPECT_EQ(d->dateDebut(), c.debut) << c.what;
        EXPECT_EQ(d->dateFin(), c.fin) << c.what;
    }
    nextPick.reset();
    // An edit keeps id and status and renews the rest.
    clock->set(DateTime::local(2025, 6, 2, 11, 0));
    // Member 2 is "Inactif", so a new form would not offer him.
    Conge edited{.id = 5, .personnelId = 2, .type = TypeConge::formation, .dateDebut = DateTime::local(2025, 6, 10),
                 .dateFin = DateTime::local(2025, 6, 11), .motif = "x", .statut = StatutConge::termine,
                 .dateCreation = DateTime::local(2024, 1, 1), .notificationEnvoyee = true, .notificationChannel = "email"};
    std::unique_ptr<AddEditCongeDialog> d(open(edited));
    d->setMotif("");
    d->save();
    settle();
    ASSERT_EQ(saved.size(), 2u);
    const Conge& b = saved.back();
    EXPECT_EQ(b.id, 5);
    EXPECT_EQ(b.statut, StatutConge::termine);
    EXPECT_EQ(b.personnelId, 2) << "a member no longer offered stays";
    EXPECT_EQ(b.type, TypeConge::formation);
    // An empty reason is stored as none, whereas the three spaces above were kept.
    EXPECT_FALSE(b.motif);
    // Saving an edit clears the mark of the earlier notice, so the changed leave counts as not yet
    // notified.
    EXPECT_FALSE(b.notificationEnvoyee);
    EXPECT_FALSE(b.notificationChannel);
    // The renewed creation time also moves an edited leave to the top of the list, which sorts on
    // it.
    EXPECT_EQ(b.dateCreation, DateTime::local(2025, 6, 2, 11, 0));
}

TEST_F(CongesScreenTest, WritesStoreJournalAndReportTheirRefusals) {
    addMember(1, "Ana", "Durand");
    leave(1, 1, DateTime::local(2025, 6, 10), DateTime::local(2025, 6, 12));
    leave(2, 1, DateTime::local(2025, 6, 20), DateTime::local(2025, 6, 21));
    leave(7, 1, DateTime::local(2025, 6, 22), DateTime::local(2025, 6, 23));
    auto* s = screen();
    std::vector<std::int64_t> noticed;
    // Answers at once as if an email had gone out, so the flow runs on to marking the leave
    // without opening a notice.
    s->setNoticeRunner([&](QWidget*, const Personnel&, const Conge& c, std::function<void(std::optional<std::string>)> done) {
        noticed.push_back(c.id);
        done(std::string("email"));
    });

    auto* add = s->showAddDialog();
    add->selectPersonnel(1);
    add->save();
    settle();
    ASSERT_EQ(noticed, std::vector<std::int64_t>{8}) << "the new leave, after 1, 2 and 7";
    ASSERT_TRUE(card(s, 8));
    EXPECT_EQ(label(card(s, 8), "congeNotice"), "Notifié par Email le 02/06/2025 à 10:00");

    // "Non" does nothing; the red button cancels and says so.
    press(s->cancelConge(1), "confirmNo");
    EXPECT_EQ(s->service().getCongeById(1)->statut, StatutConge::actif);
    press(s->cancelConge(1), "confirmYes");
    // Cancelling changes the status and keeps the row: 1, 2, 7 and 8 are all still stored.
    EXPECT_EQ(service->getConges().size(), 4u);
    EXPECT_EQ(s->service().getCongeById(1)->statut, StatutConge::annule);
    EXPECT_EQ(message(), "Congé annulé");

    press(s->deleteConge(2), "confirmYes");
    EXPECT_EQ(message(), "Congé supprimé");
    EXPECT_FALSE(s->service().getCongeById(2));
    std::ifstream in(journal.file());
    const Json entries = Json::parse(in);
    // One entry in all: the add and the cancel before it wrote none, only the deletion did.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["collection"], "conges");
    EXPECT_EQ(entries[0]["recordId"], "2");
    EXPECT_EQ(entries[0]["userId"], "boss");
    EXPECT_TRUE(!entries[0].contains("recordNom") || entries[0]["recordNom"].is_null());

    // A refused write: the form stays open with its values, the page keeps its list.
    const std::string table = quoteIdentifier(CongeIsar::schema().name());
    // The triggers make SQLite itself refuse the write, so the real error path runs. Both updates
    // and inserts are blocked, which covers a save done either way.
    db().withWriteConnection([&](SqliteConnection& c) {
        c.exec("CREATE TRIGGER refus_conges_ecran BEFORE UPDATE ON " + table + " BEGIN SELECT RAISE(ABORT, 'refus'); END;");
        c.exec("CREATE TRIGGER refus_conges_ajout BEFORE INSERT ON " + table + " BEGIN SELECT RAISE(ABORT, 'refus'); END;");
    });
    // QPointer turns null if the dialog is deleted, so the check after the save can tell an open
    // form from a destroyed one.
    QPointer<AddEditCongeDialog> form(s->showEditDialog(*s->service().getCongeById(7)));
    form->setMotif("nouveau");
    form->save();
    settle();
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(label(form, "congeSaveError").startsWith("Erreur: "));
    EXPECT_EQ(form->built().motif, "nouveau");
    form->reject();
    settle();
    press(s->cancelConge(7), "confirmYes");
    EXPECT_TRUE(message().startsWith("Erreur: "));
    EXPECT_EQ(s->service().getCongeById(7)->statut, StatutConge::actif);
    // Leaves 7 and 8 remain: 1 is cancelled and hidden, 2 is deleted, and the refused cancel left
    // 7 in place.
    EXPECT_EQ(s->shown().size(), 2u);
}

}  // namespace
}  // namespace tavrin::personnel
