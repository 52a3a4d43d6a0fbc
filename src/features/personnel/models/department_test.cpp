/*
 * Checks the JSON reading, writing, copying and state test of Department, and the same points for
 * Poste. Documents are built inline, with the fewest keys for the defaults and with a single wrong
 * or missing key for the refusals. No clock is replaced, since no expectation depends on the
 * current time.
 */
#include "features/personnel/models/department.h"

#include <gtest/gtest.h>

#include "features/personnel/models/poste.h"

namespace tavrin::personnel {
namespace {

TEST(DepartmentTest, DocumentWithoutColourOrStatusReadsTheDefaults) {
    Department d = Department::fromJson(Json{{"id", 1}, {"nom", "Ventes"}});
    EXPECT_EQ(d.couleur, 0xFF006699u);
    EXPECT_EQ(d.statut, "actif");
    EXPECT_FALSE(d.description);
    EXPECT_FALSE(d.responsableId);
    EXPECT_FALSE(d.departementParentId);
    EXPECT_FALSE(d.dateCreation);
    Json j = d.toJson();
    // The colour is written as an unsigned decimal, 4278216345 for 0xFF006699; a signed 32-bit
    // type would turn it negative.
    EXPECT_EQ(json::dumpCompact(j),
              R"({"id":1,"nom":"Ventes","description":null,"responsableId":null,"departementParentId":null,)"
              R"("couleur":4278216345,"statut":"actif","dateCreation":null})");
}

TEST(DepartmentTest, ColourKeepsTheLow32BitsAndRoundTrips) {
    // The colour has a bit set above the low 32, and that bit is dropped on reading.
    Department d = Department::fromJson(
        Json{{"id", 2}, {"nom", "RH"}, {"couleur", 0x1FF2196F3LL}, {"responsableId", 5}, {"departementParentId", 1},
             {"statut", "inactif"}, {"dateCreation", "2024-02-01T10:00:00Z"}});
    EXPECT_EQ(d.couleur, 0xFF2196F3u);
    // The Z at the end of the text makes the date UTC.
    EXPECT_TRUE(d.dateCreation->isUtc());
    EXPECT_EQ(Department::fromJson(d.toJson()), d);
    // Optional does not mean lenient: a real number is refused for the colour just as it is for
    // the id.
    EXPECT_THROW(Department::fromJson(Json{{"id", 2}, {"nom", "RH"}, {"couleur", 1.0}}), JsonReadError);
    EXPECT_THROW(Department::fromJson(Json{{"id", 2.0}, {"nom", "RH"}}), JsonReadError);
    EXPECT_THROW(Department::fromJson(Json{{"id", 2}}), JsonReadError);
    EXPECT_THROW(Department::fromJson(Json{{"id", 2}, {"nom", "RH"}, {"dateCreation", "hier"}}), JsonReadError);
}

TEST(DepartmentTest, CopyKeepsWhatIsNotGivenAndTheStatus) {
    Department d{.id = 1, .nom = "Ventes", .description = "Magasin", .statut = "inactif"};
    // An explicit nullopt is the same as leaving the field out, so the description stays
    // "Magasin".
    Department c = d.copyWith({.id = 4, .description = std::nullopt, .couleur = 0xFF000000u});
    EXPECT_EQ(c.id, 4);
    EXPECT_EQ(c.description, "Magasin");
    EXPECT_EQ(c.couleur, 0xFF000000u);
    EXPECT_EQ(c.statut, "inactif");
}

TEST(PosteTest, DepartmentIsRequiredAndSuperiorOptional) {
    // The department is what is missing here; adding departementId in the next statement makes the
    // same document readable.
    EXPECT_THROW(Poste::fromJson(Json{{"id", 1}, {"titre", "Caissier"}}), JsonReadError);
    Poste p = Poste::fromJson(Json{{"id", 1}, {"titre", "Caissier"}, {"departementId", 3}});
    EXPECT_FALSE(p.superieurPosteId);
    EXPECT_EQ(p.statut, "actif");
    EXPECT_EQ(json::dumpCompact(p.toJson()),
              R"({"id":1,"titre":"Caissier","description":null,"departementId":3,"superieurPosteId":null,)"
              R"("statut":"actif","dateCreation":null})");
    // Unlike the Changes of Department, those of Poste can alter statut.
    Poste q = p.copyWith({.superieurPosteId = 8, .statut = "inactif", .dateCreation = DateTime::local(2024, 1, 2)});
    EXPECT_EQ(Poste::fromJson(q.toJson()), q);
    EXPECT_EQ(q.copyWith({.description = std::nullopt}).superieurPosteId, 8);
    EXPECT_THROW(Poste::fromJson(Json{{"id", 1}, {"titre", "C"}, {"departementId", 3.0}}), JsonReadError);
}

// The comparison is exact for both types, with no folding of case and no default for an empty
// state.
TEST(DepartmentTest, IsActifIsExact) {
    EXPECT_TRUE((Department{.statut = "actif"}).isActif());
    EXPECT_FALSE((Department{.statut = "Actif"}).isActif());
    EXPECT_FALSE((Department{.statut = ""}).isActif());
    EXPECT_TRUE((Poste{.statut = "actif"}).isActif());
    EXPECT_FALSE((Poste{.statut = "Actif"}).isActif());
    EXPECT_FALSE((Poste{.statut = "inactif"}).isActif());
}

}  // namespace
}  // namespace tavrin::personnel
