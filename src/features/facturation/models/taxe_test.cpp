/*
 * Checks how a Taxe prints its label, which taxes come built in, and how one is read from and
 * written to JSON. The label cases are a table of inputs and expected texts run through
 * libelleFormate. The other two tests put a ManualClock behind the global Clock, because
 * taxesParDefaut and fromJson both stamp records with the current time. They hand the clock back
 * by setting a null instance.
 */
#include "features/facturation/models/taxe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "core/services/mongo_sync_service.h"
#include "platform/clock.h"

namespace tavrin::facturation {
namespace {

using namespace std::chrono_literals;

TEST(TaxeTest, LabelRoundsExactTiesAwayFromZero) {
    struct Cas {
        TypeTaxe type;
        double taux;
        const char* attendu;
    };
    // A tie counts only if the double holds it exactly. 2.125 does, so it becomes 2.13, and -2.125
    // becomes -2.13; 1.005 and 9.995 are stored slightly below their written value, so they go
    // down to 1.00 and 9.99. A negative that rounds to nothing, such as -0.001, loses its sign.
    const Cas cas[] = {
        {TypeTaxe::pourcentage, 19.25, "T (19.25%)"},  {TypeTaxe::pourcentage, 0, "T (0.00%)"},
        {TypeTaxe::pourcentage, 5.5, "T (5.50%)"},     {TypeTaxe::pourcentage, 2.125, "T (2.13%)"},
        {TypeTaxe::pourcentage, 1.005, "T (1.00%)"},   {TypeTaxe::pourcentage, 9.995, "T (9.99%)"},
        {TypeTaxe::pourcentage, 99.995001, "T (100.00%)"}, {TypeTaxe::pourcentage, -2.125, "T (-2.13%)"},
        {TypeTaxe::pourcentage, -0.001, "T (0.00%)"},  {TypeTaxe::montantFixe, 1500, "T (1500 XAF)"},
        {TypeTaxe::montantFixe, 1500.6, "T (1501 XAF)"}, {TypeTaxe::montantFixe, 1500.5, "T (1501 XAF)"},
        {TypeTaxe::montantFixe, 2.5, "T (3 XAF)"},     {TypeTaxe::montantFixe, 0.4, "T (0 XAF)"},
    };
    for (const Cas& c : cas) {
        Taxe t{.nom = "T", .taux = c.taux, .type = c.type};
        EXPECT_EQ(t.libelleFormate(), c.attendu) << c.taux;
    }
    EXPECT_EQ((Taxe{.nom = "Timbre", .taux = 1500, .type = TypeTaxe::montantFixe}.libelleFormate()),
              "Timbre (1500 XAF)");
}

TEST(TaxeTest, BuiltInTaxes) {
    auto clock = std::make_shared<ManualClock>(DateTime::utc(2025, 3, 1, 8));
    Clock::setInstance(clock);
    auto a = Taxe::taxesParDefaut();
    // One second between the two calls shows that each call reads the clock afresh instead of
    // reusing earlier stamps.
    clock->advance(1s);
    auto b = Taxe::taxesParDefaut();
    // Put back before the assertions, since a failing ASSERT_EQ leaves the test at once.
    Clock::setInstance(nullptr);

    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0].id, "tva_19_25");
    EXPECT_EQ(a[1].id, "tva_0");
    EXPECT_EQ(a[2].id, "tva_5_5");
    EXPECT_EQ(a[0].libelleFormate(), "TVA (19.25%)");
    EXPECT_EQ(a[1].libelleFormate(), "Exonéré de TVA (0.00%)");
    EXPECT_EQ(a[2].libelleFormate(), "TVA réduite (5.50%)");
    EXPECT_EQ(a[0].compteCollecte, "443100");
    EXPECT_EQ(a[0].compteDeductible, "445660");
    EXPECT_EQ(a[2].compteCollecte, "443110");
    EXPECT_EQ(a[2].compteDeductible, "445661");
    EXPECT_FALSE(a[1].compteCollecte || a[1].compteDeductible);
    EXPECT_EQ(a[1].mentionLegale, "Exonération de TVA conformément à la réglementation en vigueur");
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(a[i].parDefaut, i == 0);
        EXPECT_TRUE(a[i].actif);
        EXPECT_FALSE(a[i].inclus);
        EXPECT_EQ(a[i].type, TypeTaxe::pourcentage);
        EXPECT_EQ(a[i].createdAt, DateTime::utc(2025, 3, 1, 8).toLocal());  // device clock, local
        EXPECT_EQ(a[i].updatedAt, a[i].createdAt);
        EXPECT_EQ(b[i].createdAt, a[i].createdAt + 1s);
    }
}

TEST(TaxeTest, JsonDefaultsRoundTripAndFailures) {
    Clock::setInstance(std::make_shared<ManualClock>(DateTime::utc(2025, 3, 1, 12)));
    Json min = {{"id", "t"}, {"code", "C"}, {"nom", "N"}, {"taux", 18}};
    Taxe t = Taxe::fromJson(min);
    EXPECT_EQ(t.taux, 18.0);
    EXPECT_EQ(t.type, TypeTaxe::pourcentage);
    EXPECT_FALSE(t.inclus || t.parDefaut);
    EXPECT_TRUE(t.actif);
    EXPECT_FALSE(t.compteCollecte || t.compteDeductible || t.mentionLegale);
    EXPECT_EQ(t.createdAt, MongoSyncService::now());
    EXPECT_EQ(t.updatedAt, t.createdAt);

    Json k = min;
    k["type"] = "montantFixe";
    k["actif"] = false;
    EXPECT_EQ(Taxe::fromJson(k).type, TypeTaxe::montantFixe);
    EXPECT_FALSE(Taxe::fromJson(k).actif);
    // An unknown type name falls back to pourcentage and a null actif to true, the same values
    // that absent keys give.
    k["type"] = "fixe";
    k["actif"] = nullptr;
    EXPECT_EQ(Taxe::fromJson(k).type, TypeTaxe::pourcentage);
    EXPECT_TRUE(Taxe::fromJson(k).actif);

    Json w = t.toJson();
    ASSERT_EQ(w.size(), 13u);
    EXPECT_EQ(Taxe::fromJson(w).toJson(), w);

    // Defaults cover absent or null optional keys, not wrong ones: text for a number, a missing
    // taux, a number for a flag and an unreadable date each throw. The unary plus turns the
    // lambdas into plain function pointers, so the braced list has a single type.
    for (auto change : {+[](Json& x) { x["taux"] = "18"; }, +[](Json& x) { x.erase("taux"); },
                        +[](Json& x) { x["inclus"] = 1; }, +[](Json& x) { x["updatedAt"] = "?"; }}) {
        Json x = min;
        change(x);
        EXPECT_THROW(Taxe::fromJson(x), JsonReadError) << x.dump();
    }
    Clock::setInstance(nullptr);
}

}  // namespace
}  // namespace tavrin::facturation
