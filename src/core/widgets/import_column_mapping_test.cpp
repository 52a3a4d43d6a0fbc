/*
 * Checks the mapping model behind the import dialog without any widgets: renaming of headers,
 * reduction of names to a comparable form, detection, then choices by hand and preview reads. The
 * detection cases compare the whole mapping, so they also depend on the first two steps. Expected
 * columns carry their listed names, accents and renaming included, not the normalized form.
 */
#include "core/widgets/import_column_mapping.h"

#include <gtest/gtest.h>

namespace tavrin {
namespace {

using Names = std::vector<std::string>;
using Model = ImportColumnMappingModel;

TEST(ImportColumnMappingTest, DeduplicatesBlankAndRepeatedHeaders) {
    // Blank headers share one name and one count, and a header of spaces is blank: the second and
    // fourth give "(vide)" and "(vide) (2)". The first of a kind keeps its plain name.
    EXPECT_EQ(Model::deduplicateColumns({"Nom", "", "Nom", "  "}), (Names{"Nom", "(vide)", "Nom (2)", "(vide) (2)"}));
    EXPECT_EQ(Model::deduplicateColumns({"A", "A", "A"}), (Names{"A", "A (2)", "A (3)"}));
    // A made name that meets a real header is not renamed again.
    EXPECT_EQ(Model::deduplicateColumns({"Nom", "Nom", "Nom (2)"}), (Names{"Nom", "Nom (2)", "Nom (2)"}));
    EXPECT_EQ(Model::deduplicateColumns({}), Names{});
}

TEST(ImportColumnMappingTest, Normalize) {
    struct Case {
        const char* name;
        const char* normalized;
    };
    // French letters lose their accent, case is folded, and a run of other characters becomes one
    // underscore, dropped at either end: "Prix (TTC) — €" gives "prix_ttc". A name made only of
    // symbols comes out empty.
    const Case cases[] = {
        {"  Prénom ", "prenom"},
        {"PRÉNOM", "prenom"},
        {"Référence article", "reference_article"},
        {"Prix (TTC) — €", "prix_ttc"},
        {"Âge", "age"},
        {"Façade", "facade"},
        {"Où ? Çà!", "ou_ca"},
        {"__code__", "code"},
        {"Quantité/Unité", "quantite_unite"},
        {"#", ""},
        {"", ""},
        {"Ñandú", "and"},  // letters beyond the French accents are separators
        {"tva2", "tva2"},
    };
    for (const auto& c : cases) EXPECT_EQ(Model::normalize(c.name), c.normalized) << c.name;
}

TEST(ImportColumnMappingTest, AutoDetection) {
    struct Case {
        const char* name;
        std::vector<ImportFieldDef> fields;
        Names columns;
        ImportColumnMapping expected;
    };
    // Equality is settled across the fields before containment: stock_min could take the single
    // column Stock by containment, yet stock_actuel gets it through its equal alias. Within a
    // field the candidates go in order, key before aliases: gsm comes before mobile, so the third
    // column GSM beats the second, Mobile. "#" normalizes to nothing, which counts as contained in
    // a name, so it goes to nom, which has no equal.
    const Case cases[] = {
        {"the column of the field's own name wins over one that contains it",
         {{.key = "nom"}},
         {"Prénom", "Nom"},
         {{"nom", "Nom"}}},
        {"each field takes the column of its own name, whatever their order",
         {{.key = "nom"}, {.key = "prenom"}},
         {"Prénom", "Nom"},
         {{"nom", "Nom"}, {"prenom", "Prénom"}}},
        {"containment both ways for what no name equals",
         {{.key = "nom"}, {.key = "prix_vente"}},
         {"Nom du client", "Prix"},
         {{"nom", "Nom du client"}, {"prix_vente", "Prix"}}},
        {"an earlier field takes by containment only what no field is named",
         {{.key = "stock_min", .label = "Stock minimum"}, {.key = "stock_actuel", .aliases = {"stock"}}},
         {"Stock"},
         {{"stock_min", std::nullopt}, {"stock_actuel", "Stock"}}},
        {"the label counts as the field's own name",
         {{.key = "accepte_mail", .aliases = {"accepte_email"}}, {.key = "cp_1", .label = "Email"}},
         {"Email"},
         {{"accepte_mail", std::nullopt}, {"cp_1", "Email"}}},
        {"each column goes to one field at most",
         {{.key = "nom"}, {.key = "nom_complet"}},
         {"Nom"},
         {{"nom", "Nom"}, {"nom_complet", std::nullopt}}},
        {"an exact alias wins over a key only contained",
         {{.key = "code", .aliases = {"reference"}}},
         {"Référence", "Code article"},
         {{"code", "Référence"}}},
        {"by containment an earlier candidate wins",
         {{.key = "code", .aliases = {"ref"}}},
         {"Référence", "Code article"},
         {{"code", "Code article"}}},
        {"aliases in their order, not the columns' order",
         {{.key = "portable", .aliases = {"gsm", "mobile"}}},
         {"Adresse", "Mobile", "GSM"},
         {{"portable", "GSM"}}},
        {"column contained in the candidate",
         {{.key = "prix_vente"}},
         {"Code", "Prix"},
         {{"prix_vente", "Prix"}}},
        {"a symbol header is taken by the first field that scans it",
         {{.key = "nom"}, {.key = "code"}},
         {"#", "Code"},
         {{"nom", "#"}, {"code", "Code"}}},
        {"renamed duplicate keeps its new name",
         {{.key = "email"}, {.key = "email2", .aliases = {"email"}}},
         {"Email", "Email"},
         {{"email", "Email"}, {"email2", "Email (2)"}}},
        {"no headers",
         {{.key = "nom", .required = true}},
         {},
         {{"nom", std::nullopt}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Model(c.fields, c.columns).mapping(), c.expected);
    }
}

TEST(ImportColumnMappingTest, CountsAndImportRule) {
    Model m({{.key = "nom", .label = "Nom", .required = true},
             {.key = "telephone", .label = "Téléphone", .required = true},
             {.key = "ville", .label = "Ville"}},
            {"Nom", "Téléphone", "Pays"});
    // Ville finds nothing in Pays, but it is optional, so two fields of three are enough to
    // import.
    EXPECT_EQ(m.mappedCount(), 2u);
    EXPECT_TRUE(m.canImport());

    m.choose(1, std::nullopt);
    EXPECT_FALSE(m.canImport());
    // Fields are chosen by index but reported by label, the text the dialog's footer shows.
    EXPECT_EQ(m.missingRequiredLabels(), Names{"Téléphone"});
    EXPECT_EQ(m.mappedCount(), 1u);

    // The same column may be chosen for several fields by hand.
    m.choose(1, "Nom");
    m.choose(2, "Nom");
    EXPECT_TRUE(m.canImport());
    // Fields are counted, not distinct columns, so Nom chosen three times counts three.
    EXPECT_EQ(m.mappedCount(), 3u);
    EXPECT_EQ(m.mapping(), (ImportColumnMapping{{"nom", "Nom"}, {"telephone", "Nom"}, {"ville", "Nom"}}));
}

TEST(ImportColumnMappingTest, PreviewCellReadsAtTheColumnsPosition) {
    // Cells are looked up by the renamed headers: "(vide)" is position 1, where the row holds an
    // empty string, and C is position 2, past the end of the one-cell row. Both give no value
    // rather than an empty one.
    Model m({{.key = "a"}}, {"A", "", "C"});
    const std::vector<std::string> row = {"1", "", "3"};
    EXPECT_EQ(m.previewCell(row, "A"), "1");
    EXPECT_EQ(m.previewCell(row, "(vide)"), std::nullopt);  // empty value
    EXPECT_EQ(m.previewCell(row, "C"), "3");
    EXPECT_EQ(m.previewCell({"1"}, "C"), std::nullopt);     // row too short
}

}  // namespace
}  // namespace tavrin
