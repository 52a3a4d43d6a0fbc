/*
 * Pins the JSON form, the duration text, the lateness rule and the local-day rule of Activite with
 * GoogleTest. The JSON tests start from one minimal document, built afresh by activiteSampleJson
 * and altered where needed, while the time rules use activiteEntre, which sets little more than
 * two dates and a status. Rules that depend on now are checked mainly through the overloads that
 * take a DateTime. The overloads without one read a ManualClock installed as the shared Clock, and
 * the local-day test also fixes TZ, so both settings are put back before a test ends.
 */
#include "features/crm/models/activite.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "platform/clock.h"

namespace tavrin::crm {
namespace {

// Leaves the optional keys out, so a test can see what their absence reads as. The start and end
// carry no zone and read as local time, whereas dateCreation ends in Z and reads as UTC.
Json activiteSampleJson() {
    return Json{{"id", "a1"},
                {"titre", "Visite chantier"},
                {"type", "visite"},
                {"statut", "planifie"},
                {"priorite", "normale"},
                {"dateDebut", "2024-03-10T09:00:00.000"},
                {"dateFin", "2024-03-10T10:30:00.000"},
                {"dateCreation", "2024-03-01T08:00:00.000Z"},
                {"creePar", "Marie"}};
}

// Designated initialisers must follow the order in which Activite declares its members; those left
// out keep their defaults. The two dates are not compared, so a negative span can be built.
Activite activiteEntre(DateTime debut, DateTime fin, StatutActivite statut = StatutActivite::planifie) {
    return Activite{.id = "a", .titre = "t", .type = TypeActivite::appel, .statut = statut, .dateDebut = debut,
                    .dateFin = fin, .creePar = "x"};
}

// Sets TZ for one test and puts back what was there.
class ActiviteZoneScope {
public:
    explicit ActiviteZoneScope(const char* tz) {
        // Copied into a string because setenv may invalidate the pointer that getenv returned.
        if (const char* old = std::getenv("TZ")) old_ = old;
        setenv("TZ", tz, 1);
        // setenv changes just the environment; tzset makes the C library take up the new zone.
        tzset();
    }
    ~ActiviteZoneScope() {
        if (old_) {
            setenv("TZ", old_->c_str(), 1);
        } else {
            // An empty TZ is not the same as an unset one, so a variable that was absent is
            // removed again.
            unsetenv("TZ");
        }
        tzset();
    }

private:
    // Empty when TZ was not set at construction.
    std::optional<std::string> old_;
};

TEST(ActiviteTest, MinimalDocumentReadsNoReminderAndNotAllDay) {
    Activite a = Activite::fromJson(activiteSampleJson());
    EXPECT_EQ(a.type, TypeActivite::visite);
    EXPECT_FALSE(a.journeeEntiere);
    EXPECT_FALSE(a.rappelActive);
    EXPECT_FALSE(a.rappelMinutesAvant);
    EXPECT_FALSE(a.dateModification);
    EXPECT_TRUE(a.dateCreation.isUtc());
    EXPECT_FALSE(a.dateDebut.isUtc());

    Json j = activiteSampleJson();
    // An offset is converted to UTC on reading: 09:00 at +01:00 is held as 08:00 UTC.
    j["dateDebut"] = "2024-03-10T09:00:00+01:00";
    // The optional must hold 0 here, whereas the absent key above left it empty; a test by value
    // instead of presence would mix them up.
    j["rappelMinutesAvant"] = 0;
    j["dateModification"] = nullptr;
    a = Activite::fromJson(j);
    EXPECT_TRUE(a.dateDebut.isUtc());
    EXPECT_EQ(a.dateDebut, DateTime::utc(2024, 3, 10, 8));
    EXPECT_EQ(a.rappelMinutesAvant, 0);
    EXPECT_EQ(a.toJson()["rappelMinutesAvant"], 0);
}

// Each case spoils one key of a document that otherwise reads, so the throw comes from that key.
// Enumeration names are case-sensitive, 15.0 is refused although it is whole, and 1 does not pass
// for true.
TEST(ActiviteTest, StrictReadsFail) {
    struct Case {
        const char* key;
        Json value;
    };
    const std::vector<Case> cases = {
        {"type", "Appel"},         {"type", ""},          {"type", nullptr},      {"statut", "EnCours"},
        {"statut", "en_cours"},    {"priorite", "Urgent"}, {"priorite", "normal"}, {"priorite", 1},
        {"rappelMinutesAvant", 15.0}, {"rappelMinutesAvant", "15"}, {"dateModification", ""},
        {"dateDebut", nullptr},    {"dateFin", "demain"}, {"id", nullptr},        {"titre", 3},
        {"creePar", nullptr},      {"journeeEntiere", 1}, {"rappelActive", "oui"}, {"lieu", 5},
    };
    for (const auto& c : cases) {
        Json j = activiteSampleJson();
        j[c.key] = c.value;
        EXPECT_THROW(Activite::fromJson(j), JsonReadError) << c.key << " = " << c.value.dump();
    }
    // A missing key is a case of its own beside the null one above.
    Json j = activiteSampleJson();
    j.erase("type");
    EXPECT_THROW(Activite::fromJson(j), JsonReadError);
    // Counter-check: the same document with a valid type reads.
    j = activiteSampleJson();
    j["type"] = "appel";
    EXPECT_EQ(Activite::fromJson(j).type, TypeActivite::appel);
}

TEST(ActiviteTest, WriterPutsAllKeysInOrder) {
    Activite a = Activite::fromJson(activiteSampleJson());
    Json j = a.toJson();
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    // The list is not alphabetical, so Json has to keep insertion order for this to hold.
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "id", "titre", "description", "type", "statut", "priorite", "dateDebut", "dateFin",
                        "journeeEntiere", "contactId", "contactNom", "clientId", "clientNom", "prospectId",
                        "prospectNom", "assigneA", "assigneParNom", "lieu", "adresse", "rappelActive",
                        "rappelMinutesAvant", "notes", "resultat", "dateCreation", "dateModification", "creePar"}));
    // Empty optionals are written as null, not left out, and the round trip below shows that the
    // reader accepts those nulls.
    EXPECT_TRUE(j["rappelMinutesAvant"].is_null());
    EXPECT_TRUE(j["dateModification"].is_null());
    EXPECT_EQ(j["dateCreation"], "2024-03-01T08:00:00.000Z");
    EXPECT_EQ(Activite::fromJson(j).toJson(), j);
}

TEST(ActiviteTest, DurationKeepsTheSignOnBothParts) {
    const DateTime t0 = DateTime::utc(2024, 3, 10, 12);
    using std::chrono::hours;
    using std::chrono::minutes;
    using std::chrono::seconds;
    // Whole minutes are cut toward zero: 59min 59s gives "59min", and -30s gives "0min" with no
    // sign. -90 minutes split as -90 / 60 = -1 and -90 % 60 = -30, hence "-1h -30min". Hours do
    // not roll over into days (26h), and a zero minute part is dropped once there are hours.
    struct Case {
        Duration span;
        const char* text;
    };
    for (auto c : std::vector<Case>{{minutes(45), "45min"},
                                    {hours(2), "2h"},
                                    {minutes(90), "1h 30min"},
                                    {minutes(59) + seconds(59), "59min"},
                                    {seconds(30), "0min"},
                                    {hours(2) + seconds(30), "2h"},
                                    {hours(26) + minutes(5), "26h 5min"},
                                    {minutes(-30), "-30min"},
                                    {minutes(-90), "-1h -30min"},
                                    {minutes(-60), "-1h"},
                                    {seconds(-30), "0min"}}) {
        EXPECT_EQ(activiteEntre(t0, t0 + c.span).dureeFormatee(), c.text) << c.text;
    }
}

TEST(ActiviteTest, LatenessByStatusAndStrictlyAfterTheEnd) {
    const DateTime fin = DateTime::utc(2024, 3, 10, 12);
    const DateTime debut = fin - std::chrono::hours(1);
    const DateTime apres = fin + std::chrono::hours(1);
    // With the end an hour past, the status alone decides: cancelled and finished are not late,
    // postponed and in progress are.
    EXPECT_FALSE(activiteEntre(debut, fin, StatutActivite::annule).estEnRetard(apres));
    EXPECT_FALSE(activiteEntre(debut, fin, StatutActivite::termine).estEnRetard(apres));
    EXPECT_TRUE(activiteEntre(debut, fin, StatutActivite::reporte).estEnRetard(apres));
    EXPECT_TRUE(activiteEntre(debut, fin, StatutActivite::enCours).estEnRetard(apres));
    // At the end instant itself the activity is not late; one microsecond later it is.
    EXPECT_FALSE(activiteEntre(debut, fin).estEnRetard(fin));
    EXPECT_TRUE(activiteEntre(debut, fin).estEnRetard(fin + std::chrono::microseconds(1)));

    // The overload without an argument must follow the shared clock. Both answers are kept in
    // locals, so the expectations run after the manual clock has been taken out.
    auto clock = std::make_shared<ManualClock>(fin);
    Clock::setInstance(clock);
    const bool atEnd = activiteEntre(debut, fin).estEnRetard();
    clock->advance(std::chrono::seconds(1));
    const bool after = activiteEntre(debut, fin).estEnRetard();
    Clock::setInstance(nullptr);
    EXPECT_FALSE(atEnd);
    EXPECT_TRUE(after);
}

TEST(ActiviteTest, TodayComparesLocalCalendarDates) {
    // Fixes the zone, as the expected days below hold for Paris winter time (UTC+1), not for
    // whatever zone the machine runs in.
    ActiviteZoneScope zone("Europe/Paris");
    // 00:30 on 10 March in Paris is 23:30 UTC on the 9th.
    const DateTime now = DateTime::local(2024, 3, 10, 0, 30);
    const auto startingAt = [](DateTime d) { return activiteEntre(d, d + std::chrono::hours(1)); };
    // Held in UTC: 23:10Z on the 9th is 00:10 on the 10th in Paris (today);
    // 22:50Z is 23:50 on the 9th (yesterday).
    EXPECT_TRUE(startingAt(DateTime::utc(2024, 3, 9, 23, 10)).estAujourdhui(now));
    EXPECT_FALSE(startingAt(DateTime::utc(2024, 3, 9, 22, 50)).estAujourdhui(now));
    // Late evening: 23:10Z on the 10th is already the 11th in Paris.
    const DateTime evening = DateTime::local(2024, 3, 10, 23, 30);
    EXPECT_FALSE(startingAt(DateTime::utc(2024, 3, 10, 23, 10)).estAujourdhui(evening));
    // 22:50Z is 23:50 in Paris, still the 10th.
    EXPECT_TRUE(startingAt(DateTime::utc(2024, 3, 10, 22, 50)).estAujourdhui(evening));
    // A UTC-held now is read in local time too.
    EXPECT_TRUE(startingAt(DateTime::local(2024, 3, 10, 23, 59)).estAujourdhui(now.toUtc()));
    // Started yesterday and still running: not of today.
    EXPECT_FALSE(activiteEntre(DateTime::local(2024, 3, 9, 22), DateTime::local(2024, 3, 10, 2)).estAujourdhui(now));

    Clock::setInstance(std::make_shared<ManualClock>(now));
    const bool viaClock = startingAt(DateTime::utc(2024, 3, 9, 23, 10)).estAujourdhui();
    Clock::setInstance(nullptr);
    EXPECT_TRUE(viaClock);
}

TEST(ActiviteTest, CopyTakesTheNewModificationDate) {
    Activite a = Activite::fromJson(activiteSampleJson());
    const DateTime when = DateTime::local(2024, 3, 11, 14);
    Activite b = a.copyWith(when);
    EXPECT_EQ(b.dateModification, when);
    // Comparing the whole JSON also shows up any other field that copyWith would lose or change.
    Json expected = a.toJson();
    expected["dateModification"] = when.toIso8601String();
    EXPECT_EQ(b.toJson(), expected);
}

TEST(ActiviteTest, EnumerationLabelsAndTextForms) {
    // The text form carries the type name, unlike the JSON, which holds the bare value name.
    EXPECT_EQ(enumToString(StatutActivite::enCours), "StatutActivite.enCours");
    EXPECT_EQ(enumToString(TypeActivite::rendezvous), "TypeActivite.rendezvous");
    EXPECT_EQ(typeActiviteLabel(TypeActivite::reunion), "Réunion");
    EXPECT_EQ(typeActiviteColor(TypeActivite::rendezvous), 0xFF006699u);
    EXPECT_EQ(statutActiviteLabel(StatutActivite::reporte), "Reporté");
    EXPECT_EQ(prioriteActiviteLabel(PrioriteActivite::normale), "Normale");
    EXPECT_EQ(prioriteActiviteColor(PrioriteActivite::urgente), 0xFFEF4444u);
    // Walks the enumeration table, so a kind with an empty icon name fails here.
    for (auto t : enumValues<TypeActivite>()) EXPECT_FALSE(typeActiviteIcon(t).empty());
}

}  // namespace
}  // namespace tavrin::crm
