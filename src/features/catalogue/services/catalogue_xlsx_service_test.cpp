// The catalogue's workbook export and import over a real database file.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "database_service_fixture.h"
#include "features/catalogue/services/catalogue_export_xlsx_service.h"
#include "features/comptabilite/services/controle_des_livres.h"
#include "features/catalogue/services/catalogue_xlsx_import_service.h"
#include "platform/csv.h"
#include "platform/spreadsheet.h"
#include "stored_zip.h"

namespace tavrin::testing {
namespace {

using catalogue::Article;
using xlsx::Cell;

// Runs the export and the import against one database that already holds family F1 "Boissons" and
// its category C1 "Sodas". Tests build a workbook in memory, pass it through importer, then read
// the articles back from service to see what was stored.
class CatalogueXlsxTest : public DatabaseServiceTest {
protected:
    // The base SetUp comes first because service is used right after it. C1 carries the family id
    // F1, and that link is what lets an exported article of C1 show "Boissons" in its Famille
    // column.
    void SetUp() override {
        DatabaseServiceTest::SetUp();
        catalogue::Famille f;
        f.id = "F1";
        f.code = "F1";
        f.nom = "Boissons";
        service->addFamille(f);
        catalogue::Categorie c;
        c.id = "C1";
        c.code = "C1";
        c.nom = "Sodas";
        c.familleId = "F1";
        service->addCategorie(c);
    }
    // Returns a copy of the first article with exactly this name, compared with case and accents,
    // or nothing when none matches.
    std::optional<Article> parNom(const std::string& nom) {
        for (auto& a : service->getArticles())
            if (a.nom == nom) return a;
        return std::nullopt;
    }
    // Goes through a file because the import takes a path, not bytes. Progress calls are appended
    // to progression and never cleared here, so a test that imports several times sees all of them
    // in one list.
    Json importer(const std::string& bytes, ImportColumnMapping mapping,
                  std::optional<std::string> emplacement = std::nullopt) {
        const auto p = dir.file("import.xlsx");
        csv::writeFileBytes(p, bytes);
        return catalogue::CatalogueXlsxImportService(*service).importCatalogueFromXlsxPath(
            p, mapping, [this](double f, const std::string& t) { progression.emplace_back(f, t); }, emplacement,
            catalogue::CatalogueImportContexte{});
    }
    static std::string classeur(std::vector<std::vector<Cell>> rows) {
        return xlsx::write({{.name = "Feuille", .rows = std::move(rows)}});
    }
    // Maps each field key to a column heading of the same text, so a test sheet can use the keys
    // themselves as its header row.
    static ImportColumnMapping cles(std::initializer_list<const char*> keys) {
        ImportColumnMapping m;
        for (const char* k : keys) m[k] = std::string(k);
        return m;
    }
    // Pairs the import's field keys with the headings the export writes. "Code" and "A Variantes"
    // are left out on purpose of the round trip: without a code column the import has to match
    // rows by name.
    static const ImportColumnMapping& mappingExport() {
        static const ImportColumnMapping m = {
            {"nom", "Nom"},         {"description", "Description"}, {"categorie", "Categorie"},
            {"famille", "Famille"}, {"prix_achat", "Prix Achat"},   {"prix_vente", "Prix Vente"},
            {"tva", "TVA"},         {"points_fidelite", "Points Fidelite"}, {"unite", "Unite"},
            {"stock_min", "Stock Min"}, {"stock_actuel", "Stock Actuel"},   {"code_barre", "Code Barre"},
            {"actif", "Actif"}};
        return m;
    }
    // Each pair is the fraction done and the text shown, in the order reported.
    std::vector<std::pair<double, std::string>> progression;
};

// Sends one article that can be reimported and one that cannot through export and import. The
// leading "=" in "=Cola" must come back as plain text, not be taken for a formula.
TEST_F(CatalogueXlsxTest, TheExportReadsBackAndReimportsByName) {
    Article a;
    a.id = "a1";
    a.code = "A1";
    a.nom = "=Cola";
    a.categorieId = "C1";
    a.prixAchat = 1500;
    a.prixVente = 19.25;
    a.pointsFidelite = 10;
    a.unite = "verre";
    a.typeArticle = catalogue::TypeArticle::service;
    service->addArticle(a);
    Article b = a;
    b.id = "a2";
    b.code = "A2";
    b.nom = "Orphelin";
    // No category has this id, so the export leaves both Categorie and Famille blank on this row,
    // and that blank is what the import refuses later.
    b.categorieId = "disparue";
    b.actif = false;
    service->addArticle(b);

    const auto bytes = catalogue::CatalogueExportXlsxService(*service).buildXlsxBytes();
    ASSERT_TRUE(bytes);
    const auto sheets = xlsx::readBytes(*bytes);
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].name, "Sheet1");
    using Row = std::vector<std::string>;
    // Cells are compared as text: 1500 reads "1500" without decimals and 19.25 keeps them, while
    // booleans read "1" and "0". TVA and the stocks are not set above, so 20 and 0 are what an
    // untouched article exports.
    EXPECT_EQ(sheets[0].rows,
              (std::vector<Row>{{"Code", "Nom", "Description", "Categorie", "Famille", "Prix Achat", "Prix Vente",
                                 "TVA", "Points Fidelite", "Unite", "Stock Min", "Stock Actuel", "Code Barre",
                                 "Actif", "A Variantes"},
                                {"A1", "=Cola", "", "Sodas", "Boissons", "1500", "19.25", "20", "10", "verre", "0",
                                 "0", "", "1", "0"},
                                {"A2", "Orphelin", "", "", "", "1500", "19.25", "20", "10", "verre", "0", "0", "",
                                 "0", "0"}}));

    // Read back with the field table: matched by name, updated, nothing doubled.
    const Json r = importer(*bytes, mappingExport());
    // One refused row does not fail the import: success stays true and the row is told in
    // errorMessages.
    ASSERT_TRUE(r["success"].get<bool>()) << r.dump();
    EXPECT_EQ(r["imported"], 0);
    EXPECT_EQ(r["updated"], 1);
    EXPECT_EQ(r["errorMessages"], Json::array({"Ligne 3: Categorie manquante"}));
    ASSERT_EQ(service->getArticles().size(), 2u);
    const auto cola = *parNom("=Cola");
    // The code was not mapped, so an update by name has to leave the stored one alone. The article
    // type below has no column at all and must survive in the same way.
    EXPECT_EQ(cola.code, "A1");
    EXPECT_EQ(cola.pointsFidelite, 10);  // a whole number cell reads "10"
    EXPECT_EQ(cola.prixVente, 19.25);
    EXPECT_EQ(cola.typeArticle, catalogue::TypeArticle::service);
    EXPECT_EQ(cola.updatedByName, "Import XLSX");
}

// An article sold as variants is a row per variant, at the variant's price
// and with its stock (a share of the article's for a variant tied to it).
TEST_F(CatalogueXlsxTest, AnArticleWithVariantsIsARowPerVariantAtItsPriceAndStock) {
    Article t;
    t.id = "t1";
    t.code = "TSH";
    t.nom = "T-shirt";
    t.categorieId = "C1";
    t.stockActuel = 40;
    {
        // The figures typed in, as an export reads them: no entry for them.
        comptabilite::LivresRompusAttendus stockTape;
        // The variants name t1 as their article, so the article is stored first.
        service->addArticle(t);
        service->addArticleVariante({.id = "v1", .articleId = "t1", .varianteNom = "S", .code = "TSH-S",
                                     .prixAchat = 2000, .prixVente = 3500, .stockActuel = 7});
        service->addArticleVariante({.id = "v2", .articleId = "t1", .varianteNom = "M", .prixAchat = 2100,
                                     .prixVente = 3800, .stockLieAuProduit = true, .pourcentageStock = 0.25});
    }

    const auto bytes = catalogue::CatalogueExportXlsxService(*service).buildXlsxBytes();
    ASSERT_TRUE(bytes);
    const auto rows = xlsx::readBytes(*bytes).at(0).rows;
    ASSERT_EQ(rows.size(), 3u) << "the header and one row per variant";
    struct Attendu {
        std::string code, nom, prixAchat, prixVente, stock;
    };
    // S has its own code and its own stock of 7. M has no code, so the article's "TSH" stands in,
    // and its stock is tied to the article: 0.25 of 40 gives 10.
    const Attendu attendus[] = {{"TSH-S", "T-shirt - S", "2000", "3500", "7"}, {"TSH", "T-shirt - M", "2100", "3800", "10"}};
    // Row 0 is the header, so variant i is on row i + 1. The columns read are 0 Code, 1 Nom, 5
    // Prix Achat, 6 Prix Vente, 11 Stock Actuel and 14 A Variantes.
    for (std::size_t i = 0; i < std::size(attendus); ++i) {
        const auto& r = rows[i + 1];
        EXPECT_EQ(r[0], attendus[i].code) << i;
        EXPECT_EQ(r[1], attendus[i].nom) << i;
        EXPECT_EQ(r[5], attendus[i].prixAchat) << i;
        EXPECT_EQ(r[6], attendus[i].prixVente) << i;
        EXPECT_EQ(r[11], attendus[i].stock) << i;
        EXPECT_EQ(r[14], "1") << i;
    }
}

// Each of these inputs must end in a result map with success false and a message, leave the
// catalogue empty and let no exception out.
TEST_F(CatalogueXlsxTest, WorkbooksThatGiveNoRows) {
    const std::string ns = R"(xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")";
    // A package put together by hand, with its content types, its relationship and a workbook
    // whose sheets element is empty, to reach the case where there is no first sheet to read.
    const std::string sansFeuille = storedZip({
        {"[Content_Types].xml",
         R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
         R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
         R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/></Types>)"},
        {"_rels/.rels",
         R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)"},
        {"xl/workbook.xml", R"(<?xml version="1.0" encoding="UTF-8"?><workbook )" + ns + R"(><sheets/></workbook>)"},
    });
    struct Cas {
        const char* nom;
        std::string bytes;
        std::string message;
    };
    // In the second case the other sheet holds a header and a row, yet the answer is "Feuille
    // vide": only the first sheet counts. The last case is not a zip package, so reading it fails
    // and the failure has to come back as a message.
    const std::vector<Cas> cas = {
        {"no sheet", sansFeuille, "Aucune feuille dans le fichier"},
        {"first sheet empty", xlsx::write({{.name = "Vide"}, {.name = "Data", .rows = {{std::string("nom")}, {std::string("A")}}}}),
         "Feuille vide"},
        {"header only", classeur({{std::string("nom"), std::string("categorie")}}), "Aucune ligne de donnees"},
        {"BIFF", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(512, '\0'),
         "Erreur lors de l'import: "},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const Json r = importer(c.bytes, cles({"nom", "categorie"}));
        EXPECT_FALSE(r["success"].get<bool>());
        // Only the start is compared, because the last message goes on with the detail of the
        // error.
        EXPECT_TRUE(r["message"].get<std::string>().starts_with(c.message)) << r["message"];
        EXPECT_TRUE(service->getArticles().empty());
    }
}

TEST_F(CatalogueXlsxTest, RowsCellKindsAndGeneratedCodes) {
    // Clears what SetUp stored, so that the family and category seen at the end can only come from
    // the import.
    for (const auto& f : service->getFamilles()) service->deleteFamille(f.id);
    for (const auto& c : service->getCategories()) service->deleteCategorie(c.id);
    // Makes a text cell. The bare 12.5, true and 10.0 further down become number and boolean
    // cells, so the same fields are read from both kinds.
    const auto t = [](const char* v) { return Cell(std::string(v)); };
    const Json r = importer(classeur({
                                {t("nom"), t("categorie"), t("prix_vente"), t("actif"), t("points_fidelite"),
                                 t("grille_tarifaire"), t("prix_grille")},
                                {t("Eau"), t("Boissons"), 12.5, true, 10.0, t("Grossistes"), 400.0},
                                {},
                                {t(""), t("Boissons")},
                                {t("Jus"), t("Boissons"), t("12,5"), false, t("3"), t("grossistes"), t("350")},
                                {t("Coca-Cola 33cl"), t("Boissons"), 1.0},
                            }),
                            cles({"nom", "categorie", "prix_vente", "actif", "points_fidelite", "grille_tarifaire",
                                  "prix_grille"}));
    ASSERT_TRUE(r["success"].get<bool>()) << r.dump();
    EXPECT_EQ(r["imported"], 3);
    // Empty rows are passed over silently; row numbers are the sheet's.
    EXPECT_EQ(r["errorMessages"], Json::array({"Ligne 4: Nom manquant"}));
    const auto eau = *parNom("Eau"), jus = *parNom("Jus"), coca = *parNom("Coca-Cola 33cl");
    EXPECT_EQ(eau.prixVente, 12.5);
    // Jus gives its price as the text "12,5": a decimal comma in a text cell reads the same as the
    // number 12.5.
    EXPECT_EQ(jus.prixVente, 12.5);
    EXPECT_TRUE(eau.actif);
    EXPECT_FALSE(jus.actif);
    EXPECT_EQ(eau.pointsFidelite, 10);
    // A generated code is ART, the name in capitals without its punctuation, the sheet's line
    // number and six digits. Only the shape is matched, as the digits change. Coca-Cola gets 6
    // because the empty and refused rows before it still count as lines.
    EXPECT_TRUE(std::regex_match(eau.code, std::regex("ART_EAU_2_[0-9]{6}"))) << eau.code;
    EXPECT_TRUE(std::regex_match(coca.code, std::regex("ART_COCACOLA_6_[0-9]{6}"))) << coca.code;
    const auto familles = service->getFamilles();
    // No family column is mapped, so the rows that name "Boissons" share a single family made for
    // them, called "General".
    ASSERT_EQ(familles.size(), 1u);
    EXPECT_EQ(familles[0].nom, "General");
    EXPECT_EQ(familles[0].createdByName, "Import XLSX");
    // The grid prices as the CSV import writes them, one group for both rows.
    ASSERT_EQ(service->getGroupes().size(), 1u);
    // "Grossistes" and "grossistes" differ only in case and fall in the same group. Eau and Jus
    // each get a price there; Coca-Cola leaves the grid cells out and gets none.
    EXPECT_EQ(service->getArticleGroupesPrix().size(), 2u);
    EXPECT_EQ(progression.back(), (std::pair<double, std::string>{1.0, "Import termine"}));
    // The count covers all five data rows, including the empty one and the refused one, so it
    // reaches 5/5 even though three articles were made.
    EXPECT_EQ(progression[progression.size() - 2].second, "Import XLSX: 5/5");
}

// The article starts with a price list and a variant, neither of which has a column in the sheet,
// to show that an update changes only the mapped fields.
TEST_F(CatalogueXlsxTest, WithACodeColumnRowsUpdateByCodeAndKeepPricesAndVariants) {
    Article a;
    a.id = "a1";
    a.code = "COLA";
    a.nom = "Cola";
    a.categorieId = "C1";
    a.prix = {catalogue::Prix{.libelle = "Happy hour", .prix = 900}};
    catalogue::ArticleVariante v;
    v.id = "av1";
    v.articleId = "a1";
    v.varianteId = "var-1";
    v.varianteNom = "Verre";
    a.variantes = {v};
    service->addArticle(a);
    const auto t = [](const char* x) { return Cell(std::string(x)); };
    // Two rows carry the code COLA and both update a1 in turn, so the later one wins: 700, then
    // 800. The third row has the name a1 started with, but its code is unknown, so it makes a new
    // article.
    const Json r = importer(classeur({{t("code"), t("nom"), t("categorie"), t("prix_vente")},
                                      {t("COLA"), t("Cola light"), t("Sodas"), 700.0},
                                      {t("COLA"), t("Cola zéro"), t("Sodas"), 800.0},
                                      {t("NEUF"), t("Cola"), t("Sodas"), 100.0}}),
                            cles({"code", "nom", "categorie", "prix_vente"}));
    ASSERT_TRUE(r["success"].get<bool>()) << r.dump();
    // Rows are counted, not articles: a1 was updated twice.
    EXPECT_EQ(r["updated"], 2);
    EXPECT_EQ(r["imported"], 1);
    const auto cola = *service->getArticleById("a1");
    EXPECT_EQ(cola.nom, "Cola zéro");
    EXPECT_EQ(cola.prixVente, 800);
    EXPECT_EQ(cola.prix, a.prix);
    ASSERT_EQ(cola.variantes.size(), 1u);
    // The same id shows that the variant was kept, not made again.
    EXPECT_EQ(cola.variantes[0].id, "av1");
    EXPECT_EQ(service->getArticleByCode("NEUF")->nom, "Cola");
}

}  // namespace
}  // namespace tavrin::testing
