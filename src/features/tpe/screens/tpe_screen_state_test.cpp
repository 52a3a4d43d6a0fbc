/*
 * Checks the page's derivations as plain functions over hand-built lists, with no widget, database
 * or service. Two small builders make the records and reduce a result to its ids, so that one
 * comparison proves both which records remain and their order. Most inputs sit right on or beside
 * a limit, since midnight, expiry and rounding are where a change would go wrong. Where the result
 * hangs on the local day, the test pins the time zone first.
 */
#include "features/tpe/screens/tpe_screen_state.h"

#include <gtest/gtest.h>

#include "scoped_time_zone.h"

namespace tavrin::testing {
namespace {

using tpe::TpeTransaction;

// Only these fields are set, the others keep the model's defaults. An absent type leaves
// typePayment unset, which the figures below count as mobile money.
TpeTransaction tpeStT(std::string id, std::string status, DateTime created, double amount = 100,
                      std::optional<std::string> type = std::nullopt) {
    TpeTransaction t;
    t.id = std::move(id);
    t.status = std::move(status);
    t.createdAt = created;
    t.amount = amount;
    t.typePayment = std::move(type);
    return t;
}

std::vector<std::string> tpeStIds(const std::vector<TpeTransaction>& list) {
    std::vector<std::string> ids;
    for (const auto& t : list) ids.push_back(t.id);
    return ids;
}

TEST(TpeScreenState, ThePeriodCountsTheEndDayWholeAndKeepsTheListOrder) {
    // In this POSIX notation the sign is inverted: one hour ahead of UTC, with no summer time,
    // whatever the zone of the machine running the test.
    ScopedTimeZone tz("CET-1");
    // Out of date order on purpose: the page never sorts.
    const std::vector<TpeTransaction> list = {
        tpeStT("c", "SUCCESSFUL", DateTime::local(2025, 3, 9, 10)),
        tpeStT("a", "SUCCESSFUL", DateTime::local(2025, 3, 7, 0, 0, 0)),
        tpeStT("late", "SUCCESSFUL", DateTime::local(2025, 3, 8, 23, 59, 59, 500)),
        tpeStT("b", "SUCCESSFUL", DateTime::local(2025, 3, 6, 23, 59, 59)),
        // 23:30 UTC on the 8th is 00:30 on the 9th here.
        tpeStT("utc", "SUCCESSFUL", DateTime::utc(2025, 3, 8, 23, 30)),
    };
    // Both bounds are midnights, yet an end on the 8th must let the whole 8th through: the limit
    // becomes 00:00 on the 9th, exclusive.
    const DateTime the7 = DateTime::local(2025, 3, 7);
    const DateTime the8 = DateTime::local(2025, 3, 8);
    struct Cas {
        std::optional<DateTime> debut, fin;
        std::vector<std::string> attendu;
    };
    // With both bounds the window runs from the 7th 00:00 to the 9th 00:00. "a" sits on the start
    // and is in, "b" one second before it is out, "late" is in by half a second, and "utc" is out
    // because it falls at 00:30 on the 9th.
    for (const auto& c : std::vector<Cas>{
             {std::nullopt, std::nullopt, {"c", "a", "late", "b", "utc"}},
             {the7, std::nullopt, {"c", "a", "late", "utc"}},          // a lone start
             {std::nullopt, the8, {"a", "late", "b"}},                // a lone end, its last half second included
             {the7, the8, {"a", "late"}},
             {the8, the7, {}},                                         // start after end: empty
         }) {
        EXPECT_EQ(tpeStIds(tpe::tpeDateFiltered(list, {c.debut, c.fin})), c.attendu);
    }
}

TEST(TpeScreenState, SearchLooksAtIdPhoneAndDocumentInAnyCaseAndStatusIsExact) {
    auto t = [](std::string id, std::string phone, std::optional<std::string> doc, std::string status = "pending") {
        TpeTransaction x = tpeStT(std::move(id), std::move(status), DateTime::local(2025, 1, 1));
        x.phoneNumber = std::move(phone);
        x.docNumber = std::move(doc);
        x.clientNom = "ABC Client";  // never searched
        return x;
    };
    // The first three each match "abc" through another field: the id, the phone, the document.
    // Record 4 has it only in its client name and must not be found.
    const std::vector<TpeTransaction> list = {t("xABCx", "061", std::nullopt), t("2", "06abc", std::nullopt),
                                              t("3", "062", "Doc-Abc"), t("4", "063", std::nullopt),
                                              t("5", "064", std::nullopt, "PENDING"), t("6", "065", "D", "SUCCESSFUL")};
    EXPECT_EQ(tpeStIds(tpe::tpeApplyFilter(list, "abc", "")), (std::vector<std::string>{"xABCx", "2", "3"}));
    // The status keeps its case while the search ignores it: record 5, "PENDING", is left out.
    EXPECT_EQ(tpeStIds(tpe::tpeApplyFilter(list, "", "pending")), (std::vector<std::string>{"xABCx", "2", "3", "4"}));
    // Both conditions must hold: all six phones contain "06", and only record 6 has the status.
    EXPECT_EQ(tpeStIds(tpe::tpeApplyFilter(list, "06", "SUCCESSFUL")), (std::vector<std::string>{"6"}));
    EXPECT_EQ(tpe::tpeApplyFilter(list, "", "").size(), list.size());

    // "PENDING" counts nowhere; other modes than exactly "CB" are mobile money.
    const std::vector<TpeTransaction> mix = {
        tpeStT("1", "SUCCESSFUL", {}, 1000, "CB"), tpeStT("2", "SUCCESSFUL", {}, 500, "cb"),
        tpeStT("3", "pending", {}, 200, "MOMO"), tpeStT("4", "FAILED", {}, 70), tpeStT("5", "PENDING", {}, 9999, "CB")};
    // The collected sum is 1000 + 500. Record 5 and its 9999 enter no status count and no sum, but
    // the mode is counted whatever the status: records 1 and 5 are cards, 2, 3 and 4 are not. So
    // the modes add up to 5 and the statuses to 4.
    const auto c = tpe::tpeChiffres(mix);
    EXPECT_EQ(c.countSuccess, 2);
    EXPECT_EQ(c.countPending, 1);
    EXPECT_EQ(c.countFailed, 1);
    EXPECT_DOUBLE_EQ(c.montantCollecte, 1500);
    EXPECT_DOUBLE_EQ(c.montantEnAttente, 200);
    EXPECT_EQ(c.carte, 2);
    EXPECT_EQ(c.mobileMoney, 3);
}

TEST(TpeScreenState, DailyTotalsFallOnTheLocalDayInDateOrder) {
    ScopedTimeZone tz("CET-1");
    const std::vector<TpeTransaction> list = {
        tpeStT("1", "SUCCESSFUL", DateTime::utc(2025, 3, 7, 23, 30), 300),  // the 8th here
        tpeStT("2", "SUCCESSFUL", DateTime::local(2025, 3, 7, 9), 100),
        tpeStT("3", "SUCCESSFUL", DateTime::local(2025, 3, 7, 22), 50),
        tpeStT("4", "pending", DateTime::local(2025, 3, 7, 22), 1000),
    };
    // The 7th gets 100 + 50 and nothing from the pending 1000; the 8th gets the 300. The 8th comes
    // first in the list, so the order checked below is that of the map's keys.
    const auto daily = tpe::tpeDailyCollected(list);
    ASSERT_EQ(daily.size(), 2u);
    EXPECT_EQ(daily.begin()->first, "2025-03-07");
    EXPECT_DOUBLE_EQ(daily.begin()->second, 150);
    EXPECT_EQ(daily.rbegin()->first, "2025-03-08");
    EXPECT_DOUBLE_EQ(daily.rbegin()->second, 300);
}

TEST(TpeScreenState, TheNewestUnexpiredPendingIsTheOneResumed) {
    const DateTime now = DateTime::utc(2025, 5, 1, 12);
    // Both times are minutes relative to now, negative for the past. Without expiresMin the record
    // has no expiry.
    auto p = [&](std::string id, int createdMin, std::optional<int> expiresMin, std::string status = "pending") {
        TpeTransaction t = tpeStT(std::move(id), std::move(status), now.add(std::chrono::minutes(createdMin)));
        if (expiresMin) t.expiresAt = now.add(std::chrono::minutes(*expiresMin));
        return t;
    };
    struct Cas {
        std::vector<TpeTransaction> list;
        std::optional<std::string> attendu;
    };
    // In the first case creation decides, not expiry: "new" wins although "old" expires a minute
    // later. A missing expiry does not count as still ahead, and "PENDING" is not the pending
    // status.
    for (const auto& c : std::vector<Cas>{
             {{p("old", -10, 5), p("new", -2, 4)}, "new"},
             {{p("past", -1, -1), p("none", 0, std::nullopt)}, std::nullopt},
             {{p("paid", 0, 5, "SUCCESSFUL"), p("caps", 0, 5, "PENDING")}, std::nullopt},
             {{}, std::nullopt},
         }) {
        const auto chosen = tpe::tpeRepriseCandidate(c.list, now);
        EXPECT_EQ(chosen ? std::optional(chosen->id) : std::nullopt, c.attendu);
    }
}

TEST(TpeScreenState, ASyncNeverUndoesAFinalStatusAndWritesOnlyWhatChanged) {
    TpeTransaction paid = tpeStT("T1", "SUCCESSFUL", DateTime::utc(2025, 1, 1));
    paid.paidAt = DateTime::utc(2025, 1, 1, 0, 2);
    paid.clientNom = "Awa";
    TpeTransaction same = tpeStT("T2", "pending", DateTime::utc(2025, 1, 2));
    // A list fetched before the poller's answer, which also lacks the client name.
    TpeTransaction stale = tpeStT("T1", "pending", DateTime::utc(2025, 1, 1));
    TpeTransaction fresh = tpeStT("T3", "FAILED", DateTime::utc(2025, 1, 3));
    TpeTransaction failedNow = tpeStT("T2", "FAILED", DateTime::utc(2025, 1, 2));

    // T1 keeps the stored status and payment time but loses the client name, so it differs from
    // the stored record and is written. T2 is equal to its stored record and is skipped, T3 has
    // none and is written.
    const auto f = tpe::tpeFusionner({stale, same, fresh}, {paid, same});
    ASSERT_EQ(f.liste.size(), 3u);
    EXPECT_EQ(f.liste[0].status, "SUCCESSFUL");
    EXPECT_EQ(f.liste[0].paidAt, paid.paidAt);
    EXPECT_FALSE(f.liste[0].clientNom);  // the rest of the record is the answer's
    EXPECT_EQ(tpeStIds(f.ecrire), (std::vector<std::string>{"T1", "T3"}));

    // The same answer again: nothing to write. A waiting record may turn final.
    const auto again = tpe::tpeFusionner({stale, same, fresh}, {f.ecrire[0], same, fresh});
    // The merged T1 now serves as the stored record, and merging the same answer into it gives it
    // back unchanged. Otherwise each sync would write again.
    EXPECT_TRUE(again.ecrire.empty());
    const auto fin = tpe::tpeFusionner({failedNow}, {same});
    ASSERT_EQ(fin.ecrire.size(), 1u);
    EXPECT_EQ(fin.ecrire[0].status, "FAILED");
}

TEST(TpeScreenState, DisplayRules) {
    EXPECT_EQ(tpe::tpePart(2, 5), 40);
    EXPECT_EQ(tpe::tpePart(3, 5), 60);
    EXPECT_EQ(tpe::tpePart(1, 1), 100);
    EXPECT_EQ(tpe::tpePart(1, 8), 13);  // 12.5 rounds away from zero
    // An empty list has a total of zero, which must give 0 and not a division by zero.
    EXPECT_EQ(tpe::tpePart(0, 0), 0);
    // Each limit is tested with the width just below it: 1100, 700 and 450 are the first widths
    // with 6, 4 and 3 columns.
    for (auto [w, cols] : {std::pair{1100, 6}, {1099, 4}, {700, 4}, {699, 3}, {450, 3}, {449, 2}, {0, 2}})
        EXPECT_EQ(tpe::tpeGridColumns(w), cols) << w;
    // The greeting changes at 12 and at 18; the hours before them still belong to the earlier one.
    for (auto [h, g] : {std::pair{0, "Bonjour"}, {11, "Bonjour"}, {12, "Bon après-midi"}, {17, "Bon après-midi"},
                        {18, "Bonsoir"}, {23, "Bonsoir"}})
        EXPECT_EQ(tpe::tpeGreeting(h), g) << h;
}

}  // namespace
}  // namespace tavrin::testing
