/*
 * Drives the cash session history through its widgets, found by object name, and compares what
 * they show with sessions stored beforehand. The fixture class stores sessions and opens a screen
 * that has finished loading. The tests then follow the empty state, the filters with the figures
 * they change, the detail dialog with and without closing data, and the registration of the
 * screen. Sessions have to be stored before the screen opens, or be followed by a refresh, for the
 * assertions to see them.
 */
#include "features/journaux_caisse/screens/journaux_caisse_screen.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/screens/module_screen_registry.h"
#include "core/theme/app_theme.h"
#include "core/widgets/date_range_picker.h"
#include "features/ventes/screens/card_list.h"
#include "features/ventes/screens/cash_screens_test_fixture.h"

namespace tavrin::testing {
namespace {

using journaux_caisse::JournauxCaisseScreen;
using journaux_caisse::SessionDetailDialog;
using ventes::SessionCaisse;
using ventes::StatutCaisse;

// U+202F, the narrow no-break space that groups thousands. It looks like an ordinary space in a
// failure message, so expected amounts are built with it: 170000 gives "170", this character, then
// "000 FCFA".
const std::string kGroup = "\u202F";

class JournauxCaisseScreenTest : public CashScreensTest {
protected:
    // Stores the session through the service and also returns it, so a test can alter its copy
    // without touching the stored row. Closing fields are filled for a closed session only. An
    // omitted variance stays empty, which is not the same as a variance of 0.
    SessionCaisse stocker(const std::string& id, const std::string& ref, const std::string& caissierNom, DateTime opened,
                          StatutCaisse statut, std::optional<double> ecart = std::nullopt, double total = 0,
                          std::int64_t n = 0) {
        SessionCaisse s;
        s.id = id;
        s.reference = ref;
        s.caissierId = "c-" + id;
        s.caissierNom = caissierNom;
        s.dateOuverture = opened;
        s.fondCaisseInitial = 10000;
        s.statut = statut;
        s.ecartCaisse = ecart;
        s.totalVentesTTC = total;
        s.nombreVentes = n;
        if (statut == StatutCaisse::fermee) {
            // Each closed session lasts 150 minutes, which is where the "2h 30min" of the
            // assertions comes from.
            s.dateFermeture = opened.add(std::chrono::minutes(150));
            s.fermeParNom = "Chef";
            s.fondCaisseFinal = 12500;
        }
        service->addSessionCaisse(s);
        return s;
    }
    std::unique_ptr<JournauxCaisseScreen> open() {
        auto s = std::make_unique<JournauxCaisseScreen>(services());
        s->resize(1280, 800);
        s->show();
        // The tests read the list as soon as open() returns, so the loading has to be over by
        // here.
        settle();
        return s;
    }
    // Reduces the filtered sessions to their references in display order, so one comparison checks
    // both which sessions pass and how they are sorted.
    std::vector<std::string> shown(const JournauxCaisseScreen& s) {
        std::vector<std::string> out;
        for (const auto& x : s.filteredSessions()) out.push_back(x.reference);
        return out;
    }
};

TEST_F(JournauxCaisseScreenTest, NoSessionShowsZerosAndTheDefaultTerm) {
    auto screen = open();
    EXPECT_EQ(textOf<QLabel>(screen.get(), "journauxTitle"), "Journaux de caisse");
    EXPECT_EQ(textOf<QLabel>(screen.get(), "statSessions"), "0");
    EXPECT_EQ(textOf<QLabel>(screen.get(), "statSessionsSmall"), "0 ouvertes");
    EXPECT_EQ(textOf<QLabel>(screen.get(), "statCa"), "0 FCFA");
    // With no session the variance is 0 and takes the same colour as the balanced total of the
    // next test.
    EXPECT_EQ(screen->findChild<QLabel*>("statEcarts")->property("varianceColor").toString(), "#0f7b0f");
    const QString empty = textOf<QLabel>(screen.get(), "emptySessions");
    EXPECT_TRUE(empty.endsWith(QString::fromUtf8("  Aucune session de caisse"))) << empty.toStdString();
    EXPECT_TRUE(empty.contains(AppTheme::iconText("receipt_long"))) << "the receipt drawn from the icon font";
}

TEST_F(JournauxCaisseScreenTest, SearchStatusAndPeriodFilterTheSessionsAndTheFigures) {
    stocker("a", "POS-15122026-AD-001", "AWA DIALLO", DateTime::local(2026, 12, 15, 8, 0), StatutCaisse::fermee, 500, 100000, 10);
    stocker("b", "POS-16122026-BK-001", "Bakary Keita", DateTime::local(2026, 12, 16, 23, 59), StatutCaisse::fermee, -500, 50000, 4);
    stocker("c", "POS-17122026-AD-002", "awa diallo", DateTime::local(2026, 12, 17, 9, 0), StatutCaisse::ouverte, std::nullopt, 20000, 2);
    auto screen = open();
    // Stored oldest first and expected newest first: the order comes from the opening time, not
    // from the insertion.
    EXPECT_EQ(shown(*screen), (std::vector<std::string>{"POS-17122026-AD-002", "POS-16122026-BK-001", "POS-15122026-AD-001"}));
    EXPECT_EQ(textOf<QLabel>(screen.get(), "statSessions"), "3");
    EXPECT_EQ(textOf<QLabel>(screen.get(), "statSessionsSmall"), "1 ouvertes");
    // 10 + 4 + 2 sales. The open session counts in the totals like the closed ones, as its 20000
    // does in the 170000 below.
    EXPECT_EQ(textOf<QLabel>(screen.get(), "statVentes"), "16");
    EXPECT_EQ(textOf<QLabel>(screen.get(), "statCa").toStdString(), "170" + kGroup + "000 FCFA");
    EXPECT_EQ(textOf<QLabel>(screen.get(), "statEcarts"), "0 FCFA") << "+500 and -500 offset";
    EXPECT_EQ(screen->findChild<QLabel*>("statEcarts")->property("varianceColor").toString(), "#0f7b0f");
    auto* list = screen->findChild<ventes::CardList*>("sessionsList");
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->cardText(0).count(QString::fromUtf8("Écart")), 0) << "an open session has no variance item";
    EXPECT_TRUE(list->cardText(1).contains(QString::fromStdString("Écart -500 FCFA"))) << list->cardText(1).toStdString();
    EXPECT_TRUE(list->cardText(1).contains("16/12 23:59"));
    // Opened at 23:59 and closed 150 minutes later, at 02:29 the next day: the duration must
    // survive the change of date.
    EXPECT_TRUE(list->cardText(1).contains("2h 30min"));

    // Lower case finds upper case and the reverse.
    QTest::keyClicks(screen->findChild<QLineEdit*>("searchController"), "awa");
    EXPECT_EQ(shown(*screen), (std::vector<std::string>{"POS-17122026-AD-002", "POS-15122026-AD-001"}));
    EXPECT_TRUE(screen->findChild<QPushButton*>("clearFilters")->isVisibleTo(screen.get()));
    // The text now matches a reference instead of a cashier's name, again without regard to case.
    // setText replaces "awa" where more key clicks would add to it.
    screen->findChild<QLineEdit*>("searchController")->setText("pos-16");
    EXPECT_EQ(shown(*screen), (std::vector<std::string>{"POS-16122026-BK-001"}));
    screen->findChild<QLineEdit*>("searchController")->clear();

    // A status with a one-day period, both ends whole days.
    DateRangePicker::setAnswerForTests([](DateRangePicker& p) -> std::optional<DateRange> {
        // The answer function runs in place of the user, so it is also where the bounds given to
        // the picker can be checked.
        EXPECT_EQ(p.firstDate(), QDate(2020, 1, 1));
        EXPECT_EQ(p.lastDate(), QDate(2026, 12, 18)) << "up to tomorrow";
        return DateRange{QDate(2026, 12, 16), QDate(2026, 12, 16)};
    });
    screen->findChild<QPushButton*>("periodeButton")->click();
    // The answer is held statically by the picker class, so it is removed at once and cannot reply
    // to a picker opened later.
    DateRangePicker::setAnswerForTests({});
    EXPECT_EQ(textOf<QPushButton>(screen.get(), "periodeButton"), "16/12/2026 - 16/12/2026");
    EXPECT_EQ(shown(*screen), (std::vector<std::string>{"POS-16122026-BK-001"})) << "opened at 23:59 on the last day";
    auto* statut = screen->findChild<QComboBox*>("statutFilter");
    statut->setCurrentIndex(1);
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so the signal is sent
    // by hand. Index 1 keeps open sessions, and the only session of the 16th is closed, hence the
    // empty list.
    emit statut->activated(1);
    EXPECT_TRUE(shown(*screen).empty());
    // Only the period is replaced. The status chosen above still applies, and the open session of
    // the 17th passes both.
    screen->setPeriode(QDate(2026, 12, 17), QDate(2026, 12, 17));
    EXPECT_EQ(shown(*screen), (std::vector<std::string>{"POS-17122026-AD-002"}));
    EXPECT_EQ(textOf<QLabel>(screen.get(), "statSessionsSmall"), "1 ouvertes");

    // A refresh keeps the filters.
    stocker("d", "POS-17122026-ZZ-003", "Zoe", DateTime::local(2026, 12, 17, 10, 0), StatutCaisse::ouverte);
    bumpRefresh();
    // The new session was opened at 10:00, an hour after the other, so it comes first. It is there
    // because it also meets the status and the period still in force.
    EXPECT_EQ(shown(*screen), (std::vector<std::string>{"POS-17122026-ZZ-003", "POS-17122026-AD-002"}));

    screen->findChild<QPushButton*>("clearFilters")->click();
    EXPECT_EQ(shown(*screen).size(), 4u);
    EXPECT_EQ(textOf<QPushButton>(screen.get(), "periodeButton"), QString::fromUtf8("Période"));
    EXPECT_TRUE(screen->findChild<QLineEdit*>("searchController")->text().isEmpty());
    EXPECT_FALSE(screen->findChild<QPushButton*>("clearFilters")->isVisibleTo(screen.get()));
}

TEST_F(JournauxCaisseScreenTest, TheSheetOfSessionsWithAndWithoutClosingFields) {
    SessionCaisse s = stocker("a", "POS-1", "Awa", DateTime::local(2026, 12, 17, 8, 0), StatutCaisse::fermee, -2000, 30000, 3);
    // Set on the returned copy after the session was stored: the dialog shows the session it is
    // given and these amounts need not be in the database. They add up to the 30000 of sales.
    s.totalEspeces = 20000;
    s.totalCB = 10000;
    SessionDetailDialog full(s);
    EXPECT_EQ(textOf<QLabel>(&full, "ouvertureDate"), QString::fromUtf8("17/12/2026 à 08:00"));
    EXPECT_EQ(textOf<QLabel>(&full, "fermetureDate"), QString::fromUtf8("17/12/2026 à 10:30"));
    EXPECT_EQ(textOf<QLabel>(&full, "fermetureFond").toStdString(), "12" + kGroup + "500 FCFA");
    EXPECT_EQ(textOf<QLabel>(&full, "fermetureEcart").toStdString(), "-2" + kGroup + "000 FCFA");
    EXPECT_EQ(textOf<QLabel>(&full, "repEspeces").toStdString(), "20" + kGroup + "000 FCFA");
    EXPECT_EQ(textOf<QLabel>(&full, "dureeBand"), QString::fromUtf8("ⓘ Durée de la session: 2h 30min"));

    // Closed but stored without its closing time, count, closer or variance.
    SessionCaisse bare = s;
    // The status stays closed while the closing data goes. The section must still appear, with "-"
    // for a missing date, name or count, and 0 for a missing variance.
    bare.dateFermeture.reset();
    bare.fondCaisseFinal.reset();
    bare.fermeParNom.reset();
    bare.ecartCaisse.reset();
    SessionDetailDialog partial(bare);
    EXPECT_EQ(textOf<QLabel>(&partial, "fermetureDate"), "-");
    EXPECT_EQ(textOf<QLabel>(&partial, "fermetureParNom"), "-");
    EXPECT_EQ(textOf<QLabel>(&partial, "fermetureFond"), "- FCFA");
    EXPECT_EQ(textOf<QLabel>(&partial, "fermetureEcart"), "0 FCFA");

    // This copy still has its closing date, closer and count. The section must vanish all the
    // same, so the dialog has to decide on the status and not on which fields are filled.
    SessionCaisse ouverte = s;
    ouverte.statut = StatutCaisse::ouverte;
    SessionDetailDialog opened(ouverte);
    EXPECT_EQ(opened.findChild<QLabel*>("fermetureDate"), nullptr) << "no closing section while open";

    // A tap on a card opens its sheet.
    service->updateSessionCaisse(bare);
    // The stripped session kept the id "a", so the update lands on the one stored row, and card 0
    // below is that session.
    auto screen = open();
    screen->findChild<ventes::CardList*>("sessionsList")->activate(0);
    auto* dialog = screen->findChild<SessionDetailDialog*>("sessionDetailDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(textOf<QLabel>(dialog, "fermetureDate"), "-");
}

// Uses a registry of its own and no fixture: registering the screen needs neither a service nor a
// database.
TEST(JournauxCaisseRegistration, TheCaisseModuleOpensTheJournals) {
    ModuleScreenRegistry registry;
    journaux_caisse::registerJournauxCaisseScreens(registry);
    EXPECT_TRUE(registry.contains("JournauxCaisseScreen"));
}

}  // namespace
}  // namespace tavrin::testing
