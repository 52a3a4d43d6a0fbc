/*
 * These tests pin down how a Conge is read from and written to JSON, copied, measured in weekdays
 * and placed in time against the current clock. Two scope objects replace process-wide state for
 * the length of a block: one installs a ManualClock, the other changes the TZ variable. Most cases
 * start from congeDu or a small JSON document and alter one thing, so a failure points at one
 * rule. The expected values are literals, many of them sitting on a boundary such as a start
 * instant or a clock change.
 */
#include "features/personnel/models/conge.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "platform/clock.h"

namespace tavrin::personnel {
namespace {

using namespace std::chrono_literals;

// Leaving the scope installs a null instance rather than the clock that was there before, so
// scopes must follow one another and not nest: an inner one would take the outer clock away with
// it.
class CongeClockScope {
public:
    explicit CongeClockScope(DateTime t) : clock_(std::make_shared<ManualClock>(t)) { Clock::setInstance(clock_); }
    ~CongeClockScope() { Clock::setInstance(nullptr); }
    ManualClock& clock() { return *clock_; }

private:
    std::shared_ptr<ManualClock> clock_;
};

// Runs the scope under another system time zone.
class CongeZoneScope {
public:
    explicit CongeZoneScope(const char* tz) {
        // The old value is copied into a string because the pointer from getenv may stop being
        // valid once setenv changes the variable.
        if (const char* old = std::getenv("TZ")) old_ = old;
        setenv("TZ", tz, 1);
        // tzset makes the C library take up the new TZ value; the destructor calls it again after
        // restoring.
        tzset();
    }
    ~CongeZoneScope() {
        // An empty old_ means TZ was not set at all, so the variable is removed instead of being
        // given a value.
        if (old_) {
            setenv("TZ", old_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    std::optional<std::string> old_;
};

// Fields not named here take their defaults, and dateCreation therefore comes from the clock at
// the time of the call.
Conge congeDu(DateTime debut, DateTime fin, StatutConge statut = StatutConge::actif) {
    return Conge{.id = 1, .personnelId = 2, .type = TypeConge::congesPayes, .dateDebut = debut, .dateFin = fin,
                 .statut = statut};
}

TEST(CongeTest, MinimalDocumentReadsFallbacks) {
    // The clock is fixed before the read because the document has no dateCreation, and the missing
    // date is filled with the current time.
    CongeClockScope clock(DateTime::local(2024, 5, 2, 9, 30));
    Conge c = Conge::fromJson(Json{{"id", 4}, {"personnelId", 9}, {"dateDebut", "2024-05-06"}, {"dateFin", "2024-05-10"}});
    EXPECT_EQ(c.type, TypeConge::autre);
    EXPECT_FALSE(c.motif);
    EXPECT_EQ(c.statut, StatutConge::actif);
    EXPECT_EQ(c.dateCreation, DateTime::local(2024, 5, 2, 9, 30));
    EXPECT_FALSE(c.notificationEnvoyee);
    EXPECT_FALSE(c.notificationChannel);
    EXPECT_FALSE(c.notificationDate);
    // A date without a time reads as local midnight.
    EXPECT_EQ(c.dateDebut, DateTime::local(2024, 5, 6));

    EXPECT_EQ(Conge{}.dateCreation, DateTime::local(2024, 5, 2, 9, 30)) << "the constructor default is the device clock";
}

TEST(CongeTest, ReaderFallsBackOnNamesButRefusesWrongKinds) {
    Json base{{"id", 4}, {"personnelId", 9}, {"dateDebut", "2024-05-06"}, {"dateFin", "2024-05-10"}};
    // A type in the wrong case, of the wrong kind or empty is not an error: it reads as autre.
    // Most other keys are stricter, as the table of bad values below shows.
    for (Json type : {Json("CongesPayes"), Json(3), Json("")}) {
        Json d = base;
        d["type"] = type;
        d["statut"] = "Actif";
        Conge c = Conge::fromJson(d);
        EXPECT_EQ(c.type, TypeConge::autre) << type.dump();
        EXPECT_EQ(c.statut, StatutConge::actif);
    }
    Json d = base;
    d["type"] = "maternite";
    d["statut"] = "annule";
    EXPECT_EQ(Conge::fromJson(d).type, TypeConge::maternite);
    EXPECT_EQ(Conge::fromJson(d).statut, StatutConge::annule);

    // Each entry spoils one key of a valid document. 12.0 is refused as an id although it is
    // whole, and an optional key such as motif may be missing but not of another kind.
    const std::vector<std::pair<const char*, Json>> bad = {
        {"id", 12.0},     {"id", nullptr},          {"personnelId", "9"},      {"dateDebut", nullptr},
        {"dateFin", 5},   {"dateFin", "demain"},    {"motif", 1},              {"notificationEnvoyee", "oui"},
        {"notificationChannel", true},               {"notificationDate", "x"}, {"dateCreation", 3},
    };
    for (const auto& [key, value] : bad) {
        // A fresh copy per entry keeps an earlier bad value from causing the exception.
        Json b = base;
        b[key] = value;
        EXPECT_THROW(Conge::fromJson(b), JsonReadError) << key << " = " << value.dump();
    }
}

TEST(CongeTest, JsonRoundTripKeepsZonesAndOrder) {
    // The dates mix both zones and precisions on purpose: UTC ends in Z while local time has no
    // suffix, and the 7 microseconds of dateFin lengthen the fraction from three digits to six
    // (.000007).
    Conge c{.id = 3, .personnelId = 8, .type = TypeConge::formation, .dateDebut = DateTime::utc(2024, 5, 6, 8),
            .dateFin = DateTime::local(2024, 5, 10, 18, 0, 0, 0, 7), .motif = "Stage", .statut = StatutConge::termine,
            .dateCreation = DateTime::utc(2024, 4, 1), .notificationEnvoyee = true, .notificationChannel = "email",
            .notificationDate = DateTime::local(2024, 4, 2, 10)};
    Json j = c.toJson();
    EXPECT_EQ(json::dumpCompact(j),
              R"({"id":3,"personnelId":8,"type":"formation","dateDebut":"2024-05-06T08:00:00.000Z",)"
              R"("dateFin":"2024-05-10T18:00:00.000007","motif":"Stage","statut":"termine",)"
              R"("dateCreation":"2024-04-01T00:00:00.000Z","notificationEnvoyee":true,"notificationChannel":"email",)"
              R"("notificationDate":"2024-04-02T10:00:00.000"})");
    // Equality here needs the zone and the microseconds to survive the text form.
    EXPECT_EQ(Conge::fromJson(j), c);
    Json nulls = congeDu(DateTime::local(2024, 1, 1), DateTime::local(2024, 1, 2)).toJson();
    // Absent values are written as null, so the number of keys stays 11 whatever is filled in.
    EXPECT_EQ(nulls.size(), 11u);
    EXPECT_TRUE(nulls["motif"].is_null());
    EXPECT_TRUE(nulls["notificationDate"].is_null());
    // enumToString puts the type name in front; the JSON form above holds the bare name.
    EXPECT_EQ(enumToString(TypeConge::sanssolde), "TypeConge.sanssolde");
    EXPECT_EQ(enumToString(StatutConge::termine), "StatutConge.termine");
}

TEST(CongeTest, CopyWithReplacesOnlyWhatItIsGiven) {
    Conge c = congeDu(DateTime::local(2024, 5, 6), DateTime::local(2024, 5, 10)).copyWith(
        {.notificationEnvoyee = true, .notificationChannel = "whatsapp", .notificationDate = DateTime::local(2024, 5, 1)});
    // The second copy names two fields, which shows that values set by the first one are carried
    // over.
    Conge again = c.copyWith({.id = 9, .statut = StatutConge::annule});
    EXPECT_EQ(again.id, 9);
    EXPECT_EQ(again.statut, StatutConge::annule);
    EXPECT_EQ(again.notificationChannel, "whatsapp") << "a channel not given is kept";
    EXPECT_EQ(again.notificationDate, DateTime::local(2024, 5, 1));
    EXPECT_EQ(again.dateDebut, c.dateDebut);
    EXPECT_EQ(again.type, c.type);
}

// The count behaves like a cursor moving from debut by one day at a time while it is not past fin,
// counting Monday to Friday. From Monday 6 May 10:00 to Friday 10 May 09:00 it stops after
// Thursday, since Friday 10:00 is past the end, and gives 4. In the last case the cursor meets
// Saturday, Sunday and Monday at 23:00 UTC, which gives 1; read in a zone ahead of UTC, the same
// instants could fall on Sunday, Monday and Tuesday and give 2.
TEST(CongeTest, NombreJoursCountsWeekdaysOfTheCursor) {
    struct Case {
        DateTime debut, fin;
        double jours;
    };
    // 6 May 2024 is a Monday.
    const std::vector<Case> cases = {
        {DateTime::local(2024, 5, 6), DateTime::local(2024, 5, 10), 5.0},          // Monday to Friday
        {DateTime::local(2024, 5, 10), DateTime::local(2024, 5, 13), 2.0},         // Friday to Monday
        {DateTime::local(2024, 5, 11), DateTime::local(2024, 5, 11), 0.0},         // a Saturday alone
        {DateTime::local(2024, 5, 10), DateTime::local(2024, 5, 6), 0.0},          // reversed
        {DateTime::local(2024, 5, 6, 10), DateTime::local(2024, 5, 10, 9), 4.0},   // cursor passes Friday 09:00
        {DateTime::local(2024, 5, 6), DateTime::local(2024, 5, 6), 1.0},           // one day
        {DateTime::local(2024, 5, 6), DateTime::local(2024, 5, 19, 23), 10.0},     // two weeks
        {DateTime::utc(2024, 5, 6), DateTime::utc(2024, 5, 10), 5.0},              // UTC steps 24 hours
        {DateTime::utc(2024, 5, 11, 23), DateTime::utc(2024, 5, 13, 23), 1.0},     // UTC weekdays in UTC
    };
    for (const auto& c : cases) {
        EXPECT_EQ(congeDu(c.debut, c.fin).nombreJours(), c.jours)
            << c.debut.toIso8601String() << " - " << c.fin.toIso8601String();
    }
}

TEST(CongeTest, NombreJoursKeepsTheLastDayAcrossDaylightSavingChanges) {
    // The zone must be in place before the local dates below are built.
    CongeZoneScope zone("Europe/Paris");
    // Summer time starts on Sunday 31 March 2024 and ends on Sunday 27 October 2024.
    EXPECT_EQ(congeDu(DateTime::local(2024, 3, 28), DateTime::local(2024, 4, 5)).nombreJours(), 7.0)
        << "Thursday to the next Friday, across the spring change";
    EXPECT_EQ(congeDu(DateTime::local(2024, 3, 25), DateTime::local(2024, 4, 1)).nombreJours(), 6.0)
        << "ends on the Monday just after the change";
    // With fixed 24-hour steps the cursor would stand at 23:00 after the change, pass the end
    // before reaching the last Thursday and give 5.
    EXPECT_EQ(congeDu(DateTime::local(2024, 10, 24), DateTime::local(2024, 10, 31)).nombreJours(), 6.0)
        << "autumn: Thursday to Thursday counts each weekday once";
    // 02:30 does not exist on 31 March. If the cursor kept a time moved to 03:30, Tuesday 2 April
    // would fall past the end and the result would be 2.
    EXPECT_EQ(congeDu(DateTime::local(2024, 3, 29, 2, 30), DateTime::local(2024, 4, 2, 2, 30)).nombreJours(), 3.0)
        << "a time of day missing on the change day does not shift the next days";
}

TEST(CongeTest, EnCoursAndPlanifieAtTheirBounds) {
    const DateTime debut = DateTime::local(2024, 5, 7);
    const DateTime fin = DateTime::local(2024, 5, 9, 18);
    const Conge c = congeDu(debut, fin);
    struct Case {
        DateTime now;
        bool enCours, planifie;
    };
    // Both outer bounds of estEnCours are exclusive: exactly 24 hours before the start and exactly
    // 24 hours after the end it is false, and one microsecond inside it is true.
    const std::vector<Case> cases = {
        {debut - 24h, false, true},
        {debut - 24h + 1us, true, true},  // the 24 hours before the start: both
        {debut - 1us, true, true},
        {debut, true, false},  // planned no more at the very instant
        {fin + 24h - 1us, true, false},
        {fin + 24h, false, false},
    };
    for (const auto& k : cases) {
        CongeClockScope clock(k.now);
        EXPECT_EQ(c.estEnCours(), k.enCours) << k.now.toIso8601String();
        EXPECT_EQ(c.estPlanifie(), k.planifie) << k.now.toIso8601String();
    }
    // This clock is created after the loop because the loop's scopes reset the instance when they
    // end.
    CongeClockScope clock(debut);
    // With an active leave both calls would be true at this instant, so the false results come
    // from the state alone.
    for (StatutConge s : {StatutConge::termine, StatutConge::annule}) {
        EXPECT_FALSE(congeDu(debut, fin, s).estEnCours());
        EXPECT_FALSE(congeDu(debut + 48h, fin + 48h, s).estPlanifie());
    }
}

}  // namespace
}  // namespace tavrin::personnel
