// The general ledger screen and its account selector: the accounts offered,
// drafts left out, the running balance and its colours, whole end days, and
// a failed read that keeps the lines shown.
#include "features/comptabilite/screens/grand_livre_screen.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>

#include <gtest/gtest.h>

#include "comptabilite_screens_test_fixture.h"
#include "core/database/isar_models/comptabilite/ecriture_isar.h"
#include "core/widgets/day_picker.h"
#include "features/comptabilite/screens/comptabilite_screen_support.h"
#include "platform/sqlite.h"

namespace tavrin::comptabilite::screens_testing {
namespace {

// Drives the screen through its widgets' object names and its public methods. A test prepares its
// data first and calls open() after it, then settles after each action that starts a read, since
// reads run on a worker and their result is not there when the action returns.
class GrandLivreScreenTest : public ComptaScreenTest {
protected:
    void closeScreens() override {
        // The picker's answer is set through a static call and outlives the screen, so it is
        // cleared here; left in place, it would answer the pickers of later tests too.
        screen.reset();
        DayPicker::setAnswerForTests({});
    }
    void open() {
        // Passes all three services explicitly, because a null one would make the screen fall back
        // to the process-wide one instead of this fixture's data.
        screen = std::make_unique<GrandLivreScreen>(
            GrandLivreScreen::Services{.rapports = rapports.get(), .compta = compta.get(), .refreshCounter = &refresh});
        screen->resize(1280, 800);
        screen->show();
        // Lets the reads started by opening finish, so a test begins with the accounts loaded.
        settle();
    }
    // Relies on the click returning while the dialog is still open, and on the dialog being a
    // child of the screen. Returns null when no selector opened, so check it before use.
    CompteSelectorDialog* selecteur() {
        screen->findChild<QPushButton*>("compteButton")->click();
        return screen->findChild<CompteSelectorDialog*>();
    }
    // A row or column out of range gives an invalid index and so an empty string, the same as an
    // empty cell; check the row count first where the difference matters.
    QString cellule(int r, int c) const { return screen->table()->model()->index(r, c).data().toString(); }
    // A cell with no foreground set reads as black, the colour of a default brush, so it cannot
    // pass for one of the balance colours.
    QColor couleur(int r, int c) const {
        return screen->table()->model()->index(r, c).data(Qt::ForegroundRole).value<QBrush>().color();
    }

    std::unique_ptr<GrandLivreScreen> screen;
};

TEST_F(GrandLivreScreenTest, SelectorOffersActiveAccountsAndSearches) {
    seed();
    avecCompte("411100", "Clients export");
    avecCompte("600411", "Achats 411");
    const auto actif = *compta->getCompteByNumero("411100");
    // Changes a copy, because modifierCompte takes the record both as it was and as it becomes.
    auto inactif = actif;
    inactif.actif = false;
    compta->modifierCompte(actif, inactif);
    open();
    EXPECT_FALSE(screen->loadingComptes());
    EXPECT_EQ(texte(screen.get(), "noCompteText"), "Sélectionnez un compte pour afficher son grand livre");
    EXPECT_FALSE(screen->findChild<QToolButton*>("refreshButton")->isEnabled());
    auto* d = selecteur();
    ASSERT_TRUE(d);
    d->findChild<QLineEdit*>("searchController")->setText("411");
    std::vector<std::string> numeros;
    for (const auto& c : d->matches()) numeros.push_back(c.numero);
    // 411100 also contains 411 but is inactive, so it is not offered; 600411 shows that the query
    // matches inside a number and not just at its start.
    EXPECT_EQ(numeros, (std::vector<std::string>{"411000", "600411"}));
    d->setQuery("zzz");
    EXPECT_TRUE(d->matches().empty());
    EXPECT_TRUE(texte(d, "emptyText") == "Aucun compte trouvé");
    // The label is spelled "Banque": the match ignores case.
    d->setQuery("BANQUE");
    ASSERT_EQ(d->matches().size(), 1u);
    d->choose(0);
    settle();
    EXPECT_EQ(screen->findChild<QPushButton*>("compteButton")->text(), "512000 - Banque");
    EXPECT_EQ(texte(screen.get(), "emptyText"), "Aucun mouvement sur la période");
    EXPECT_FALSE(screen->findChild<QToolButton*>("exportButton")->isEnabled());
}

TEST_F(GrandLivreScreenTest, RunningBalanceDraftsAndWholeEndDays) {
    seed();
    // The lines of 411000 run 1000 debit, balance 1000, then 1500 credit, balance -500. The draft
    // of 70 would bring it to -430 if it were counted.
    poster(jour(2, 1), {{"411000", 1000, 0}, {"707000", 0, 1000}}, StatutEcriture::validee, "VT");
    poster(jour(2, 2), {{"512000", 1500, 0}, {"411000", 0, 1500}}, StatutEcriture::validee, "BQ");
    poster(jour(2, 3), {{"411000", 70, 0}, {"707000", 0, 70}}, StatutEcriture::brouillon, "VT");
    // Today, later than the screen's opening.
    poster(jour(3, 15, 15), {{"411000", 5, 0}, {"707000", 0, 5}}, StatutEcriture::validee, "VT");
    open();
    screen->selectCompte(*compta->getCompteByNumero("411000"));
    settle();
    ASSERT_EQ(screen->lignes().size(), 2u);
    EXPECT_EQ(cellule(0, 0), "01/02/2026");
    EXPECT_EQ(cellule(0, 1), "VT");
    EXPECT_EQ(screen->table()->model()->index(0, 1).data(Qt::BackgroundRole).value<QBrush>().color(),
              couleurJournal("VT"));
    EXPECT_EQ(cellule(0, 4), texteMontant(1000));
    // A line with a debit leaves its credit cell empty instead of showing a zero.
    EXPECT_EQ(cellule(0, 5), "");
    EXPECT_EQ(cellule(1, 6), texteMontant(-500));
    // Positive and negative running balances have their own colours in the table; the final
    // balance above uses another red when negative, set through its style sheet.
    EXPECT_EQ(couleur(0, 6), QColor(0x19, 0x76, 0xD2));
    EXPECT_EQ(couleur(1, 6), QColor(0xEF, 0x6C, 0x00));
    EXPECT_EQ(texte(screen.get(), "soldeFinal"), texteMontant(-500));
    EXPECT_TRUE(screen->findChild<QLabel*>("soldeFinal")->styleSheet().contains("#c62828"));
    EXPECT_EQ(texte(screen.get(), "countValue"), "2");
    EXPECT_EQ(texte(screen.get(), "totalDebitValue"), texteMontant(1000));
    EXPECT_EQ(texte(screen.get(), "totalCreditValue"), texteMontant(1500));
    EXPECT_EQ(texte(screen.get(), "compteClasse"), "Classe 4 - Tiers");

    // Today chosen as the end: the whole of today counts.
    DayPicker::setAnswerForTests([](DayPicker&) -> std::optional<QDate> { return QDate(2026, 3, 15); });
    // The click opens the picker, which takes the answer set above, so the choice goes through the
    // same path as a user's. The third line, dated that same day, now falls inside the period.
    screen->findChild<QPushButton*>("endDateButton")->click();
    settle();
    EXPECT_EQ(screen->lignes().size(), 3u);

    // The draft once validated shows; the list of accounts follows a refresh, the lines the next read.
    auto brouillon = service->getEcritures();
    // The vector holds copies of all the entries, drafts or not, so a changed one must be written
    // back with updateEcriture.
    for (auto& e : brouillon)
        if (e.statut == StatutEcriture::brouillon) {
            e.statut = StatutEcriture::validee;
            service->updateEcriture(e);
        }
    refresh.set(1);
    settle();
    // The counter alone leaves the three lines as they are; the click on the refresh button below
    // is what reads the fourth.
    EXPECT_EQ(screen->lignes().size(), 3u);
    screen->findChild<QToolButton*>("refreshButton")->click();
    settle();
    EXPECT_EQ(screen->lignes().size(), 4u);

    // A failed read keeps the lines.
    service->isar().withWriteConnection([&](SqliteConnection& c) {
        // Writes unfinished JSON straight into one stored entry, past the service, so that the
        // next read of the ledger fails on it.
        c.exec("UPDATE " + quoteIdentifier(EcritureIsar::schema().name()) + " SET \"lignes\" = '[{' WHERE rowid = 1");
    });
    screen->loadGrandLivre();
    settle();
    EXPECT_TRUE(barre(screen.get()).startsWith("Erreur de chargement: "));
    EXPECT_EQ(screen->lignes().size(), 4u);
    EXPECT_EQ(screen->table()->model()->rowCount(), 4);
}

// A long ledger shows its first page with the period's totals, and the next
// page once the table is scrolled to its end.
TEST_F(GrandLivreScreenTest, ALongLedgerComesAPageAtATimeWithThePeriodsTotals) {
    seed();
    // 520 entries: one full page of 500 and a second of 20. The day runs from 1 to 27, so each
    // date is valid in February.
    const int n = static_cast<int>(GrandLivreScreen::kLignesParPage) + 20;
    for (int i = 0; i < n; ++i)
        poster(jour(2, 1 + i % 27, 8 + i % 10), {{"512000", 10, 0}, {"707000", 0, 10}}, StatutEcriture::validee, "BQ");
    open();
    screen->selectCompte(*compta->getCompteByNumero("512000"));
    settle();
    ASSERT_EQ(screen->lignes().size(), GrandLivreScreen::kLignesParPage);
    EXPECT_EQ(screen->totalLignes(), static_cast<std::size_t>(n));
    EXPECT_EQ(texte(screen.get(), "countValue"), QString::number(n));
    // The totals cover all 520 entries, 5200, while the 500 rows loaded so far add up to 5000; a
    // total summed from the rows would fail here.
    EXPECT_EQ(texte(screen.get(), "totalDebitValue"), texteMontant(10.0 * n));
    EXPECT_EQ(texte(screen.get(), "soldeFinal"), texteMontant(10.0 * n));
    auto* bar = screen->table()->verticalScrollBar();
    bar->setValue(bar->maximum());
    settle();
    ASSERT_EQ(screen->table()->model()->rowCount(), n);
    // The last row reads 5200, so the running balance carries on from the first page instead of
    // starting again at the second.
    EXPECT_EQ(cellule(n - 1, 6), texteMontant(10.0 * n));
    // Nothing is left to read: scrolling again reads nothing.
    bar->setValue(bar->maximum());
    // Checked without settling, since a read just started would still show as loading.
    EXPECT_FALSE(screen->loadingMore());
    EXPECT_EQ(screen->lignes().size(), static_cast<std::size_t>(n));
}

}  // namespace
}  // namespace tavrin::comptabilite::screens_testing
