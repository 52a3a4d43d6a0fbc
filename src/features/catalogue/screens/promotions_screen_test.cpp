/*
 * Exercises the promotions screen and the card's text helpers against a store and a clock that the
 * fixture supplies, so time moves only when a test advances it. The screen tests save promotions,
 * open the screen, then act through its widgets or public methods and read back tab texts, the
 * message bar, journal entries and stored records. settle() follows an action whose outcome
 * arrives later, while refusals and silent refreshes are checked straight away. The card tests
 * call the helpers directly with a promotion and a moment, and need no screen.
 */
#include "features/catalogue/screens/promotions_screen.h"

#include <QLineEdit>

#include "core/services/mongo_sync_service.h"
#include "features/catalogue/screens/promotion_card.h"
#include "features/catalogue/screens/promotion_form_screen.h"
#include "features/catalogue/screens/promotion_screens_test_fixture.h"

namespace tavrin::catalogue {
namespace {

using namespace std::chrono_literals;

using testing::PromotionScreensTest;

using PromotionsScreenTest = PromotionScreensTest;

QStringList cardNames(PromotionCardList* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << QString::fromStdString(list->cards()->promotion(i).nom);
    return out;
}

// The three state tabs do not add up to the total: 2 active, 1 coming and 1 ended make 4 of the 5
// saved, because a promotion switched off inside its period belongs to none of them.
TEST_F(PromotionsScreenTest, TabsSortPromotionsByStateAndCountThem) {
    const DateTime t = now();
    auto running = promo("running", t - 24h, t + 24h);
    running.description = "Toutes les boissons fraîches, du lundi au dimanche, dans chaque point de vente";
    running.groupePrixIds = std::vector<std::string>{"grp-vip", "grp-pro"};
    service->savePromotion(running);
    service->savePromotion(promo("off-running", t - 48h, t + 24h, false));  // only under "Toutes"
    // Switched off, yet still expected under the coming tab: before its start the switch does not
    // affect where a promotion is listed.
    auto future = promo("future-off", t + 48h, t + 96h, false);
    future.typeRemise = TypeRemise::montantFixe;
    future.valeurRemise = 2500.75;
    service->savePromotion(future);
    service->savePromotion(promo("ended-on", t - 96h, t - 24h));
    // The end is inclusive. With the end equal to the current moment it still counts as active,
    // and the one-second advance further down moves it to the ended tab, turning 2 and 1 into 1
    // and 2.
    service->savePromotion(promo("ends-now", t - 72h, t));

    auto s = open<PromotionsScreen>();
    ASSERT_FALSE(s->isLoading());
    EXPECT_EQ(s->tabText(0), "Actives (2)");
    EXPECT_EQ(s->tabText(1), q("À venir (1)"));
    EXPECT_EQ(s->tabText(2), q("Terminées (1)"));
    EXPECT_EQ(s->tabText(3), "Toutes (5)");
    EXPECT_EQ(cardNames(s->list(0)), (QStringList{"Promo running", "Promo ends-now"}));
    EXPECT_EQ(cardNames(s->list(1)), (QStringList{"Promo future-off"}));
    EXPECT_EQ(cardNames(s->list(2)), (QStringList{"Promo ended-on"}));
    EXPECT_EQ(s->list(3)->count(), 5);
    const auto stat = [&](const char* name) { return s->findChild<PromotionMiniStat*>(name)->valueText(); };
    EXPECT_EQ(stat("statTotal"), "5");
    EXPECT_EQ(stat("statActives"), "2");
    EXPECT_EQ(stat("statAVenir"), "1");
    EXPECT_EQ(stat("statTerminees"), "1");

    // Time moves on: the tabs are worked out again at the next showing.
    clock->advance(1s);
    s->findChild<QTabBar*>("tabBar")->setCurrentIndex(2);
    EXPECT_EQ(s->tabText(0), "Actives (1)");
    EXPECT_EQ(s->tabText(2), q("Terminées (2)"));
    s->findChild<QTabBar*>("tabBar")->setCurrentIndex(3);
    // The long description and the two groups on the first promotion put the width under strain
    // here; the cards must wrap or elide rather than push the screen past 1280 by 800.
    EXPECT_LE(s->minimumSizeHint().width(), 1280);
    EXPECT_LE(s->minimumSizeHint().height(), 800);
    shot(s.get(), "promotions_list");

    // The keyboard reaches a card's actions: Space switches the current one.
    auto* toutes = s->list(3);
    toutes->setFocus();
    // Relies on the order of the last tab: row 1 has to be "running", since that is the record
    // whose switch is checked afterwards.
    toutes->setCurrentIndex(toutes->cards()->index(1));
    QTest::keyClick(toutes, Qt::Key_Space);
    settle();
    EXPECT_FALSE(service->getPromotionById("running")->actif);
}

TEST_F(PromotionsScreenTest, AnEmptyStoreShowsZeroEverywhereAndEachTabsPanel) {
    auto s = open<PromotionsScreen>();
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(s->tabText(i).endsWith("(0)")) << i;
    EXPECT_EQ(s->findChild<PromotionMiniStat*>("statTotal")->valueText(), "0");
    // Asserted rather than expected, because emptyState() gives null while a list shows and the
    // next lines dereference it.
    ASSERT_NE(s->emptyState(3), nullptr);
    EXPECT_EQ(s->emptyState(3)->title(), q("Aucune promotion créée"));
    EXPECT_EQ(s->emptyState(3)->line(), q("Créez votre première promotion"));
    ASSERT_NE(s->emptyState(0), nullptr);
    EXPECT_EQ(s->emptyState(0)->title(), "Aucune promotion active");
    EXPECT_EQ(s->emptyState(1)->title(), q("Aucune promotion planifiée"));
    EXPECT_EQ(s->emptyState(2)->title(), q("Aucune promotion terminée"));
}

TEST_F(PromotionsScreenTest, SwitchingOffStampsTheApplicationClockAndLeavesTheActivesTab) {
    const DateTime t = now();
    service->savePromotion(promo("p1", t - 24h, t + 24h));
    auto s = open<PromotionsScreen>();
    // Moves the clock away from the moment of saving, so the stamp checked below can only come
    // from the switch itself.
    clock->advance(2min);
    auto* list = s->list(0);
    ASSERT_EQ(list->count(), 1);
    // An empty zone would put the click on no button at all. The click goes to the viewport
    // because that is the widget that receives an item view's mouse events.
    ASSERT_FALSE(list->zoneRect(0, "toggle").isEmpty());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->zoneRect(0, "toggle").center());
    settle();
    EXPECT_EQ(bar(s.get()), q("Promotion désactivée"));
    // This copy was read while the promotion was off. It is passed in twice more below: first to
    // switch on again, then, out of date, after the record is deleted, where the screen must
    // report the missing record and not write the copy back.
    const auto stored = service->getPromotionById("p1");
    EXPECT_FALSE(stored->actif);
    EXPECT_EQ(stored->updatedAt.microsecondsSinceEpoch(), MongoSyncService::now().microsecondsSinceEpoch());
    EXPECT_EQ(s->list(0)->count(), 0);
    EXPECT_EQ(s->list(3)->count(), 1);

    s->togglePromotion(*stored);
    settle();
    EXPECT_EQ(bar(s.get()), q("Promotion activée"));
    EXPECT_TRUE(service->getPromotionById("p1")->actif);

    // Gone meanwhile: the failure is told and nothing is written.
    service->deletePromotion("p1");
    s->togglePromotion(*stored);
    settle();
    EXPECT_EQ(bar(s.get()), q("Erreur: Promotion non trouvée"));
    EXPECT_FALSE(service->getPromotionById("p1"));
}

TEST_F(PromotionsScreenTest, DeletionAsksFirstAndJournalsOnlyWhenConfirmed) {
    const DateTime t = now();
    service->savePromotion(promo("p1", t - 24h, t + 24h));
    auto s = open<PromotionsScreen>();

    // Armed before the press, since the press is what brings the dialog up. Cancelling must leave
    // both the journal and the record untouched.
    whenDialog("deleteConfirmDialog", [](QDialog* d) {
        EXPECT_EQ(d->findChild<QLabel*>("deleteText")->text(),
                  QString::fromUtf8("\"Promo p1\" sera définitivement supprimée. Cette action est irréversible."));
        clickIn(d, "annulerButton");
    });
    s->list(0)->press(0, "delete");
    EXPECT_EQ(journalEntries(), 0u);
    EXPECT_TRUE(service->getPromotionById("p1"));

    whenDialog("deleteConfirmDialog", [](QDialog* d) { clickIn(d, "deleteButton"); });
    s->list(0)->press(0, "delete");
    settle();
    EXPECT_EQ(journalEntries(), 1u);
    EXPECT_FALSE(service->getPromotionById("p1"));
    EXPECT_EQ(bar(s.get()), q("Promotion supprimée"));
    EXPECT_EQ(s->list(3)->count(), 0);
}

TEST_F(PromotionsScreenTest, WithoutTheRightCardsHaveNoFooterAndWritesAreRefused) {
    const DateTime t = now();
    service->savePromotion(promo("p1", t - 24h, t + 24h));
    // The user changes before the screen opens, so the rights are already those of this user when
    // the cards are first laid out.
    users->setCurrentUser(users::User{.id = "u-v", .username = "vic", .firstName = "Vic", .lastName = "Vente"});
    auto s = open<PromotionsScreen>();
    EXPECT_FALSE(s->mayManage());
    EXPECT_FALSE(s->findChild<QPushButton*>("nouvelleButton")->isVisible());
    EXPECT_FALSE(s->findChild<QPushButton*>("nouvelleFab")->isVisible());
    EXPECT_FALSE(s->list(0)->manage());
    EXPECT_TRUE(s->list(0)->zoneRect(0, "toggle").isEmpty());

    // Calls the method directly, past the hidden buttons: the refusal must sit in the method as
    // well as in the layout. No settle() is needed, as the message is there on return.
    s->togglePromotion(*service->getPromotionById("p1"));
    EXPECT_EQ(bar(s.get()), "Vous n'avez pas la permission d'effectuer cette action");
    EXPECT_TRUE(service->getPromotionById("p1")->actif);
    s->deletePromotion(*service->getPromotionById("p1"));
    EXPECT_EQ(journalEntries(), 0u);

    // Refreshing stays open.
    service->savePromotion(promo("p2", t - 24h, t + 24h));
    s->findChild<QPushButton*>("refreshButton")->click();
    settle();
    EXPECT_EQ(s->list(0)->count(), 2);
}

TEST_F(PromotionsScreenTest, OnlyAStoredFormReloadsAndRefreshesReloadSilently) {
    auto s = open<PromotionsScreen>();
    QWidget* opened = nullptr;
    QObject::connect(s.get(), &PromotionsScreen::formOpened, [&](QWidget* f) { opened = f; });
    // The generation counts loads, which makes "no reload" observable: a cancelled form leaves the
    // number as it was, a stored one raises it by exactly one.
    const auto before = s->loadGeneration();
    s->navigateToForm(nullptr);
    ASSERT_NE(opened, nullptr);
    static_cast<PromotionFormScreen*>(opened)->cancel();
    settle();
    EXPECT_EQ(s->loadGeneration(), before) << "closing unsaved reloads nothing";

    s->navigateToForm(nullptr);
    // Emits the form's signal by hand, so the reload is tested without filling in or saving a
    // form.
    emit static_cast<PromotionFormScreen*>(opened)->finished(true);
    EXPECT_EQ(s->loadGeneration(), before + 1);
    settle();

    service->savePromotion(promo("p1", now() - 24h, now() + 24h));
    bumpRefresh();
    EXPECT_FALSE(s->isLoading());
    EXPECT_EQ(s->list(0)->count(), 1);
}

// --- the card's own figures ---------------------------------------------------------------

class PromotionCardTest : public PromotionScreensTest {};

// Hours are cut down to whole days: 20 hours left is the last day, 30 hours is 1 day, 49 hours is
// 2. Before the start the count runs to the start instead, so 23 hours reads as 0 days and 50
// hours as 2.
TEST_F(PromotionCardTest, RemainingTimeCountsWholeDays) {
    const DateTime t = now();
    const struct {
        Duration toEnd;
        const char* text;
    } cases[] = {{20h, "Dernier jour"}, {30h, "1 jour restant"}, {49h, "2 jours restants"}, {0h, "Dernier jour"}};
    for (const auto& c : cases) EXPECT_EQ(promotionRemainingText(promo("p", t - 24h, t + c.toEnd), t), q(c.text));
    EXPECT_EQ(promotionRemainingText(promo("p", t + 23h, t + 48h), t), "Dans 0 jour");
    EXPECT_EQ(promotionRemainingText(promo("p", t + 50h, t + 99h), t), "Dans 2 jours");
}

TEST_F(PromotionCardTest, StatusFirstMatchWinsAndProgressIsInWholeSeconds) {
    const DateTime t = now();
    // Ended yesterday, still switched on: ended twice over, full bar.
    auto look = promotionCardLook(promo("p", t - 72h, t - 24h), t);
    EXPECT_EQ(look.statusText, q("Terminée"));
    EXPECT_EQ(look.remaining, q("Terminée"));
    EXPECT_DOUBLE_EQ(look.progress, 1.0);
    // Switched off inside its period: "Inactive" in grey, the days still counted.
    look = promotionCardLook(promo("p", t - 24h, t + 49h, false), t);
    EXPECT_EQ(look.statusText, "Inactive");
    EXPECT_EQ(look.remaining, "2 jours restants");
    EXPECT_EQ(look.statusColor, QColor(0x8A, 0x8A, 0x8A));
    EXPECT_EQ(promotionCardLook(promo("p", t + 1h, t + 2h), t).statusText, q("À venir"));
    // A period shorter than one whole second has length 0 and shows a full bar instead of dividing
    // by zero; 999 ms is cut to 0 s. In the next case 10.5 s of 20 s is cut to 10 s, giving 0.5
    // and not 0.525.
    EXPECT_DOUBLE_EQ(promotionTimeProgress(promo("p", t, t), t), 1.0);
    EXPECT_DOUBLE_EQ(promotionTimeProgress(promo("p", t, t + 999ms), t + 1ms), 1.0);
    EXPECT_DOUBLE_EQ(promotionTimeProgress(promo("p", t - 10s, t + 10s), t + 500ms), 0.5);
    EXPECT_DOUBLE_EQ(promotionTimeProgress(promo("p", t + 10s, t + 20s), t), 0.0);
}

TEST_F(PromotionCardTest, BadgesRoundPercentagesTruncateAmountsAndCountInTheRightNumber) {
    const DateTime t = now();
    auto p = promo("p", t - 1h, t + 1h);
    // Percentages round (12.5 to 13, 12.4 to 12) while amounts are cut (999.99 to 999), so a card
    // never announces a larger amount than the one stored.
    p.valeurRemise = 12.5;
    EXPECT_EQ(promotionCardLook(p, t).badge, "-13%");
    p.valeurRemise = 12.4;
    EXPECT_EQ(promotionCardLook(p, t).badge, "-12%");
    p.typeRemise = TypeRemise::montantFixe;
    p.valeurRemise = 999.99;
    EXPECT_EQ(promotionCardLook(p, t).badge, "-999");
    EXPECT_EQ(promotionCardLook(p, t).badgeUnit, "CFA");

    p.articleIds = {};
    EXPECT_EQ(promotionCardLook(p, t).articles, "0 article");
    p.articleIds = {"a", "b"};
    EXPECT_EQ(promotionCardLook(p, t).articles, "2 articles");
    EXPECT_EQ(promotionCardLook(p, t).clients, "Tous les clients");
    // An empty group list means the same as no list: the promotion is open to all customers.
    p.groupePrixIds = std::vector<std::string>{};
    EXPECT_EQ(promotionCardLook(p, t).clients, "Tous les clients");
    p.groupePrixIds = std::vector<std::string>{"g1"};
    EXPECT_EQ(promotionCardLook(p, t).clients, "1 groupe");
    p.groupePrixIds = std::vector<std::string>{"g1", "g2"};
    EXPECT_EQ(promotionCardLook(p, t).clients, "2 groupes");
    EXPECT_EQ(promotionCardLook(p, t).debut, "10/03/2026");
}

}  // namespace
}  // namespace tavrin::catalogue
