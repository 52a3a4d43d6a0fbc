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
        // (a sale finished after its destocking posts its card takings to the
        // bank's chart account, the bank's treasury account unmoved)
        "VentesLanOperationsTest.EveryLostAnswerRetriedWithItsKeyEndsAsOneCleanRun",
        // (a cash-in cancelled while a drawer is open leaves both the drawer
        // and the cash account)
        "PremierMoisTest.TheSecondMonthsCorrectionsPaymentsAndCancellationsKeepTheBooksTrue",
        // (screenshots only, not checked yet)
        "TresoScreensTest.Screenshots",
        // Goods or figures stored without their entry in the same transaction
        // (fixtures typing stock in, database-layer tests of stock rows, a
        // stock change and its entry written in two calls, variant saves):
        "VarianteFormTest.APickedPictureIsCopiedIntoTheImageFolder",
        "ApprovisionnementServiceTest.ASaleBetweenOpeningAndValidationCounts",
        "AnalyticsStockPagesTest.ArticlesPagesTitlesAndSections",
        "CatalogueOps.AddArticleWritesItsVariantRowsUnderItsOwnIdentifier",
        "CatalogueOps.UpdateArticleMarksDroppedVariantsAndKeepsTheOthersKeys",
        "CatalogueOps.ASoftDeletedArticleIsHiddenFromReadsAndRevivedByAnUpdate",
        "CatalogueOps.APulledArticleRecordsNothingAndKeepsItsDates",
        "ArticleIsarTest.UnreadableEntriesAreKeptThroughARewrite",
        "FilmSeederTest.ARunCreatesWhatIsMissingAndMatchesByIdentifierOnly",
        "StockArticleDetailScreenTest.GroupsRowsByWarehouseWithPathsAndShares",
        "StockDashboardTest.ChartsShowTheFamilySharesAndPriceBandsAndTheToggleHidesThem",
        "StockDashboardTest.HoveringHighlightsASliceOrABarAndLeavingClearsIt",
        "StockDashboardTest.AnEmptyCatalogueAndANarrowWindowKeepOnlyTheIndicators",
        "StockDashboardTest.TheLowAndOutOfStockCardsSwitchTheirExclusiveFilters",
        "StockLooksTest.TheChartAreaAndTheArticleViewsCrossFadeWithoutHoldingThePointer",
        "StockLooksTest.TheHoveredFamilySliceGlowsInItsOwnColour",
        "StockLooksTest.CardsShowTheArticlePictureOnceReadAndTheStockIconOtherwise",
        "StockLooksTest.GridCardsEnterAfterEachVisibleLoadWithoutBlockingTaps",
        "StockLooksTest.ListRowsShowSquareCheckBoxesWhileAModeIsActive",
        "StockLooksTest.GridCellsFollowTheViewAndCardsAndRowsShowTheirTexts",
        "StockScreensTest.AggregatesTheActiveWarehousesRowsAndFiguresFallBackOnTheArticle",
        "StockScreensTest.TheProjectedLoadShowsWhatTheWholeArticlesShow",
        "StockScreensTest.TheLoadSumsEveryRowAsTheWholeReadsDoAfterEveryMovementType",
        "StockScreensTest.AnExitIsBoundByWhatItsLocationHolds",
        "StockScreensTest.AnExitIsPickedValidatedAndTheScreenReturnsToBrowsing",
        "StockScreensTest.LayoutTopBarAndReloadsInExitMode",
        "StockScreensTest.StateOperations",
        "StockScreensTest.TheTopBarAndABrowsingTapOpenTheirPagesThroughTheHooks",
        "StockScreensTest.BackFromTheDeliveriesThenAWorkersSettingsLoad",
        "StockScreensTest.TheBoardShowsOneColumnPerFamilyAndTapsPickFromIt",
        "TransfertScreenTest.FewerThanTwoDistinctActiveWarehousesShowOnlyTheNotice",
        "TransfertScreenTest.ATransferMovesTheRowsAndRecordsTheMovementAndItsVoucher",
        "TransfertScreenTest.AShortSourceRowRefusesTheWholeTransferWithItsCurrentQuantity",
        "TransfertScreenTest.TheRightAndWarehouseManagementAreCheckedWhereTheWriteRuns",
        "TransfertScreenTest.VoucherDetailsAndThePrintedVoucherReadBack",
        "TransfertScreenTest.NarrowLayoutTexts",
        "TransfertScreenTest.Screenshots",
        "ValidationScreenTest.AnExitPassesTheTextsAsTypedAndTheDrawnId",
        "ValidationScreenTest.TheAdditionDialogOffersRowsNotYetOnThePage",
        "StockChaineAchat.EveryMovementKeepsTheArticleFigureTheSumOfItsRows",
        "StockLanOperationsTest.ASupplyRequestPressedAgainAfterLostAnswersIsStoredOnceAtTheStoredPrice",
        "StockExits.AnExitLowersOneRowAndTheFigureWithItWithNoLowerBound",
        "StockExits.TheAccountingEntryJoinsTheExitAndItsFailureIsKeptAndPostedAgain",
        "StockQueries.LowAndOutOfStockAndTheIndicators",
        "StockScreensClosedMidWork.EveryPageClosedAsItsWorkStarts",
        "PremierMoisTest.TheMonthsBooksGiveTheShopsRealResultAndEveryAccountFollowsItsChartAccount",
        "PremierMoisTest.AWaitingSaleCancelledMeanwhileIsLetGoWithoutAnEntry",
        // (fixtures of what the previous releases stored: broken by design, the
        // upgrade step mends them)
        "MiseANiveauTest.AnUpgradeThatFailsWholeAtTheStartIsToldAndMadeAtTheNextStart",
        "MiseANiveauTest.TheLastReleasesDeliveryAtAnotherPriceIsADifferenceOfValuationNotTheOwnersGoods",
        "MiseANiveauTest.TheReleaseBeforeTheJoinedTillsLeavesBooksEqualToThisVersionsOwnOnce",
        "MiseANiveauTest.TheReleaseJustBeforeThisMovesItsResultsToTheOwnerAndLeavesWhatTheOwnerPosted",
        "SummaryTest.TheStatementsEqualTheOnesReadFromTheEntries",
        "ArticleFormScreenTest.OpeningReadsTheDefaultsTheArticleAndTheWorkingWarehouse",
        "ArticleFormScreenTest.AnEditKeepsASaleAndAPriceChangedMeanwhileAndRefusesANameChangedOnBothSides",
        "CatalogueScreenTest.LoadsStockOfTheWholeWorkingWarehouseAndColoursCategories",
        "VarianteFormTest.InitialValuesFollowTheirFallbacks",
        "VarianteFormTest.MarginFollowsThePrices",
        "VarianteFormTest.TheLinkSwitchClearsItsFields",
        "VarianteFormTest.ValidatorsStopTheSaveUnderTheirField",
        "VarianteFormTest.TheMainLocationIsALeafOfTheWorkingWarehouse",
        "VarianteFormTest.OtherLocationRowsOfferWhatIsLeft",
        "VarianteFormTest.CreatingOnANewArticleStoresTheDefinitionAndRowsAtOnce",
        "VarianteFormTest.EditingStoresBothRecordsAndNoStockRow",
        "VarianteFormTest.AnEditKeepsWhatAnotherMachineChangedAndRefusesAPriceChangedOnBothSides",
        "VarianteFormTest.WithoutUserNothingIsStored",
        "VarianteFormTest.GroupPricesAreProposedSetAndRemoved",
        "VarianteFormTest.AGroupIsCreatedAtOnce",
        "VarianteFormTest.SupplyFromTheForm",
        "VarianteFormTest.Screenshot",
        "ApprovisionnementLanTest.EveryClientsSupplyIsStoredOnTheServerOnceForItsKey",
        "ApprovisionnementLanTest.TwoClientsSupplyingAtOnceBothCount",
        "ApprovisionnementLanTest.AClientsSupplyNamesItsSupplierAsTheServerHoldsIt",
        "ApprovisionnementServiceTest.DeliveredSupplyRaisesWhatEachFlavourOwns",
        "ApprovisionnementServiceTest.AwaitedArticleOnTheSheetIsARequisitionAndNoStock",
        "ApprovisionnementServiceTest.AwaitedVariantOnTheSheetIsAMovementOnly",
        "ApprovisionnementServiceTest.VariantFormDeliveriesAddUpAndKeepTheStoredVariants",
        "ApprovisionnementServiceTest.AwaitedVariantFormSupplyHasItsDeliveryAndASupplierInvoice",
        "ApprovisionnementServiceTest.WithoutSupplierTheWalkInSupplierIsNamed",
        "ApprovisionnementServiceTest.EntriesAreRefusedInTheUsersOrder",
        "ApprovisionnementServiceTest.AFailureAfterTheMovementLeavesNothing",
        "ApprovisionnementServiceTest.ARefusedInvoiceLeavesTheAwaitedMovement",
        "ApprovisionnementServiceTest.ARefusedInvoiceRefusesTheAwaitedSupplyAndSaysWhy",
        "MontantsVenteTest.EveryCartPostsAtOnceBalancedAndItsInvoiceSaysWhatTheClientPaid",
        "MontantsVenteTest.RandomCartsAlwaysSplitIntoTheirWholeAndPostBalanced",
        "MontantsVenteTest.EntriesKeptWaitingEachHaveANumberOfTheirOwnInTheirJournal",
        "ApprovisionnementServiceTest.ARequestCrossesTheWireUnchanged",
        "ApprovisionnementServiceTest.TheOperationAppliesOnceForItsKey",
        "ArticleFiche.ACopyCarriesEverythingButItsIdentityAndItsOwnStockGoesToTheSameLocations",
        "ArticleFiche.ACopyFailingMidwayStoresNothingAndItsRetryMakesOneCopy",
        "ArticleFiche.OnlyAHolderOfTheRightCopiesOrDeletes",
        "ArticleFiche.ADeletionJournalsThenRemovesTheArticleAndItsVariantsAndKeepsItsRows",
        "ArticleFiche.AFailingArticleDeletionKeepsItsVariants",
        "ArticleFiche.AClientMachineCopiesAndDeletesThroughTheServerOnceForEachKey",
        "ArticleSave.AFailedSaveWritesNothingAndItsRetryWritesOneArticle",
        "CatalogueCsvTest.TheExportIsTheWholeCatalogueAndReadsBackIntoTheSameArticles",
        "AnalytiquesScreenTest.ASmallShopsRecordsReachEachTabAsTheirFiguresDefine",
        "AnalytiquesDialogsTest.AllArticlesPageListsByValueAndHandsTheTapBack",
        "AnalyticsStockPagesTest.FourStockPagesShowTheirTableAndRowsOpenTheirDialog",
        "AnalyticsStockPagesTest.ANewPeriodReloadsTheRestockingTableButNotItsChart",
        "AnalyticsStockPagesTest.MovementChartDetailTapsRestockingsButNotItsDestockings",
        "AnalyticsStockPagesTest.SynthesisAndStockValueDetails",
        "AnalyticsStockPagesTest.RowTapsNeedTheirIdentifier",
        "AnalyticsStockPagesTest.Screenshots",
        "AnalyticsStockPagesScreenTest.EveryTileChartAndCardOpensItsPage",
        "AnalyticsStockPagesScreenTest.TabsPlaceTheirLoadingTablesAndRowTapsReachTheDialogs",
        "AnalyticsStockPagesScreenTest.Screenshots",
        "StockSummaryTest.TheStockIndicatorsEqualTheOnesComputedFromTheDocuments",
        "AnalyticsStockFileTest.WithoutPerLocationRowsEveryLineTakesItsStoredStock",
        "AnalyticsStockFileTest.ValuePointsUndoLaterDaysAndNeverGoBelowZero",
        "AnalyticsStockFileTest.SupplierQueriesByNameAndIdentifier",
        "AnalyticsStockFileTest.TheWorkedFixtureGivesTheRowsOfEveryTable",
        "AnalyticsStockFileTest.StockRowsOrderAndLastRestockingEdgeCases",
        "AnalyticsStockFileTest.SalesAndCatalogueRows",
        "AnalyticsStockClient.AClientMachineGivesTheServersFiguresAndRows",
        "ApprovisionnementDialogTest.OpensWithTheFlavoursHeadingPriceAndChoices",
        "ApprovisionnementDialogTest.PreselectsALeafAndFollowsTheWarehouse",
        "ApprovisionnementDialogTest.RefusesAndKeepsTheEntries",
        "ApprovisionnementDialogTest.ASupplyClosesTheDialogAndTellsTheSheet",
        "ApprovisionnementDialogTest.AFailureIsShownAndTheSamePressAgainStoresOnce",
        "ApprovisionnementDialogTest.Screenshot",
        "ArticleDetailTest.TheStockCardGroupsByWarehouseAndCountsLostRows",
        "ArticleDetailTest.TheVariantsCardReadsTheRecordsAndTheArticlesRows",
        "ArticleDetailTest.DuplicatingTwiceQuicklyMakesOneCopyAndOpensTheFormOnIt",
        "ArticleDetailTest.DeletionAsksThenRemovesTheArticleAndClosesTheSheet",
        "ArticleDetailTest.TheSheetClosedAsItsWorkStarts",
        "Zones/AnalyticsStockTest.TheWorkedMonthAndEveryPeriodGiveTheHandWorkedFiguresTheSameBothWays/0",
        "Zones/AnalyticsStockTest.TheWorkedMonthAndEveryPeriodGiveTheHandWorkedFiguresTheSameBothWays/1",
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
        // An entry off the money grid (sub-cent amounts left unrounded):
        "EcrituresAutoTest.InvoicesPostTheirReceivableOrTheirDebt",
        // Goods the screens value at their stored purchase price while the books
        // take what the movement cost (a price of 0 or another price on the
        // delivery, a row outside the catalogue):
        "ReceptionScreens.DecimalQuantitiesGoThroughToTheReceptionAndTheStock",
        "ReceptionScreens.ATotalReceptionIsStoredWithItsDestinationsVoucherAndPrint",
        "ReceptionScreens.APartialReceptionAsksForTheDateAndADismissedTimeCountsNine",
        "ReceptionScreens.ARefusalKeepsTheScreenAndARetryRecordsTheDeliveryOnce",
        "ReceptionScreens.TheSecondScreenOnOneDeliveryIsRefusedAndShowsWhatRemains",
        "ReceptionScreens.TheBackArrowWhileSavingClosesWithoutResultAndTheReceptionCompletes",
        "ReceptionScreens.ThePageDeletedMidWorkLeavesTheRecordingWhole",
        "ReceptionScreens.AVoucherFailureStillClosesWithTrueAndKeepsTheReception",
        "ReceptionScreens.WithoutAnyLeafTheLinesGoToTheRequisitionsLocation",
        "PendingList.OnlyARecordedReceptionReloadsTheList",
        "PendingList.ReloadsOnTheRefreshCounterAndOnStockChanges",
        "ValidationScreenTest.TheNarrowWindowsInformationsSheet",
        "StockFigures.AReceptionUnderAStoredMovementsIdAndABareDeltaAreRefused",
        "StockReceptions.RefusalsWriteNothing",
        "StockReceptions.ARowKeepsItsThresholdAndAVariantLineLandsOnItsOwnRow",
        "StockReceptions.WithoutALocationTheGlobalFiguresRise",
        "StockReceptions.ARetryWithItsMovementIdGivesOneReceiptAndOneCredit",
        "StockReceptions.NumbersNeverRepeatAfterADeletionNorUnderTwoReceptions",
        "ComptaHomeScreenTest.MonthFiguresAreTheIncomeStatementsAndTenLatestEntriesShow",
        "EcrituresAutoTest.StockMovementsPostTheirValue",
        "RapportTest.RandomBooksAgreeOnTheDefaultChart",
        "RapportTest.LedgerPagesAreSlicesOfTheWholeLedger",
        "CatalogueFormsLanTest.ANewVariantsOpeningStockIsWrittenOnceByTheServer",
        "CatalogueFormsLanTest.TwoEntriesAtOneLocationKeepTheLaterQuantity",
        // A cash-in cancelled after its closing, out of both the next drawer
        // and the cash account: the next closing moves none of it again
        // (it counts the cash handed back after an earlier closing as already
        // out of the cash account), which the books' check does not count yet.
        "LivresDuJourTest.ACashInOrDepositCancelledAfterItsClosingLeavesTheCashAccountOnce",
        // Stock rows taken below zero while negative stocks are not allowed:
        "FeedCouchTest.OnTheServerMachineStockRowsWarehousesAndLocationsRefreshTheScreens",
        "StockEmplacementIsarTest.RecordComesBackWholeAndAbsentValuesReadDefaults",
        "CatalogueOps.VirtualStockOfASetMenu",
        "StocksOps.ADeltaOnAMissingRowCreatesItAndConcurrentDeltasAllCount",
        "EmplacementDialogsTest.EditClearsTheTypeAndDeleteTakesTheBranch",
        "StockDecisions.AKeptSaleStepIsDoneAgainWhenTheBooksPostWhatWaits",
        "StockExits.AVariantLineLowersTheVariantAndItsOwnRowAndKeepsItsName",
    };
    return tests;
}

}  // namespace tavrin::testing
