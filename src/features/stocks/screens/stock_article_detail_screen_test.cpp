/*
 * Drives the stock sheet as a user would, over the services and database of the stock fixture.
 * Each test stores article P1 with piece, may enter goods with row, then calls open, which shows
 * the screen and waits for its load. Checks go through the labels' object names, stockCardTexts
 * and the database. The supply tests work the dialog through its own fields and buttons and then
 * settle again, because a recorded supply makes the sheet reload.
 */
#include "features/stocks/screens/stock_article_detail_screen.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "core/theme/app_theme.h"
#include "core/widgets/commentaire_thread.h"
#include "features/comptabilite/services/controle_des_livres.h"
#include "features/catalogue/screens/approvisionnement_dialog.h"
#include "features/stocks/screens/stock_screen_state.h"
#include "features/stocks/services/entrepot_service.h"
#include "features/stocks/services/stock_service_test_fixture.h"
#include "features/users/services/user_service.h"

namespace tavrin::stock_file_testing {

using namespace tavrin::stocks;
using tavrin::testing::StockServiceTest;

// Sets up two warehouses. W1 has the branch A, A1, A1B and the lone location R; W2 has only C. A1B
// is inactive, which lets a test show that the supply dialog offers inactive leaves too.
class StockArticleDetailScreenTest : public StockServiceTest {
protected:
    void SetUp() override {
        // The base set-up comes first, since the services below are built on its service.
        StockServiceTest::SetUp();
        users = std::make_unique<users::UserService>(users::UserService::Options{.database = service.get()});
        // The fixture has a member that is also called users; a name before :: is looked up only
        // among namespaces and types, so this still finds the namespace.
        users::User u;
        u.id = "u_awa";
        u.firstName = "Awa";
        u.lastName = "Diallo";
        users->setCurrentUser(u);
        // Both are made before any warehouse or location is added; the screen initializes them
        // again when its load is applied.
        entrepots = std::make_unique<EntrepotService>(*service);
        emplacements = std::make_unique<EmplacementService>(*service);
        service->addEntrepot(Entrepot{.id = "W1", .nom = "Dépôt central", .code = "W1"});
        service->addEntrepot(Entrepot{.id = "W2", .nom = "Boutique", .code = "W2"});
        const Emplacement places[] = {
            {.id = "A", .entrepotId = "W1", .code = "A", .nom = "Allée A"},
            {.id = "A1", .entrepotId = "W1", .code = "A1", .nom = "Niveau 1", .parentEmplacementId = "A"},
            {.id = "A1B", .entrepotId = "W1", .code = "A1B", .nom = "Bac 3", .parentEmplacementId = "A1", .actif = false},
            {.id = "R", .entrepotId = "W1", .code = "R", .nom = "Réserve"},
            {.id = "C", .entrepotId = "W2", .code = "C", .nom = "Comptoir"},
        };
        for (const auto& e : places) service->addEmplacement(e);
    }
    // Goes from user to used: the screen holds plain pointers to the three services, and these
    // work on the base fixture's database, which is taken down last.
    void TearDown() override {
        screen.reset();
        emplacements.reset();
        entrepots.reset();
        users.reset();
        StockServiceTest::TearDown();
    }
    // Stores the article and returns the same values for opening the sheet. The stock starts at 0,
    // so goods come only from row or from the supply dialog.
    catalogue::Article piece(double minimum, std::string code = "RZ-5") {
        catalogue::Article a = article("P1");
        a.code = code;
        a.nom = "Riz 5 kg";
        a.unite = "sac";
        a.stockMinimum = minimum;
        a.stockActuel = 0;
        a.prixAchat = 1500;
        service->updateArticle(a);
        return a;
    }
    // Goods of the article entered at a location by the stock's road.
    void row(const std::string& place, double q) { entrer("P1", place, q); }
    // The screen has to be shown, because a change of the refresh counter reloads it only while it
    // is visible.
    void open(const catalogue::Article& a) {
        screen = std::make_unique<StockArticleDetailScreen>(
            a, StockArticleDetailScreen::Options{.database = service.get(), .entrepots = entrepots.get(),
                                                 .emplacements = emplacements.get(), .users = users.get()});
        screen->resize(1280, 800);
        screen->show();
        settle();
    }
    // One round finishes the running loads, drains what they posted and handles the events. That
    // can start another load, as a recorded supply does through loadData, so the round is
    // repeated.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            ventes::LatestLoad::waitForTests();
            dispatcher->drain();
            QApplication::processEvents();
        }
    }
    // A missing label gives an empty text, so a check on its ending fails instead of crashing the
    // run.
    QString label(const char* name) {
        auto* l = screen->findChild<QLabel*>(name);
        return l ? l->text() : QString();
    }

    std::unique_ptr<users::UserService> users;
    std::unique_ptr<EntrepotService> entrepots;
    std::unique_ptr<EmplacementService> emplacements;
    std::unique_ptr<StockArticleDetailScreen> screen;
};

// Without rows the total is 0, and 0 against a minimum of 5 is low.
TEST_F(StockArticleDetailScreenTest, NoRowIsLowAgainstAMinimum) {
    open(piece(5));
    EXPECT_EQ(screen->total(), 0);
    EXPECT_TRUE(screen->isLow());
    EXPECT_EQ(screen->stockCardTexts(), QStringList{QString::fromUtf8("Aucun stock enregistré par emplacement.")});
    // Only the ending is compared, as the chip begins with its sign; the footer below does so too.
    EXPECT_TRUE(label("totalChip").endsWith("0 sac"));
    EXPECT_TRUE(label("seuilFooter").endsWith("Seuil minimum : 5 sac"));
    EXPECT_EQ(screen->commentaires()->findChild<QLabel*>("commentairesEmpty")->text(), "Aucun commentaire pour l'instant.");
}

TEST_F(StockArticleDetailScreenTest, GroupsRowsByWarehouseWithPathsAndShares) {
    // The minimum equals the total to come: 2.5 + 5 + 2.5 + 10 = 20. The empty code is there for
    // the checks on the absent reference labels.
    const auto a = piece(20, "");
    row("A1", 2.5);  // rounds to 3
    row("R", 5);     // same warehouse
    row("C", 2.5);
    {
        // On purpose: goods at a location since deleted, which no screen
        // values; the sheet counts them, not shown. They entered while it
        // stood, then it was removed from under them.
        const comptabilite::LivresRompusAttendus lieuSupprime;
        // The location has to exist for the goods to enter. Once it is deleted its row finds no
        // location and falls into the group without warehouse.
        tavrin::testing::stockerLieu(*service, "gone", "W1");
        row("gone", 10);
        service->deleteEmplacement("gone");
    }
    open(a);
    EXPECT_EQ(screen->total(), 20);
    EXPECT_TRUE(screen->isLow());  // equal to the minimum
    // W1 holds 7.5 of 20, which is 37.5 percent and reads 38%; W2 holds 2.5, which is 12.5 percent
    // and reads 13%. The other half belongs to the deleted location: it has no line of its own but
    // still weighs in the shares.
    const QStringList expected{QString::fromUtf8("Dépôt central"), "8 sac (38%)", QString::fromUtf8("Allée A → Niveau 1"), "3 sac",
                               QString::fromUtf8("Réserve"), "5 sac", "Boutique", "3 sac (13%)", "Comptoir", "3 sac"};
    EXPECT_EQ(screen->stockCardTexts(), expected) << screen->stockCardTexts().join(" | ").toStdString();
    EXPECT_EQ(screen->findChild<QLabel*>("headerCode"), nullptr);
    EXPECT_EQ(screen->findChild<QLabel*>("articleCode"), nullptr);

    // Halves go away from zero on the negative side too, hence -3 and not -2.
    EXPECT_EQ(quantiteTexte(-2.5, "kg"), "-3 kg");
    EXPECT_EQ(quantiteTexte(12.6, "kg"), "13 kg");
}

TEST_F(StockArticleDetailScreenTest, MinimumZeroIsNeverLowAndTotalsAtZeroShareNothing) {
    const auto a = piece(0);
    // A row of quantity 0 still gives its warehouse a line, while the total stays 0. The share
    // must then come out as 0 and not as the result of 0/0.
    row("C", 0);
    open(a);
    EXPECT_FALSE(screen->isLow());
    EXPECT_EQ(screen->findChild<QLabel*>("minimumChip"), nullptr);
    EXPECT_EQ(screen->findChild<QLabel*>("seuilFooter"), nullptr);
    EXPECT_TRUE(screen->stockCardTexts().contains("0 sac (0%)"));
}

TEST_F(StockArticleDetailScreenTest, SupplyRaisesTheRowAndTheArticleAndReloads) {
    const auto a = piece(0);
    open(a);
    const auto supply = [&](const char* quantite) {
        // The button is looked up at each supply, because the reload after the previous one
        // deleted the article card together with its button.
        screen->findChild<QPushButton*>("approvisionnementButton")->click();
        QApplication::processEvents();
        auto* dialog = screen->findChild<catalogue::ApprovisionnementDialog*>();
        EXPECT_NE(dialog, nullptr);
        if (!dialog) return;
        // The first warehouse's first leaf, the inactive bin among them.
        EXPECT_EQ(dialog->entrepotId(), "W1");
        // A and A1 have locations below them, so they are not leaves; A1B is one although it is
        // inactive.
        const auto leaves = dialog->emplacementsFeuillesDe(std::string("W1"));
        std::vector<std::string> ids;
        for (const auto& e : leaves) ids.push_back(e.id);
        const auto has = [&](const char* id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
        EXPECT_TRUE(has("A1B") && has("R"));
        EXPECT_FALSE(has("A") || has("A1"));
        dialog->findChild<QLineEdit*>("quantiteField")->setText(quantite);
        // Entering goods at once takes two clicks on this button here, while the awaited supply in
        // a later test takes one.
        dialog->findChild<QPushButton*>("validerButton")->click();
        dialog->findChild<QPushButton*>("validerButton")->click();
        // The recorded supply makes the sheet start a load of its own, so settling twice leaves
        // room for the saving and then the reading.
        settle();
        settle();
    };
    supply("4");
    ASSERT_EQ(screen->stocks().size(), 1u);
    // The row's id is made from the article and the location, so a second supply at the same place
    // meets the same row.
    EXPECT_EQ(screen->stocks().front().id, "se_P1_" + screen->stocks().front().emplacementId);
    EXPECT_EQ(screen->total(), 4);
    supply("6");
    // The second supply adds to the first row, 4 + 6 = 10, instead of making another one.
    ASSERT_EQ(screen->stocks().size(), 1u);
    EXPECT_EQ(screen->total(), 10);
    // The article's own stock has to follow the sum of its rows, and each supply leaves one
    // movement.
    EXPECT_EQ(service->getArticleById("P1")->stockActuel, 10);
    const auto mvts = service->getMouvementsStock();
    EXPECT_EQ(mvts.size(), 2u);
}

// The stock list hands over the article with the fields it shows only, as
// it was at the list's load: the sheet reads it whole and as stored now.
TEST_F(StockArticleDetailScreenTest, OpenedFromTheListItReadsTheArticleAsStored) {
    catalogue::Article a = piece(5);
    // The price list serves as the marker: the stored article has it, the listed one does not.
    a.prix = {catalogue::Prix{.libelle = "Gros", .prix = 1400, .groupeId = "G1"}};
    service->updateArticle(a);
    const catalogue::Article listed = articlesApercu(*service).front();
    a.nom = "Riz 5 kg, nouveau nom";  // renamed on another screen since the list loaded
    service->updateArticle(a);
    // If the listed article carried its prices, the last check of this test would prove nothing
    // about the second reading.
    ASSERT_TRUE(listed.prix.empty());
    open(listed);
    // The header was first built from the listed article, so the new name can only come from the
    // load.
    EXPECT_EQ(label("headerNom"), QString::fromStdString(a.nom));
    EXPECT_TRUE(label("seuilFooter").endsWith("Seuil minimum : 5 sac"));
    screen->findChild<QPushButton*>("approvisionnementButton")->click();
    QApplication::processEvents();
    auto* dialog = screen->findChild<catalogue::ApprovisionnementDialog*>();
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QLineEdit*>("quantiteField")->setText("4");
    dialog->findChild<QPushButton*>("validerButton")->click();
    dialog->findChild<QPushButton*>("validerButton")->click();
    settle();
    settle();
    EXPECT_EQ(service->getArticleById("P1")->stockActuel, 4);
    const auto mvts = service->getMouvementsStock();
    ASSERT_EQ(mvts.size(), 1u);
    ASSERT_EQ(mvts.front().lignes.size(), 1u);
    EXPECT_EQ(mvts.front().lignes.front().articleNom, a.nom) << "the supply names the article as stored";
    // Were the supply to save the partial article from the list, the stored price list would be
    // lost.
    EXPECT_EQ(service->getArticleById("P1")->prix, a.prix);
}

TEST_F(StockArticleDetailScreenTest, AWarehouseChangeResetsTheLocationAndAnAwaitedSupplyMovesNoStock) {
    const auto a = piece(0);
    open(a);
    screen->findChild<QPushButton*>("approvisionnementButton")->click();
    QApplication::processEvents();
    auto* dialog = screen->findChild<catalogue::ApprovisionnementDialog*>();
    ASSERT_NE(dialog, nullptr);
    auto* lieux = dialog->findChild<QComboBox*>("emplacementCombo");
    // findData gives -1 when the location is not offered, which the next check rules out.
    const int reserve = lieux->findData("R");
    ASSERT_GE(reserve, 0);
    // activated is emitted by hand because Qt sends it for a user's choice and not for an index
    // set from code.
    emit lieux->activated(reserve);
    EXPECT_EQ(dialog->emplacementId(), std::optional<std::string>("R"));
    auto* entrepotsCombo = dialog->findChild<QComboBox*>("entrepotCombo");
    emit entrepotsCombo->activated(entrepotsCombo->findData("W2"));
    const auto feuillesW2 = dialog->emplacementsFeuillesDe(std::string("W2"));
    ASSERT_FALSE(feuillesW2.empty());
    EXPECT_EQ(dialog->emplacementId(), std::optional<std::string>(feuillesW2.front().id))
        << "the new warehouse's first leaf";
    emit entrepotsCombo->activated(entrepotsCombo->findData("W1"));
    ASSERT_TRUE(dialog->emplacementId());
    // W1's own first leaf is not R, so finding R here would mean that the earlier choice had been
    // remembered.
    EXPECT_NE(*dialog->emplacementId(), "R") << "the earlier choice does not come back";

    // Awaited: a requisition awaiting delivery, and no stock anywhere.
    dialog->findChild<QPushButton*>("enAttenteButton")->click();
    dialog->findChild<QLineEdit*>("quantiteField")->setText("3");
    dialog->findChild<QPushButton*>("validerButton")->click();
    settle();
    settle();
    // The article, its rows and the sheet's total all have to stay at zero; the 3 ordered show up
    // only in the requisition that awaits delivery.
    EXPECT_EQ(service->getArticleById("P1")->stockActuel, 0);
    EXPECT_TRUE(service->getStocksEmplacementByArticle("P1").empty());
    const auto attendues = stockService->getExpressionsEnAttenteLivraison();
    ASSERT_EQ(attendues.size(), 1u);
    ASSERT_EQ(attendues[0].lignes.size(), 1u);
    EXPECT_EQ(attendues[0].lignes[0].articleId, "P1");
    EXPECT_DOUBLE_EQ(attendues[0].lignes[0].quantite, 3);
    EXPECT_EQ(screen->total(), 0);
}

// Holds no expectation: it writes two pictures, and is skipped unless the environment variable
// names a folder.
TEST_F(StockArticleDetailScreenTest, Screenshot) {
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    qApp->setStyleSheet(AppTheme::styleSheet());
    // The rows below add up to 50, under the minimum of 60, so the picture shows the low state,
    // with shares of 84% (42 of 50) and 16% (8 of 50).
    const auto a = piece(60);
    row("A1", 12);
    row("R", 30);
    row("C", 8);
    open(a);
    screen->grab().save(dir + "/stock_file.png");
    screen->findChild<QPushButton*>("approvisionnementButton")->click();
    QApplication::processEvents();
    if (auto* d = screen->findChild<catalogue::ApprovisionnementDialog*>()) d->grab().save(dir + "/stock_supply.png");
}

}  // namespace tavrin::stock_file_testing
