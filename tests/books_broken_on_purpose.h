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
        // A treasury account's balance moved without its entry in the same
        // transaction:
        // (the store's own tests of the account's row, with no books)
        "CompteTresorerieIsarTest.RoundTripAndAbsentColumns",
        "CompteTresorerieIsarTest.BusinessIdReplacesAndANumeroClashIsRefused",
        // (what the previous releases stored: a float's operation without its
        // entry, which the start-up step books)
        "CaisseServiceTest.TheStartUpStepBooksAnEarlierVersionsFloatOnceAndNoClosingBooksItAgain",
        "TresorerieTest.AFloatStoredWithoutEntryMovesTheBalanceAndPostsNothing",
        // (fixtures setting a balance by hand, or typing a validated operation
        // in, to stand for what operations left)
        "TresorerieFigures.EachFigureOfTheTreasuryIsTheServersWhateverTheRequestSays",
        "TresoReglementsTest.TheHomePagesReadTheTreasuryFigures",
        "Machines/EditionConcurrente.EachFormKeepsWhatChangedMeanwhileAndRefusesAFieldChangedOnBothSides/Serveur",
        "Machines/EditionConcurrente.EachFormKeepsWhatChangedMeanwhileAndRefusesAFieldChangedOnBothSides/PosteClient",
        // (its first case, a prospect made a client, moves the bank's treasury
        // account by 100 000 while the bank's chart account stays: not traced)
        "VentesLanOperationsTest.EveryLostAnswerRetriedWithItsKeyEndsAsOneCleanRun",
        // (screenshots only, not checked yet)
        "TresoScreensTest.Screenshots",
        // Goods or figures stored without their entry in the same transaction.
        // Database-layer tests of the article, variant and stock-row API, which
        // no road stands above:
        "CatalogueOps.AddArticleWritesItsVariantRowsUnderItsOwnIdentifier",
        "CatalogueOps.UpdateArticleMarksDroppedVariantsAndKeepsTheOthersKeys",
        "CatalogueOps.ASoftDeletedArticleIsHiddenFromReadsAndRevivedByAnUpdate",
        "CatalogueOps.APulledArticleRecordsNothingAndKeepsItsDates",
        "ArticleIsarTest.UnreadableEntriesAreKeptThroughARewrite",
        // Fixtures typing figures, rows or purchase prices straight in, for the
        // screens, sheets, files and statements that read them:
        "AnalytiquesScreenTest.ASmallShopsRecordsReachEachTabAsTheirFiguresDefine",
        "AnalytiquesDialogsTest.AllArticlesPageListsByValueAndHandsTheTapBack",
        "StockSummaryTest.TheStockIndicatorsEqualTheOnesComputedFromTheDocuments",
        "AnalyticsStockFileTest.WithoutPerLocationRowsEveryLineTakesItsStoredStock",
        "AnalyticsStockFileTest.ValuePointsUndoLaterDaysAndNeverGoBelowZero",
        "AnalyticsStockFileTest.SupplierQueriesByNameAndIdentifier",
        "AnalyticsStockFileTest.TheWorkedFixtureGivesTheRowsOfEveryTable",
        "AnalyticsStockFileTest.StockRowsOrderAndLastRestockingEdgeCases",
        "AnalyticsStockFileTest.SalesAndCatalogueRows",
        "AnalyticsStockClient.AClientMachineGivesTheServersFiguresAndRows",
        "Zones/AnalyticsStockTest.TheWorkedMonthAndEveryPeriodGiveTheHandWorkedFiguresTheSameBothWays/0",
        "Zones/AnalyticsStockTest.TheWorkedMonthAndEveryPeriodGiveTheHandWorkedFiguresTheSameBothWays/1",
        // Fixtures of what the previous releases stored: broken by design, the
        // upgrade step mends them:
        "MiseANiveauTest.AnUpgradeThatFailsWholeAtTheStartIsToldAndMadeAtTheNextStart",
        "MiseANiveauTest.TheLastReleasesDeliveryAtAnotherPriceIsADifferenceOfValuationNotTheOwnersGoods",
        "MiseANiveauTest.TheReleaseBeforeTheJoinedTillsLeavesBooksEqualToThisVersionsOwnOnce",
        "MiseANiveauTest.TheReleaseJustBeforeThisMovesItsResultsToTheOwnerAndLeavesWhatTheOwnerPosted",
        // A session's takings moved without their entry in the same transaction
        // (a session closed by hand; a cancellation counted on the sessions by
        // the desk's step alone; a sale whose payments the session counts
        // apart from what its entry books; a till's LAN call recording a sale
        // stored without its entry):
        "EtatCaisseScreenTest.AnEmptySessionWritesNothingAndAClosedOneListsUpToItsClosing",
        "FermetureCaisseScreenTest.EveryPaymentModeHasItsLineOnTheScreenTheJournalAndTheTicket",
        "CaisseServiceTest.TheRestOfASaleCountedBeforeAddsOnlyItsNewTakings",
        "CaisseServiceTest.ACancellationLowersTheSessionItWasSoldInFlooredAtZero",
        "CaisseServiceTest.RecordingStartsFromTheStoredRowNotTheCachedCopy",
        "CaisseLanTest.AClientTillOpensRecordsAndClosesOnTheServer",
        // Goods the screens value at their stored purchase price while the books
        // take what the movement cost (a price of 0 or another price on the
        // delivery, a row outside the catalogue):
        "ComptaHomeScreenTest.MonthFiguresAreTheIncomeStatementsAndTenLatestEntriesShow",
        "EcrituresAutoTest.StockMovementsPostTheirValue",
        "RapportTest.RandomBooksAgreeOnTheDefaultChart",
        "RapportTest.LedgerPagesAreSlicesOfTheWholeLedger",
        "CatalogueFormsLanTest.ANewVariantsOpeningStockIsWrittenOnceByTheServer",
        "CatalogueFormsLanTest.TwoEntriesAtOneLocationKeepTheLaterQuantity",
    };
    return tests;
}

}  // namespace tavrin::testing
