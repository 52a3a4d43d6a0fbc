/*
 * Checks the task record: the lenient priority, the strict reading of other fields, the JSON round
 * trip, the length in days and the stamping of copies. Most cases start from one minimal document
 * and change a single key. The last test drives a manual clock by hand and must clear it at the
 * end, because the clock is shared by the whole process.
 */
#include "features/projets/models/tache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "platform/clock.h"

namespace tavrin::projets {
namespace {

using namespace std::chrono_literals;

// One date has no suffix and the other ends in Z, so the same document serves to check local and
// UTC reading.
Json tacheMinimalDoc() {
    return Json{{"id", "t1"},      {"projetId", "p1"}, {"nom", "Maquette"}, {"statutId", "statut_todo"},
                {"createdAt", "2024-01-02T08:00:00.000"}, {"updatedAt", "2024-01-03T08:00:00.000Z"}};
}

TEST(TacheTest, PriorityFallsBackToNormale) {
    // An unknown word, null, a wrong capital and a number all fall back without an error; names
    // are matched by exact case.
    for (Json v : {Json("urgente"), Json(nullptr), Json("Critique"), Json(2)}) {
        Json d = tacheMinimalDoc();
        d["priorite"] = v;
        EXPECT_EQ(Tache::fromJson(d).priorite, PrioriteTache::normale) << v.dump();
    }
    Json d = tacheMinimalDoc();
    d["priorite"] = "critique";
    EXPECT_EQ(Tache::fromJson(d).priorite, PrioriteTache::critique);
    EXPECT_EQ(Tache::fromJson(tacheMinimalDoc()).priorite, PrioriteTache::normale);
    EXPECT_EQ(enumToString(PrioriteTache::haute), "PrioriteTache.haute");
}

TEST(TacheTest, ReaderDefaultsAndRefusals) {
    Tache t = Tache::fromJson(tacheMinimalDoc());
    EXPECT_TRUE(t.assigneIds.empty());
    EXPECT_TRUE(t.predecesseurIds.empty());
    EXPECT_EQ(t.pourcentageAcheve, 0.0);
    EXPECT_EQ(t.coutEstime, 0.0);
    EXPECT_EQ(t.coutReel, 0.0);
    EXPECT_FALSE(t.estJalon);
    EXPECT_EQ(t.ordre, 0);
    // The Z suffix alone decides the kind, and the reader does not convert one into the other.
    EXPECT_FALSE(t.createdAt.isUtc());
    EXPECT_TRUE(t.updatedAt.isUtc());

    Json d = tacheMinimalDoc();
    // An integer 1 is taken as the fraction 1.0, which means complete, not one percent.
    d["pourcentageAcheve"] = 1;
    EXPECT_EQ(Tache::fromJson(d).pourcentageAcheve, 1.0);
    // Each value has the wrong type or cannot be parsed, and none falls back to a default, even
    // for optional keys such as the real cost.
    const std::vector<std::pair<const char*, Json>> bad = {
        {"assigneIds", Json::array({1, "4"})}, {"ordre", 2.0},        {"predecesseurIds", Json::array({1})},
        {"createdAt", nullptr},                {"nom", 3},            {"operationTresorerieId", 5},
        {"estJalon", "oui"},                   {"dateDebut", "lundi"}, {"coutReel", "10"},
    };
    for (const auto& [key, value] : bad) {
        Json b = tacheMinimalDoc();
        b[key] = value;
        EXPECT_THROW(Tache::fromJson(b), JsonReadError) << key << " = " << value.dump();
    }
}

TEST(TacheTest, JsonRoundTrip) {
    // Every field differs from its default, so one forgotten by the writer or the reader makes the
    // final comparison fail.
    Tache t{.id = "t2", .projetId = "p1", .parentId = "t1", .nom = "Sous-tâche", .description = "d",
            .statutId = "statut_done", .priorite = PrioriteTache::haute, .dateDebut = DateTime::utc(2024, 1, 1),
            .dateFin = DateTime::local(2024, 1, 5), .assigneIds = {3, 4}, .predecesseurIds = {"t0"},
            .pourcentageAcheve = 0.5, .coutEstime = 100, .coutReel = 120.5, .operationTresorerieId = "op-1",
            .estJalon = true, .ordre = 3, .createdAt = DateTime::local(2023, 12, 1), .updatedAt = DateTime::utc(2024, 1, 6)};
    Json j = t.toJson();
    ASSERT_EQ(j.size(), 19u);
    EXPECT_EQ(j["assigneIds"].dump(), "[3,4]");
    EXPECT_EQ(j["priorite"], "haute");
    // A whole cost is written with its decimal part, so it stays a floating-point number in the
    // file.
    EXPECT_EQ(j["coutEstime"].dump(), "100.0");
    EXPECT_EQ(Tache::fromJson(j), t);
}

TEST(TacheTest, DureeCountsWhole24HourPeriodsPlusOne) {
    const DateTime start = DateTime::local(2024, 5, 6, 8);
    auto duree = [&](std::optional<DateTime> debut, std::optional<DateTime> fin) {
        Tache t;
        t.dateDebut = debut;
        t.dateFin = fin;
        return t.duree();
    };
    EXPECT_EQ(duree(start, start), 1);
    EXPECT_EQ(duree(start, start + 36h), 2);
    // Midnight to midnight is 96 h, so 4 periods plus one: both end days are counted.
    EXPECT_EQ(duree(DateTime::local(2024, 5, 6), DateTime::local(2024, 5, 10)), 5);
    EXPECT_EQ(duree(start, start - 72h), -2);
    // -12 / 24 is 0 in integer division, so the result is the same as for equal dates.
    EXPECT_EQ(duree(start, start - 12h), 1) << "truncated toward zero";
    EXPECT_EQ(duree(start, std::nullopt), 0);
    EXPECT_EQ(duree(std::nullopt, start), 0);
}

TEST(TacheTest, CopyWithAlwaysStampsUpdatedAt) {
    // The test keeps its own pointer to the clock so that it can advance it later.
    auto clock = std::make_shared<ManualClock>(DateTime::utc(2024, 2, 1, 9));
    Clock::setInstance(clock);
    Tache t = Tache::fromJson(tacheMinimalDoc());
    // Set directly, because the changes offer neither this field nor the order; the checks below
    // show that copies keep both.
    t.operationTresorerieId = "op-9";
    t.ordre = 4;
    Tache same = t.copyWith({});
    EXPECT_EQ(same.updatedAt, DateTime::now());
    // The clock was given a UTC time, yet the stamp is local.
    EXPECT_FALSE(same.updatedAt.isUtc());
    same.updatedAt = t.updatedAt;
    EXPECT_EQ(same, t) << "only updatedAt differs";

    clock->advance(1h);
    Tache c = t.copyWith({.nom = "Autre", .priorite = PrioriteTache::faible, .assigneIds = std::vector<std::int64_t>{7},
                          .pourcentageAcheve = 1.0});
    EXPECT_EQ(c.nom, "Autre");
    EXPECT_EQ(c.priorite, PrioriteTache::faible);
    EXPECT_EQ(c.assigneIds, (std::vector<std::int64_t>{7}));
    EXPECT_EQ(c.operationTresorerieId, "op-9");
    EXPECT_EQ(c.ordre, 4);
    EXPECT_EQ(c.createdAt, t.createdAt);
    // 09:00 UTC plus the hour advanced is 10:00, converted because stamps are local.
    EXPECT_EQ(c.updatedAt, DateTime::utc(2024, 2, 1, 10).toLocal());
    // A failed EXPECT does not end the test, so the clock is still cleared after one.
    Clock::setInstance(nullptr);
}

}  // namespace
}  // namespace tavrin::projets
