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
        // (database-layer tests of the client account, settlement, entry and
        // record-patch rows, which no road stands above)
        "ClientsOperations.ConcurrentMovementsOnOneClientAllCount",
        "ClientsOperations.MovementChangesTheBalanceOnceAndMarksTheClient",
        "ClientsOperations.MovementOfAnUnknownClientMovesNoBalanceAndAPulledOneCountsOnce",
        "EcritureIsarTest.RoundTripKeepsLinesInOrderWithTheirIds",
        "EcritureIsarTest.SortedByDateNewestFirst",
        "RecordPatchTest.AConflictAnywhereWritesNoneOfTheSave",
        "RecordPatchTest.ListsArePatchedPerItemAndKeepTheirOperationFigures",
        "RecordPatchTest.MergesWhatOthersChangedAndRefusesAFieldChangedOnBothSides",
        "ReglementIsarTest.MissingPropertiesReadTheirDefaults",
        "ReglementIsarTest.RoundTripKeepsAllocationsAndAbsentTexts",
        // (the store's own round trip of a supplier's delivered stock
        // movement row, which no road stands above, with no books)
        "MouvementStockIsarTest.EveryFieldComesBackIncludingOrderLinkAndChangeTime",
        "MouvementStockIsarTest.OlderRowsWithoutOrderLinkOrChangeTimeReadNone",
        // (a cloud pull stores another site's deposit, its movement, apart
        // from that site's entry)
        "CloudRules.TwoSitesPostingDepositsToOneClientEndWithTheSumEverywhere",
        // (the books' service posting a document it is handed, stored apart
        // or not at all)
        "ComptaTest.AReversalMirrorsTheEntryOnceAndKeepsItsSource",
        "EcrituresAutoTest.ASaleLabelsItsLinesAndNamesItsPayer",
        "EcrituresAutoTest.AnInvoiceStoredInHundredthsPostsABalancedEntryAndIsNotRewritten",
        "EcrituresAutoTest.HandEnteredInvoicesAreMadeOnTheGridAndTheirEntriesBalance",
        "EcrituresAutoTest.InvoicesPostTheirReceivableOrTheirDebt",
        "EcrituresAutoTest.SalesBalanceWithVatIncludedPricesDiscountsAndPayers",
        "EcrituresAutoTest.SettlementsGoToTheirJournalAndCounterpart",
        "EcrituresAutoTest.TheFirstInvoiceEntryOfAFreshStoreSetsTheBooksUp",
        "EcrituresAutoTest.TreasuryOperationsOfTheirCategoriesAreBanked",
        // (the invoicing service's own steps run on a sale stored by hand,
        // without the counter's account movements)
        "FermetureCaisseScreenTest.EveryPaymentModeHasItsLineOnTheScreenTheJournalAndTheTicket",
        "FacturationServiceTest.ACancelledSettlementGivesItsAmountBackAndReversesItsEntry",
        "FacturationServiceTest.CancellationInvoiceAndRefunds",
        "FacturationServiceTest.OnlyAClientSaleSettlementPostsItsEntry",
        "FacturationServiceTest.PayerCoverWritesTheNetShareAndItsMarker",
        "FacturationServiceTest.PayerPaymentIsRecognisedTrimmedAndInAnyCase",
        "FacturationServiceTest.SaleInvoiceStatusDuesAndSettlements",
        // (an invoice whose entry cannot post is validated all the same and
        // listed until the books post it)
        "FacturationServiceTest.AnEntryThatCouldNotPostIsToldAndPostedLater",
        "FacturationServiceTest.ValidationMakesDuesAndPostsTheEntry",
        // (fixtures typing a client's balance in, or resetting it between
        // rounds, for the screens, forms and figures that read it)
        "Machines/EditionConcurrente.EachFormKeepsWhatChangedMeanwhileAndRefusesAFieldChangedOnBothSides/PosteClient",
        "Machines/EditionConcurrente.EachFormKeepsWhatChangedMeanwhileAndRefusesAFieldChangedOnBothSides/Serveur",
        "ClientDetailCompteTest.ALongListScrollsDownOnly",
        "ClientDetailCompteTest.AnInvoiceBilledOnItsOwnAndItsPaymentAreLinesOfTheAccount",
        "ClientDetailCompteTest.TheBalanceComesFromTheMovementsAndADepositReloads",
        "ClientDetailScreenTest.AListedInvoiceOpensFromTheFileAndFromTheRecentInvoices",
        "ClientDetailScreenTest.BillingAndAccountFiguresAreTheStoredInvoicesRoundedWhereShown",
        "ClientDetailScreenTest.BillingListsThreeInvoicesAndReleasesADepositBalance",
        "ClientDetailScreenTest.CalendarGroupsByDayAndListsAnAddedActivity",
        "ClientDetailScreenTest.CommentsThroughTheSharedThread",
        "ClientDetailScreenTest.OpensOnTheLoadedFileWithItsSevenTabs",
        "ClientDetailScreenTest.TheHardwareShopsWeekReadsOneFigureOnTheFileTheInvoicingTheHomeAndTheAnalytics",
        "ClientDetailScreenTest.TheSendDialogChecksThenRecordsOneMessage",
        "ClientDetailScreenTest.TotalAchatsCountsSalesAndValidatedInvoicesOnly",
        "ClientDetailScreenTest.WithoutTheEditRightNoModifierAndAnEditClosesTheFile",
        "ClientFormLanTest.AnEditKeepsADepositAndAFieldChangedMeanwhileAndRefusesANameChangedOnBothSides",
        "ClientFormTest.AnEditClosesWithTheSameIdentityAndBalance",
        "ClientImportFigures.AGroupSaveChangesTheStoredGroupOnly",
        "ClientImportFigures.AProspectConvertedUnderAStoredClientsIdIsRefusedAndTheDebtStays",
        "ClientImportFigures.AnImportMakesNewClientsAtNothingAndNeverWritesAStoredOne",
        "ClientScreensClosedMidWork.EveryPageClosedAsItsWorkStarts",
        "DepotCompteTest.AFailedReadKeepsTheContentAndSaysSo",
        "DepotCompteTest.AnAmountEditedAfterALostAnswerIsNotASecondDeposit",
        "DepotCompteTest.OneDialogSavedTwiceAfterAFailureCountsOnce",
        "DepotCompteTest.TheAccountShowsTheStoredBalance",
        "DepotCompteTest.TheDepositTakesAConfiguredModeAndIsRecordedAsASettlement",
        "DepotCompteTest.TwoDepositsMoveTheBalanceTwice",
        "LivresDuJourTest.OlderRecordsKeepMatchingWhatTheyWereStoredWith",
        "PaiementsVenteTest.AnAvoirDrawsOnTheClientsAdvanceAndMovesNoMoney",
        "PaiementsVenteTest.PaymentsAndFiguresThatDoNotHoldAreRefusedWithNothingStored",
        "ValidationVenteTest.ACoveredSaleCancelledLeavesTheClientOnlyWhatTheClientPaid",
        "ValidationVenteTest.CancellationReversesEverythingOnceAndMirrorsTheEntry",
        // (fixtures storing validated invoices, settlements, treasury
        // payments or covered sales without their entries, for the lists,
        // schedules, sheets, mails and figures that read them)
        "AvoirsListTest.InvoiceSheetAndTheEntriesNotBuiltYet",
        "AvoirsListTest.ValidateAndCancelChangeOnlyTheStatus",
        "CaisseServiceTest.RecordedSalesAddTheirNetTotalAndTheirTakingsByMode",
        "DashboardHomeScreenTest.TheMonthsTurnoverCountsTheInvoicesBilledWithoutASale",
        "EcheancierScreenTest.AFailedLoadSaysSoAndKeepsThePreviousDues",
        "EcheancierScreenTest.OneDuePerInvoiceOnATermWithItsStatusCountersAndRow",
        "EcheancierScreenTest.RowActionsOpenTheInvoiceOrSayWhatIsToComeAndFollowTheRights",
        "EcheancierScreenTest.StatusTextAndPeriodFiltersLeaveTheCountersAlone",
        "EcheancierScreenTest.TheHubOpensTheScheduleByName",
        "FacturationEmailTest.InvoiceGoesToTheApiWithItsPdfAndAnEscapedBody",
        "FacturationEmailTest.RecipientComesFromTheClientCardWhenTheInvoiceHasNone",
        "FacturationEmailTest.RefusalsAndApiFailuresGiveTheirMessageAndLeaveNoFile",
        "FacturationEmailTest.SheetFlowAsksForTheMessageThenShowsTheOutcome",
        "FacturationListsLanTest.SettlementStatusPressesActOnTheStoredSettlementOnce",
        "FacturationScreensTest.ASupplierInvoiceIsLabelledAsTheSuppliersOnItsRowAndItsSheet",
        "FacturationScreensTest.AnEditKeepsADiscountChangedMeanwhileRefusesNotesChangedOnBothSidesAndAValidatedInvoice",
        "FacturationScreensTest.CancellingAnUnpaidInvoiceAndNoneWhenPartlyPaid",
        "FacturationScreensTest.CommentThread",
        "FacturationScreensTest.DocumentActionsGoThroughTheConnectedGeneratorPrinterAndShareSheet",
        "FacturationScreensTest.HubOverdueBucketsAndFiveUpcomingDues",
        "FacturationScreensTest.ListRowsChipsMenuAndFiltersKeptAfterAReload",
        "FacturationScreensTest.PeriodTenToTwelveMarchLeavesOutTheThirteenthAtMidnight",
        "FacturationServiceTest.ReceivablesIndicators",
        "FacturationServiceTest.TheShopsDebtsStayOutOfTheReceivablesAndASuppliersAccountIsWhatCameIn",
        "FacturationServiceTest.TurnoverAndPendingCountClientInvoicesOnly",
        "HomeFiguresTest.ACoveredClientsRevenueFollowsThePaymentsNotTheRate",
        "HomeFiguresTest.APayersShareIsSplitOutAsTiersPayantNotAsACreditNote",
        "HomeFiguresTest.TheYearFromTheSummariesEqualsTheYearFromTheSales",
        "OperationsListTest.OnlyOperationsThatHoldTheirOwnMoneyAreCorrectedFromTheirSheet",
        "ReglementsListTest.CancellingAPaidSettlementHandsItsAmountBack",
        "ReglementsListTest.DetailDialogShowsTheAllocations",
        "ReglementsListTest.MenuEntriesFollowTheStatusAndTheRights",
        "ReglementsListTest.OpenedFromTheHubWithItsStripCardsAndFilters",
        "ReglementsListTest.ValidateAndCancelStampTheApplicationClockAndTouchNothingElse",
        "SalesSummaryTest.CoveredClientsGetTheirPurchaseTotalFromTheirOwnShareOnce",
        "SalesSummaryTest.TheIndicatorsEqualTheOnesComputedFromTheSales",
        "TresoReglementsLanTest.AClientMachinesDepositIsOneSettlementOnTheModesAccount",
        "TresoReglementsLanTest.ClientAccountsRequestsAndOneApprovalLandOnTheServer",
        "TresoReglementsLanTest.ClientPaymentsLandWholeOnceAndNeverExceedTheInvoice",
        "TresoReglementsTest.ACashOutPaysTheSupplierFromTheAccount",
        "TresoReglementsTest.TheHomePagesReadTheTreasuryFigures",
        "TresorerieFigures.EachFigureOfTheTreasuryIsTheServersWhateverTheRequestSays",
        "AnalytiquesScreenTest.ASmallShopsRecordsReachEachTabAsTheirFiguresDefine",
        "TresoReglementsTest.ARepeatedPressStoresOnePaymentAndTwoPaymentsNeverExceedTheInvoice",
        "TresoReglementsTest.AnEntryThatCannotBePostedOrAFailedInvoiceWriteFailsThePaymentWhole",
        "TresoReglementsTest.CashInListPutsWhatRemainsFirst",
        "TresoReglementsTest.CashInsSettleTheInvoiceAndPostOnTheAccountThatMovedTheMoney",
        "TresoReglementsTest.ManySettlementsToReconcileKeepTheirOrderAndNoneNamedSlipsIn",
        "TresoReglementsTest.ReconciliationLinksEachSettlementOnceAndUndoes",
        "TresoReglementsTest.RefusalsComeInOrderAndStoreNothing",
        "TresoScreensLanTest.ACashInFromAClientsSheetLandsOnceWithTheBalanceSetByTheServer",
        "TresoScreensLanTest.ACashOutFromAClientsPanelLandsOnceAndCreditsTheBank",
        "TresoScreensLanTest.APaymentCorrectedAfterLostAnswersStandsAsFirstPaidAndSaysSo",
        "TresoScreensLanTest.APressRepeatedAfterLostAnswersStoresThePaymentOnce",
        "TresoScreensLanTest.AReconciliationFromAClientsPageLinksAndDissociatesOnTheServer",
        "TresoScreensLanTest.PressesOnASlowServerKeepTheWindowLiveAndLandTheirResult",
        "TresoScreensLanTest.ValidatingOnASlowServerKeepsTheWindowLiveAndRefusesASecondPress",
        "TresoScreensTest.APaymentOfTheExactRemainderSettlesTheInvoiceOnceAndKeepsItSelected",
        "TresoScreensTest.ASecondLinkOfOneSettlementIsRefusedOnScreen",
        "TresoScreensTest.ButtonsFollowTheUsersRights",
        "TresoScreensTest.CashInListsUnpaidFirstAndCountsPendingWhateverTheSearch",
        "TresoScreensTest.CashOutPaysTheAmountTypedNotTheWholeRemainder",
        "TresoScreensTest.CashOutPaysTheExactRemainderOnceAndTheInvoiceLeavesTheList",
        "TresoScreensTest.ReconciliationLinksShowsTheGapAndDissociates",
        "TresoScreensTest.TheSheetRefusesWithoutAccountAndShowsTheServicesRefusal",
        "TresoWidgetsTest.TileLocksOnlyForADepositWhoseBalanceIsNotAllowed",
        "TresoWidgetsTest.TileShowsItsOwnStatusFirstThenFollowsTheCurrentInvoiceOnly",
        "TresorerieDashboardTest.FiguresChartsAndTheFiveLatestOperations",
        "VentesServiceTest.StatisticsAddTheInvoicesBilledWithoutASale",
        // (not traced yet: an invoice validated on another machine meanwhile;
        // a supplier's settlement whose entry names no stored settlement)
        "Machines/EditionConcurrente.AnInvoiceValidatedMeanwhileRefusesTheFormAndPostsItsEntryOnce/PosteClient",
        "Machines/EditionConcurrente.AnInvoiceValidatedMeanwhileRefusesTheFormAndPostsItsEntryOnce/Serveur",
    };
    return tests;
}

}  // namespace tavrin::testing
