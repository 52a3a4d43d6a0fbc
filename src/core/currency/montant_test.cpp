#include "core/currency/montant.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/currency/app_constants.h"

namespace tavrin {
namespace {

class MontantTest : public ::testing::Test {
protected:
    void TearDown() override { AppConstants::resetToDefaults(); }
};

TEST_F(MontantTest, AFigureIsMadeOnceOnTheGridInForceHalvesAwayFromZero) {
    struct Cas {
        bool centimes;
        double figure;
        double attendu;
    };
    const std::vector<Cas> cas = {
        {false, 2782.5, 2783},     {false, -2782.5, -2783}, {false, 1250.49999999, 1251},
        {false, 1250.49, 1250},    {false, 0.4, 0},         {true, 180.625, 180.63},
        {true, -180.625, -180.63}, {true, 2881.45, 2881.45}, {true, 0.005, 0.01},
    };
    for (const auto& c : cas) {
        AppConstants::showDecimals = c.centimes;
        EXPECT_DOUBLE_EQ(Montant::arrondi(c.figure).valeur(), c.attendu) << c.figure << " " << c.centimes;
    }
    // No number, or beyond any amount, is no money.
    EXPECT_TRUE(Montant::arrondi(std::nan("")).estNul());
    EXPECT_TRUE(Montant::arrondi(1e300).estNul());
    // A stored figure reads to the hundredth whatever the grid.
    AppConstants::showDecimals = false;
    EXPECT_DOUBLE_EQ(Montant::lu(2782.5).valeur(), 2782.5);
    // The VAT within a price: 7 155 at 19,25 % holds 1 155.
    EXPECT_DOUBLE_EQ(Montant::arrondi(7155).tvaIncluse(19.25).valeur(), 1155);
    EXPECT_TRUE(Montant::arrondi(7155).tvaIncluse(0).estNul());
}

TEST_F(MontantTest, AWholeSplitsIntoPartsOnTheGridThatAddUpToIt) {
    struct Cas {
        bool centimes;
        double total;
        std::vector<double> poids;
        std::vector<double> attendu;
    };
    const std::vector<Cas> cas = {
        // 10 % of 7 950 over two equal lines.
        {false, 795, {3975, 3975}, {398, 397}},
        // Three equal thirds: the first remainders take the step left.
        {false, 100, {1, 1, 1}, {34, 33, 33}},
        {true, 1, {1, 1, 1}, {0.34, 0.33, 0.33}},
        // A weight of none takes nothing; no weight at all leaves it to the last part.
        {false, 10, {0, 5, -3}, {0, 10, 0}},
        {false, 10, {0, 0}, {0, 10}},
        // Negative wholes (a refund) split as their opposite.
        {false, -795, {3975, 3975}, {-398, -397}},
    };
    for (const auto& c : cas) {
        AppConstants::showDecimals = c.centimes;
        const auto parts = Montant::repartir(Montant::arrondi(c.total), c.poids);
        ASSERT_EQ(parts.size(), c.attendu.size());
        for (std::size_t i = 0; i < parts.size(); ++i) EXPECT_DOUBLE_EQ(parts[i].valeur(), c.attendu[i]) << c.total;
    }
    // A stored whole in hundredths split on the whole-franc grid keeps its
    // hundredths on the last part.
    AppConstants::showDecimals = false;
    const auto parts = Montant::repartir(Montant::lu(2782.5), {1, 1});
    EXPECT_DOUBLE_EQ(parts[0].valeur(), 1391);
    EXPECT_DOUBLE_EQ(parts[1].valeur(), 1391.5);
}

TEST_F(MontantTest, RandomWholesAndWeightsAlwaysSplitExactlyOnTheGrid) {
    std::mt19937_64 alea(20260101);
    for (int essai = 0; essai < 2000; ++essai) {
        AppConstants::showDecimals = essai % 2 == 1;
        const double figure = std::uniform_real_distribution<double>(-500000, 500000)(alea);
        const Montant total = Montant::arrondi(figure);
        std::vector<double> poids(std::uniform_int_distribution<int>(1, 12)(alea));
        for (auto& p : poids) p = std::uniform_real_distribution<double>(0, 100000)(alea);
        const auto parts = Montant::repartir(total, poids);
        Montant somme;
        for (const auto& p : parts) {
            somme += p;
            EXPECT_EQ(p.centimes() % Montant::pas(), 0) << essai;
        }
        EXPECT_EQ(somme, total) << essai;
    }
}

}  // namespace
}  // namespace tavrin
