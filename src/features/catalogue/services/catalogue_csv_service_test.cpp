// The catalogue's CSV export and import over a real database file.
#include "features/catalogue/services/catalogue_csv_service.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "database_service_fixture.h"
#include "features/catalogue/services/catalogue_ecritures.h"
#include "platform/csv.h"
#include "stock_entered.h"
#include "temp_dir.h"

namespace tavrin::testing {
namespace {

using catalogue::Article;
using catalogue::CatalogueCsvService;
using catalogue::CatalogueImportContexte;

// Builds catalogue data through the service, runs an import from a temporary file and reads the
// outcome back through the same service. GoogleTest creates a new fixture for each test, but
// within one test contexte, progression and the database carry over from one import to the next.
class CatalogueCsvTest : public DatabaseServiceTest {
protected:
    catalogue::Famille famille(const std::string& id, const std::string& nom) {
        catalogue::Famille f;
        f.id = id;
        f.code = id;
        f.nom = nom;
        service->addFamille(f);
        return f;
    }
    catalogue::Categorie categorie(const std::string& id, const std::string& nom, const std::string& familleId) {
        catalogue::Categorie c;
        c.id = id;
        c.code = id;
        c.nom = nom;
        c.familleId = familleId;
        service->addCategorie(c);
        return c;
    }
    // The edit runs before the article is stored, so whatever it sets replaces the defaults given
    // here, both in the database and in the returned copy.
    Article article(const std::string& id, const std::string& nom, const std::string& categorieId,
                    const std::function<void(Article&)>& edit = {}) {
        Article a;
        a.id = id;
        a.code = "C-" + id;
        a.nom = nom;
        a.categorieId = categorieId;
        a.createdBy = "moi";
        a.createdByName = "Moi";
        if (edit) edit(a);
        service->addArticle(a);
        return a;
    }
    // The location an import's stock enters.
    void lieu() { stockerLieu(*service, "E1", "W1"); }
    // Compares the stored spelling exactly, without the normalising the import applies to names,
    // so it also shows which spelling was kept. Gives nullopt when no article has that name.
    std::optional<Article> parNom(const std::string& nom) {
        for (auto& a : service->getArticles())
            if (a.nom == nom) return a;
        return std::nullopt;
    }

    // Every key maps to the header of the same name unless told otherwise.
    Json importer(const std::string& contenu, ImportColumnMapping mapping,
                  std::optional<std::string> emplacement = std::nullopt) {
        // Successive imports in one test reuse this file name; the content matters only for the
        // duration of the call.
        const auto p = dir.file("import.csv");
        csv::writeFileBytes(p, contenu);
        return CatalogueCsvService(*service).importCatalogueFromPath(
            p, mapping, [this](double f, const std::string& t) { progression.emplace_back(f, t); }, emplacement,
            contexte);
    }
    // Maps each key to a header spelled like the key itself, which is why most files in these
    // tests have headers such as "prix_vente" instead of "Prix Vente".
    static ImportColumnMapping cles(std::initializer_list<const char*> keys) {
        ImportColumnMapping m;
        for (const char* k : keys) m[k] = std::string(k);
        return m;
    }

    // Tests change this before calling importer, to remove the user name, add zones or set an
    // acting user. No acting user is set here.
    CatalogueImportContexte contexte{.userId = "u1", .userName = "Awa Diallo", .zones = {}};
    std::vector<std::pair<double, std::string>> progression;
};

// Checks the exact export text, then imports that text over the same database. The three articles
// cover quoting, the formula guard, exponent numbers, line breaks inside a field and a category
// that does not exist. Since the catalogue already holds them, a correct import creates nothing
// and leaves the matched articles as they were, apart from their update stamps.
TEST_F(CatalogueCsvTest, TheExportIsTheWholeCatalogueAndReadsBackIntoTheSameArticles) {
    famille("F1", "Boissons");
    categorie("C1", "Sodas", "F1");
    article("a1", "Verre; 33 cl", "C1", [](Article& a) {
        a.code = "A1";
        a.description = "Il dit \"oui\"";
        a.prixVente = 19.25;
        a.tva = 18;
        a.pointsFidelite = 3;
        a.unite = "verre";
        a.stockMinimum = 1e-7;
        // A leading minus sign is enough for the formula guard, so the export holds "'-123". The
        // comparison after the import holds only if the apostrophe is taken off again.
        a.codeBarre = "-123";
    });
    // A quantity written in the exponent form, entered at no cost: its worth
    // stays within what the books hold.
    entrerAuStock(*service, "a1", std::nullopt, 1e21);
    article("a2", "=SOMME(A1)", "C1", [](Article& a) {
        a.code = "A2";
        a.description = "ligne 1\nligne 2\rfin";
        a.actif = false;
        a.typeArticle = catalogue::TypeArticle::service;
        // The export has no column for the account, the product reference or the article type.
        // They are set here so that the later comparison fails if an import resets what it was not
        // given.
        a.compteVenteId = "701";
        a.codeProduit = "REF-9";
    });
    // No category has this id, so the export leaves both category and family blank, and the import
    // then has to refuse the row.
    article("a3", "Orphelin", "disparue", [](Article& a) {
        a.code = "A3";
        a.prixAchat = 1500;
    });

    // A2 and A3 set no rate or unit, so "20.0" and "pièce" come from Article itself. An import
    // gives a new article other values, 19.25 and "piece", as FieldReadings shows. In A2 the line
    // feed and the lone carriage return stay in one quoted field.
    const std::string attendu =
        "Code;Nom;Description;Categorie;Famille;Prix Achat;Prix Vente;TVA;Points Fidelite;Unite;Stock Min;"
        "Stock Actuel;Code Barre;Actif;A Variantes\n"
        "A1;\"Verre; 33 cl\";\"Il dit \"\"oui\"\"\";Sodas;Boissons;0.0;19.25;18.0;3;verre;1e-7;1e+21;'-123;1;0\n"
        "A2;'=SOMME(A1);\"ligne 1\nligne 2\rfin\";Sodas;Boissons;0.0;0.0;20.0;0;pièce;0.0;0.0;;0;0\n"
        "A3;Orphelin;;;;1500.0;0.0;20.0;0;pièce;0.0;0.0;;1;0\n";
    const std::string texte = CatalogueCsvService(*service).buildCsvContent();
    EXPECT_EQ(texte, attendu);

    // Taken before the import, as the reference for what must not change.
    const auto avant = service->getArticles();
    // Neither "Code" nor "A Variantes" is mapped, so the import has to recognise the stored
    // articles without their code.
    const ImportColumnMapping export_ = {
        {"nom", "Nom"},         {"description", "Description"}, {"categorie", "Categorie"},
        {"famille", "Famille"}, {"prix_achat", "Prix Achat"},   {"prix_vente", "Prix Vente"},
        {"tva", "TVA"},         {"points_fidelite", "Points Fidelite"}, {"unite", "Unite"},
        {"stock_min", "Stock Min"}, {"stock_actuel", "Stock Actuel"},   {"code_barre", "Code Barre"},
        {"actif", "Actif"}};
    const Json r = importer(texte, export_);
    ASSERT_TRUE(r["success"].get<bool>()) << r.dump();
    EXPECT_EQ(r["imported"], 0);
    EXPECT_EQ(r["updated"], 2);
    // The article without a category cannot be placed again.
    EXPECT_EQ(r["errorMessages"], Json::array({"Ligne 4: Categorie manquante"}));
    const auto apres = service->getArticles();
    ASSERT_EQ(apres.size(), avant.size());
    // Only the first two articles were updated. Their three update stamps are copied back from the
    // earlier state so that the equality test covers all the other compared fields; the third
    // article is compared whole, stamps included, because its row was refused.
    for (std::size_t i = 0; i < 2; ++i) {
        Article a = apres[i];
        EXPECT_EQ(a.updatedBy, "u1");
        a.updatedAt = avant[i].updatedAt;
        a.updatedBy = avant[i].updatedBy;
        a.updatedByName = avant[i].updatedByName;
        EXPECT_EQ(a, avant[i]) << avant[i].nom;  // services stay services, the accounts and references stay
    }
    EXPECT_EQ(apres[2], avant[2]);
}

TEST_F(CatalogueCsvTest, AWholeFileFailureWritesNothing) {
    struct Cas {
        const char* nom;
        std::string contenu;
        std::string message;
    };
    // Whitespace alone is caught before parsing. A header followed by blank rows gets past that
    // test and fails only once no data row is left. In the last case the byte E9 followed by a
    // semicolon is not valid UTF-8, so the decoded text differs from the bytes and the import
    // stops; only the start of that message is compared.
    const std::vector<Cas> cas = {
        {"empty", "", "Fichier vide"},
        {"blank lines", "  \n\t\r\n\n", "Fichier vide"},
        {"header only", "nom;categorie\n\n  \n", "Aucune ligne de donnees"},
        {"ISO-8859-1", "nom;categorie\nCaf\xE9;Boissons\n", "Erreur lors de l'import: "},
    };
    // The database is not cleared between cases, because each one must leave it without articles
    // or categories.
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const Json r = importer(c.contenu, cles({"nom", "categorie"}));
        EXPECT_FALSE(r["success"].get<bool>());
        EXPECT_TRUE(r["message"].get<std::string>().starts_with(c.message)) << r["message"];
        EXPECT_TRUE(service->getArticles().empty());
        EXPECT_TRUE(service->getCategories().empty());
    }
}

TEST_F(CatalogueCsvTest, FileShapesAndTheirLineMessages) {
    struct Cas {
        const char* nom;
        std::string contenu;
        int crees;
        std::vector<std::string> messages;
        std::vector<std::string> noms;  // the articles stored afterwards
    };
    const std::vector<Cas> cas = {
        {"comma", "nom,categorie\nThé,Boissons\n", 1, {}, {"Thé"}},
        {"comma header, semicolon data", "nom,categorie\nA;B\n", 0, {"Ligne 2: Categorie manquante"}, {}},
        {"byte-order mark and CRLF", "\xEF\xBB\xBFnom;categorie\r\nThé;Boissons\r\n", 1, {}, {"Thé"}},
        {"blank first line", "\nnom;categorie\nA;B\n", 0, {"Ligne 2: Nom manquant", "Ligne 3: Nom manquant"}, {}},
        {"blank lines not counted", "nom;categorie\n\nA;B\n\n;B\n", 1, {"Ligne 3: Nom manquant"}, {"A"}},
        {"quoted line break stays in its field", "nom;categorie\n\"Deux\nlignes\";B\nC;B\n", 2, {},
         {"Deux\nlignes", "C"}},
        {"a quote inside an unquoted field is kept", "nom;categorie\na\"b;c\"d\n", 1, {}, {"a\"b"}},
        {"quote left open", "nom;categorie\nA;B\n\"C;B\nD;B\n", 1,
         {"Ligne 3: guillemet non fermé en fin de fichier"}, {"A"}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // Clears only the articles left by the previous case. Categories stay, so a later case may
        // find its category already there; that is why the checks below look at articles and not
        // at categories.
        for (const auto& a : service->getArticles()) service->deleteArticle(a.id);
        const Json r = importer(c.contenu, cles({"nom", "categorie"}));
        ASSERT_TRUE(r["success"].get<bool>()) << r.dump();
        EXPECT_EQ(r["imported"], c.crees);
        EXPECT_EQ(r["errors"], c.messages.size());
        EXPECT_EQ(r["errorMessages"].get<std::vector<std::string>>(), c.messages);
        std::vector<std::string> noms;
        for (const auto& a : service->getArticles()) noms.push_back(a.nom);
        EXPECT_EQ(noms, c.noms);
    }
}

TEST_F(CatalogueCsvTest, NamesMatchNormalisedAndNewCodesSkipTheUsedOnes) {
    famille("F1", "Boissons");
    categorie("C1", "Boissons chaudes", "F1");
    // The fourth article already holds PDT000011, so the two articles created below must get 12
    // and 13.
    for (int i = 1; i <= 10; ++i)
        article("x" + std::to_string(i), "Existant " + std::to_string(i), "C1",
                [i](Article& a) { a.code = i == 4 ? "PDT000011" : "X" + std::to_string(i); });
    // The first row creates an article in the existing category, which "boissons-chaudes" matches
    // despite case and hyphen. The second row normalises to the same name, so it updates the
    // article just created: three rows give two creations and one update. The family "Autre" is
    // neither applied nor created.
    const Json r = importer(
        "nom;categorie;famille\nCafé Crème;boissons-chaudes;Autre\ncafe-creme;Boissons chaudes;\nThé;Infusions;\n",
        cles({"nom", "categorie", "famille"}));
    EXPECT_EQ(r["imported"], 2);
    EXPECT_EQ(r["updated"], 1);
    // Found under the second row's spelling: the update replaced the name "Café Crème" but kept
    // the code given at creation.
    const auto cafe = parNom("cafe-creme");
    ASSERT_TRUE(cafe);
    EXPECT_EQ(cafe->code, "PDT000012");
    EXPECT_EQ(cafe->categorieId, "C1");  // the existing category keeps its family
    EXPECT_EQ(parNom("Thé")->code, "PDT000013");
    // A new category without a family goes to the first family; none is made.
    EXPECT_EQ(service->getFamilles().size(), 1u);
    // The checks in the loop run only if the category is met, so this flag is what makes a missing
    // category fail the test.
    bool infusions = false;
    for (const auto& c : service->getCategories()) {
        if (c.nom != "Infusions") continue;
        infusions = true;
        EXPECT_EQ(c.familleId, "F1");
        // The name part of the code stops at eight letters: "Infusions" gives INFUSION.
        EXPECT_EQ(c.code, "CAT_INFUSION");
        EXPECT_EQ(c.ordre, 1);
        EXPECT_EQ(c.createdByName, "Awa Diallo");
    }
    EXPECT_TRUE(infusions);
}

TEST_F(CatalogueCsvTest, WithoutFamiliesOneSansFamilleTakesEveryNewCategory) {
    // Without a user name the created records are signed "Import CSV", as checked on the family
    // below.
    contexte.userName.reset();
    const Json r = importer("nom;categorie\nA;Boissons chaudes\nB;Boissons froides\n", cles({"nom", "categorie"}));
    EXPECT_EQ(r["imported"], 2);
    const auto familles = service->getFamilles();
    ASSERT_EQ(familles.size(), 1u);
    EXPECT_EQ(familles[0].nom, "Sans famille");
    // Spaces are dropped before the cut to eight letters, so "Sans famille" gives SANSFAMI.
    EXPECT_EQ(familles[0].code, "FAM_SANSFAMI");
    EXPECT_EQ(familles[0].createdByName, "Import CSV");
    const auto categories = service->getCategories();
    ASSERT_EQ(categories.size(), 2u);
    for (const auto& c : categories) {
        EXPECT_EQ(c.familleId, familles[0].id);
        // Category codes are therefore not unique, and nothing should look a category up by code
        // alone.
        EXPECT_EQ(c.code, "CAT_BOISSONS");  // both names give the same code
    }
}

TEST_F(CatalogueCsvTest, FieldReadings) {
    // The only known zone is z1. The stored articles below point to z9, which is not in this list,
    // so a z9 found after the import can only be a kept value.
    contexte.zones = {{.id = "z1", .nom = "Cuisine Chaude"}};
    famille("F1", "Boissons");
    categorie("C1", "Cat", "F1");
    article("old", "Ancien", "C1", [](Article& a) {
        a.estDansZoneImpression = true;
        a.zoneImpressionId = "z9";
    });
    article("old2", "Ancien deux", "C1", [](Article& a) {
        a.estDansZoneImpression = true;
        a.zoneImpressionId = "z9";
    });
    // P1 to P3 write the same kinds of value in different ways, P4 to P8 each hold one number that
    // must be refused, and the last two rows update stored articles. An empty cell is not an
    // error: P2 has no rate and P3 no article type.
    const std::string fichier =
        "nom;categorie;prix_vente;tva;points_fidelite;actif;attribuable_prestataire;type_article;"
        "est_dans_zone_traitement;periode_debut;periode_fin\n"
        "P1;Cat;12,5;;1 000;Non;OUI;Service;CUISINE CHAUDE;15/01/2025;31/02/2025\n"
        "P2;Cat;1 500;;7;;non;prestation;oui;15-01-2025;15/01\n"
        "P3;Cat;1 500,50;5.5;10.0;y;;;cuisine-chaude;15.01.2025;2025-01-15\n"
        "P4;Cat;abc;;;;;;;;\n"
        "P5;Cat;132.000;;;;;;;;\n"
        "P6;Cat;12;1.5.5;;;;;;;\n"
        "P7;Cat;12;;1.000;;;;;;\n"
        "P8;Cat;12;;-2;;;;;;\n"
        "Ancien;Cat;;;;;;;oui;;\n"
        "Ancien deux;Cat;;;;;;;0;;\n";
    const Json r = importer(fichier, cles({"nom", "categorie", "prix_vente", "tva", "points_fidelite", "actif",
                                           "attribuable_prestataire", "type_article", "est_dans_zone_traitement",
                                           "periode_debut", "periode_fin"}));
    // A number that does not read refuses its line, with the reason.
    ASSERT_EQ(r["errors"], 5) << r.dump();
    const auto& messages = r["errorMessages"];
    ASSERT_EQ(messages.size(), 5u) << r.dump();
    EXPECT_EQ(messages[0].get<std::string>().rfind("Ligne 5: Prix de vente « abc » : Nombre invalide", 0), 0u) << messages[0];
    EXPECT_EQ(messages[1].get<std::string>().rfind("Ligne 6: Prix de vente « 132.000 » : ", 0), 0u) << messages[1];
    EXPECT_EQ(messages[2].get<std::string>().rfind("Ligne 7: TVA « 1.5.5 » : ", 0), 0u) << messages[2];
    // Loyalty points are a count: "1.000" is refused as ambiguous, never 1 nor 0.
    EXPECT_EQ(messages[3].get<std::string>().rfind("Ligne 8: Points de fidélité « 1.000 » : « 1.000 » est ambigu", 0), 0u)
        << messages[3];
    EXPECT_EQ(messages[4].get<std::string>(), "Ligne 9: Points de fidélité « -2 » : Le nombre ne peut pas être négatif");
    for (const char* refusee : {"P4", "P5", "P6", "P7", "P8"}) EXPECT_FALSE(parNom(refusee)) << refusee;
    const auto p1 = *parNom("P1"), p2 = *parNom("P2"), p3 = *parNom("P3");
    EXPECT_EQ(p1.prixVente, 12.5);
    EXPECT_EQ(p2.prixVente, 1500);
    EXPECT_EQ(p3.prixVente, 1500.5);
    EXPECT_EQ(p1.tva, 19.25) << "an empty cell takes the form's default rate";
    EXPECT_EQ(p2.tva, 19.25);
    EXPECT_EQ(p3.tva, 5.5);
    EXPECT_EQ(p1.pointsFidelite, 1000) << "points typed the French way";
    EXPECT_EQ(p2.pointsFidelite, 7);
    EXPECT_EQ(p3.pointsFidelite, 10) << "as a machine writes it";
    // The file has no unit column, so this is the unit the import gives a new article, written
    // without an accent.
    EXPECT_EQ(p1.unite, "piece");
    // "Non" switches the article off, while an empty cell and "y" both leave it active.
    EXPECT_FALSE(p1.actif);
    EXPECT_TRUE(p2.actif);
    EXPECT_TRUE(p3.actif);
    EXPECT_TRUE(p1.attribuablePrestataire);
    EXPECT_FALSE(p2.attribuablePrestataire);
    EXPECT_EQ(p1.typeArticle, catalogue::TypeArticle::service);
    // The word "prestation" is not read as a service and raises no error; the article is stored as
    // a bien.
    EXPECT_EQ(p2.typeArticle, catalogue::TypeArticle::bien);
    // Zone names match whatever their case or hyphen: "CUISINE CHAUDE" and "cuisine-chaude" both
    // reach z1. A plain "oui" names no zone, so P2 gets the flag without an id.
    EXPECT_EQ(p1.zoneImpressionId, "z1");
    EXPECT_EQ(p3.zoneImpressionId, "z1");
    EXPECT_TRUE(p2.estDansZoneImpression);
    EXPECT_EQ(p2.zoneImpressionId, std::nullopt);
    // On a stored article "oui" keeps the zone it already had, whereas "0" clears both the flag
    // and the id.
    EXPECT_EQ(parNom("Ancien")->zoneImpressionId, "z9");
    EXPECT_FALSE(parNom("Ancien deux")->estDansZoneImpression);
    EXPECT_EQ(parNom("Ancien deux")->zoneImpressionId, std::nullopt);
    const DateTime janvier = DateTime::local(2025, 1, 15);
    EXPECT_EQ(p1.periodeActiviteDebut, janvier);
    EXPECT_EQ(p2.periodeActiviteDebut, janvier);
    EXPECT_EQ(p3.periodeActiviteDebut, janvier);
    EXPECT_EQ(p3.periodeActiviteFin, janvier);
    // February 2025 has 28 days, so the 31st runs three days over into 3 March instead of being
    // refused. "15/01" has no year and gives no date at all.
    EXPECT_EQ(p1.periodeActiviteFin, DateTime::local(2025, 3, 3));
    EXPECT_EQ(p2.periodeActiviteFin, std::nullopt);
}

TEST_F(CatalogueCsvTest, StockRowsGridPricesAndKeptValues) {
    lieu();
    famille("F1", "Boissons");
    categorie("C1", "Cat", "F1");
    // These values have no column in the file below, except the sales account, whose cell is
    // empty. The unit is "verre" because a new article would get "piece", so a reset would show.
    article("old", "Ancien", "C1", [](Article& a) {
        a.compteVenteId = "701";
        a.compteAchatId = "601";
        a.typeArticle = catalogue::TypeArticle::service;
        a.codeProduit = "REF";
        a.generePass = true;
        a.image = "photo.png";
        a.unite = "verre";
        a.estDansZoneImpression = true;
        a.zoneImpressionId = "z1";
        a.periodeActiviteDebut = DateTime::local(2024, 5, 1);
    });
    // The stock column covers a positive, a zero and a negative count for new articles, then a
    // count for a stored one. The grid columns cover one group spelled in two ways, a price of 0
    // and a missing price.
    const std::string fichier =
        "nom;categorie;stock_actuel;grille_tarifaire;prix_grille;compte_vente_id\n"
        "A;Cat;5;Grossistes;900;\n"
        "B;Cat;0;grossistes;850;\n"
        "C;Cat;-1;Détail;0;\n"
        "D;Cat;2;Détail;;\n"
        "Ancien;Cat;3;;;\n";
    const Json r = importer(fichier,
                            cles({"nom", "categorie", "stock_actuel", "grille_tarifaire", "prix_grille",
                                  "compte_vente_id"}),
                            "E1");
    ASSERT_EQ(r["errors"], 0) << r.dump();
    EXPECT_EQ(r["imported"], 4);
    EXPECT_EQ(r["updated"], 1);
    const auto a = *parNom("A");
    const auto stock = service->getStockEmplacementByArticleAndEmplacement(a.id, "E1");
    ASSERT_TRUE(stock);
    EXPECT_EQ(stock->quantite, 5);
    EXPECT_EQ(a.stockActuel, 5);
    // A zero or negative count for a new article is accepted without an error but creates no stock
    // record at the location.
    EXPECT_FALSE(service->getStockEmplacementByArticleAndEmplacement(parNom("B")->id, "E1"));
    EXPECT_FALSE(service->getStockEmplacementByArticleAndEmplacement(parNom("C")->id, "E1"));
    // A new article's stock enters by its opening stock movement, a stored
    // article's count by a movement of the difference.
    EXPECT_EQ(service->getAllStocksEmplacement().size(), 3u);  // A, D and Ancien
    EXPECT_EQ(service->getMouvementsStock().size(), 3u);
    // One group for the two lines that name it; no group for a price of 0 or none.
    const auto groupes = service->getGroupes();
    // "Grossistes" and "grossistes" share one group, which keeps the first spelling. "Détail" is
    // named twice but never with a positive price, so it is not created.
    ASSERT_EQ(groupes.size(), 1u);
    EXPECT_EQ(groupes[0].nom, "Grossistes");
    const auto prix = service->getArticleGroupesPrix();
    ASSERT_EQ(prix.size(), 2u);
    // The id joins article and group, so an article has one price id for each group.
    EXPECT_EQ(prix[0].id, a.id + "_" + groupes[0].id);
    EXPECT_EQ(prix[0].prixVente, 900);
    // What the file has no column for, an updated article keeps; an empty account too.
    const auto ancien = *parNom("Ancien");
    EXPECT_EQ(ancien.compteVenteId, "701");
    EXPECT_EQ(ancien.compteAchatId, "601");
    EXPECT_EQ(ancien.typeArticle, catalogue::TypeArticle::service);
    EXPECT_EQ(ancien.codeProduit, "REF");
    EXPECT_TRUE(ancien.generePass);
    EXPECT_EQ(ancien.image, "photo.png");
    EXPECT_EQ(ancien.unite, "verre");
    EXPECT_EQ(ancien.zoneImpressionId, "z1");
    EXPECT_EQ(ancien.periodeActiviteDebut, DateTime::local(2024, 5, 1));
    EXPECT_EQ(ancien.stockActuel, 3);
    EXPECT_EQ(a.compteVenteId, std::nullopt);

    // Without a location no stock enters: the article holds none.
    const Json sans = importer("nom;categorie;stock_actuel\nSans lieu;Cat;4\n", cles({"nom", "categorie", "stock_actuel"}));
    // The count of 4 is dropped without an error and the row still counts as imported. The three
    // stock records are those of the first import.
    EXPECT_EQ(sans["imported"], 1);
    EXPECT_EQ(parNom("Sans lieu")->stockActuel, 0);
    EXPECT_EQ(service->getAllStocksEmplacement().size(), 3u);
}

// A count below what the location holds is an exit: without the exit right
// the article's fields are written, its stock stays and the line is an error.
TEST_F(CatalogueCsvTest, ACountBelowTheStockNeedsTheExitRight) {
    lieu();
    famille("F1", "Boissons");
    categorie("C1", "Cat", "F1");
    article("a", "Eau", "C1");
    // Sets the location to 10 without recording a movement, so the movements checked below can
    // come only from the imports.
    service->updateStockForEmplacement("a", "E1", 10);
    const auto m = cles({"nom", "categorie", "prix_vente", "stock_actuel"});
    const Json r = importer("nom;categorie;prix_vente;stock_actuel\nEau;Cat;250;4\n", m, "E1");
    // One row is counted twice here: as updated because its price was written, and as an error
    // because its stock was refused.
    EXPECT_EQ(r["updated"], 1);
    EXPECT_EQ(r["errors"], 1);
    EXPECT_EQ(r["errorMessages"], Json::array({std::string("Ligne 2: ") + catalogue::kSortieSansDroit}));
    EXPECT_EQ(service->getArticleById("a")->prixVente, 250);
    EXPECT_EQ(service->getStockEmplacementByArticleAndEmplacement("a", "E1")->quantite, 10);
    EXPECT_TRUE(service->getMouvementsStock().empty());

    // The same file is imported again, this time with an administrator acting. The price is
    // already 250, so what is left to apply is the drop from 10 to 4, recorded as an exit under
    // that user.
    contexte.acteur = users::User{.id = "u1", .isAdmin = true};
    const Json r2 = importer("nom;categorie;prix_vente;stock_actuel\nEau;Cat;250;4\n", m, "E1");
    EXPECT_EQ(r2["errors"], 0) << r2.dump();
    EXPECT_EQ(service->getStockEmplacementByArticleAndEmplacement("a", "E1")->quantite, 4);
    EXPECT_EQ(service->getArticleById("a")->stockActuel, 4);
    ASSERT_EQ(service->getMouvementsStock().size(), 1u);
    EXPECT_EQ(service->getMouvementsStock()[0].type, stocks::TypeMouvement::sortie);
    EXPECT_EQ(service->getMouvementsStock()[0].userId, std::optional<std::string>("u1"));
}

TEST_F(CatalogueCsvTest, AFailingStoreDropsItsOwnRowOnlyAndTheImportGoesOn) {
    lieu();
    famille("F1", "Boissons");
    categorie("C1", "Cat", "F1");
    {
        // A second connection to the fixture's database file plants the failure. The block closes
        // it before the import starts.
        SqliteConnection c((dir.path() / "tavrin_erp.sqlite").string(), SqliteConnection::Mode::readWrite);
        auto& st = c.prepare("SELECT name FROM sqlite_master WHERE type='table' AND name LIKE '%stock%emplacement%'");
        ASSERT_TRUE(st.step());
        const std::string table = st.columnText(0);
        // The trigger makes every insert into the stock table fail, which only a row with stock to
        // enter attempts. In SQLite, ABORT undoes the failing statement but not the earlier ones
        // of its transaction, so the removal of the row's article and category has to come from
        // the import itself.
        c.exec("CREATE TRIGGER refus BEFORE INSERT ON \"" + table + "\" BEGIN SELECT RAISE(ABORT, 'disque plein'); END;");
    }
    const Json r = importer("nom;categorie;stock_actuel\nA;Cat;0\nB;Nouvelle;0\nC;Autre;7\nD;Cat;0\nE;Cat;0\n",
                            cles({"nom", "categorie", "stock_actuel"}), "E1");
    ASSERT_TRUE(r["success"].get<bool>());
    EXPECT_EQ(r["imported"], 4);
    EXPECT_EQ(r["errors"], 1);
    const auto messages = r["errorMessages"].get<std::vector<std::string>>();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].starts_with("Ligne 4: ")) << messages[0];
    EXPECT_NE(messages[0].find("disque plein"), std::string::npos) << messages[0];
    // The failed row's article and its new category went with it.
    EXPECT_FALSE(parNom("C"));
    std::vector<std::string> categories;
    for (const auto& c : service->getCategories()) categories.push_back(c.nom);
    EXPECT_EQ(categories, (std::vector<std::string>{"Cat", "Nouvelle"}));
    for (const char* n : {"A", "B", "D", "E"}) EXPECT_TRUE(parNom(n)) << n;
    // The change events of the dropped row went too: one per stored article.
    int evenementsArticles = 0;
    // Adds 1 for an event on the articles collection and 0 for any other.
    for (const auto& e : events()) evenementsArticles += e.collection == "articles";
    EXPECT_EQ(evenementsArticles, 4);
    ASSERT_FALSE(progression.empty());
    EXPECT_EQ(progression.front().second, "Lecture du fichier CSV...");
    EXPECT_EQ(progression.back(), (std::pair<double, std::string>{1.0, "Import termine"}));
    // The step before the final signal counts rows handled, not rows stored: it reaches 5/5
    // although C was dropped.
    EXPECT_EQ(progression[progression.size() - 2].second, "Import CSV: 5/5");
}

// Needs no database: it checks the field list and the column detection alone. Detection gives a
// header to one field at most in these cases, so the order of the list matters when several fields
// could claim the same header.
TEST(CatalogueImportFieldsTest, TheFieldOrderDecidesThePreselection) {
    const auto& fields = catalogue::catalogueImportFields();
    ASSERT_EQ(fields.size(), 25u);
    EXPECT_EQ(fields.front().key, "nom");
    EXPECT_EQ(fields.back().key, "prix_grille");
    // "Prix" is the sale price's own name: it goes there before "prix_achat",
    // which only contains it, can take it.
    auto m = ImportColumnMappingModel::autoDetect(fields, {"Designation", "Prix", "Categorie"});
    EXPECT_EQ(m["prix_vente"], "Prix");
    EXPECT_EQ(m["prix_achat"], std::nullopt);
    EXPECT_EQ(m["nom"], "Designation");
    // A shop's own file with French headers: each column to the field of its name.
    m = ImportColumnMappingModel::autoDetect(
        fields, {"Désignation", "Catégorie", "Prix d'achat", "Prix de vente", "TVA", "Stock", "Stock minimum", "Unité"});
    // The accented headers must reach the right keys even where one contains another, as "Stock"
    // and "Stock minimum" do. The last pair expects nothing, because no header concerns loyalty
    // points.
    const std::pair<const char*, std::optional<std::string>> attendus[] = {
        {"nom", "Désignation"},        {"categorie", "Catégorie"}, {"prix_achat", "Prix d'achat"},
        {"prix_vente", "Prix de vente"}, {"tva", "TVA"},            {"stock_actuel", "Stock"},
        {"stock_min", "Stock minimum"}, {"unite", "Unité"},         {"points_fidelite", std::nullopt},
    };
    for (const auto& [cle, colonne] : attendus) EXPECT_EQ(m[cle], colonne) << cle;
    m = ImportColumnMappingModel::autoDetect(fields, {"Nom", "Stock"});
    EXPECT_EQ(m["stock_actuel"], "Stock") << "never the minimum, which comes first";
    EXPECT_EQ(m["stock_min"], std::nullopt);
    // The export's own file: "Code" goes to the barcode, "Code Barre" stays free.
    std::vector<std::string> entete;
    std::string h = CatalogueCsvService::kEntete;
    // Splits the header constant on semicolons. The first pass finds one at 4, stores "Code" and
    // goes on from 5. When none is left, substr takes the remainder and npos ends the loop, so the
    // last column is kept too.
    for (std::size_t at = 0; at != std::string::npos;) {
        const std::size_t next = h.find(';', at);
        entete.push_back(h.substr(at, next == std::string::npos ? next : next - at));
        at = next == std::string::npos ? next : next + 1;
    }
    // The export's own file maps back: the barcode to "Code Barre", the stocks
    // to their own columns.
    m = ImportColumnMappingModel::autoDetect(fields, entete);
    EXPECT_EQ(m["code_barre"], "Code Barre");
    EXPECT_EQ(m["stock_actuel"], "Stock Actuel");
    EXPECT_EQ(m["stock_min"], "Stock Min");
    EXPECT_EQ(m["prix_achat"], "Prix Achat");
    EXPECT_EQ(m["points_fidelite"], "Points Fidelite");
}

}  // namespace
}  // namespace tavrin::testing
