// The trial balance screen over the worked year: rows, totals and the even
// check, a class filter, empty and reversed periods, whole end days, and a
// failed read that keeps the rows shown.
#include "features/comptabilite/screens/balance_screen.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include <chrono>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "comptabilite_screens_test_fixture.h"
#include "core/currency/app_constants.h"
#include "core/database/isar_models/comptabilite/ecriture_isar.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/services/lan_operations.h"
#include "core/theme/app_theme.h"
#include "core/widgets/day_picker.h"
#include "features/comptabilite/screens/comptabilite_screen_support.h"
#include "core/widgets/page_stack.h"
#include "features/comptabilite/screens/grand_livre_screen.h"
#include "features/comptabilite/services/comptabilite_lan_operations.h"
#include "features/comptabilite/services/rapport_lan.h"
#include "lan_lossy_proxy.h"
#include "lan_site_machines.h"
#include "platform/sqlite.h"

namespace tavrin::comptabilite::screens_testing {
namespace {

class BalanceScreenTest : public ComptaScreenTest {
protected:
    void closeScreens() override {
        screen.reset();
        DayPicker::setAnswerForTests({});
        AppConstants::resetToDefaults();
    }
    void open() {
        screen = std::make_unique<BalanceScreen>(RapportScreenServices{.rapports = rapports.get(), .refreshCounter = &refresh});
        screen->resize(1280, 800);
        screen->show();
        settle();
    }
    QString cellule(int r, int c) const { return screen->table()->model()->index(r, c).data().toString(); }
    QColor couleur(int r, int c) const {
        return screen->table()->model()->index(r, c).data(Qt::ForegroundRole).value<QBrush>().color();
    }
    int lignes() const { return screen->table()->model()->rowCount(); }
    bool exportActif() const { return screen->findChild<QToolButton*>("exportButton")->isEnabled(); }

    std::unique_ptr<BalanceScreen> screen;
};

TEST_F(BalanceScreenTest, WorkedYearRowsTotalsAndEvenCheck) {
    exemple();
    open();
    ASSERT_EQ(screen->rows().size(), 10u);
    ASSERT_EQ(lignes(), 11);
    EXPECT_EQ(cellule(0, 0), "101000");
    EXPECT_EQ(cellule(0, 3), texteMontant(1000000));
    EXPECT_EQ(couleur(0, 2), QColor(AppTheme::mutedText));  // no debit: grey
    EXPECT_EQ(couleur(0, 4), QColor(0xEF, 0x6C, 0x00));     // a creditor account
    EXPECT_EQ(cellule(5, 0), "512000");
    EXPECT_EQ(cellule(5, 4), texteMontant(1128000));
    EXPECT_EQ(couleur(5, 4), QColor(0x19, 0x76, 0xD2));  // a debtor account
    EXPECT_EQ(cellule(8, 0), "706500");                  // the sale on an account the chart lacks
    // 411000 moved and ends at 0: listed, its balance orange.
    EXPECT_EQ(cellule(2, 0), "411000");
    EXPECT_EQ(cellule(2, 4), texteMontant(0));
    EXPECT_EQ(couleur(2, 4), QColor(0xEF, 0x6C, 0x00));
    EXPECT_EQ(cellule(10, 0), "TOTAUX");
    EXPECT_EQ(cellule(10, 2), texteMontant(2240000));
    EXPECT_EQ(cellule(10, 3), texteMontant(2240000));
    EXPECT_EQ(cellule(10, 4), texteMontant(0));
    EXPECT_EQ(texte(screen.get(), "countLabel"), "10 compte(s) avec mouvements");
    EXPECT_TRUE(texte(screen.get(), "equilibreBadge").endsWith("Balance équilibrée"));
    EXPECT_TRUE(exportActif());
    screen->findChild<QToolButton*>("exportButton")->click();
    EXPECT_EQ(barre(screen.get()), "Export à implémenter");

    // One class: its rows only, and its imbalance.
    AppConstants::setShowDecimals(true);
    screen->findChild<QPushButton*>("chip_5")->click();
    settle();
    ASSERT_EQ(screen->rows().size(), 2u);
    EXPECT_TRUE(screen->findChild<QPushButton*>("chip_5")->isChecked());
    EXPECT_FALSE(screen->findChild<QPushButton*>("chip_tous")->isChecked());
    EXPECT_EQ(texte(screen.get(), "equilibreBadge"), "⚠ Écart: " + texteMontant(1178000));
}

TEST_F(BalanceScreenTest, EmptyAndReversedPeriodsAndWholeEndDays) {
    seed();
    open();
    EXPECT_EQ(texte(screen.get(), "emptyText"), "Aucun mouvement sur la période");
    EXPECT_FALSE(exportActif());
    EXPECT_EQ(screen->findChild<QPushButton*>("startDateButton")->text(), "01/01/2026");
    EXPECT_EQ(screen->findChild<QPushButton*>("endDateButton")->text(), "15/03/2026");

    // Later today than the screen's opening: out, until today is chosen as the end.
    poster(jour(3, 15, 15), {{"512000", 100, 0}, {"101000", 0, 100}});
    // On the night the clocks go forward, late in the evening.
    poster(DateTime::local(2026, 3, 29, 23, 30), {{"512000", 7, 0}, {"101000", 0, 7}});
    screen->loadBalance();
    settle();
    EXPECT_TRUE(screen->rows().empty());
    DayPicker::setAnswerForTests([](DayPicker& p) -> std::optional<QDate> {
        EXPECT_EQ(p.selectedDate(), QDate(2026, 3, 15));  // opens on the held end
        return QDate(2026, 3, 15);
    });
    screen->findChild<QPushButton*>("endDateButton")->click();
    settle();
    ASSERT_EQ(screen->rows().size(), 2u);
    EXPECT_DOUBLE_EQ(screen->rows()[1].totalDebit, 100);
    EXPECT_EQ(screen->findChild<QPushButton*>("endDateButton")->text(), "15/03/2026");
    screen->setEndDay(QDate(2026, 3, 29));
    settle();
    EXPECT_DOUBLE_EQ(screen->rows()[1].totalDebit, 107);

    // A start after the end.
    screen->setStartDay(QDate(2026, 4, 1));
    settle();
    EXPECT_TRUE(screen->rows().empty());
    EXPECT_EQ(texte(screen.get(), "emptyText"), "Aucun mouvement sur la période");
    // Cancelling the picker changes nothing.
    DayPicker::setAnswerForTests([](DayPicker&) { return std::optional<QDate>(); });
    screen->findChild<QPushButton*>("startDateButton")->click();
    EXPECT_EQ(screen->findChild<QPushButton*>("startDateButton")->text(), "01/04/2026");
}

TEST_F(BalanceScreenTest, AFailedReadKeepsTheRowsAndASilentReloadFollowsWrites) {
    exemple();
    open();
    ASSERT_EQ(screen->rows().size(), 10u);
    poster(jour(3, 6), {{"512000", 1, 0}, {"101000", 0, 1}});
    refresh.set(1);
    settle();
    EXPECT_DOUBLE_EQ(screen->rows()[5].totalDebit, 1364001);

    // A stored entry whose lines are not JSON: the read fails rather than
    // leave its amounts out.
    service->isar().withWriteConnection([&](SqliteConnection& c) {
        c.exec("UPDATE " + quoteIdentifier(EcritureIsar::schema().name()) + " SET \"lignes\" = '[{' WHERE rowid = 1");
    });
    screen->loadBalance();
    settle();
    EXPECT_TRUE(barre(screen.get()).startsWith("Erreur de chargement: ")) << barre(screen.get()).toStdString();
    EXPECT_EQ(screen->rows().size(), 10u);
    EXPECT_EQ(lignes(), 11);
    EXPECT_FALSE(screen->loading());
}


// On a client machine the screen's read is the server's report, asked off
// the main thread: while the server is slow the screen shows it is busy and
// the window stays live; then it shows, cell for cell, what the server
// machine's own screen shows.
TEST_F(BalanceScreenTest, OnAClientMachineItShowsTheServersRowsAfterABusyRead) {
    registerComptabiliteLanOperations(LanOperationRegistry::instance());
    exemple();
    open();
    std::vector<QString> attendu;
    for (int r = 0; r < lignes(); ++r)
        for (int c = 0; c < 5; ++c) attendu.push_back(cellule(r, c));
    screen.reset();

    EmbeddedCouchServer server({.service = service.get(), .preferences = &prefs, .bindAddress = "127.0.0.1", .port = 0});
    ASSERT_TRUE(server.start(false));
    tavrin::testing::LanLossyProxy proxy(server.port());
    tavrin::testing::LanClientMachineInTempDir<> poste(proxy.url(), server.localCredential());
    ASSERT_TRUE(poste.connected);
    RapportService distant(poste.db);
    proxy.loseAnswers({});
    proxy.delayAnswers(std::chrono::milliseconds(1500));
    screen = std::make_unique<BalanceScreen>(RapportScreenServices{.rapports = &distant, .refreshCounter = &refresh});
    screen->resize(1280, 800);
    screen->show();
    bool tick = false;
    QTimer::singleShot(50, [&] { tick = true; });
    while (!tick) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_TRUE(screen->loading()) << "busy while the server answers";
    EXPECT_TRUE(screen->rows().empty());
    settle();
    proxy.delayAnswers(std::chrono::milliseconds(0));
    EXPECT_FALSE(screen->loading());
    std::vector<QString> lu;
    for (int r = 0; r < lignes(); ++r)
        for (int c = 0; c < 5; ++c) lu.push_back(cellule(r, c));
    EXPECT_EQ(lu, attendu);
    const auto requetes = proxy.requestLines();
    ASSERT_EQ(requetes.size(), 1u);
    EXPECT_NE(requetes[0].find(kReadRapportBalance), std::string::npos) << requetes[0];
    screen.reset();
}


// With the application's look at 1280 x 800, every class chip shows whole,
// its full caption inside the screen, none cut at the edge.
TEST_F(BalanceScreenTest, TheClassChipsShowWholeInsideTheScreen) {
    qApp->setStyleSheet(AppTheme::styleSheet());
    open();
    std::vector<QPushButton*> chips;
    for (auto* b : screen->findChildren<QPushButton*>())
        if (b->objectName().startsWith("chip_")) chips.push_back(b);
    ASSERT_EQ(chips.size(), 9u);
    for (auto* chip : chips) {
        const QRect onScreen(chip->mapTo(screen.get(), QPoint(0, 0)), chip->size());
        EXPECT_TRUE(chip->isVisibleTo(screen.get())) << chip->text().toStdString();
        EXPECT_TRUE(screen->rect().contains(onScreen)) << chip->text().toStdString();
        for (QWidget* up = chip->parentWidget(); up && up != screen.get(); up = up->parentWidget())
            EXPECT_TRUE(up->rect().contains(QRect(chip->mapTo(up, QPoint(0, 0)), chip->size())))
                << chip->text().toStdString() << " in " << up->metaObject()->className();
        EXPECT_GE(chip->width(), chip->sizeHint().width()) << chip->text().toStdString();
        EXPECT_GE(chip->height(), chip->sizeHint().height()) << chip->text().toStdString();
    }
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    if (!dir.isEmpty()) screen->grab().save(dir + "/balance.png");
    qApp->setStyleSheet({});
}

// The balance and the ledger, opened over the books' home, go back to it by
// the arrow of their band.
TEST_F(BalanceScreenTest, TheReportsGoBackByTheirArrow) {
    const std::function<QWidget*()> ouvrir[] = {
        [&] { return new BalanceScreen(RapportScreenServices{.rapports = rapports.get(), .refreshCounter = &refresh}); },
        [&] {
            return new GrandLivreScreen(
                GrandLivreScreen::Services{.rapports = rapports.get(), .compta = compta.get(), .refreshCounter = &refresh});
        }};
    for (const auto& page : ouvrir) {
        auto* accueil = new QWidget;
        PageStack pile(accueil);
        pile.resize(1280, 800);
        pile.show();
        QWidget* rapport = page();
        pile.push(rapport);
        settle();
        ASSERT_EQ(pile.top(), rapport);
        auto* retour = rapport->findChild<QPushButton*>("backButton");
        ASSERT_TRUE(retour) << rapport->metaObject()->className();
        EXPECT_TRUE(retour->isVisible());
        retour->click();
        settle();
        EXPECT_EQ(pile.top(), accueil) << rapport->metaObject()->className();
    }
}

}  // namespace
}  // namespace tavrin::comptabilite::screens_testing
