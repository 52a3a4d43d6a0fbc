/*
 * Drives the cashier's sales history through its named child widgets and its public getters,
 * against sales added to the fixture's service. The tests put sales in first, open the screen, let
 * it settle, then compare ids, totals and label texts. The expected figures follow from the
 * amounts and dates in seed() and from a clock standing at Thursday 17 December 2026, so changing
 * a seeded sale means recomputing the totals, the bars and the filtered lists. Further tests build
 * the details dialog directly from a sale, and the last one checks keyboard focus inside a page
 * stack.
 */
#include "features/ventes/screens/ventes_list_screen.h"

#include <QFrame>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "cash_screens_test_fixture.h"
#include "core/widgets/screen_bar_parts.h"
#include "core/widgets/page_stack.h"
#include "core/theme/app_theme.h"
#include "core/widgets/date_range_picker.h"
#include "features/ventes/screens/card_list.h"

namespace tavrin::testing {
namespace {

using ventes::StatutVente;
using ventes::TypePaiement;
using ventes::Vente;
using ventes::VentesListScreen;

// U+202F, the narrow no-break space that groups thousands in amounts. An expected text typed with
// an ordinary space would not compare equal.
const std::string kSep = "\u202F";

class VentesListScreenTest : public CashScreensTest {
protected:
    // The screen has no parent, so the returned pointer owns it. The tests read loaded sales as
    // soon as this returns, which is why settle() comes after show().
    std::unique_ptr<VentesListScreen> open() {
        auto s = std::make_unique<VentesListScreen>(services());
        s->resize(1280, 800);
        s->show();
        settle();
        return s;
    }
    // Five of these seven sales belong in the history: "draft" is left out by its status and
    // "other" by its validator. The paid ones are worth 10000 today, 4000 on Monday, 2000 on the
    // 16th in local time and 3000 on the 2nd.
    void seed() {
        // Thursday 17 December 2026, 18:30 in Brazzaville (UTC+1).
        Vente today = vente("today", {{"Riz", 2, 5000}}, {paiement(TypePaiement::especes, 10000)}, DateTime::local(2026, 12, 17, 9, 0));
        today.clientNom = "Mme Sow";
        service->addVente(today);
        // Cancelled today without a payment: it raises the number of sales but not the turnover.
        service->addVente(vente("cancel", {{"Riz", 1, 5000}}, {}, DateTime::local(2026, 12, 17, 10, 0), StatutVente::annulee));
        service->addVente(vente("monday", {{"Sel", 4, 1000}}, {paiement(TypePaiement::cb, 4000)}, DateTime::local(2026, 12, 14, 12, 0)));
        // Held in UTC late on the 15th: 00:30 on Wednesday the 16th in local time.
        service->addVente(vente("utc", {{"Sel", 2, 1000}}, {paiement(TypePaiement::especes, 2000)}, DateTime::utc(2026, 12, 15, 23, 30)));
        // Same month but before Monday the 14th, so it separates the month's figures from the
        // week's.
        service->addVente(vente("early", {{"Sel", 3, 1000}}, {paiement(TypePaiement::especes, 3000)}, DateTime::local(2026, 12, 2, 8, 0)));
        service->addVente(vente("draft", {{"Riz", 1, 5000}}, {}, DateTime::local(2026, 12, 17, 11, 0), StatutVente::brouillon));
        Vente other = vente("other", {{"Riz", 1, 5000}}, {paiement(TypePaiement::especes, 5000)}, DateTime::local(2026, 12, 17, 11, 0));
        // Paid today like the first sale, so the validator alone can keep it out. If it slipped
        // in, today's turnover would read 15000.
        other.validatedBy = "someone-else";
        service->addVente(other);
    }
    // Keeps the order of the list, so comparing ids checks the sorting as well as the content.
    static std::vector<std::string> ids(const std::vector<Vente>& list) {
        std::vector<std::string> out;
        for (const auto& v : list) out.push_back(v.id);
        return out;
    }
};

TEST_F(VentesListScreenTest, OnlyTheUsersValidatedSalesWithCardsAndBarsInLocalTime) {
    seed();
    auto screen = open();
    // Newest first: 10:00 and 09:00 on the 17th, then the 16th, the 14th and the 2nd.
    EXPECT_EQ(ids(screen->ventes()), (std::vector<std::string>{"cancel", "today", "utc", "monday", "early"}));
    const auto& d = screen->dashboard();
    EXPECT_DOUBLE_EQ(d.caToday, 10000);
    EXPECT_EQ(d.nombreToday, 2) << "a cancelled sale counts, its amount does not";
    // 10000 today, 2000 on Wednesday and 4000 on Monday. The fourth sale of the week's count is
    // the cancelled one.
    EXPECT_DOUBLE_EQ(d.caWeek, 16000);
    EXPECT_EQ(d.nombreWeek, 4);
    // The week's 16000 plus the 3000 of the 2nd.
    EXPECT_DOUBLE_EQ(d.caMonth, 19000);
    EXPECT_EQ(d.nombreMonth, 5);
    EXPECT_EQ(textOf<QLabel>(screen.get(), "statTodayAmount").toStdString(), "10" + kSep + "000 FCFA");
    EXPECT_EQ(textOf<QLabel>(screen.get(), "statTodayCount"), "2 ventes");
    const auto days = screen->last7Days();
    std::vector<std::string> labels;
    std::vector<double> amounts;
    for (const auto& day : days) {
        labels.push_back(day.label.toStdString());
        amounts.push_back(day.amount);
    }
    // The seven days end today, so they run from Friday the 11th to Thursday the 17th and not from
    // Monday to Sunday.
    EXPECT_EQ(labels, (std::vector<std::string>{"Ven", "Sam", "Dim", "Lun", "Mar", "Mer", "Jeu"}));
    // The 2000 sits under "Mer" although its UTC date is Tuesday the 15th: the bars group by local
    // day.
    EXPECT_EQ(amounts, (std::vector<double>{0, 0, 0, 4000, 0, 2000, 10000}));
    // The summary describes the filtered list. With no filter it gives the month's figures here,
    // because every listed sale is from December.
    EXPECT_EQ(textOf<QLabel>(screen.get(), "summaryCount"), QString::fromUtf8("5 ventes (1 annulée)"));
    EXPECT_EQ(textOf<QLabel>(screen.get(), "summaryTotal").toStdString(), "19" + kSep + "000 FCFA");
    auto* list = screen->findChild<ventes::CardList*>("ventesList");
    ASSERT_EQ(list->count(), 5);
    EXPECT_TRUE(list->card(0).lines[0].left[0].strike) << "the cancelled sale is struck through";
    EXPECT_TRUE(list->cardText(1).contains("17/12/2026 09:00"));
    EXPECT_TRUE(list->cardText(1).contains("Mme Sow"));
    EXPECT_TRUE(list->cardText(2).contains("16/12/2026 00:30")) << list->cardText(2).toStdString();

    // Search ignores case, on the reference and the client name.
    auto* search = screen->findChild<QLineEdit*>("searchController");
    // Typed key by key in lower case, where the sale holds "Mme Sow".
    QTest::keyClicks(search, "mme sow");
    EXPECT_EQ(ids(screen->filteredVentes()), (std::vector<std::string>{"today"}));
    search->setText("tkt-MON");
    EXPECT_EQ(ids(screen->filteredVentes()), (std::vector<std::string>{"monday"}));
    search->setText("zzz");
    // This text is for filters that match nothing. A history without a sale has its own text,
    // checked in NothingYetAndTheDetailsDialog.
    EXPECT_EQ(textOf<QLabel>(screen.get(), "emptyState"), QString::fromUtf8("Aucune vente trouvée"));
    EXPECT_EQ(textOf<QLabel>(screen.get(), "summaryCount"), "0 vente");
    screen->findChild<QPushButton*>("clearSearch")->click();
    EXPECT_EQ(screen->filteredVentes().size(), 5u);

    // A silent reload after a sale elsewhere keeps the filters.
    screen->setStatutFilter(StatutVente::payee);
    // Added behind the open screen, with no call to loadData() here. "late" must come in at the
    // top while "cancel" stays hidden by the status filter.
    service->addVente(vente("late", {{"Riz", 1, 1000}}, {paiement(TypePaiement::especes, 1000)}, DateTime::local(2026, 12, 17, 18, 0)));
    settle();
    EXPECT_EQ(ids(screen->filteredVentes()), (std::vector<std::string>{"late", "today", "utc", "monday", "early"}));
}

TEST_F(VentesListScreenTest, TheFilterMenuSetsStatusAndPeriods) {
    seed();
    auto screen = open();
    screen->findChild<QPushButton*>("filterMenuButton")->click();
    ASSERT_TRUE(screen->isFilterMenuOpen());
    auto* menu = screen->filterMenu();
    // The menu hangs under the search box and must take its width, not the default kept in the
    // screen.
    EXPECT_EQ(menu->width(), screen->findChild<QWidget*>("searchBox")->width());
    // Choosing an entry applies it and closes the menu, after which filterMenu() is null. Later
    // steps therefore open the menu again and fetch the pointer anew.
    menu->findChild<QPushButton*>("statut_annulee")->click();
    EXPECT_FALSE(screen->isFilterMenuOpen());
    EXPECT_EQ(ids(screen->filteredVentes()), (std::vector<std::string>{"cancel"}));
    EXPECT_TRUE(screen->findChild<QPushButton*>("statusTag")->isVisibleTo(screen.get()));
    EXPECT_TRUE(screen->findChild<QPushButton*>("statusTag")->text().startsWith(QString::fromUtf8("Annulée")));
    // Tapping the current status again clears it.
    screen->toggleFilterMenu();
    screen->filterMenu()->findChild<QPushButton*>("statut_annulee")->click();
    EXPECT_FALSE(screen->statutFilter());

    screen->toggleFilterMenu();
    screen->filterMenu()->findChild<QPushButton*>("periode_today")->click();
    // A preset counts as active when the range matches it. On a Monday "today" and "week" would
    // cover the same day, which is why the Thursday matters to the next check.
    EXPECT_TRUE(screen->isPresetActive("today"));
    EXPECT_FALSE(screen->isPresetActive("week")) << "a Thursday";
    EXPECT_EQ(ids(screen->filteredVentes()), (std::vector<std::string>{"cancel", "today"})) << "the whole end day";
    EXPECT_EQ(screen->findChild<QPushButton*>("periodTag")->text(), QString::fromUtf8("17/12/2026 – 17/12/2026  ✕"));
    screen->pickQuickDateRange("week");
    // The week starts on Monday at 00:00 local time.
    EXPECT_EQ(screen->dateRange()->first, DateTime::local(2026, 12, 14));
    EXPECT_EQ(ids(screen->filteredVentes()), (std::vector<std::string>{"cancel", "today", "utc", "monday"}));
    screen->pickQuickDateRange("month");
    EXPECT_TRUE(screen->isPresetActive("month"));
    EXPECT_EQ(screen->filteredVentes().size(), 5u);

    // Answers the date picker from code, since no one is there to click it. The callback also
    // checks the bounds the screen gave it: 1 January 2025 up to today.
    DateRangePicker::setAnswerForTests([](DateRangePicker& p) -> std::optional<DateRange> {
        EXPECT_EQ(p.firstDate(), QDate(2025, 1, 1));
        EXPECT_EQ(p.lastDate(), QDate(2026, 12, 17));
        // A range of a single day. The sale of the 2nd was made at 08:00, so it is found only if
        // the end date covers its whole day.
        return DateRange{QDate(2026, 12, 2), QDate(2026, 12, 2)};
    });
    screen->toggleFilterMenu();
    screen->filterMenu()->findChild<QPushButton*>("periode_custom")->click();
    // The answer is shared by the whole class of pickers, so it is taken back before another test
    // can meet it.
    DateRangePicker::setAnswerForTests({});
    EXPECT_EQ(ids(screen->filteredVentes()), (std::vector<std::string>{"early"}));
    // A click on the tag drops the period.
    screen->findChild<QPushButton*>("periodTag")->click();
    EXPECT_FALSE(screen->dateRange());
}

// Each payment kind shows as its icon from the icon font, in the list and in
// the details: the bundled faces have no emoji, which drew as empty boxes.
TEST_F(VentesListScreenTest, PaymentKindsShowAsIconsOfTheIconFont) {
    const TypePaiement kinds[] = {TypePaiement::especes, TypePaiement::cb,       TypePaiement::cheque,
                                  TypePaiement::avoir,   TypePaiement::virement, TypePaiement::mobileMoney,
                                  TypePaiement::credit};
    for (const TypePaiement kind : kinds) {
        EXPECT_FALSE(AppTheme::iconText(ventes::typePaiementIcon(kind)).isEmpty()) << int(kind);
        Vente v = vente("v", {{"Riz", 1, 1000}}, {paiement(kind, 1000, {}, "R-1")}, DateTime::local(2026, 12, 17, 9, 0));
        // Built but not shown: its labels are filled by the constructor, so they can be read at
        // once.
        ventes::VenteDetailsDialog d(v);
        EXPECT_FALSE(d.findChild<QLabel*>("paiementIcone_0")->pixmap().isNull()) << int(kind);
        const QString label = textOf<QLabel>(&d, "paiement_0");
        EXPECT_EQ(label, QString::fromUtf8(std::string(ventes::typePaiementLabel(kind)).c_str()) + " (R-1)");
    }

    // Three kinds on one sale, one more than the card shows.
    service->addVente(vente("two", {{"Riz", 1, 3000}},
                            {paiement(TypePaiement::mobileMoney, 1000), paiement(TypePaiement::especes, 1000),
                             paiement(TypePaiement::cb, 1000)},
                            DateTime::local(2026, 12, 17, 9, 0)));
    auto screen = open();
    auto* list = screen->findChild<ventes::CardList*>("ventesList");
    ASSERT_EQ(list->count(), 1);
    std::vector<std::string> icons;
    // The payments stand on the card's third line. A segment with an empty text is an icon alone,
    // which skips the words on that line, and at() throws if the line is missing.
    for (const auto& segment : list->card(0).lines.at(2).left)
        if (segment.text.isEmpty()) icons.push_back(segment.icon);
    EXPECT_EQ(icons, (std::vector<std::string>{"smartphone", "payments"})) << "the first two kinds";
    EXPECT_FALSE(list->cardText(0).contains(QString::fromUtf8("💵"))) << list->cardText(0).toStdString();
}

TEST_F(VentesListScreenTest, NothingYetAndTheDetailsDialog) {
    auto screen = open();
    EXPECT_EQ(textOf<QLabel>(screen.get(), "emptyState"), QString::fromUtf8("Aucune vente enregistrée"));
    EXPECT_EQ(textOf<QLabel>(screen.get(), "statMonthCount"), "0 vente");
    // A day without sales still gets a bar 3 high, and with no turnover at all the heights must
    // not come from a division by zero.
    for (double h : screen->findChild<ventes::MiniBarChart*>("miniBarChart")->barHeights()) EXPECT_EQ(h, 3);

    // The lines make 1.5 x 4000 + 2 x 500 = 7000. The payments split it into 5000 for the third
    // party, 1500 in cash and 500 on credit.
    Vente v = vente("d", {{"Sirop", 1.5, 4000}, {"Sel", 2, 500}},
                    {paiement(TypePaiement::avoir, 5000, "Tiers payant", "tp-1"), paiement(TypePaiement::especes, 1500, {}, "R-7"),
                     paiement(TypePaiement::credit, 500)},
                    DateTime::local(2026, 12, 17, 9, 5));
    v.tiersPayantId = "tp-1";
    ventes::VenteDetailsDialog d(v);
    EXPECT_EQ(textOf<QLabel>(&d, "infoContact"), "Client de passage");
    EXPECT_EQ(textOf<QLabel>(&d, "infoDate"), "17/12/2026 09:05");
    EXPECT_EQ(textOf<QLabel>(&d, "detailsStatut"), QString::fromUtf8("Payée"));
    // A fractional quantity is written with a comma and two decimals, a whole one without
    // decimals.
    EXPECT_EQ(textOf<QLabel>(&d, "ligneQte_0").toStdString(), "1,50x 4" + kSep + "000 FCFA");
    EXPECT_EQ(textOf<QLabel>(&d, "ligneQte_1"), "2x 500 FCFA");
    // The client's share is 7000 - 5000 = 2000. Only the 1500 in cash counts as paid, so the 500
    // on credit remains due.
    EXPECT_EQ(textOf<QLabel>(&d, "encaisseClient").toStdString(), "2" + kSep + "000 FCFA");
    EXPECT_EQ(textOf<QLabel>(&d, "detteTiers").toStdString(), "5" + kSep + "000 FCFA");
    EXPECT_EQ(textOf<QLabel>(&d, "netPaye").toStdString(), "1" + kSep + "500 FCFA");
    EXPECT_EQ(textOf<QLabel>(&d, "resteAPayer"), "500 FCFA");
    EXPECT_EQ(textOf<QLabel>(&d, "paiement_1"), QString::fromUtf8("Espèces (R-7)"));
    EXPECT_EQ(ventes::ventesListStatutLabel(StatutVente::validee), QString::fromUtf8("Validée"));
}

// Opened over another page (the counter's road and the back office's), the
// list takes the keyboard: Escape leaves it right after it opens, without a
// click in it first.
TEST_F(VentesListScreenTest, EscapeLeavesItRightAfterItOpens) {
    // The window: a bar that keeps the focus (the shell's search, the
    // counter's top bar) above the stack the page opens on.
    QWidget fenetre;
    auto* colonne = new QVBoxLayout(&fenetre);
    auto* barre = new QLineEdit(&fenetre);
    colonne->addWidget(barre);
    auto* pile = new PageStack(new QWidget, {}, &fenetre);
    colonne->addWidget(pile, 1);
    fenetre.resize(1280, 800);
    fenetre.show();
    fenetre.activateWindow();
    // Focus is only given inside an active window, so without this wait the focus checks below
    // would mean nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fenetre));
    // Puts the focus outside the page first, so that finding it in the page later proves that
    // opening moved it.
    barre->setFocus();
    auto* page = new VentesListScreen(services());
    leavePageOnEscape(page);
    pile->push(page);
    settle();
    QCoreApplication::processEvents();
    // The stack's first page counts, so one pushed page makes a depth of 2.
    ASSERT_EQ(pile->depth(), 2);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(page->isAncestorOf(focus) || focus == page) << "the page has the keyboard";
    // Sent to the widget that holds the focus, as a real key press would be, so the key has to
    // find its own way to the page's Escape handling.
    QTest::keyClick(focus, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(pile->depth(), 1);
}

}  // namespace
}  // namespace tavrin::testing
