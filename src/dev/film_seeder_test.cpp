// The demo bar catalogue over a real database file, and the settings card that inserts it.
#include "dev/film_seeder.h"

#include <gtest/gtest.h>

#include <QPushButton>

#include <map>
#include <set>

#include "core/widgets/message_bar.h"
#include "features/comptabilite/services/controle_des_livres.h"
#include "features/parametres/widgets/donnees_export_section.h"
#include "features/parametres/widgets/parametres_section_fixture.h"

namespace tavrin::testing {
namespace {

using dev::FilmSeeder;

// Takes the open database service and the settings from SectionWindowTest.
class FilmSeederTest : public SectionWindowTest {};

// The literal ids pin the hash: a changed stableId() would give databases already seeded a second
// catalogue on their next run.
TEST_F(FilmSeederTest, AnEmptyDatabaseGetsTheBarOnceWithStableIdentifiers) {
    EXPECT_EQ(FilmSeeder::stableId("entrepot-bar-bar"), "seed-7327f9e6-33fdcbc3");
    EXPECT_EQ(FilmSeeder::stableId("famille-bar-aperitifs"), "seed-5ed5c9b5-3da09a24");
    EXPECT_EQ(FilmSeeder::stableId("empl-bar-comptoir"), "seed-7a247311-2e7eee8e");
    EXPECT_EQ(FilmSeeder::stableId("art-bar-APR-0"), "seed-75702d2d-05c38e13");

    // Warehouses and locations are compared with their counts before the run, whereas the
    // catalogue counts below are absolute and need a database without families, categories,
    // variants or articles.
    const std::size_t entrepots = service->getEntrepots().size(), emplacements = service->getEmplacements().size();
    EXPECT_EQ(FilmSeeder::run(*service), (Json{{"articles", 67}, {"stocks", 134}}));
    EXPECT_EQ(service->getEntrepots().size(), entrepots + 1);
    // The three zones and the warehouse's default location.
    EXPECT_EQ(service->getEmplacements().size(), emplacements + 4);
    EXPECT_EQ(service->getFamilles().size(), 8u);
    EXPECT_EQ(service->getCategories().size(), 12u);
    EXPECT_EQ(service->getVariantes().size(), 2u);
    // Four wines with a glass and a bottle each; the next line counts 67 articles at two places
    // each.
    EXPECT_EQ(service->getArticleVariantes().size(), 8u);
    EXPECT_EQ(service->getAllStocksEmplacement().size(), 134u);
    const auto martini = service->getArticleById("seed-75702d2d-05c38e13");
    ASSERT_TRUE(martini);
    EXPECT_EQ(martini->nom, "Martini");
    EXPECT_EQ(martini->code, "APR01");
    EXPECT_EQ(martini->createdBy, "seed");
    EXPECT_EQ(martini->createdByName, "Seeder");
    EXPECT_EQ(martini->typeArticle, catalogue::TypeArticle::service);
    EXPECT_TRUE(martini->image && martini->image->starts_with("https://"));
    const auto comptoir =
        service->getStockEmplacementByArticleAndEmplacement(martini->id, FilmSeeder::stableId("empl-bar-comptoir"));
    ASSERT_TRUE(comptoir);
    EXPECT_EQ(comptoir->quantite, 20);
    const auto champagne = service->getArticleById(FilmSeeder::stableId("art-bar-cave-0"));
    ASSERT_TRUE(champagne);
    EXPECT_EQ(champagne->code, "VIN01");
    ASSERT_EQ(champagne->variantes.size(), 2u);
    EXPECT_EQ(champagne->variantes[1].varianteNom, "Bouteille");
    EXPECT_EQ(champagne->variantes[1].prixVente, 60000);
    // One run time for every record.
    std::set<std::int64_t> temps;
    for (const auto& a : service->getArticles()) temps.insert(a.createdAt.microsecondsSinceEpoch());
    EXPECT_EQ(temps.size(), 1u);

    // The second run finds the ids and writes nothing, which also shows that the result counts new
    // records and not the size of the catalogue.
    EXPECT_EQ(FilmSeeder::run(*service), (Json{{"articles", 0}, {"stocks", 0}}));
    EXPECT_EQ(service->getArticles().size(), 67u);
}

TEST_F(FilmSeederTest, ARunCreatesWhatIsMissingAndMatchesByIdentifierOnly) {
    // Has the name of a seeded family under another id. The run still adds its own, so the name
    // appears twice.
    catalogue::Famille main;
    main.id = "fam-main";
    main.nom = "🍸 Apéritifs";
    service->addFamille(main);
    FilmSeeder::run(*service);
    std::map<std::string, int> noms;
    for (const auto& f : service->getFamilles()) ++noms[f.nom];
    EXPECT_EQ(noms["🍸 Apéritifs"], 2);

    const std::string martini = FilmSeeder::stableId("art-bar-APR-0");
    const std::string campari = FilmSeeder::stableId("art-bar-APR-1");
    const std::string comptoir = FilmSeeder::stableId("empl-bar-comptoir");
    const std::string reserve = FilmSeeder::stableId("empl-bar-reserve");
    // Records lost behind the roads' back (the goods leave the screens, the
    // stock account keeps them), then made again by a second run: the books
    // hold again only once the records are back.
    comptabilite::LivresRompusAttendus enregistrementsPerdus;
    // The article and its rows gone: both come back.
    service->deleteArticle(martini);
    // The row id is put together here as se_, article id, location id, and has to match the form
    // under which the service stored the row.
    service->deleteStockEmplacementById("se_" + martini + "_" + comptoir);
    service->deleteStockEmplacementById("se_" + martini + "_" + reserve);
    EXPECT_EQ(FilmSeeder::run(*service), (Json{{"articles", 1}, {"stocks", 2}}));
    // The article alone gone: it comes back, its rows are still there.
    service->deleteArticle(campari);
    // The article is written again, but ensureStockIn() finds both rows and adds none.
    EXPECT_EQ(FilmSeeder::run(*service), (Json{{"articles", 1}, {"stocks", 0}}));
    // A row gone while its article stays is not made again.
    service->deleteStockEmplacementById("se_" + martini + "_" + reserve);
    // insertArticle() returns at the known article, before it reaches the stock.
    EXPECT_EQ(FilmSeeder::run(*service), (Json{{"articles", 0}, {"stocks", 0}}));
    EXPECT_FALSE(service->getStockEmplacementByArticleAndEmplacement(martini, reserve));
}

TEST_F(FilmSeederTest, TheCardTellsWhatTheInsertionDidAndGivesTheButtonBack) {
    auto& s = show(new parametres::DonneesExportSection(*settings));
    auto* bouton = s.findChild<QPushButton*>("insererCarteBar");
    ASSERT_TRUE(bouton);
    EXPECT_EQ(bouton->text(), "Insérer la carte bar");
    // The seeder lambda holds this plain pointer and a reference to echec. Both stay valid while
    // it runs, because presser waits for the background work before it returns.
    IsarDatabaseService* db = service.get();
    bool echec = false;
    s.setSeeder([db, &echec]() -> Json {
        if (echec) throw std::runtime_error("disque plein");
        return FilmSeeder::run(*db);
    });
    // Follows one click from start to end: the button is locked and renamed right after the click,
    // and once the background work is done it is back, with the expected message and kind in the
    // bar.
    const auto presser = [&](const QString& attendu, MessageKind kind) {
        bouton->click();
        EXPECT_FALSE(bouton->isEnabled());
        EXPECT_EQ(bouton->text(), "Insertion en cours...");
        parametres::ParametresSection::waitForBackgroundForTests();
        EXPECT_TRUE(bouton->isEnabled());
        EXPECT_EQ(bouton->text(), "Insérer la carte bar");
        EXPECT_EQ(MessageBar::of(&s)->text(), attendu);
        EXPECT_EQ(MessageBar::of(&s)->kind(), kind);
    };
    presser("67 article(s) créé(s) · 134 stock(s)", MessageKind::success);
    shoot(&s, "settings_donnees_test");
    // Zero articles and zero stocks are shown as a warning instead of a success.
    presser("Données déjà présentes (aucun doublon créé)", MessageKind::warning);
    EXPECT_EQ(service->getArticles().size(), 67u);
    // From here the seeder throws, and the text of the exception has to appear behind the "Erreur"
    // prefix.
    echec = true;
    presser("Erreur : disque plein", MessageKind::failure);
}

}  // namespace
}  // namespace tavrin::testing
