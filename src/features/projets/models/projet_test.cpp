/*
 * Checks the project, status and team records: what their readers accept, fill in or refuse, and
 * what their copies change. Each reader test starts from a small valid document and alters one key
 * at a time, so a refusal points to that key. Tests that look at update times first install a
 * fixed clock, which makes the expected stamp exact.
 */
#include "features/projets/models/projet.h"

#include <gtest/gtest.h>

#include <memory>

#include "features/projets/models/equipe_projet.h"
#include "features/projets/models/projet_statut.h"
#include "platform/clock.h"

namespace tavrin::projets {
namespace {

// Replaces the process-wide clock for the length of a block. The destructor clears it even when an
// assertion leaves the test early, so the fixed time does not reach later tests. Scopes must not
// be nested: the inner one would clear the clock rather than bring back the outer one.
class ProjetClockScope {
public:
    explicit ProjetClockScope(DateTime t) { Clock::setInstance(std::make_shared<ManualClock>(t)); }
    ~ProjetClockScope() { Clock::setInstance(nullptr); }
};

// Holds only the five required keys, so whatever else a reader returns is a default.
Json projetMinimalDoc() {
    return Json{{"id", "p1"}, {"nom", "Site"}, {"statutId", "statut_todo"}, {"createdAt", "2024-01-02"},
                {"updatedAt", "2024-01-02"}};
}

TEST(ProjetTest, ReaderDefaultsAndRoundTrip) {
    Projet p = Projet::fromJson(projetMinimalDoc());
    EXPECT_TRUE(p.actif);
    EXPECT_EQ(p.budgetEstime, 0.0);
    EXPECT_TRUE(p.equipeIds.empty());
    EXPECT_FALSE(p.chefProjetId);
    Json d = projetMinimalDoc();
    // An explicit null reads like a missing key for an optional field.
    d["chefProjetId"] = nullptr;
    // A whole number is accepted where a double is expected; the reverse is refused below.
    d["budgetEstime"] = 1500;
    EXPECT_FALSE(Projet::fromJson(d).chefProjetId);
    EXPECT_EQ(Projet::fromJson(d).budgetEstime, 1500.0);
    for (const char* key : {"createdAt", "updatedAt", "id", "nom", "statutId"}) {
        Json b = projetMinimalDoc();
        b.erase(key);
        EXPECT_THROW(Projet::fromJson(b), JsonReadError) << key;
    }
    // Optional keys may be missing but not mistyped: 2.0 is no integer even though it is whole,
    // and 1 is no boolean.
    const std::vector<std::pair<const char*, Json>> bad = {
        {"chefProjetId", 2.0}, {"equipeIds", Json::array({1})}, {"actif", 1}, {"dateFin", "bientôt"}};
    for (const auto& [key, value] : bad) {
        Json b = projetMinimalDoc();
        b[key] = value;
        EXPECT_THROW(Projet::fromJson(b), JsonReadError) << key;
    }

    // Dates mix UTC and local values, so the round trip also checks that each keeps its kind.
    Projet full{.id = "p2", .nom = "ERP", .description = "d", .statutId = "statut_review",
                .dateDebut = DateTime::utc(2024, 3, 1), .dateFin = DateTime::local(2024, 6, 30), .budgetEstime = 2500.5,
                .chefProjetId = 4, .equipeIds = {"e1", "e2"}, .actif = false,
                .createdAt = DateTime::local(2024, 1, 1), .updatedAt = DateTime::utc(2024, 2, 1)};
    Json j = full.toJson();
    ASSERT_EQ(j.size(), 12u);
    // Keys come out in the order they were written, not alphabetically.
    EXPECT_EQ(j.begin().key(), "id");
    EXPECT_EQ(Projet::fromJson(j), full);
}

TEST(ProjetTest, CopyWithStampsUpdatedAtAndKeepsCreation) {
    Projet p = Projet::fromJson(projetMinimalDoc());
    ProjetClockScope clock(DateTime::local(2024, 5, 5, 12));
    Projet same = p.copyWith({});
    EXPECT_EQ(same.updatedAt, DateTime::local(2024, 5, 5, 12));
    // Putting the old stamp back lets one comparison cover all the other fields.
    same.updatedAt = p.updatedAt;
    EXPECT_EQ(same, p);
    Projet archived = p.copyWith({.chefProjetId = 3, .equipeIds = std::vector<std::string>{"e"}, .actif = false});
    EXPECT_FALSE(archived.actif);
    EXPECT_EQ(archived.chefProjetId, 3);
    EXPECT_EQ(archived.createdAt, p.createdAt);
    EXPECT_EQ(archived.id, "p1");
    // An explicit nullopt is the same as a field not given, and the second copy keeps the lead set
    // by the first.
    EXPECT_EQ(archived.copyWith({.description = std::nullopt}).chefProjetId, 3);
}

TEST(ProjetStatutTest, DefautsAreTheSixBoardColumns) {
    ProjetClockScope clock(DateTime::local(2024, 5, 5, 12));
    auto list = ProjetStatut::defauts();
    ASSERT_EQ(list.size(), 6u);
    const std::vector<std::tuple<std::string, std::string, std::uint32_t, bool>> expected = {
        {"statut_backlog", "Backlog", 0xFF9E9E9E, false},       {"statut_todo", "À faire", 0xFF2196F3, false},
        {"statut_inprogress", "En cours", 0xFFFF9800, false},   {"statut_review", "En révision", 0xFF9C27B0, false},
        {"statut_done", "Terminé", 0xFF4CAF50, true},           {"statut_cancelled", "Annulé", 0xFFF44336, true},
    };
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].id, std::get<0>(expected[i]));
        EXPECT_EQ(list[i].nom, std::get<1>(expected[i]));
        EXPECT_EQ(list[i].couleur, std::get<2>(expected[i]));
        EXPECT_EQ(list[i].estFinal, std::get<3>(expected[i]));
        // The position in the list must equal the order number.
        EXPECT_EQ(list[i].ordre, static_cast<std::int64_t>(i));
        EXPECT_EQ(list[i].updatedAt, DateTime::local(2024, 5, 5, 12));
    }
    // The colour must be written as a positive number: 0xFF9E9E9E as a signed 32-bit value would
    // be negative.
    EXPECT_EQ(list[0].toJson()["couleur"], 4288585374u);
}

TEST(ProjetStatutTest, ReaderNeedsColourAndRoundTrips) {
    // 4280391411 is 0xFF2196F3, beyond the signed 32-bit range, hence the LL literal.
    Json d{{"id", "s"}, {"nom", "Todo"}, {"couleur", 4280391411LL}, {"updatedAt", "2024-01-01T00:00:00Z"}};
    ProjetStatut s = ProjetStatut::fromJson(d);
    EXPECT_EQ(s.couleur, 0xFF2196F3u);
    EXPECT_EQ(s.ordre, 0);
    EXPECT_FALSE(s.estFinal);
    EXPECT_EQ(ProjetStatut::fromJson(s.toJson()), s);
    d.erase("couleur");
    EXPECT_THROW(ProjetStatut::fromJson(d), JsonReadError);
    // With the key back but holding a floating-point value, the refusal now comes from the type
    // and not from its absence.
    d["couleur"] = 1.0;
    EXPECT_THROW(ProjetStatut::fromJson(d), JsonReadError);

    ProjetClockScope clock(DateTime::local(2024, 5, 5, 12));
    ProjetStatut c = s.copyWith({.ordre = 4, .estFinal = true});
    EXPECT_EQ(c.ordre, 4);
    EXPECT_TRUE(c.estFinal);
    EXPECT_EQ(c.nom, "Todo");
    EXPECT_EQ(c.updatedAt, DateTime::local(2024, 5, 5, 12));
    EXPECT_EQ(s.copyWith({}).updatedAt, DateTime::local(2024, 5, 5, 12));
}

TEST(EquipeProjetTest, ReaderCopyAndRoundTrip) {
    EquipeProjet e = EquipeProjet::fromJson(Json{{"id", "e1"}, {"nom", "Dev"}, {"updatedAt", "2024-01-01"}});
    EXPECT_TRUE(e.personnelIds.empty());
    EXPECT_FALSE(e.description);
    EXPECT_THROW(EquipeProjet::fromJson(Json{{"id", "e1"}, {"nom", "Dev"}}), JsonReadError);
    // One member of the wrong type refuses the whole team; it is not skipped.
    EXPECT_THROW(EquipeProjet::fromJson(Json{{"id", "e1"}, {"nom", "Dev"}, {"updatedAt", "2024-01-01"},
                                             {"personnelIds", Json::array({"4"})}}),
                 JsonReadError);
    ProjetClockScope clock(DateTime::local(2024, 5, 5, 12));
    EquipeProjet c = e.copyWith({.nom = "Développement", .personnelIds = {1, 2}, .description = "Équipe"});
    EXPECT_EQ(c.updatedAt, DateTime::local(2024, 5, 5, 12));
    EXPECT_EQ(c.id, "e1");
    // The empty member list is applied while the missing description is kept.
    EXPECT_EQ(c.copyWith({.nom = "X", .personnelIds = {}}).description, "Équipe");
    // The stamp has no Z suffix because it is local time; the text also fixes the key order.
    EXPECT_EQ(json::dumpCompact(c.toJson()),
              R"({"id":"e1","nom":"Développement","personnelIds":[1,2],"description":"Équipe",)"
              R"("updatedAt":"2024-05-05T12:00:00.000"})");
    EXPECT_EQ(EquipeProjet::fromJson(c.toJson()), c);
}

}  // namespace
}  // namespace tavrin::projets
