/*
 * Checks the stored forms of set menus and of their two groupings against a temporary store.
 * Records are converted, put and found again by identifier, then compared after their UTC times
 * are turned local. Further cases damage a line's JSON, put the same identifier twice and blank
 * columns with SQL, to pin down how reading reacts to each.
 */
#include "core/database/isar_models/catalogue/formule_famille_isar.h"
#include "core/database/isar_models/catalogue/formule_isar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "store_fixture.h"

namespace tavrin {
namespace {

using catalogue::Formule;
using catalogue::FormuleLigne;
using catalogue::TypeArticle;

// Gives the names in the order of the property numbers, so comparing the list also checks the
// numbering.
std::vector<std::string> formuleIsarTestNames(const store::SchemaBase& s) {
    std::vector<std::string> out;
    for (const auto& c : s.columns()) out.push_back(c.name);
    return out;
}

// Mixes set and unset optionals: there is an end of the active period without a start, and a
// category without a family. One time is local and two are UTC, the last with a nonzero finest
// unit so that a loss of precision would show.
Formule formuleIsarTestSample() {
    Formule f{.id = "f1",
              .code = "MENU",
              .nom = "Menu midi",
              .prixVente = 12.5,
              .tva = 10,
              .ordre = 1,
              .formuleCategorieId = "fcat_1",
              .periodeActiviteFin = DateTime::utc(2024, 12, 31, 23),
              .createdBy = "u",
              .createdByName = "U",
              .createdAt = DateTime::local(2024, 1, 1),
              .updatedAt = DateTime::utc(2024, 1, 2, 0, 0, 0, 0, 1)};
    // The first line sets quantities and stock counts, while the second leaves them at their
    // defaults and sets a type, so both kinds pass through the JSON text.
    f.lignes = {FormuleLigne{.id = "l1", .formuleId = "f1", .articleId = "a1", .articleNom = "Plat",
                             .quantite = 2, .stockAlloue = 10, .stockVendu = 3},
                FormuleLigne{.id = "l2", .formuleId = "f1", .articleId = "a2", .articleNom = "Service",
                             .typeArticle = TypeArticle::service}};
    return f;
}

class FormuleIsarTest : public ::testing::Test {
protected:
    // All three collections are opened together, and each test gets a store of its own.
    testing::TempStore st{
        {&FormuleIsar::schema(), &FormuleFamilleIsar::schema(), &FormuleCategorieIsar::schema()}};
    // Puts NULL in a column behind the row type's back, to stand for a row stored without that
    // property.
    void setNull(const char* table, const char* column, std::int64_t key) {
        st->withWriteConnection([&](SqliteConnection& c) {
            c.execute(std::string("UPDATE \"") + table + "\" SET \"" + column + "\" = NULL WHERE id = ?", {key});
        });
    }
};

TEST_F(FormuleIsarTest, PropertiesAreNumberedInNameOrder) {
    EXPECT_EQ(formuleIsarTestNames(FormuleIsar::schema()),
              (std::vector<std::string>{"actif", "businessId", "code", "createdAt", "createdBy", "createdByName",
                                        "description", "formuleCategorieId", "formuleFamilleId", "image",
                                        "lignesJson", "nom", "ordre", "periodeActiviteDebut", "periodeActiviteFin",
                                        "prixVente", "tva", "updatedAt", "updatedBy", "updatedByName",
                                        "useStockVirtuel"}));
    const std::vector<std::string> famille{"actif", "businessId", "code", "createdAt", "createdBy", "createdByName",
                                           "description", "nom", "ordre", "updatedAt", "updatedBy",
                                           "updatedByName"};
    EXPECT_EQ(formuleIsarTestNames(FormuleFamilleIsar::schema()), famille);
    std::vector<std::string> categorie = famille;
    // Position 7 is where nom stands in the family's list, so the link lands between description
    // and nom. It was appended last in the schema, yet sorts into place by name and moves nom to
    // 8.
    categorie.insert(categorie.begin() + 7, "formuleFamilleId");
    EXPECT_EQ(formuleIsarTestNames(FormuleCategorieIsar::schema()), categorie);
    // The appended property must keep its index as well as its name.
    EXPECT_EQ(FormuleCategorieIsar::schema().column("formuleFamilleId").index.type, store::Index::Type::hash);
    // The first number past the end in each schema: 21 properties are numbered 0 to 20, and the
    // groupings have 12 and 13.
    EXPECT_THROW(FormuleIsar::schema().readProperty(FormuleIsar{}, 21), store::StoreError);
    EXPECT_THROW(FormuleFamilleIsar::schema().readProperty(FormuleFamilleIsar{}, 12), store::StoreError);
    EXPECT_THROW(FormuleCategorieIsar::schema().readProperty(FormuleCategorieIsar{}, 13), store::StoreError);
}

TEST_F(FormuleIsarTest, ASetMenuSurvivesTheStoreAndABadLineFailsTheRead) {
    auto col = st->collection<FormuleIsar>();
    Formule f = formuleIsarTestSample();
    FormuleIsar row = FormuleIsar::fromDomain(f);
    ASSERT_EQ(row.lignesJson.size(), 2u);
    // The nine characters show that the text is compact, with no space after the colon, that id
    // comes first, and that the second line kept its place.
    EXPECT_EQ(row.lignesJson[1].substr(0, 9), R"({"id":"l2)");
    col.put(row);
    Formule back = col.query().where(FormuleIsar::businessIdEqualTo("f1")).findFirst()->toDomain();
    Formule expected = f;
    // The two UTC times are expected back as local ones; createdAt was local from the start and
    // needs no change.
    expected.updatedAt = f.updatedAt.toLocal();
    expected.periodeActiviteFin = f.periodeActiviteFin->toLocal();
    EXPECT_EQ(back, expected);
    EXPECT_FALSE(back.periodeActiviteDebut);

    // Three ways to fail: text that is not JSON, JSON that is not an object, and an object lacking
    // needed fields. Each must surface as the same error type.
    for (const std::string bad : {"pas du json", "[1]", R"({"id":"l3"})"}) {
        FormuleIsar broken = row;
        // The bad text follows two good lines, so the test also shows that those are not returned
        // on their own. Working on a copy keeps row intact for the next round.
        broken.lignesJson.push_back(bad);
        EXPECT_THROW(broken.toDomain(), JsonReadError) << bad;
    }
}

TEST_F(FormuleIsarTest, MissingColumnsAndIdentityIndex) {
    auto col = st->collection<FormuleIsar>();
    FormuleIsar row = FormuleIsar::fromDomain(formuleIsarTestSample());
    col.put(row);
    // A second conversion of the same menu has no storage key, but its businessId is known, so the
    // count stays at 1.
    col.put(FormuleIsar::fromDomain(formuleIsarTestSample()));
    ASSERT_EQ(col.query().count(), 1);
    std::int64_t key = col.query().findFirst()->id;
    // These columns held other values before, such as 12.5 for the price and two lines, apart from
    // any default the row type has.
    for (const char* c : {"ordre", "prixVente", "actif", "lignesJson", "formuleCategorieId"})
        setNull("FormuleIsar", c, key);
    FormuleIsar old = *col.get(key);
    // Integers and decimals differ here: a missing rank reads the smallest 64-bit value, while a
    // missing price reads plain 0.
    EXPECT_EQ(old.ordre, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(old.prixVente, 0);
    EXPECT_FALSE(old.actif);
    // A missing list reads as empty, so such a menu converts to one without lines instead of
    // failing.
    EXPECT_TRUE(old.lignesJson.empty());
    EXPECT_FALSE(old.formuleCategorieId);
}

TEST_F(FormuleIsarTest, GroupingsRoundTripReplaceAndReadMissingColumns) {
    auto familles = st->collection<FormuleFamilleIsar>();
    catalogue::FormuleFamille f{.id = "ffam_1", .code = "F", .nom = "Midi", .description = "Le midi",
                                .ordre = 2, .createdAt = DateTime::local(2024, 1, 1),
                                .updatedAt = DateTime::local(2024, 1, 2), .createdBy = "u", .createdByName = "U"};
    FormuleFamilleIsar fr = FormuleFamilleIsar::fromDomain(f);
    EXPECT_EQ(fr.id, store::kAutoIncrement);
    familles.put(fr);
    EXPECT_EQ(familles.query().where(FormuleFamilleIsar::businessIdEqualTo("ffam_1")).findFirst()->toDomain(), f);
    f.nom = "Déjeuner";
    // Same identifier with a new name: the stored row takes the new content and no second row
    // appears.
    familles.put(FormuleFamilleIsar::fromDomain(f));
    ASSERT_EQ(familles.query().count(), 1);
    EXPECT_EQ(familles.query().findFirst()->nom, "Déjeuner");
    std::int64_t key = familles.query().findFirst()->id;
    setNull("FormuleFamilleIsar", "actif", key);
    setNull("FormuleFamilleIsar", "ordre", key);
    EXPECT_FALSE(familles.get(key)->actif) << "an older row is inactive although a new row starts active";
    EXPECT_EQ(familles.get(key)->ordre, std::numeric_limits<std::int64_t>::min());

    auto categories = st->collection<FormuleCategorieIsar>();
    catalogue::FormuleCategorie c{.id = "fcat_1", .formuleFamilleId = "ffam_1", .code = "C", .nom = "Plats",
                                  .createdAt = DateTime::utc(2024, 1, 1), .updatedAt = DateTime::local(2024, 1, 1),
                                  .createdBy = "u", .createdByName = "U", .updatedBy = "v"};
    // One time is UTC and the other local, and updatedBy is set without updatedByName, so neither
    // pair is assumed to go together.
    categories.put(FormuleCategorieIsar::fromDomain(c));
    catalogue::FormuleCategorie back =
        categories.query().where(FormuleCategorieIsar::businessIdEqualTo("fcat_1")).findFirst()->toDomain();
    catalogue::FormuleCategorie expected = c;
    expected.createdAt = c.createdAt.toLocal();
    EXPECT_EQ(back, expected);
    // The lookup is exact about case here too.
    EXPECT_FALSE(categories.query().where(FormuleCategorieIsar::businessIdEqualTo("FCAT_1")).findFirst());
    setNull("FormuleCategorieIsar", "formuleFamilleId", categories.query().findFirst()->id);
    // The link is a plain string, so a missing value reads as empty text and cannot be told from a
    // link stored empty.
    EXPECT_EQ(categories.query().findFirst()->formuleFamilleId, "");
}

}  // namespace
}  // namespace tavrin
