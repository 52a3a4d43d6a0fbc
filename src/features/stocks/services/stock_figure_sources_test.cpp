/*
 * Checks the path from stored articles and a stock exit, through the installed sources, to the
 * labels and values of the home page's stock cards.
 */
#include "features/stocks/services/stock_figure_sources.h"

#include <gtest/gtest.h>

#include "features/home/screens/home_figures.h"
#include "features/stocks/services/stock_service_test_fixture.h"

namespace tavrin::testing {
namespace {

using StockHomeFigures = StockServiceTest;

// Three articles each feed one card: a1 at 0 is out of stock, a2 at 4 under a minimum of 10 is
// low, and a3 loses 1 in the day's only movement.
TEST_F(StockHomeFigures, TheHomePagesShowTheStockCardsFromTheService) {
    auto vide = article("a1");
    service->updateArticle(vide.copyWith({.stockActuel = 0}));
    auto bas = article("a2");
    bas.stockMinimum = 10;
    service->updateArticle(bas.copyWith({.stockActuel = 4}));
    article("a3");
    stockService->effectuerSortie({choix("a3", 1)}, std::nullopt, "M", "Casse", {});

    home::FigureSources sources;
    // Hands over the fixture's service, so the figures come from the articles set up above and not
    // from the shared instance.
    stocks::installStockFigureSources(sources, [this]() -> stocks::StockService& { return *stockService; });
    const home::ModuleFlags flags{.stocks = true};
    const auto f = home::loadFigures(*service, sources,
                                     {.flags = flags, .dashboard = true, .now = DateTime::utc(2026, 3, 5, 12)});
    ASSERT_TRUE(f.complete) << f.error;
    const auto sections = home::homeModuleSections(flags, f.modules);
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0].title, "Stocks");
    std::vector<std::pair<std::string, std::string>> cartes;
    for (const auto& item : sections[0].items) cartes.emplace_back(item.label, item.value);
    EXPECT_EQ(cartes, (std::vector<std::pair<std::string, std::string>>{
                          {"Ruptures de stock", "1"}, {"Stock bas", "1"}, {"Mouvements du jour", "1"}}))
        << "an article out of stock is counted once, as out of stock, not low as well";
    // Asks the source directly, past the cards, to show that the exit of a3 was counted as carried
    // out.
    EXPECT_EQ(sources.stockStats()["sortiesEffectuees"], 1);
}

}  // namespace
}  // namespace tavrin::testing
