#pragma once

#include <set>
#include <string>

namespace tavrin::testing {

// The tests that run with broken books, by "Suite.Test" name: the books'
// check at each commit lets their breaks through (see test_main.cpp). Each
// group says why its tests break the books; a test leaves the list once
// what it writes holds (its fixture writes through the roads, or its road
// books what it moves in the same transaction).
inline const std::set<std::string>& testsWritingBrokenBooks() {
    static const std::set<std::string> tests{
        // (the store's own tests of the client account's movement rows: a
        // movement written at the database layer, on one site or on two
        // through the cloud, with no settlement or entry, which no road
        // stands above)
        // A treasury account's balance moved without its entry in the same
        // transaction:
        // (the store's own tests of the account's row, with no books)
        "CompteTresorerieIsarTest.RoundTripAndAbsentColumns",
        "CompteTresorerieIsarTest.BusinessIdReplacesAndANumeroClashIsRefused",
        // (what the previous releases stored: a float's operation without its
        // entry, which the start-up step books)
        "CaisseServiceTest.TheStartUpStepBooksAnEarlierVersionsFloatOnceAndNoClosingBooksItAgain",
        "TresorerieTest.AFloatStoredWithoutEntryMovesTheBalanceAndPostsNothing",
        // Goods or figures stored without their entry in the same transaction.
        // Database-layer tests of the article, variant and stock-row API, which
        // no road stands above:
        "CatalogueOps.AddArticleWritesItsVariantRowsUnderItsOwnIdentifier",
        "CatalogueOps.UpdateArticleMarksDroppedVariantsAndKeepsTheOthersKeys",
        "CatalogueOps.ASoftDeletedArticleIsHiddenFromReadsAndRevivedByAnUpdate",
        "CatalogueOps.APulledArticleRecordsNothingAndKeepsItsDates",
        "ArticleIsarTest.UnreadableEntriesAreKeptThroughARewrite",
        // Fixtures of what the previous releases stored: broken by design, the
        // upgrade step mends them:
        "MiseANiveauTest.AnUpgradeThatFailsWholeAtTheStartIsToldAndMadeAtTheNextStart",
        "MiseANiveauTest.TheLastReleasesDeliveryAtAnotherPriceIsADifferenceOfValuationNotTheOwnersGoods",
        "MiseANiveauTest.TheReleaseBeforeTheJoinedTillsLeavesBooksEqualToThisVersionsOwnOnce",
        "MiseANiveauTest.TheReleaseJustBeforeThisMovesItsResultsToTheOwnerAndLeavesWhatTheOwnerPosted",
    };
    return tests;
}

// The tests that run with what a client, a payer or a supplier owes moved
// without the entries of its documents, by "Suite.Test" name: the books'
// check lets that one rule through for them, every other rule still holds.
// Each group says why.
inline const std::set<std::string>& testsWritingUnbookedPartyBalances() {
    static const std::set<std::string> tests{
        // (the store's own tests of the client account's movement rows: a
        // movement written at the database layer, with no settlement or
        // entry, which no road stands above)
        "ClientsOperations.ConcurrentMovementsOnOneClientAllCount",
        "ClientsOperations.MovementChangesTheBalanceOnceAndMarksTheClient",
        "ClientsOperations.MovementOfAnUnknownClientMovesNoBalanceAndAPulledOneCountsOnce",
        // (the store's own round trip of a supplier's delivered stock
        // movement row, which no road stands above, with no books)
        "MouvementStockIsarTest.EveryFieldComesBackIncludingOrderLinkAndChangeTime",
        "MouvementStockIsarTest.OlderRowsWithoutOrderLinkOrChangeTimeReadNone",
    };
    return tests;
}

}  // namespace tavrin::testing
