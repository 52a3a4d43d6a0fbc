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
        // A treasury account stored with a balance and no opening entry in its
        // transaction (fixtures typing accounts in, and account creation):
        "AchatActionsTest.TheInvoiceMadeBeforeDeliveryIsDueAsTheGoodsArrive",
        "CompteTresorerieIsarTest.RoundTripAndAbsentColumns",
        "CompteTresorerieIsarTest.BusinessIdReplacesAndANumeroClashIsRefused",
        "VentesLanOperationsTest.EveryLostAnswerRetriedWithItsKeyEndsAsOneCleanRun",
        "VentesLanOperationsTest.TheTillSeesItsOwnSaleWhenTheFirstAnswerWasLost",
        "VentesLanOperationsTest.OneOrderCashedAtTwoTillsGivesOneSale",
        "VentesLanOperationsTest.TheCheckoutStoresTheTillsNumberAndTheServerRunsTheRules",
        "VentesLanOperationsTest.AKeyIsOneOperationWithItsArgumentsUntilItIsPruned",
        "VentesLanOperationsTest.ACancellationActsOnlyOnAStoredValidatedSale",
        "VentesLanOperationsTest.TwoTillsRacingOnOneArticlesStockSellExactlyWhatIsThere",
        "VentesLanOperationsTest.TheServerChecksTheRightsOfTheConnectionsAccount",
        "VentesLanOperationsTest.ASecondPressOfAnInvoiceCancellationAfterLostAnswersSucceedsOnce",
        "VentesLanOperationsTest.AnOperationOnARecordNotTheCallersOrNotInItsStateIsRefusedWithNothingMoved",
        "VentesLanOperationsTest.AClosingNamingACashierClosesHerSessionForAnAdministrator",
        "VentesLanOperationsTest.ACancellationOfADraftIsRefusedAndMovesNothing",
        "VentesLanOperationsTest.AValidationRacingTheClosingOfItsSessionIsCountedThereOrStoresNothing",
        "VentesLanOperationsTest.ACounterPaymentRacingATreasuryCashInNeverPaysMoreThanTheInvoiceOwes",
        "CaisseServiceTest.TheStartUpStepBooksAnEarlierVersionsFloatOnceAndNoClosingBooksItAgain",
        "CompteFormTest.AnEditKeepsBalancesNumberAndDateAndClearsAnEmptiedDescription",
        "CompteFormTest.AnEditKeepsABalanceAndADescriptionChangedMeanwhileAndRefusesANameChangedOnBothSides",
        "CompteGestionTest.FiltersNarrowTheTableAndCountsFollowThem",
        "CompteGestionTest.ARefusedDeletionIsNotJournalledAndADoneOneIs",
        "OperationFormTest.ATransferRequestIsADraftThatMovesNoMoney",
        "OperationFormTest.AmountsReadTheFrenchWayOrPlainly",
        "OperationsListTest.ApprovalNeedsTheRightAndASecondListMeetsTheRefusal",
        "OperationsListTest.AHandEnteredOperationIsCarriedThroughFromItsSheet",
        "OperationsListTest.ADraftIsEditedFromItsSheetAndOnlyTheChangedFieldIsSaved",
        "TresorerieDashboardTest.InactiveAccountsLeaveTheEmptyCardAndNoTotal",
        "TresorerieDashboardTest.EachActionPageClosesByItsBackArrow",
        "TresorerieDashboardTest.ARefreshTickDuringTheFullLoadStillShowsTheFigures",
        "TresoScreensLanTest.ACashInFromAClientsSheetLandsOnceWithTheBalanceSetByTheServer",
        "TresoScreensLanTest.APressRepeatedAfterLostAnswersStoresThePaymentOnce",
        "TresoScreensLanTest.APaymentCorrectedAfterLostAnswersStandsAsFirstPaidAndSaysSo",
        "TresoScreensLanTest.ATransferRequestAndItsApprovalPressedAgainAfterLostAnswersApplyOnce",
        "TresoScreensLanTest.AnEntryPressedAgainUnchangedAfterLostAnswersIsStoredOnceUnderTheServersNumber",
        "TresoScreensLanTest.ADraftEditedFromAClientIsAppliedOnceByTheServerUnderTheRightToEnter",
        "TresoScreensLanTest.ANewAccountPressedAgainAfterLostAnswersIsMadeOnceAndNumberedByTheServer",
        "TresoScreensLanTest.TheDefaultCashAccountAskedByMachinesIsMadeOnceByTheServer",
        "TresoScreensLanTest.ACashOutFromAClientsPanelLandsOnceAndCreditsTheBank",
        "TresoScreensLanTest.AReconciliationFromAClientsPageLinksAndDissociatesOnTheServer",
        "TresoScreensLanTest.AClientsPeriodFilterAsksTheServerForThePeriodOnly",
        "TresoScreensLanTest.AClientsOperationsListIsAPageTheServerFiltersAndSums",
        "TresoScreensLanTest.AClientsAuditJournalIsAPageTheServerFilters",
        "TresoScreensLanTest.AServerReadKeepsTheClientsCopiesAWriteDropsThem",
        "TresoScreensLanTest.AnAccountReadsTheOperationsAndTheJournalOnlyUnderItsOwnRights",
        "TresoScreensLanTest.AnAccountDeletedFromAClientIsCheckedAsStoredAndDeletedOnceThroughLostAnswers",
        "TresoScreensLanTest.AClientsJournalEntryIsStoredOncePerAction",
        "TresoScreensLanTest.AClientsReadWithoutTheServerIsRefusedNotEmpty",
        "TresoScreensLanTest.ValidatingOnASlowServerKeepsTheWindowLiveAndRefusesASecondPress",
        "TresoScreensLanTest.PressesOnASlowServerKeepTheWindowLiveAndLandTheirResult",
        "TresoScreensTest.AmountTextsAreTheExactRemainderAndTheSheetValidatesIt",
        "TresoScreensTest.CashInListsUnpaidFirstAndCountsPendingWhateverTheSearch",
        "TresoScreensTest.APaymentOfTheExactRemainderSettlesTheInvoiceOnceAndKeepsItSelected",
        "TresoScreensTest.TheSheetRefusesWithoutAccountAndShowsTheServicesRefusal",
        "TresoScreensTest.ButtonsFollowTheUsersRights",
        "TresoScreensTest.CashOutPaysTheExactRemainderOnceAndTheInvoiceLeavesTheList",
        "TresoScreensTest.CashOutPaysTheAmountTypedNotTheWholeRemainder",
        "TresoScreensTest.ReconciliationLinksShowsTheGapAndDissociates",
        "TresoScreensTest.ASecondLinkOfOneSettlementIsRefusedOnScreen",
        "TresoScreensTest.Screenshots",
        "TresorerieFigures.EachFigureOfTheTreasuryIsTheServersWhateverTheRequestSays",
        "TresoReglementsLanTest.ClientPaymentsLandWholeOnceAndNeverExceedTheInvoice",
        "TresoReglementsLanTest.AClientMachinesDepositIsOneSettlementOnTheModesAccount",
        "TresoReglementsLanTest.ClientAccountsRequestsAndOneApprovalLandOnTheServer",
        "TresoReglementsTest.CashInsSettleTheInvoiceAndPostOnTheAccountThatMovedTheMoney",
        "TresoReglementsTest.ACashOutPaysTheSupplierFromTheAccount",
        "TresoReglementsTest.RefusalsComeInOrderAndStoreNothing",
        "TresoReglementsTest.AnEntryThatCannotBePostedOrAFailedInvoiceWriteFailsThePaymentWhole",
        "TresoReglementsTest.ARepeatedPressStoresOnePaymentAndTwoPaymentsNeverExceedTheInvoice",
        "TresoReglementsTest.CashInListPutsWhatRemainsFirst",
        "TresoReglementsTest.ReconciliationLinksEachSettlementOnceAndUndoes",
        "TresoReglementsTest.ManySettlementsToReconcileKeepTheirOrderAndNoneNamedSlipsIn",
        "TresoReglementsTest.StatisticsConvertAndKeepToTheMonth",
        "TresoReglementsTest.TheHomePagesReadTheTreasuryFigures",
        "TresorerieTest.BalancesCountValidatedOperationsOnly",
        "TresorerieTest.AValidatedOperationGetsItsEntryOnceAndADraftNone",
        "TresorerieTest.AFloatStoredWithoutEntryMovesTheBalanceAndPostsNothing",
        "TresorerieTest.AnApprovedTransferMovesTheMoneyOnce",
        "TresorerieTest.TransferRequestsAreCheckedInOrder",
        "TresorerieTest.AFailedApprovalLeavesNoMoneyHalfway",
        "TresorerieTest.ADraftsEditChangesOnlyTheFieldsTheUserChanged",
        "TresorerieTest.ADraftsEditIsRefusedInFrenchUnlessADraftOfSoundValues",
        "PatchesGardes.APatchOfAFieldItsFormsDoNotEditIsRefusedAndNamesIt",
        "PatchesGardes.ACreationOverAStoredIdIsRefusedAndANewRecordIsStoredAsItsFormMakesIt",
        "CreationFacture.AnInvoiceSentPaidAndValidatedIsStoredAsTheCallersDraft",
        "StockChaineAchat.WhatTheSupplierIsOwedReadsTheSameInTheBooksThePaymentScreenAndItsFile",
        "TresoScreensClosedMidWork.EveryPageClosedAsItsWorkStarts",
        "PremierMoisTest.TheSecondMonthsCorrectionsPaymentsAndCancellationsKeepTheBooksTrue",
        "Machines/EditionConcurrente.EachFormKeepsWhatChangedMeanwhileAndRefusesAFieldChangedOnBothSides/Serveur",
        "Machines/EditionConcurrente.EachFormKeepsWhatChangedMeanwhileAndRefusesAFieldChangedOnBothSides/PosteClient",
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
        "StockArticleDetailScreenTest.GroupsRowsByWarehouseWithPathsAndShares",
        "StockScreensTest.AggregatesTheActiveWarehousesRowsAndFiguresFallBackOnTheArticle",
        "StockScreensTest.TheProjectedLoadShowsWhatTheWholeArticlesShow",
        "StockScreensTest.TheLoadSumsEveryRowAsTheWholeReadsDoAfterEveryMovementType",
        "ValidationScreenTest.TheAdditionDialogOffersRowsNotYetOnThePage",
        "StockChaineAchat.EveryMovementKeepsTheArticleFigureTheSumOfItsRows",
        "PremierMoisTest.AWaitingSaleCancelledMeanwhileIsLetGoWithoutAnEntry",
        "SummaryTest.TheStatementsEqualTheOnesReadFromTheEntries",
        "ArticleFormScreenTest.OpeningReadsTheDefaultsTheArticleAndTheWorkingWarehouse",
        "ArticleFormScreenTest.AnEditKeepsASaleAndAPriceChangedMeanwhileAndRefusesANameChangedOnBothSides",
        "CatalogueScreenTest.LoadsStockOfTheWholeWorkingWarehouseAndColoursCategories",
        "ArticleSave.AFailedSaveWritesNothingAndItsRetryWritesOneArticle",
        "CatalogueCsvTest.TheExportIsTheWholeCatalogueAndReadsBackIntoTheSameArticles",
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
        "ArticleDetailTest.TheStockCardGroupsByWarehouseAndCountsLostRows",
        "ArticleDetailTest.TheVariantsCardReadsTheRecordsAndTheArticlesRows",
        "ArticleDetailTest.DuplicatingTwiceQuicklyMakesOneCopyAndOpensTheFormOnIt",
        "ArticleDetailTest.DeletionAsksThenRemovesTheArticleAndClosesTheSheet",
        "ArticleDetailTest.TheSheetClosedAsItsWorkStarts",
        "Zones/AnalyticsStockTest.TheWorkedMonthAndEveryPeriodGiveTheHandWorkedFiguresTheSameBothWays/0",
        "Zones/AnalyticsStockTest.TheWorkedMonthAndEveryPeriodGiveTheHandWorkedFiguresTheSameBothWays/1",
        // A sale made while the stock is not managed books its goods' cost out
        // of the stock account, though no goods leave the stock:
        // Fixtures of what the previous releases stored: broken by design, the
        // upgrade step mends them:
        "MiseANiveauTest.AnUpgradeThatFailsWholeAtTheStartIsToldAndMadeAtTheNextStart",
        "MiseANiveauTest.TheLastReleasesDeliveryAtAnotherPriceIsADifferenceOfValuationNotTheOwnersGoods",
        "MiseANiveauTest.TheReleaseBeforeTheJoinedTillsLeavesBooksEqualToThisVersionsOwnOnce",
        "MiseANiveauTest.TheReleaseJustBeforeThisMovesItsResultsToTheOwnerAndLeavesWhatTheOwnerPosted",
        // A session's takings moved without their entry in the same transaction
        // (fixtures recording sales on sessions by hand, the closing's steps):
        "EtatCaisseScreenTest.AnEmptySessionWritesNothingAndAClosedOneListsUpToItsClosing",
        "FermetureCaisseScreenTest.ClosesTheSessionWithVarianceDepositAndSummary",
        "FermetureCaisseScreenTest.PrintsTheJournalAndSavesItWhenPrintingFails",
        "FermetureCaisseScreenTest.EveryPaymentModeHasItsLineOnTheScreenTheJournalAndTheTicket",
        "FermetureCaisseScreenTest.CountsOnlyListedSalesAndClosesAPreviousDaySession",
        "CaisseServiceTest.RecordedSalesAddTheirNetTotalAndTheirTakingsByMode",
        "CaisseServiceTest.TheRestOfASaleCountedBeforeAddsOnlyItsNewTakings",
        "CaisseServiceTest.RecordingCountsOnlyAStoredValidatedSaleOfTheSessionOnce",
        "CaisseServiceTest.ClosingShortBooksTheVarianceAndTheDepositInOneEntryAndTheFloatBroughtInItsOwn",
        "CaisseServiceTest.TheCashAccountHoldsWhatTheDrawerHoldsAcrossSessions",
        "CaisseServiceTest.ACancellationLowersTheSessionItWasSoldInFlooredAtZero",
        "CaisseServiceTest.RecordingStartsFromTheStoredRowNotTheCachedCopy",
        "CaisseServiceTest.AClosingsStepsFailAloneAndTheDepositsTwoLegsTogether",
        "CaisseLanTest.AClientTillOpensRecordsAndClosesOnTheServer",
        // An entry off the money grid (sub-cent amounts left unrounded):
        "EcrituresAutoTest.InvoicesPostTheirReceivableOrTheirDebt",
        // Goods the screens value at their stored purchase price while the books
        // take what the movement cost (a price of 0 or another price on the
        // delivery, a row outside the catalogue):
        "ComptaHomeScreenTest.MonthFiguresAreTheIncomeStatementsAndTenLatestEntriesShow",
        "EcrituresAutoTest.StockMovementsPostTheirValue",
        "RapportTest.RandomBooksAgreeOnTheDefaultChart",
        "RapportTest.LedgerPagesAreSlicesOfTheWholeLedger",
        "CatalogueFormsLanTest.ANewVariantsOpeningStockIsWrittenOnceByTheServer",
        "CatalogueFormsLanTest.TwoEntriesAtOneLocationKeepTheLaterQuantity",
        // Cash moved on the treasury or the chart alone (a deposit on a client's
        // account taken in cash while a session is open):
        "MoisTiersPayantTest.EachInvoiceBillsEachLineAtItsOwnShareAndADepositSettlesWhatItPaid",
        "LivresDuJourTest.EachRefundAndCancelledCashInMovesTheDrawerAndTheBooksOnce",
        "LivresDuJourTest.ACashInOrDepositCancelledAfterItsClosingLeavesTheCashAccountOnce",
        "EcrituresAutoTest.ClosingsPostTheirVarianceAndTheirDeposit",
    };
    return tests;
}

}  // namespace tavrin::testing
