/*
 * Covers what a table document may leave out, what it must get right, and how copying treats the
 * room name. The time fallback is checked against a manually set clock; the other tests use fixed
 * dates or look only at the form of the stamp. Tolerated oddities and malformed fields are kept in
 * separate lists, since the first must read and the second must throw.
 */
#include "features/clients/models/table_salle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "platform/clock.h"

namespace tavrin::clients {
namespace {

TEST(TableSalleTest, MinimalObjectReadsASquareTableAtOrigin) {
    // Without a fixed clock the fallback for the missing updatedAt could not be compared with an
    // exact value.
    auto clock = std::make_shared<ManualClock>(DateTime::local(2024, 5, 1, 12));
    Clock::setInstance(clock);
    TableSalle t = TableSalle::fromJson(Json::parse(R"({"id":"t1","nom":"T1"})"));
    // The manual clock is needed just for the read, as the time is by then held in the record; the
    // shared instance is reset before the checks.
    Clock::setInstance(nullptr);
    EXPECT_EQ(t.forme, FormeTable::carre);
    EXPECT_EQ(t.posX, 0.0);
    EXPECT_EQ(t.posY, 0.0);
    EXPECT_FALSE(t.salleNom);
    EXPECT_EQ(t.updatedAt, DateTime::local(2024, 5, 1, 12));
}

TEST(TableSalleTest, ShapeIsExactAndPositionsAreReals) {
    struct Case {
        Json forme;
        FormeTable expected;
    };
    // Matching is case-sensitive, so "Cercle" falls back to the square while "cercle" is
    // recognised. An explicit null behaves like a missing shape.
    for (const auto& c : std::vector<Case>{{"Cercle", FormeTable::carre},
                                           {"cercle", FormeTable::cercle},
                                           {"triangle", FormeTable::triangle},
                                           {"losange", FormeTable::carre},
                                           {nullptr, FormeTable::carre}}) {
        Json j = {{"id", "t1"}, {"nom", "T1"}, {"forme", c.forme}};
        EXPECT_EQ(TableSalle::fromJson(j).forme, c.expected) << c.forme.dump();
    }
    TableSalle t = TableSalle::fromJson(Json::parse(
        R"({"id":"t1","nom":"T1","posX":120,"posY":7.5,"updatedAt":"2024-05-01T12:00:00.000Z"})"));
    EXPECT_EQ(t.posX, 120.0);
    // Comparing the whole text fixes the key order, the null room and the number form at once:
    // posX was read from the integer 120 and is written 120.0.
    EXPECT_EQ(json::dumpCompact(t.toJson()),
              R"({"id":"t1","nom":"T1","forme":"carre","updatedAt":"2024-05-01T12:00:00.000Z",)"
              R"("salleNom":null,"posX":120.0,"posY":7.5})");
    EXPECT_FALSE(TableSalle::fromJson(t.toJson()).salleNom);

    // Each document breaks one rule. A missing updatedAt is allowed, but an unreadable or non-text
    // one is not; an unknown shape name is allowed, but a numeric shape is not.
    for (const char* bad : {R"({"nom":"T1"})", R"({"id":"t1","nom":null})", R"({"id":"t1","nom":"T","forme":1})",
                            R"({"id":"t1","nom":"T","salleNom":2})", R"({"id":"t1","nom":"T","posX":"3"})",
                            R"({"id":"t1","nom":"T","updatedAt":"x"})", R"({"id":"t1","nom":"T","updatedAt":5})"}) {
        EXPECT_THROW(TableSalle::fromJson(Json::parse(bad)), JsonReadError) << bad;
    }
}

TEST(TableSalleTest, CopyWithTellsAMissingRoomFromARemovedOne) {
    TableSalle t{.id = "t1", .nom = "T1", .forme = FormeTable::cercle, .salleNom = "Terrasse"};
    DateTime later = DateTime::utc(2024, 6, 1);

    // The room is not mentioned in the changes, so "Terrasse" must survive the move.
    TableSalle moved = t.copyWith(later, {.posX = 40.0, .posY = 60.0});
    EXPECT_EQ(moved.id, "t1");
    EXPECT_EQ(moved.nom, "T1");
    EXPECT_EQ(moved.forme, FormeTable::cercle);
    EXPECT_EQ(moved.salleNom, "Terrasse");
    EXPECT_EQ(moved.posX, 40.0);
    EXPECT_EQ(moved.updatedAt, later);

    // The explicit inner type matters: it makes an outer optional that holds an empty one, which
    // means remove the room.
    TableSalle noRoom = t.copyWith(later, {.salleNom = std::optional<std::string>{}});
    EXPECT_FALSE(noRoom.salleNom);
    TableSalle otherRoom = t.copyWith(later, {.salleNom = std::optional<std::string>{"Salle 2"}});
    EXPECT_EQ(otherRoom.salleNom, "Salle 2");
}

TEST(TableSalleTest, NouveauHasABareUuidAndStartsAtOrigin) {
    TableSalle t = TableSalle::nouveau(FormeTable::rectangle, "T9", "Bar");
    // 36 characters with four hyphens is a UUID alone, with no prefix such as the "rc_" of
    // coverage rules.
    EXPECT_EQ(t.id.size(), 36u);
    EXPECT_EQ(std::count(t.id.begin(), t.id.end(), '-'), 4);
    EXPECT_EQ(t.posX, 0.0);
    EXPECT_EQ(t.posY, 0.0);
    // A new table is stamped in UTC, unlike the local time used when a document has no date.
    EXPECT_TRUE(t.updatedAt.isUtc());
    EXPECT_EQ(t.salleNom, "Bar");
    // This text form carries the type name, whereas the JSON holds the bare "cercle".
    EXPECT_EQ(enumToString(FormeTable::cercle), "FormeTable.cercle");
}

}  // namespace
}  // namespace tavrin::clients
