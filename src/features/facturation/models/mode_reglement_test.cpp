/*
 * Checks the name tables of the invoicing enumerations. A template walks the values of one
 * enumeration through JSON and name lookup; the test runs it on each type with a count written by
 * hand, then pins some exact texts and the fallback for names that match nothing.
 */
#include "features/facturation/models/mode_reglement.h"

#include <gtest/gtest.h>

#include "features/facturation/models/avoir.h"
#include "features/facturation/models/condition_paiement.h"
#include "features/facturation/models/devis.h"
#include "features/facturation/models/echeance.h"
#include "features/facturation/models/facture.h"
#include "features/facturation/models/reglement.h"
#include "features/facturation/models/taxe.h"

namespace tavrin::facturation {
namespace {

// Every value survives its JSON text, and only its exact name reads it back.
template <class E>
void enumerationTestRoundTrip(std::size_t expectedCount) {
    // A table that gains or loses an entry fails here until the count passed by the test is
    // changed too.
    const auto values = enumValues<E>();
    EXPECT_EQ(values.size(), expectedCount);
    for (E v : values) {
        Json j = {{"k", json::value(v)}};
        // The fallback always differs from v, so a failed lookup cannot pass for a good read. This
        // needs at least two values in the enumeration.
        const E other = v == values.front() ? values.back() : values.front();
        EXPECT_EQ(json::enumOr(j, "k", other), v) << enumToString(v);
        EXPECT_EQ(enumFromName<E>(enumName(v)), v);
        std::string upper(enumName(v));
        // Relies on names that start with a lowercase ASCII letter: "especes" becomes "Especes",
        // which must not match.
        upper[0] = static_cast<char>(upper[0] - 'a' + 'A');
        EXPECT_FALSE(enumFromName<E>(upper)) << upper;
    }
}

TEST(InvoicingEnumerationsTest, ValuesNamesAndFallbacks) {
    enumerationTestRoundTrip<StatutFacture>(9);
    enumerationTestRoundTrip<TypeFacture>(3);
    enumerationTestRoundTrip<CategorieFacture>(2);
    enumerationTestRoundTrip<OrigineFacture>(6);
    enumerationTestRoundTrip<StatutPaiement>(4);
    enumerationTestRoundTrip<StatutAvoir>(4);
    enumerationTestRoundTrip<MotifAvoir>(5);
    enumerationTestRoundTrip<ModeRemboursement>(4);
    enumerationTestRoundTrip<TypeReglement>(2);
    enumerationTestRoundTrip<ModeReglement>(7);
    enumerationTestRoundTrip<StatutReglement>(3);
    enumerationTestRoundTrip<StatutEcheance>(5);
    enumerationTestRoundTrip<TypeEcheance>(3);
    enumerationTestRoundTrip<TypeTaxe>(2);
    enumerationTestRoundTrip<StatutDevis>(6);
    enumerationTestRoundTrip<TypeDevis>(2);

    EXPECT_EQ(enumToString(StatutFacture::validee), "StatutFacture.validee");
    EXPECT_EQ(enumToString(TypeReglement::encaissement), "TypeReglement.encaissement");
    EXPECT_EQ(enumToString(StatutDevis::brouillon), "StatutDevis.brouillon");
    EXPECT_EQ(enumName(ModeReglement::carteBancaire), "carteBancaire");
    // "carte" is only the beginning of "carteBancaire", and a partial match counts as unknown.
    EXPECT_EQ(enumFromNameOr("carte", kModeReglementParDefaut), ModeReglement::especes);
    EXPECT_EQ(enumFromNameOr("", kModeReglementParDefaut), ModeReglement::especes);
}

}  // namespace
}  // namespace tavrin::facturation
