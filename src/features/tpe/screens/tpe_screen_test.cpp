#include "features/tpe/screens/tpe_screen.h"

#include <algorithm>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/services/lan_operations.h"
#include "core/theme/lumo_text_field.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/screen_load.h"
#include "features/stocks/services/stock_lan_test_fixture.h"
#include "features/tpe/screens/tpe_create_transaction_dialog.h"
#include "features/tpe/screens/tpe_settings_dialog.h"
#include "features/tpe/screens/tpe_transaction_entries.h"
#include "features/tpe/services/tpe_polling_service.h"
#include "features/tpe/services/tpe_transactions_store.h"
#include "features/tpe/widgets/tpe_no_internet_modal.h"
#include "platform/clock.h"
#include "platform/dispatcher.h"
#include "recording_repository_ventes.h"
#include "scoped_time_zone.h"
#include "tpe_api_stand_in.h"

namespace tavrin::testing {
namespace {

using tpe::TpeScreen;
using tpe::TpeTransaction;

// A read of the stored transactions that fails, as a broken database would.
class TpeScrFailingVentes : public RecordingRepositoryVentes {
public:
    // The exception's text matters: the page is expected to show it in its message bar.
    std::vector<TpeTransaction> getTpeTransactions() override { throw std::runtime_error("base illisible"); }
};

// The array is present even without transactions, so an empty list is a valid answer and not a
// failed one.
std::string tpeScrListBody(const std::vector<Json>& transactions) {
    Json j = {{"code", 200}, {"transactions", Json::array()}};
    for (const auto& t : transactions) j["transactions"].push_back(t);
    return j.dump();
}

// The default creation time is two hours before the fixture's clock. Each record has the same
// phone number and no document, so a search can tell them apart by id alone.
Json tpeScrT(const std::string& id, const std::string& status, const std::string& created = "2025-03-07T10:00:00Z",
             double amount = 1000, const std::string& type = "MOMO") {
    return {{"id", id}, {"phoneNumber", "0612"}, {"amount", amount}, {"status", status}, {"createdAt", created},
            {"type_payment", type}, {"timer_polling", 1}, {"delai_max", 300}};
}

// The flag and the group are set separately, so that a test can give a user an administrators'
// group without making them an administrator.
users::User tpeScrUser(std::string first, std::string last, bool admin, std::optional<std::string> group = {}) {
    users::User u;
    u.id = "u";
    u.firstName = std::move(first);
    u.lastName = std::move(last);
    u.isAdmin = admin;
    u.groupId = std::move(group);
    return u;
}

class TpeScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::setInstance(clock);
        Dispatcher::setMain(main);
        // The connectivity check calls this away from the test's thread, which is why the switch
        // is atomic. The hosts are kept to prove which names were looked up.
        tpe::setTpeResolverForTests([this](const std::string& host) {
            lookedUp.push_back(host);
            return online.load();
        });
        serveur.prefs.setString("tpe_api_url", api.url());
        // Takes the place of the result window: it notes the result and closes at once, as if the
        // user had dismissed it.
        tpe::TpePollingService::setPresenter([this](const tpe::TpeResultat& r, std::function<void()> onClose) {
            shown.push_back(r);
            onClose();
        });
        poller.setRepository(&repository);
        tpe::registerTpeLanOperations(LanOperationRegistry::instance());
        // A default answer, so that a page opened without further preparation syncs an empty list.
        api.answerJson("/get_merchant_transactions/", tpeScrListBody({}));
    }
    // The order matters. The poller stops and the page goes first, then settle() delivers what
    // their workers still post, while the dispatcher and the clock are in place. Only then are the
    // process-wide replacements removed.
    void TearDown() override {
        poller.arreter();
        screen.reset();
        settle();
        tpe::TpePollingService::setPresenter(nullptr);
        tpe::setTpeResolverForTests(nullptr);
        Dispatcher::setMain(nullptr);
        Clock::setInstance(nullptr);
    }
    // The merchant and the user are read through callbacks at each use, so a test can change the
    // fields after opening the page. The service's isAdmin is fixed to true and is independent of
    // the current user's flag. Printing only notes the id.
    tpe::TpeScreenServices services() {
        return {.ventes = &repository,
                .clients = &repository,
                .refresh = &refresh,
                .service = {.baseUrl = api.url(), .timeout = std::chrono::seconds(5), .keys = &keys,
                            .preferences = &serveur.prefs, .isAdmin = [] { return true; }},
                .merchantName = [this] { return merchant; },
                .currentUser = [this] { return user; },
                .poller = &poller,
                .print = [this](QWidget*, const TpeTransaction& t) { printed.push_back(t.id); }};
    }
    // The default width gives the desktop layout; 500 is used below for the mobile one.
    void open(int width = 1280) {
        screen = std::make_unique<TpeScreen>(services());
        screen->resize(width, 800);
        screen->show();
        settle();
    }
    // The page of a client machine, over its repository.
    void openOn(stock_lan::PosteClient& poste) {
        // Only the two repositories change. The service, the refresh signal and the poller stay
        // the fixture's, and the poller still stores through the server's own repository.
        auto s = services();
        s.ventes = &poste.repository;
        s.clients = &poste.repository;
        screen = std::make_unique<TpeScreen>(s);
        screen->show();
        settle();
    }
    // Waits for the workers and the poller, delivering what they post.
    void settle() {
        // Gives up after 3000 rounds, at least six seconds of real time; the manual clock does not
        // move here.
        for (int i = 0; i < 3000; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            main->drain();
            // All three must be quiet together, as each can start another: a finished worker posts
            // a task, and a task may start a new sync. The page may already be gone, as in
            // TearDown.
            const bool idle = (!screen || !screen->busy()) && !poller.checkEnCours() && main->pending() == 0;
            // Returns in the fourth round at the earliest, so that work triggered just before the
            // call has had a few passes to show up.
            if (idle && i > 2) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Does not stop the test, so the checks that follow still tell what state it was stuck in.
        ADD_FAILURE() << "toujours occupé";
    }
    // Moves the manual clock in a single jump, then lets the checks that came due run to their
    // end.
    void advance(int seconds) {
        clock->advance(std::chrono::seconds(seconds));
        settle();
    }
    std::vector<TpeApiStandIn::Request> requestsTo(const std::string& op) {
        std::vector<TpeApiStandIn::Request> out;
        // Matches a part of the path, because the list's path goes on with the merchant's name.
        for (const auto& r : api.requests())
            if (r.path.find(op) != std::string::npos) out.push_back(r);
        return out;
    }
    template <class W>
    W* find(const char* name) {
        // Dialogs are windows of their own, so the search covers all top-level widgets and not
        // just the page. The window itself is compared too, since findChild looks only below it.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* found = w->objectName() == name ? qobject_cast<W*>(w) : w->findChild<W*>(name)) return found;
        return nullptr;
    }
    // A dialog opened after the connectivity check, which runs on a thread
    // of its own that settle() cannot see: waits until it shows.
    template <class W>
    W* waitFor(const char* name) {
        for (int i = 0; i < 1500; ++i) {
            if (W* w = find<W>(name); w && w->isVisible()) return w;
            settle();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // After the last round this may be a widget that exists but is hidden, or null.
        return find<W>(name);
    }
    // The request of the dialog runs on a thread of its own too.
    void waitSent(tpe::TpeCreateTransactionDialog* dialog) {
        // A successful request may close and delete the dialog while settle() runs; the guarded
        // pointer then turns null and ends the wait.
        QPointer<tpe::TpeCreateTransactionDialog> d(dialog);
        for (int i = 0; i < 1500 && d && d->sending(); ++i) {
            settle();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        settle();
    }
    // Counts the writes the database tells its watchers of.
    int watchWrites() { return writes.load(); }

    // Noon UTC on 7 March 2025; the dates in the tests are chosen around this moment.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(DateTime::utc(2025, 3, 7, 12));
    std::shared_ptr<ManualDispatcher> main = std::make_shared<ManualDispatcher>();
    std::atomic<bool> online{true};
    std::vector<std::string> lookedUp;
    TpeApiStandIn api;
    stock_lan::DepotServeur serveur;
    InMemorySecureKeyStore keys;
    DataRepositoryCore core{{.database = &serveur.db}};
    DataRepositoryChannels channels;
    // Works on the server's database, so whatever the page stores can be read back directly
    // through serveur.db.
    DataRepository repository{core, channels};
    // A new value reaches the page as a posted task, which is why tests drain the dispatcher after
    // setting it.
    PostedValueNotifier<int> refresh{0};
    tpe::TpePollingService poller;
    std::string merchant = "Le Comptoir & Cie";
    std::optional<users::User> user = tpeScrUser("Awa", "", true);
    std::vector<tpe::TpeResultat> shown;
    std::vector<std::string> printed;
    // Atomic because stores made by workers may notify from their own threads.
    std::atomic<int> writes{0};
    // Declared after the counter and the server it uses: members are destroyed in reverse order,
    // so the watch goes before both.
    Subscription watch = serveur.db.watchTpeTransactions([this] { ++writes; });
    // Last member, hence destroyed first, while all that services() pointed it at still exists.
    std::unique_ptr<TpeScreen> screen;
};

// The page closed while its sync waits on a slow service: the sync ends on
// the screens' worker pool with what it owns and still stores the answer,
// and nothing reaches the freed page (a detached thread outlived the test's
// services).
TEST_F(TpeScreenTest, ThePageClosedMidSyncStoresTheAnswerAndShowsNothing) {
    open();
    // The delay keeps the answer on its way while the page is destroyed below.
    api.answer("/get_merchant_transactions/",
               {.body = tpeScrListBody({tpeScrT("T9", "SUCCESSFUL")}), .delay = std::chrono::milliseconds(200)});
    const auto asked = requestsTo("/get_merchant_transactions/").size();
    refresh.set(1);
    // Delivers the refresh, and so starts the sync, before the page goes. Without it there would
    // be no request to outlive the page.
    main->drain();
    screen.reset();
    // Waits for the worker pool itself, as no page is left to say whether it is busy.
    ScreenLoad::waitForTests();
    EXPECT_EQ(requestsTo("/get_merchant_transactions/").size(), asked + 1);
    const auto stored = serveur.db.getTpeTransactions();
    EXPECT_TRUE(std::any_of(stored.begin(), stored.end(), [](const TpeTransaction& t) { return t.id == "T9"; }));
}

TEST_F(TpeScreenTest, ARequestGoesOutIsFollowedUntilPaidAndCountsOnce) {
    serveur.prefs.setInt("tpe_timer_polling", 1);
    open();
    ASSERT_EQ(requestsTo("/get_merchant_transactions/").size(), 1u);
    // The name is a path segment: its spaces become %20 and its ampersand %26, which would
    // otherwise reach the service raw.
    EXPECT_EQ(requestsTo("/get_merchant_transactions/")[0].path,
              "/tavrin_tpe/get_merchant_transactions/Le%20Comptoir%20%26%20Cie");
    EXPECT_EQ(lookedUp, std::vector<std::string>{"127.0.0.1"});  // the service's own host, nothing else

    api.answerJson("/create_tpe_transaction", R"({"code":200,"id":"T1","mode_paiement":"CB","timer_polling":1})");
    QTest::mouseClick(find<QPushButton>("heroButton"), Qt::LeftButton);
    settle();
    auto* dialog = waitFor<tpe::TpeCreateTransactionDialog>("createTransactionDialog");
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->modeSelector()->bouton("CB"), Qt::LeftButton);
    dialog->compteField()->setText("061234567");
    // The field takes a decimal comma; the request below carries 12.5 as a number.
    dialog->montantField()->setText("12,5");
    dialog->documentField()->setText("DOC-001");
    // Set before sending, and left as it is to the end of the test: the service's list goes on
    // saying "pending" even after the status check has said paid.
    api.answerJson("/get_merchant_transactions/", tpeScrListBody({tpeScrT("T1", "pending", "2025-03-07T11:59:00Z", 12.5, "CB")}));
    api.answerJson("/check_transac_tpe", R"({"status":"pending"})");
    QTest::mouseClick(dialog->envoyer(), Qt::LeftButton);
    waitSent(dialog);
    const auto created = requestsTo("/create_tpe_transaction");
    ASSERT_EQ(created.size(), 1u);
    // Compared as text, so the order of the keys counts as well as their values. The timer of 1 is
    // the preference set at the start.
    EXPECT_EQ(created[0].body, R"({"phoneNumber":"061234567","amount":12.5,"nom_marchand":"Le Comptoir & Cie",)"
                               R"("delai_max":300,"timer_polling":1,"mode_paiement":"CB","docNumber":"DOC-001"})");
    EXPECT_EQ(MessageBar::of(screen.get())->text(),
              QString::fromUtf8("Demande CB envoyée — le client recevra une notification pour payer."));
    // The creation's answer and the list both name T1, yet there is a single row.
    ASSERT_EQ(serveur.db.getTpeTransactions().size(), 1u);
    EXPECT_EQ(poller.transactionSuivie(), "T1");

    advance(3);  // the first check
    advance(1);
    // The first check falls 3 seconds after the start and the next one a second later, which makes
    // two after 4 seconds.
    EXPECT_EQ(requestsTo("/check_transac_tpe").size(), 2u);
    api.answerJson("/check_transac_tpe", R"({"status":"SUCCESSFUL","amount":12.5})");
    advance(1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].succes);
    EXPECT_EQ(serveur.db.getTpeTransactions().at(0).status, "SUCCESSFUL");
    // The reload after the end fetched the stale "pending" list: the payment stays paid.
    settle();
    EXPECT_EQ(screen->transactions().at(0).status, "SUCCESSFUL");
    EXPECT_EQ(serveur.db.getTpeTransactions().at(0).status, "SUCCESSFUL");
    EXPECT_EQ(screen->statText(2, false), "1");
    // From here on the count must stand still: a finished payment is no longer checked and its
    // result is not presented again.
    const auto checks = requestsTo("/check_transac_tpe").size();
    advance(5);
    EXPECT_EQ(requestsTo("/check_transac_tpe").size(), checks);
    EXPECT_EQ(shown.size(), 1u);
}

TEST_F(TpeScreenTest, ARefusalShowsInTheBannerAndWithoutConnectionNothingIsAsked) {
    open();
    // The refusal is in the body's code. Its message must appear word for word, with the dialog
    // still open and the input kept for another try.
    api.answerJson("/create_tpe_transaction", R"({"code":400,"message":"Solde insuffisant"})");
    screen->_showCreateDialog();
    settle();
    auto* dialog = waitFor<tpe::TpeCreateTransactionDialog>("createTransactionDialog");
    ASSERT_NE(dialog, nullptr);
    dialog->compteField()->setText("061");
    dialog->montantField()->setText("5");
    dialog->documentField()->setText("D");
    dialog->_submit();
    waitSent(dialog);
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->errorText(), QStringLiteral("Solde insuffisant"));
    EXPECT_EQ(dialog->compteField()->text(), "061");
    EXPECT_FALSE(dialog->sending());
    dialog->close();
    settle();

    // From now on the resolver fails. The other button is used this time and must go through the
    // same connectivity check.
    online = false;
    QTest::mouseClick(find<QPushButton>("newRequestButton"), Qt::LeftButton);
    settle();
    auto* modal = waitFor<tpe::TpeNoInternetModal>("tpeNoInternetModal");
    ASSERT_NE(modal, nullptr);
    EXPECT_EQ(find<QLabel>("tpeNoInternetTitle")->text(), "Connexion introuvable");
    // No way out but a retry that finds the connection: neither Escape nor closing the window.
    QTest::keyClick(modal, Qt::Key_Escape);
    settle();
    EXPECT_TRUE(modal->isVisible());
    EXPECT_FALSE(modal->close());
    EXPECT_TRUE(modal->isVisible());
    // The check runs on a thread of its own: wait for its answer, not for a fixed time.
    QPointer<tpe::TpeNoInternetModal> suivi(modal);
    // settle() alone does not know of this check, so the loop asks the modal. The guarded pointer
    // covers the modal being deleted once it is accepted.
    const auto attendreVerification = [&] {
        for (int i = 0; i < 5000 && suivi && suivi->checking(); ++i) settle();
        settle();
    };
    // Still offline: the modal stays, and its button is back to offering a retry.
    modal->_retry();
    attendreVerification();
    EXPECT_TRUE(modal->isVisible());
    EXPECT_EQ(modal->bouton()->text(), QString::fromUtf8("Réessayer"));
    online = true;
    bool answered = false;
    // The outcome is caught from the signal, since the modal may no longer exist when it is
    // checked.
    QObject::connect(modal, &QDialog::finished, [&](int r) { answered = r == QDialog::Accepted; });
    modal->_retry();
    attendreVerification();
    EXPECT_TRUE(answered);
    // Only the refused request from the start of the test; being offline sent nothing.
    EXPECT_EQ(requestsTo("/create_tpe_transaction").size(), 1u);
}

TEST_F(TpeScreenTest, TheSyncShowsTheAnswerStoresOnlyChangesAndOneSyncRunsAtATime) {
    // Stored beforehand with a client name the service does not send, to show that the received
    // record replaces it whole.
    TpeTransaction local;
    local.id = "L1";
    local.status = "pending";
    local.clientNom = "Awa";
    serveur.db.updateTpeTransaction(local);
    api.answerJson("/get_merchant_transactions/", tpeScrListBody({tpeScrT("L1", "pending"), tpeScrT("T2", "FAILED")}));
    // Read after the local record is stored, so that write does not count.
    const int before = watchWrites();
    open();
    EXPECT_EQ(screen->transactions().size(), 2u);
    EXPECT_EQ(serveur.db.getTpeTransactions().size(), 2u);
    for (const auto& t : serveur.db.getTpeTransactions()) {
        if (t.id == "L1") {
            EXPECT_FALSE(t.clientNom);  // the answer's record, whole
        }
    }
    const int afterFirst = watchWrites();
    EXPECT_GT(afterFirst, before);

    // The refresh the writes cause, and another, while a sync runs: one more after it, writing nothing.
    api.answer("/get_merchant_transactions/",
               {.body = tpeScrListBody({tpeScrT("L1", "pending"), tpeScrT("T2", "FAILED")}),
                .delay = std::chrono::milliseconds(150)});
    const auto asked = requestsTo("/get_merchant_transactions/").size();
    // The first refresh starts a sync that lasts at least 150 ms. The second and third arrive
    // during it and are merged into a single run afterwards: two requests for three refreshes.
    refresh.set(1);
    main->drain();
    refresh.set(2);
    main->drain();
    refresh.set(3);
    main->drain();
    settle();
    EXPECT_EQ(requestsTo("/get_merchant_transactions/").size(), asked + 2);
    EXPECT_EQ(api.inFlightMax(), 1);
    // The answers equal what is stored, so nothing is written. A write here would cause another
    // refresh, and that another sync.
    EXPECT_EQ(watchWrites(), afterFirst);
    if (watchWrites() != afterFirst) {
        // Prints the stored rows on failure, to show which field differed.
        for (const auto& t : serveur.db.getTpeTransactions()) ADD_FAILURE() << t.toJson().dump();
    }

    // Hidden, the page asks the service nothing; shown again, once for what it missed.
    api.answerJson("/get_merchant_transactions/", tpeScrListBody({tpeScrT("L1", "pending"), tpeScrT("T2", "FAILED")}));
    const auto beforeHiding = requestsTo("/get_merchant_transactions/").size();
    // Two refreshes arrive while the page is hidden; one request on showing it again makes up for
    // both.
    screen->hide();
    refresh.set(4);
    main->drain();
    refresh.set(5);
    main->drain();
    settle();
    EXPECT_EQ(requestsTo("/get_merchant_transactions/").size(), beforeHiding);
    screen->show();
    settle();
    EXPECT_EQ(requestsTo("/get_merchant_transactions/").size(), beforeHiding + 1);

    // An empty answer empties the page; the store keeps its rows.
    api.answerJson("/get_merchant_transactions/", tpeScrListBody({}));
    screen->_loadTransactions(true);
    settle();
    EXPECT_TRUE(screen->transactions().empty());
    EXPECT_EQ(serveur.db.getTpeTransactions().size(), 2u);
}

TEST_F(TpeScreenTest, ResumingFollowsTheNewestPendingOnceAndNeverAFinalOne) {
    TpeTransaction older;
    older.id = "P1";
    older.status = "pending";
    older.createdAt = DateTime::utc(2025, 3, 7, 11);
    older.expiresAt = DateTime::utc(2025, 3, 7, 13);
    TpeTransaction newer = older;
    // A copy, so both expire at 13:00, an hour ahead of the clock. Only the creation time
    // separates them: 11:30 against 11:00.
    newer.id = "P2";
    newer.createdAt = DateTime::utc(2025, 3, 7, 11, 30);
    serveur.db.updateTpeTransaction(older);
    serveur.db.updateTpeTransaction(newer);
    // Without a merchant name the page has no list to ask for, so nothing but the stored rows can
    // start the poll.
    merchant.clear();  // no sync: the local list alone
    api.answerJson("/check_transac_tpe", R"({"status":"pending"})");
    open();
    EXPECT_EQ(poller.transactionSuivie(), "P2");
    advance(1);
    screen->_loadTransactions(false);  // a second run must not restart the poll
    settle();
    advance(2);
    // The clock has moved 1 + 2 seconds since opening, which is when the first check is due. Had
    // the second load restarted the poll at second 1, the check would come at second 4 and the
    // count would be 0.
    EXPECT_EQ(requestsTo("/check_transac_tpe").size(), 1u);  // 3 s after the first start only
    EXPECT_TRUE(requestsTo("/get_merchant_transactions/").empty());
}

TEST_F(TpeScreenTest, AFailedLocalReadEndsTheSpinnerWithTheErrorAndStillSyncs) {
    TpeScrFailingVentes failing;
    auto s = services();
    // Only the sales repository fails; the service still answers, so the sync can be seen to go
    // out in spite of the error.
    s.ventes = &failing;
    screen = std::make_unique<TpeScreen>(s);
    screen->show();
    settle();
    EXPECT_FALSE(screen->loading());
    EXPECT_EQ(MessageBar::of(screen.get())->text(), "Erreur: base illisible");
    EXPECT_EQ(requestsTo("/get_merchant_transactions/").size(), 1u);
}

TEST_F(TpeScreenTest, FiguresChartsAndEntriesFollowThePeriodWhileSearchMovesOnlyTheList) {
    ScopedTimeZone tz("CET-1");
    // Two paid by card on different days, one failed, two pending by mobile money. The tests below
    // work out their figures from these five.
    api.answerJson("/get_merchant_transactions/",
                   tpeScrListBody({tpeScrT("A", "SUCCESSFUL", "2025-03-06T10:00:00Z", 1000, "CB"),
                                   tpeScrT("B", "SUCCESSFUL", "2025-03-07T09:00:00Z", 500, "CB"),
                                   tpeScrT("C", "FAILED", "2025-03-07T09:30:00Z"),
                                   tpeScrT("D", "pending", "2025-03-07T10:00:00Z", 200),
                                   tpeScrT("E", "pending", "2025-03-05T10:00:00Z", 300)}));
    open();
    EXPECT_EQ(screen->statText(0, true), "2 transactions");
    EXPECT_EQ(screen->statText(1, true), "2 en cours");
    EXPECT_EQ(screen->statText(2, true), "sur 5 total");
    EXPECT_EQ(screen->statText(3, true), QString::fromUtf8("Nécessitent attention"));
    // Two cards out of five make 40%, the other three 60%.
    EXPECT_EQ(screen->sliceLabels(), (QStringList{"40%", "60%"}));
    EXPECT_TRUE(screen->legendText(true).contains("2 transactions"));
    EXPECT_TRUE(screen->legendText(false).contains("3 transactions"));
    // One point per day with a successful payment, the 6th and the 7th. E's day, the 5th, has none
    // because E is pending.
    ASSERT_EQ(screen->pointTooltips().size(), 2);
    EXPECT_TRUE(screen->pointTooltips()[0].startsWith(QString::fromUtf8("06 mars\n")));
    // Print only on paid entries, in both views.
    for (bool grid : {true, false}) {
        screen->setGridView(grid);
        int prints = 0;
        for (auto* b : screen->listContainer()->findChildren<QToolButton*>("printButton")) {
            (void)b;
            ++prints;
        }
        // Only A and B are paid. Both views are counted, as each builds its own entries.
        EXPECT_EQ(prints, 2) << grid;
    }

    // The case is ignored, and the phone numbers hold digits only, so "a" finds just record A.
    screen->setSearchText("a");  // ids "A" only: not the figures
    EXPECT_EQ(screen->filtered().size(), 1u);
    EXPECT_EQ(screen->exportTooltip(), "Exporter en Excel (1 ligne(s))");
    EXPECT_EQ(screen->statText(0, true), "2 transactions");
    screen->setSearchText("");

    // Leaves B, C and D, of which B alone is paid. The total in the third card stays at 5, as it
    // counts the whole list, and one card out of three gives 33% and 67%.
    screen->_setQuickFilter(0);  // today, the 7th
    EXPECT_EQ(screen->filtered().size(), 3u);
    EXPECT_EQ(screen->statText(0, true), "1 transaction");
    EXPECT_EQ(screen->statText(2, true), "sur 5 total");
    EXPECT_EQ(screen->sliceLabels(), (QStringList{"33%", "67%"}));
    // Moves only the start; the end is still the 7th, so the period is empty. The figures fall to
    // zero and the charts lose their points and labels.
    screen->setDateBound(true, QDate(2025, 3, 8));  // start after end
    EXPECT_TRUE(screen->filtered().empty());
    EXPECT_EQ(screen->statText(0, false).left(1), "0");
    EXPECT_EQ(screen->statText(3, true), "Aucune erreur");
    EXPECT_TRUE(screen->pointTooltips().isEmpty());
    EXPECT_TRUE(screen->sliceLabels().isEmpty());
    screen->_clearDateFilter();
    EXPECT_EQ(screen->filtered().size(), 5u);
}

TEST_F(TpeScreenTest, GreetingNamesSettingsAndLayouts) {
    // The group's name suggests an administrator but the flag is off; the settings must follow the
    // flag.
    user = tpeScrUser("", "Diallo", false, "role_admin");
    open(500);
    EXPECT_TRUE(screen->mobile());
    EXPECT_FALSE(screen->settingsVisible());  // an administrators' group is not enough
    EXPECT_TRUE(find<QPushButton>("fabButton")->isVisible());
    EXPECT_FALSE(find<QPushButton>("newRequestButton")->isVisible());
    // The last minute of the afternoon, followed below by the first of the evening.
    clock->set(DateTime::local(2025, 3, 7, 17, 59));
    // Called for its side effect: it refreshes the page, whose heading then picks up the new clock
    // and user.
    screen->setGridView(true);
    EXPECT_EQ(find<QLabel>("heroHeading")->text(), QString::fromUtf8("Bon après-midi, Diallo"));
    user = std::nullopt;
    clock->set(DateTime::local(2025, 3, 7, 18, 0));
    screen->setGridView(true);
    EXPECT_EQ(find<QLabel>("heroHeading")->text(), "Bonsoir, Utilisateur");
    // A user with no name at all is not the same as no user: the heading ends after the comma and
    // does not fall back to "Utilisateur".
    user = tpeScrUser("", "", true);
    screen->resize(1280, 800);
    settle();
    EXPECT_FALSE(screen->mobile());
    EXPECT_TRUE(screen->settingsVisible());
    EXPECT_EQ(find<QLabel>("heroHeading")->text(), "Bonsoir, ");
}

TEST(TpeEntries, StatusesSubjectsAndDatesAsTheyShow) {
    ScopedTimeZone tz("CET-1");
    // Any status other than the two final ones, spelled exactly, shows as waiting; even
    // "successful" in lower case is not taken as paid.
    for (auto [status, label] : {std::pair{"SUCCESSFUL", "Réussie"}, {"FAILED", "Échouée"}, {"pending", "En attente"},
                                 {"PENDING", "En attente"}, {"successful", "En attente"}})
        EXPECT_EQ(tpe::tpeStatutVue(status).label, QString::fromUtf8(label)) << status;
    // Shown in local time: 23:30 UTC on the 7th is 00:30 on the 8th here.
    EXPECT_EQ(tpe::tpeDateStr(DateTime::utc(2025, 3, 7, 23, 30)), QString::fromUtf8("08/03/25 • 00:30"));
    TpeTransaction t;
    t.description = "Loyer";
    t.reason = "Motif";
    // The description comes before the reason, which shows only when there is no description.
    EXPECT_EQ(tpe::tpeObjet(t), "Loyer");
    t.description.reset();
    EXPECT_EQ(tpe::tpeObjet(t), "Motif");
    t.reason.reset();
    // Neither subject, account nor document is set. The row then shows a dash for the account
    // where the bill shows an empty text, and both leave out the document's label.
    tpe::TpeTransactionRow row(t, {});
    EXPECT_EQ(row.findChild<QLabel*>("account")->text(), QString::fromUtf8("—"));
    EXPECT_EQ(row.findChild<QLabel*>("subject"), nullptr);
    EXPECT_EQ(row.findChild<QLabel*>("docChip"), nullptr);
    // The print button goes with the callback: the row is given none and has no button, the bill
    // is given one and has it.
    EXPECT_EQ(row.printButton(), nullptr);
    tpe::TpeTransactionBill bill(t, [] {});
    EXPECT_EQ(bill.findChild<QLabel*>("account")->text(), "");
    EXPECT_EQ(bill.findChild<QLabel*>("docNumber"), nullptr);
    EXPECT_NE(bill.printButton(), nullptr);
}

}  // namespace
}  // namespace tavrin::testing

namespace tavrin::testing {
namespace {

// A client machine's page stores the service's list on the server through
// its transactions document; a second identical sync sends no write.
TEST_F(TpeScreenTest, AClientMachineStoresThroughTheServerAndAnIdenticalSyncWritesNothing) {
    // The client reaches the server through the proxy's address and the server's credential. The
    // checks read the server's database, which proves that the records travelled there.
    stock_lan::PosteClient poste(serveur.proxy->url(), serveur.server->localCredential());
    ASSERT_TRUE(poste.connected);
    api.answerJson("/get_merchant_transactions/", tpeScrListBody({tpeScrT("R1", "pending"), tpeScrT("R2", "SUCCESSFUL")}));
    openOn(poste);
    ASSERT_EQ(serveur.db.getTpeTransactions().size(), 2u);
    const int afterFirst = watchWrites();
    EXPECT_GT(afterFirst, 0);
    screen->_loadTransactions(false);
    settle();
    // One request on opening and one for the explicit load: the second sync did run, so the
    // unchanged write count below means something.
    EXPECT_EQ(requestsTo("/get_merchant_transactions/").size(), 2u);
    EXPECT_EQ(watchWrites(), afterFirst);
    EXPECT_EQ(screen->transactions().size(), 2u);
}

// A payment the server machine stored after the client machine last read the
// list stays paid when the client's next sync still hears "pending"; the
// rest of the received request is stored, and the client's status check sets
// only the status.
TEST_F(TpeScreenTest, AClientSyncOrStatusCheckNeverUndoesAPaymentStoredMeanwhile) {
    stock_lan::PosteClient poste(serveur.proxy->url(), serveur.server->localCredential());
    ASSERT_TRUE(poste.connected);
    api.answerJson("/get_merchant_transactions/", tpeScrListBody({tpeScrT("R1", "pending")}));
    openOn(poste);
    ASSERT_EQ(screen->transactions().size(), 1u);

    // Paid on the server machine (its poller heard the answer first).
    auto paid = serveur.db.getTpeTransactions().at(0).copyWith("SUCCESSFUL", DateTime::utc(2025, 3, 7, 11));
    // Written straight into the server's database, with no refresh signalled, so the client's page
    // still holds "pending" when it syncs next.
    serveur.db.updateTpeTransaction(paid);

    // The same request with a new amount, so the record must be written while its status must not
    // change: the store has to merge the two.
    Json later = tpeScrT("R1", "pending", "2025-03-07T10:00:00Z", 1500);
    api.answerJson("/get_merchant_transactions/", tpeScrListBody({later}));
    screen->_loadTransactions(true);
    settle();
    auto stored = serveur.db.getTpeTransactions();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].status, "SUCCESSFUL");
    EXPECT_TRUE(stored[0].paidAt);
    EXPECT_EQ(stored[0].amount, 1500) << "what the service changed is stored";
    ASSERT_EQ(screen->transactions().size(), 1u);
    EXPECT_EQ(screen->transactions()[0].status, "SUCCESSFUL") << "the page shows the list as the server kept it";

    // The result tells whether the status was stored. A waiting status is refused over a final
    // one, and the call reports false.
    EXPECT_FALSE(offGuiThread([&] { return tpe::enregistrerStatutTpe(poste.repository, "R1", "pending", {}); }));
    EXPECT_EQ(serveur.db.getTpeTransactions().at(0).status, "SUCCESSFUL");
    // A final status may replace another final one, so SUCCESSFUL becomes FAILED. The amount stays
    // at 1500 because this path touches the status alone.
    EXPECT_TRUE(offGuiThread([&] { return tpe::enregistrerStatutTpe(poste.repository, "R1", "FAILED", {}); }));
    stored = serveur.db.getTpeTransactions();
    EXPECT_EQ(stored[0].status, "FAILED");
    EXPECT_EQ(stored[0].amount, 1500);
}

}  // namespace
}  // namespace tavrin::testing
