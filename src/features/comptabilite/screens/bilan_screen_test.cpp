// The balance sheet and income statement screen: the worked year's columns
// and sections, shares, profit and loss, reversed periods, and end days
// counted whole (31 December's closing entries, a daylight-saving night).
#include "features/comptabilite/screens/bilan_screen.h"

#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include "comptabilite_screens_test_fixture.h"
#include "core/widgets/day_picker.h"
#include "features/comptabilite/screens/comptabilite_screen_support.h"

namespace tavrin::comptabilite::screens_testing {
namespace {

// Opens the real screen over the base fixture's report service and reads the displayed labels back
// by object name.
class BilanScreenTest : public ComptaScreenTest {
protected:
    void closeScreens() override {
        // The screen holds a plain pointer to the fixture's service, so it goes before the fixture
        // does. The picker answer is static and would otherwise carry over into the next test.
        screen.reset();
        DayPicker::setAnswerForTests({});
    }
    void open() {
        // Passing the test's own counter keeps the screen off the shared feed and lets a test
        // trigger a refresh itself.
        screen = std::make_unique<BilanScreen>(RapportScreenServices{.rapports = rapports.get(), .refreshCounter = &refresh});
        screen->resize(1280, 800);
        // The screen must be visible, because it ignores counter changes while hidden.
        screen->show();
        settle();
    }
    // "heading | share | amount" of a section's lines.
    QStringList lignes(const char* section) const {
        QStringList out;
        auto* s = screen->findChild<QWidget*>(QString::fromLatin1(section) + "Section");
        // Tells a missing section apart from one without lines, which gives an empty list.
        if (!s) return {"<absent>"};
        for (auto* l : s->findChildren<QWidget*>(QString::fromLatin1(section) + "Ligne")) {
            QStringList runs;
            // Balance-sheet lines have no share label, so they come out as two parts and income
            // lines as three.
            for (const char* n : {"rubrique", "part", "montant"})
                if (auto* x = l->findChild<QLabel*>(n)) runs << x->text();
            out << runs.join(" | ");
        }
        return out;
    }

    std::unique_ptr<BilanScreen> screen;
};

TEST_F(BilanScreenTest, WorkedYearColumnsSectionsAndProfit) {
    exemple();
    open();
    EXPECT_EQ(screen->findChild<QPushButton*>("bilanDateButton")->text(), "31/12/2026");
    EXPECT_EQ(screen->findChild<QPushButton*>("periodStartButton")->text(), "01/01/2026");
    // The period's end follows the clock, which stands at 15 March 2026 here, while the balance
    // date is the year's last day.
    EXPECT_EQ(screen->findChild<QPushButton*>("periodEndButton")->text(), "15/03/2026");
    EXPECT_EQ(screen->tabs()->tabText(0), "Bilan");
    EXPECT_EQ(screen->tabs()->tabText(1), "Compte de résultat");
    EXPECT_EQ(texte(screen.get(), "actifTotal"), texteMontant(1214000));
    EXPECT_EQ(texte(screen.get(), "passifTotal"), texteMontant(1214000));
    // Headings with a zero balance are still listed.
    EXPECT_TRUE(lignes("actif").contains("Créances clients | " + texteMontant(0))) << lignes("actif").join("\n").toStdString();
    EXPECT_TRUE(lignes("passif").contains("Dettes fournisseurs | " + texteMontant(0)));
    // Revenue of 350000 less charges of 190000 leaves 160000, which also appears among the
    // liabilities and helps both columns reach 1214000.
    EXPECT_TRUE(lignes("passif").contains("Résultat de l'exercice | " + texteMontant(160000)));
    EXPECT_EQ(lignes("produits"), QStringList{"Ventes de produits/marchandises | 100,0% | " + texteMontant(350000)});
    EXPECT_EQ(lignes("charges"), QStringList{"Achats | 100,0% | " + texteMontant(190000)});
    EXPECT_EQ(texte(screen.get(), "resultatMot"), "BÉNÉFICE");
    EXPECT_EQ(texte(screen.get(), "resultatMontant"), texteMontant(160000));
}

TEST_F(BilanScreenTest, LossZeroResultSharesAndAReversedPeriod) {
    seed();
    // Revenue of 3000 against charges of 4500 gives -1500, shown as a loss of 1500. The entry with
    // zero amounts must leave that unchanged.
    poster(jour(2, 1), {{"707000", 0, 3000}, {"411000", 3000, 0}});
    poster(jour(2, 2), {{"607000", 4500, 0}, {"401000", 0, 4500}});
    poster(jour(2, 3), {{"613000", 0, 0.0}, {"622000", 0, 0}, {"401000", 0, 0}});
    open();
    EXPECT_EQ(texte(screen.get(), "resultatMot"), "PERTE");
    EXPECT_EQ(texte(screen.get(), "resultatMontant"), texteMontant(1500));
    EXPECT_FALSE(texte(screen.get(), "resultatMontant").contains("-"));
    EXPECT_TRUE(screen->findChild<QWidget*>("actifSection")->findChild<QLabel*>("rubrique"));

    // Another 1500 of revenue brings the result to 4500 - 4500 = 0, which reads as a profit. The
    // change arrives through the counter, not through a direct reload.
    poster(jour(3, 1), {{"411000", 1500, 0}, {"707000", 0, 1500}});
    refresh.set(1);
    settle();
    EXPECT_EQ(texte(screen.get(), "resultatMot"), "BÉNÉFICE");
    EXPECT_EQ(texte(screen.get(), "resultatMontant"), texteMontant(0));

    // The end is still 15 March, so this start reverses the period. Both sections fall back to
    // their placeholder, with totals of 0.
    screen->setPeriodStartDay(QDate(2026, 4, 1));
    settle();
    EXPECT_EQ(texte(screen.get(), "produitsVide"), "Aucune donnée");
    EXPECT_EQ(texte(screen.get(), "chargesVide"), "Aucune donnée");
    EXPECT_EQ(texte(screen.get(), "produitsTotal"), texteMontant(0));
    EXPECT_EQ(texte(screen.get(), "resultatMot"), "BÉNÉFICE");
}

TEST_F(BilanScreenTest, EndDaysCountWhole) {
    seed();
    // A closing entry late on 31 December, and one on the night clocks go forward.
    poster(DateTime::local(2026, 12, 31, 18, 0), {{"512000", 900, 0}, {"101000", 0, 900}});
    poster(DateTime::local(2026, 3, 29, 23, 30), {{"530000", 40, 0}, {"707000", 0, 40}});
    open();
    // Both entries fall before the end of 31 December: 900 + 40 = 940.
    EXPECT_EQ(texte(screen.get(), "actifTotal"), texteMontant(940));
    DayPicker::setAnswerForTests([](DayPicker& p) -> std::optional<QDate> {
        // The held value is the end of the day, and the picker must still open on 31 December
        // rather than on 1 January.
        EXPECT_EQ(p.selectedDate(), QDate(2026, 12, 31));
        return QDate(2026, 3, 29);
    });
    screen->findChild<QPushButton*>("bilanDateButton")->click();
    settle();
    EXPECT_EQ(screen->findChild<QPushButton*>("bilanDateButton")->text(), "29/03/2026");
    // The entry at 23:30 is counted on its own day, and the 900 from December drops out.
    EXPECT_EQ(texte(screen.get(), "actifTotal"), texteMontant(40));
    DayPicker::setAnswerForTests([](DayPicker&) -> std::optional<QDate> { return QDate(2026, 3, 29); });
    // Until now the period stopped at 15 March and left this sale out. Ending it on 29 March has
    // to take in the 40 posted at 23:30.
    screen->findChild<QPushButton*>("periodEndButton")->click();
    settle();
    EXPECT_EQ(texte(screen.get(), "produitsTotal"), texteMontant(40));
    // An earlier year covers that year only.
    screen->setBilanDay(QDate(2025, 12, 31));
    settle();
    // Both entries are dated 2026, so nothing has been posted by this date.
    EXPECT_EQ(texte(screen.get(), "actifTotal"), texteMontant(0));
}

}  // namespace
}  // namespace tavrin::comptabilite::screens_testing
