/*
 * Drives the schedule screen through its widgets and compares rows, counters, menus and messages
 * with the invoices stored just before. A typical case stores invoices with aTerme, opens the
 * screen on a page stack with open, then reads it back by invoice id through shownIds, rowOf and
 * actionValues. The invoices must be stored before the screen is opened, or a refresh must follow,
 * because the rows come from the last load. Due dates are set relative to the fixture's fixed
 * clock, so that whole-day limits fall exactly where the expectations put them.
 */
#include <QComboBox>
#include <QDir>
#include <QLineEdit>

#include "core/database/isar_models/facturation/facture_isar.h"
#include "core/database/store/store.h"
#include "core/screens/module_screen_registry.h"
#include "core/theme/app_theme.h"
#include "core/widgets/date_range_picker.h"
#include "features/devis/screens/devis_screen_support.h"
#include "features/facturation/screens/echeancier_screen.h"
#include "features/facturation/screens/facturation_screen.h"
#include "features/facturation/screens/facturation_screens_registration.h"
#include "features/facturation/screens/facturation_screens_test_fixture.h"
#include "features/facturation/screens/facture_detail_screen.h"
#include "platform/sqlite.h"

namespace tavrin::facturation::testing {
namespace {

using namespace std::chrono_literals;

// The clock stands at 17 December 2026 18:30, local time.
class EcheancierScreenTest : public FacturationScreensTest {
protected:
    // A stored invoice on a payment term.
    Facture aTerme(const std::string& id, const std::string& numero, StatutFacture statut, DateTime echeance,
                   double prix = 10000, double regle = 0, const std::string& clientNom = "Boulangerie Mami") {
        // The invoice is dated 40 days before the clock, so even the oldest due date used here, 20
        // days back, falls after it.
        Facture f = uneLigne(id, numero, DateTime::now().subtract(24h * 40), echeance, prix);
        // The payment term is what puts the invoice on the schedule; an invoice stored without one
        // gets no row.
        f.conditionPaiementId = "cp_30j";
        f.clientNom = clientNom;
        return stocker(f, statut, regle);
    }
    // Shows a new screen on its own page stack and returns it. Pass stackOut when the test must
    // read messages or follow a page opened on top.
    EcheancierScreen* open(PageStack** stackOut = nullptr) {
        auto* stack = stackOf(new EcheancierScreen(screens()));
        if (stackOut) *stackOut = stack;
        return top<EcheancierScreen>(stack);
    }
    // Keeps the order of the visible rows, so comparing with a list of ids checks the sorting as
    // well as the filtering.
    static std::vector<std::string> shownIds(const EcheancierScreen* s) {
        std::vector<std::string> ids;
        for (const auto& l : s->visibleEcheances()) ids.push_back(l.echeance.factureId);
        return ids;
    }
    // Gives the index in the filtered list, which is also the row number the skeleton expects. An
    // id that is filtered out gives -1, so callers that index with the result must name a visible
    // due.
    static int rowOf(const EcheancierScreen* s, const std::string& factureId) {
        const auto& v = s->visibleEcheances();
        for (std::size_t i = 0; i < v.size(); ++i)
            if (v[i].echeance.factureId == factureId) return int(i);
        return -1;
    }
    // Reads the menu through the skeleton and not through the screen's own rowActions, so the link
    // between a row number and its due is exercised too.
    static QStringList actionValues(const EcheancierScreen* s, const std::string& factureId) {
        QStringList out;
        for (const auto& a : s->skeleton()->rowActions(rowOf(s, factureId))) out << a.value;
        return out;
    }
    // Picks a status the way a user would. A failed assertion here leaves this helper only: the
    // calling test goes on with the filter unchanged.
    static void chooseStatut(EcheancierScreen* s, const QString& label) {
        auto* combo = s->findChild<QComboBox*>("statutFilter");
        ASSERT_NE(combo, nullptr);
        const int i = combo->findText(label);
        ASSERT_GE(i, 0) << label.toStdString();
        combo->setCurrentIndex(i);
        // QComboBox emits activated for a user's choice but not for setCurrentIndex, so the signal
        // is sent by hand.
        emit combo->activated(i);
    }
};

TEST_F(EcheancierScreenTest, OneDuePerInvoiceOnATermWithItsStatusCountersAndRow) {
    AppConstants::setShowDecimals(true);
    const DateTime now = DateTime::now();
    // Exactly 8 whole days ahead, the nearest date here that still reads as upcoming; fac_d, one
    // hour closer, counts 7 whole days and is already due.
    aTerme("fac_v", "FAC-2026-00007", StatutFacture::brouillon, now.add(24h * 8));
    // 12 days and 1 hour late gives 12 whole days, the figure expected on the card.
    aTerme("fac_r", "FAC-2026-00001", StatutFacture::validee, now.subtract(24h * 12 + 1h));
    aTerme("fac_p", "FAC-2026-00002", StatutFacture::partiellementPayee, now.subtract(24h * 3), 10000, 4000);
    // The different price, 7000, would show in the total of 60000 if the cancelled invoice were
    // counted.
    aTerme("fac_a", "FAC-2026-00003", StatutFacture::annulee, now.subtract(24h * 20), 7000);
    // Validated and 5 days late, but without a term: it would be listed and counted as late if the
    // term were not required.
    facture("fac_n", "FAC-2026-00004", StatutFacture::validee, now.subtract(24h * 40), now.subtract(24h * 5));
    // The settled amount is 0.005 short of 10000; the due must still read as paid and offer no
    // payment.
    aTerme("fac_s", "FAC-2026-00005", StatutFacture::payee, now.subtract(24h), 10000, 9999.995);
    aTerme("fac_h", "FAC-2026-00006", StatutFacture::validee, now.subtract(5h));
    aTerme("fac_d", "FAC-2026-00008", StatutFacture::validee, now.add(24h * 7 + 23h));

    EcheancierScreen* s = open();
    ASSERT_FALSE(s->isLoading());
    // Neither the cancelled invoice nor the one without a term; earliest first.
    EXPECT_EQ(shownIds(s), (std::vector<std::string>{"fac_r", "fac_p", "fac_s", "fac_h", "fac_d", "fac_v"}));
    EXPECT_EQ(textOf<QLabel>(s, "title"), QString::fromUtf8("Échéancier"));
    EXPECT_EQ(textOf<QLabel>(s, "resultCount"), QString::fromUtf8("6 échéance(s)"));

    // The index is used unchecked, so this serves only ids already found in the list asserted
    // above.
    const auto statut = [s](const char* id) { return s->visibleEcheances()[std::size_t(rowOf(s, id))].statut; };
    EXPECT_EQ(statut("fac_r"), StatutEcheance::enRetard);
    EXPECT_EQ(statut("fac_p"), StatutEcheance::partiellementPayee);
    EXPECT_EQ(statut("fac_s"), StatutEcheance::payee);
    EXPECT_EQ(statut("fac_h"), StatutEcheance::due);  // less than a day late
    EXPECT_EQ(statut("fac_d"), StatutEcheance::due);  // under 8 whole days ahead
    EXPECT_EQ(statut("fac_v"), StatutEcheance::aVenir);

    const QString retard = s->skeleton()->cardText(rowOf(s, "fac_r"));
    EXPECT_TRUE(retard.contains(QString::fromUtf8("Échéance 1/1"))) << retard.toStdString();
    EXPECT_TRUE(retard.contains("En retard")) << retard.toStdString();
    EXPECT_TRUE(retard.contains("12j de retard")) << retard.toStdString();
    EXPECT_TRUE(retard.contains("FAC-2026-00001")) << retard.toStdString();
    EXPECT_TRUE(retard.contains(QString::fromUtf8("Échéance: ") + ecranJour(now.subtract(24h * 12 + 1h))));
    // Nothing has been paid on fac_r, so the card leaves the settled amount out instead of showing
    // a zero.
    EXPECT_FALSE(retard.contains(QString::fromUtf8("Réglé: ")));
    const QString partiel = s->skeleton()->cardText(rowOf(s, "fac_p"));
    EXPECT_TRUE(partiel.contains(QString::fromUtf8("Partiellement payée"))) << partiel.toStdString();
    // The delay is shown on a partly paid due too, although its status is not the late one.
    EXPECT_TRUE(partiel.contains("3j de retard")) << partiel.toStdString();
    EXPECT_TRUE(partiel.contains(QString::fromUtf8("Réglé: ") + ecranMontant(4000))) << partiel.toStdString();
    // 10000 less the 4000 already settled leaves 6000.
    EXPECT_TRUE(partiel.contains("Reste: " + ecranMontant(6000))) << partiel.toStdString();
    // Five hours late is 0 whole days, so no delay is written.
    EXPECT_FALSE(s->skeleton()->cardText(rowOf(s, "fac_h")).contains("j de retard"));
    EXPECT_TRUE(s->skeleton()->cardText(rowOf(s, "fac_s")).contains(QString::fromUtf8("Payée")));

    // A partly paid due counts in the total only, and the cancelled invoice nowhere.
    EXPECT_EQ(textOf<QLabel>(s, "counter_total"), "6");
    // The four status counters add up to 1 + 2 + 1 + 1 = 5 against a total of 6; the missing one
    // is the partly paid fac_p.
    EXPECT_EQ(textOf<QLabel>(s, "counter_aVenir"), "1");
    EXPECT_EQ(textOf<QLabel>(s, "counter_due"), "2");
    EXPECT_EQ(textOf<QLabel>(s, "counter_enRetard"), "1");
    EXPECT_EQ(textOf<QLabel>(s, "counter_payee"), "1");
    // Six dues of 10000 each: the total takes full amounts and does not deduct what has been
    // settled.
    EXPECT_EQ(textOf<QLabel>(s, "montantTotal"), ecranMontant(60000));
    // Comes from fac_r alone. The 6000 still owed on fac_p stay out, although it is 3 days past
    // its date.
    EXPECT_EQ(textOf<QLabel>(s, "montantEnRetard"), ecranMontant(10000));

    EXPECT_EQ(actionValues(s, "fac_r"), (QStringList{"view", "payment", "remind"}));
    // A partly paid due can be paid further but gets no reminder, even when it is late.
    EXPECT_EQ(actionValues(s, "fac_p"), (QStringList{"view", "payment"}));
    EXPECT_EQ(actionValues(s, "fac_s"), (QStringList{"view"}));
    // A reminder is offered from the due status on, before the due counts as late; the upcoming
    // fac_v below has none.
    EXPECT_EQ(actionValues(s, "fac_h"), (QStringList{"view", "payment", "remind"}));
    EXPECT_EQ(actionValues(s, "fac_v"), (QStringList{"view", "payment"}));
}

TEST_F(EcheancierScreenTest, StatusTextAndPeriodFiltersLeaveTheCountersAlone) {
    // Midnight of the clock's day. Adding 22 hours puts fac_1 late on the 17th, and 24 hours 30
    // minutes puts fac_2 just into the 18th, on either side of the period's end tested below.
    const DateTime today = DateTime::local(2026, 12, 17);
    aTerme("fac_1", "FAC-2026-00011", StatutFacture::validee, today.add(22h), 1000, 0, "Boulangerie Mami");
    aTerme("fac_2", "FAC-2026-00012", StatutFacture::validee, today.add(24h + 30min), 2000, 0, "Garage Central");
    aTerme("fac_3", "FAC-2026-00013", StatutFacture::validee, DateTime::local(2026, 12, 10, 9), 3000, 0, "Garage Central");
    EcheancierScreen* s = open();
    ASSERT_EQ(s->visibleEcheances().size(), 3u);
    EXPECT_FALSE(s->skeleton()->isClearVisible());

    chooseStatut(s, "En retard");
    EXPECT_EQ(shownIds(s), std::vector<std::string>{"fac_3"});
    EXPECT_EQ(textOf<QLabel>(s, "resultCount"), QString::fromUtf8("1 échéance(s)"));
    // The counters still cover the three stored dues while one row is shown.
    EXPECT_EQ(textOf<QLabel>(s, "counter_total"), "3");
    EXPECT_EQ(textOf<QLabel>(s, "counter_due"), "2");
    EXPECT_TRUE(s->skeleton()->isClearVisible());
    s->findChild<QPushButton*>("clearFiltersButton")->click();
    EXPECT_EQ(s->visibleEcheances().size(), 3u);
    // Clearing must reset the combo itself as well as the stored filter, or the two would
    // disagree.
    EXPECT_EQ(s->findChild<QComboBox*>("statutFilter")->currentText(), "Tous");
    EXPECT_FALSE(s->skeleton()->isClearVisible());

    // Client name or invoice number, any part, whatever the case.
    const struct {
        const char* text;
        // Expected ids follow the due dates: fac_3 on 10 December comes before fac_2 on the 18th.
        std::vector<std::string> ids;
    } searches[] = {{"garage", {"fac_3", "fac_2"}}, {"MAMI", {"fac_1"}}, {"00013", {"fac_3"}}, {"inconnu", {}}};
    for (const auto& c : searches) {
        // Setting the text replaces the previous search, so the cases do not add up. The last one
        // matches nothing, which the empty title checked after the loop relies on.
        s->skeleton()->searchField()->setText(c.text);
        EXPECT_EQ(shownIds(s), c.ids) << c.text;
    }
    EXPECT_EQ(s->skeleton()->emptyTitle()->text(), QString::fromUtf8("Aucune échéance trouvée"));
    EXPECT_EQ(textOf<QLabel>(s, "counter_total"), "3");
    // Also drops the search left by the loop, which would otherwise hide every row from the period
    // checks.
    s->clearFilters();
    EXPECT_TRUE(s->skeleton()->searchField()->text().isEmpty());

    // The picker's bounds, opened on today; the period's last day counts whole.
    std::optional<DateRange> opened;
    // The callback answers in place of the user and receives the picker as the screen prepared it,
    // so its bounds and initial range can be read.
    DateRangePicker::setAnswerForTests([&opened](DateRangePicker& p) -> std::optional<DateRange> {
        EXPECT_EQ(p.firstDate(), QDate(2020, 1, 1));
        EXPECT_EQ(p.lastDate(), QDate(2030, 1, 1));
        opened = p.range();
        return DateRange{QDate(2026, 12, 10), QDate(2026, 12, 17)};
    });
    s->skeleton()->periodButton()->click();
    EXPECT_EQ(opened, (DateRange{QDate(2026, 12, 17), QDate(2026, 12, 17)}));
    // fac_1 is due at 22:00 on the last day and stays in; fac_2, at 00:30 the next day, is out.
    EXPECT_EQ(shownIds(s), (std::vector<std::string>{"fac_3", "fac_1"}));
    EXPECT_EQ(s->skeleton()->periodButton()->text(), "10/12 - 17/12");
    // Closing the picker without choosing keeps the period.
    DateRangePicker::setAnswerForTests([&opened](DateRangePicker& p) -> std::optional<DateRange> {
        opened = p.range();
        return std::nullopt;
    });
    s->selectDateRange();
    // The answer is a static hook holding a reference to a local variable, so it is removed before
    // the test ends.
    DateRangePicker::setAnswerForTests({});
    EXPECT_EQ(opened, (DateRange{QDate(2026, 12, 10), QDate(2026, 12, 17)}));
    EXPECT_EQ(s->period(), (DateRange{QDate(2026, 12, 10), QDate(2026, 12, 17)}));

    // Filters survive a reload brought by a change elsewhere.
    s->skeleton()->searchField()->setText("garage");
    aTerme("fac_4", "FAC-2026-00014", StatutFacture::validee, DateTime::local(2026, 12, 12), 500, 0, "Garage Central");
    bumpRefresh();
    // Search and period apply together: fac_2 matches the text but falls outside the period, and
    // fac_1 is the reverse.
    EXPECT_EQ(shownIds(s), (std::vector<std::string>{"fac_3", "fac_4"}));
    EXPECT_EQ(textOf<QLabel>(s, "counter_total"), "4");
    EXPECT_EQ(s->skeleton()->periodButton()->text(), "10/12 - 17/12");
}

TEST_F(EcheancierScreenTest, RowActionsOpenTheInvoiceOrSayWhatIsToComeAndFollowTheRights) {
    const DateTime now = DateTime::now();
    aTerme("fac_r", "FAC-2026-00021", StatutFacture::validee, now.subtract(24h * 12 + 1h));
    PageStack* stack = nullptr;
    EcheancierScreen* s = open(&stack);
    ASSERT_EQ(s->visibleEcheances().size(), 1u);

    s->skeleton()->triggerRowAction(0, "payment");
    EXPECT_EQ(messageText(stack), QString::fromUtf8("Fonctionnalité d'enregistrement de règlement à venir"));
    s->skeleton()->triggerRowAction(0, "remind");
    EXPECT_EQ(messageText(stack), QString::fromUtf8("Fonctionnalité d'envoi de relance à venir"));
    // Both actions only show a message; no settlement is stored and the invoice's settled amount
    // stays at zero.
    EXPECT_TRUE(fs->getReglements().empty());
    EXPECT_EQ(fs->getFactureById("fac_r")->montantRegle, 0);

    s->skeleton()->triggerRowAction(0, "view");
    settle();
    auto* sheet = top<FactureDetailScreen>(stack);
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->facture());
    EXPECT_EQ(sheet->facture()->id, "fac_r");
    closePage(sheet);
    settle();
    // Closing the invoice page must bring back the same screen instance, not a new one.
    EXPECT_EQ(top<EcheancierScreen>(stack), s);

    // The rights are read when the screen opens.
    users::User vendeur{.id = "u_v", .username = "vendeur", .firstName = "Paul", .lastName = "N"};
    users->setCurrentUser(vendeur);
    EcheancierScreen sans(screens());
    settle();
    EXPECT_EQ(actionValues(&sans, "fac_r"), QStringList{"view"});
    // The reminder right alone brings the reminder without the payment: the two rights are checked
    // separately.
    vendeur.directPermissions.set(kModuleFacturationDevis, {"relance_echeance"});
    users->setCurrentUser(vendeur);
    EcheancierScreen relance(screens());
    settle();
    EXPECT_EQ(actionValues(&relance, "fac_r"), (QStringList{"view", "remind"}));
    users->logout();
    EcheancierScreen personne(screens());
    settle();
    EXPECT_FALSE(personne.canPay() || personne.canRemind());
}

TEST_F(EcheancierScreenTest, AFailedLoadSaysSoAndKeepsThePreviousDues) {
    aTerme("fac_r", "FAC-2026-00051", StatutFacture::validee, DateTime::now().subtract(24h * 2));
    PageStack* stack = nullptr;
    EcheancierScreen* s = open(&stack);
    ASSERT_EQ(s->visibleEcheances().size(), 1u);
    // The invoices' table goes missing under the screen, then comes back.
    const std::string table = FactureIsar::schema().sql().table;
    // Renames through raw SQL on the store's write connection, which makes the next read of
    // invoices fail without losing any row.
    const auto rename = [this](const std::string& from, const std::string& to) {
        service->isar().withWriteConnection(
            [&](SqliteConnection& c) { c.execute("ALTER TABLE " + from + " RENAME TO " + to); });
    };
    rename(table, "factures_absentes");
    s->loadData();
    settle();
    // Put back once settle has let the load end, and before the expectations, so the fixture finds
    // its table again whatever they give.
    rename("factures_absentes", table);
    EXPECT_FALSE(s->isLoading());
    // Only the prefix is compared, since the rest is the text of the underlying error.
    EXPECT_TRUE(messageText(stack).startsWith("Erreur lors du chargement: ")) << messageText(stack).toStdString();
    EXPECT_EQ(messageKind(stack), MessageKind::failure);
    EXPECT_EQ(shownIds(s), std::vector<std::string>{"fac_r"});
    EXPECT_EQ(textOf<QLabel>(s, "counter_total"), "1");
}

TEST_F(EcheancierScreenTest, TheHubOpensTheScheduleByName) {
    // The quote module's invoice opener is shared state. It is saved here and set again after the
    // registration, so the registration leaves no trace in it.
    const auto opener = devis::factureOpener();
    ModuleScreenRegistry registry;
    registerFacturationScreens(registry);
    devis::setFactureOpener(opener);
    aTerme("fac_r", "FAC-2026-00031", StatutFacture::validee, DateTime::now().subtract(24h * 2));
    auto* stack = stackOf(new FacturationScreen(screens()));
    top<FacturationScreen>(stack)->openModule(QString::fromUtf8("Échéancier"));
    settle();
    auto* s = top<EcheancierScreen>(stack);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(shownIds(s), std::vector<std::string>{"fac_r"});
}

TEST_F(EcheancierScreenTest, Screenshot) {
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    // Writes images for a person to look at and compares nothing, so it is skipped unless the
    // directory is given.
    if (dir.isEmpty()) GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    QDir().mkpath(dir);
    qApp->setStyleSheet(AppTheme::styleSheet());
    AppConstants::setShowDecimals(false);
    const DateTime now = DateTime::now();
    // The five invoices give five different statuses: late, partly paid, due (4 days ahead, under
    // the 8-day limit), paid and upcoming.
    aTerme("fac_1", "FAC-2026-00041", StatutFacture::validee, now.subtract(24h * 12 + 1h), 85000);
    aTerme("fac_2", "FAC-2026-00042", StatutFacture::partiellementPayee, now.subtract(24h * 3), 10000, 4000, "Garage Central");
    aTerme("fac_3", "FAC-2026-00043", StatutFacture::validee, now.add(24h * 4), 25000, 0, "Pharmacie du Port");
    aTerme("fac_4", "FAC-2026-00044", StatutFacture::payee, now.subtract(24h * 6), 40000, 40000);
    aTerme("fac_5", "FAC-2026-00045", StatutFacture::brouillon, now.add(24h * 30), 60000, 0, "Hôtel Atlantic");
    PageStack* stack = nullptr;
    EcheancierScreen* s = open(&stack);
    settle();
    stack->grab().save(dir + "/echeancier.png");
    s->setPeriod(DateRange{QDate(2026, 12, 1), QDate(2026, 12, 31)});
    // A search that matches nothing, combined with a period, makes the second image show the empty
    // state with filters set.
    s->skeleton()->searchField()->setText("introuvable");
    stack->grab().save(dir + "/echeancier_filtres.png");
}

}  // namespace
}  // namespace tavrin::facturation::testing
