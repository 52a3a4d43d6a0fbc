// The accounting home: the set-up it seeds once, the fiscal-year card, the
// month's figures taken from the income statement, the ten latest entries,
// silent reloads and the module's title; and the shells' entry opening it.
#include "features/comptabilite/screens/comptabilite_home_screen.h"

#include <QPushButton>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include "comptabilite_screens_test_fixture.h"
#include "core/screens/module_screen_registry.h"
#include "core/services/app_terminology_service.h"
#include "features/catalogue/models/article.h"
#include "features/comptabilite/screens/comptabilite_screen_support.h"
#include "features/comptabilite/screens/comptabilite_screens_registration.h"
#include "features/stocks/services/stock_ecriture.h"
#include "stock_entered.h"

namespace tavrin::comptabilite::screens_testing {
namespace {

class ComptaHomeScreenTest : public ComptaScreenTest {
protected:
    void closeScreens() override { screen.reset(); }
    void open() {
        screen = std::make_unique<ComptabiliteHomeScreen>(ComptabiliteHomeServices{
            .compta = compta.get(), .rapports = rapports.get(), .refreshCounter = &refresh});
        screen->resize(1280, 800);
        screen->show();
        settle();
    }
    QStringList numeros() const {
        QStringList out;
        for (auto* l : screen->findChildren<QLabel*>("ecritureNumero")) out << l->text();
        return out;
    }

    std::unique_ptr<ComptabiliteHomeScreen> screen;
};

TEST_F(ComptaHomeScreenTest, FirstOpeningSeedsOnceAndShowsTheYear) {
    open();
    EXPECT_FALSE(screen->loading());
    EXPECT_EQ(compta->getComptes().size(), ComptabiliteService::planComptableParDefaut(DateTime::now()).size());
    const auto evenements = events().size();
    ASSERT_TRUE(screen->exercice());
    EXPECT_EQ(texte(screen.get(), "exercicePeriode"), "Du 01/01/2026 au 31/12/2026");
    EXPECT_EQ(screen->findChild<QStackedWidget*>("exerciceCard")->currentIndex(), 0);
    EXPECT_EQ(texte(screen.get(), "moisTitre"), "Résultats du mois (mars 2026)");
    EXPECT_EQ(texte(screen.get(), "ecrituresVidesText"), "Aucune écriture ce mois-ci");
    EXPECT_EQ(screen->title(), "Comptabilité");
    screen.reset();
    open();
    EXPECT_EQ(events().size(), evenements);

    // Every year closed: the warning card, the other blocks still there.
    for (auto e : compta->getExercices()) {
        e.statut = StatutExercice::cloture;
        service->updateExercice(e);
    }
    screen->loadData();
    settle();
    EXPECT_FALSE(screen->exercice());
    EXPECT_EQ(screen->findChild<QStackedWidget*>("exerciceCard")->currentIndex(), 1);
    screen->findChild<QPushButton*>("creerExerciceButton")->click();
    EXPECT_EQ(barre(screen.get()), "Fonction à implémenter");
    EXPECT_EQ(texte(screen.get(), "produitsValue"), texteMontant(0));
}

TEST_F(ComptaHomeScreenTest, MonthFiguresAreTheIncomeStatementsAndTenLatestEntriesShow) {
    seed();
    // The goods sold below, brought in as February's opening stock: an
    // entry on the owner's account, out of March and of the income statement.
    service->addArticle(catalogue::Article{.id = "sac", .code = "SAC", .nom = "Sac", .prixAchat = 250});
    clock->set(jour(2, 1));
    testing::entrerAuStock(*service, "sac", std::nullopt, 1);
    clock->set(DateTime::local(2026, 3, 15, 10, 0));
    // February's entries stay out of March's figures.
    poster(jour(2, 20), {{"411000", 999, 0}, {"707000", 0, 999}});
    poster(jour(3, 2), {{"411000", 1000, 0}, {"707000", 0, 1000}});
    // A refund on a charge lowers the charges; an inactive account still counts.
    poster(jour(3, 3), {{"607000", 400, 0}, {"512000", 0, 400}});
    poster(jour(3, 4), {{"512000", 100, 0}, {"607000", 0, 100}});
    const auto actif = *compta->getCompteByNumero("607000");
    auto inactif = actif;
    inactif.actif = false;
    compta->modifierCompte(actif, inactif);
    // Drafts are listed but not counted; a later hour today is not in the month yet.
    for (int i = 5; i <= 13; ++i)
        poster(jour(3, i, 8), {{"628000", 10, 0}, {"530000", 0, 10}}, StatutEcriture::brouillon);
    poster(jour(3, 15, 18), {{"411000", 5, 0}, {"707000", 0, 5}});
    open();
    const auto cr = rapports->getCompteResultat(DateTime::local(2026, 3, 1), DateTime::now());
    EXPECT_DOUBLE_EQ(screen->produits(), cr.totalProduits);
    EXPECT_DOUBLE_EQ(screen->charges(), cr.totalCharges);
    EXPECT_DOUBLE_EQ(screen->produits(), 1000);
    EXPECT_DOUBLE_EQ(screen->charges(), 300);
    EXPECT_EQ(texte(screen.get(), "resultatValue"), texteMontant(700));
    // Twelve entries in March so far: ten, latest first.
    ASSERT_EQ(screen->dernieres().size(), 10u);
    EXPECT_EQ(numeros().size(), 10);
    EXPECT_EQ(screen->dernieres().front().date, jour(3, 13, 8));
    EXPECT_EQ(screen->dernieres().back().date, jour(3, 4));
    const auto badges = screen->findChildren<QLabel*>("journalBadge");
    EXPECT_EQ(badges.front()->property("statut").toString(), "brouillon");
    EXPECT_EQ(badges.back()->property("statut").toString(), "validee");

    // A loss: red with its minus.
    poster(jour(3, 14), {{"641000", 5000, 0}, {"512000", 0, 5000}});
    refresh.set(1);
    settle();
    EXPECT_FALSE(screen->loading());
    EXPECT_DOUBLE_EQ(screen->charges(), 5300);
    EXPECT_EQ(texte(screen.get(), "resultatValue"), texteMontant(-4300));
    EXPECT_TRUE(texte(screen.get(), "resultatValue").startsWith("-"));
    EXPECT_EQ(screen->dernieres().front().date, jour(3, 14));

    // A 350 sale of goods that cost 250 reads as the sale, its cost of goods
    // beside it left out; any other entry reads as its debit.
    Ecriture vente{.id = "ecr_vente",
                   .numero = "VT-2026-00001",
                   .journalId = "journal_VT",
                   .journalCode = "VT",
                   .date = jour(3, 14, 16),
                   .libelle = "Vente TKT-1",
                   .lignes = {ligneEcriture("compte_530000", "530000", "Caisse", "Vente TKT-1", 350, 0),
                              ligneEcriture("compte_707000", "707000", "Ventes", "Vente TKT-1", 0, 350),
                              ligneEcriture("compte_603700", "603700", "Variation",
                                            std::string(kLibelleCoutMarchandisesVendues) + "TKT-1", 250, 0),
                              ligneEcriture("compte_370000", "370000", "Stock",
                                            std::string(kLibelleCoutMarchandisesVendues) + "TKT-1", 0, 250)},
                   .statut = StatutEcriture::validee,
                   .venteId = std::string("v-1"),
                   .createdAt = jour(3, 14, 16),
                   .updatedAt = jour(3, 14, 16)};
    // Its goods leave in the same write, as a sale takes them out.
    service->runInWriteTransaction([&] {
        compta->addEcriture(vente);
        stocks::changerStock(*service, compta.get(), {{.articleId = "sac", .quantite = -1}}, stocks::PosteStock::vente);
    });
    refresh.set(2);
    settle();
    const auto montants = screen->findChildren<QLabel*>("ecritureMontant");
    ASSERT_EQ(montants.size(), 10);
    EXPECT_EQ(montants.front()->text(), texteMontant(350));
    EXPECT_EQ(montants.at(1)->text(), texteMontant(5000));
}

TEST_F(ComptaHomeScreenTest, QuickActionsAndTheShellsEntry) {
    ModuleScreenRegistry registry;
    registerComptabiliteScreens(registry);
    ASSERT_TRUE(registry.contains("ComptabiliteHomeScreen"));
    EXPECT_EQ(registry.settingsModuleCode("ComptabiliteHomeScreen"), "comptabilite");
    open();
    for (const char* name : {"actionPlanComptable", "actionBalance"})
        EXPECT_TRUE(screen->findChild<QWidget*>(name)) << name;
    screen->findChild<QPushButton*>("voirToutButton")->click();
    EXPECT_EQ(barre(screen.get()), "Écran à implémenter");
}

}  // namespace
}  // namespace tavrin::comptabilite::screens_testing
