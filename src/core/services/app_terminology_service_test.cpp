/*
 * Saves labels in a test database, loads them into the terminology service and checks the lookups,
 * the fallbacks and the change counter.
 */
#include "core/services/app_terminology_service.h"

#include <gtest/gtest.h>

#include "database_service_fixture.h"

namespace tavrin {
namespace {

// The service under test is the process-wide instance, so its labels and counter carry over from
// one test to the next. Each test loads its own labels before it looks anything up.
class AppTerminologyServiceTest : public testing::DatabaseServiceTest {
protected:
    AppTerminologyService& terms = AppTerminologyService::instance();
};

TEST_F(AppTerminologyServiceTest, AnswersStoredTermsAndFallsBackOtherwise) {
    service->saveModuleLabels({
        {"facturation_devis", {{"singular", "Pro-forma"}, {"title", "Pro-formas"}}},
        {"crm_clients", {{"singular", ""}, {"title", "Patients"}}},
    });
    terms.initialize(*service);

    EXPECT_EQ(terms.singular("facturation_devis", "facture"), "Pro-forma");
    EXPECT_EQ(terms.pluralLower("facturation_devis", "factures"), "pro-formas");
    EXPECT_EQ(terms.singular("crm_clients", "Client"), "Client");  // an empty term counts as none
    EXPECT_EQ(terms.plural("crm_clients", "Clients"), "Patients");
    // No label is saved for this module, so the fallback is used, and its accented capital must be
    // lowered too.
    EXPECT_EQ(terms.singularLower("catalogue", "Étiquette"), "étiquette");
    EXPECT_EQ(terms.plural("catalogue", "Articles"), "Articles");
}

TEST_F(AppTerminologyServiceTest, EveryLoadRaisesTheCounterAndAClientKeepsTheFallbacks) {
    service->saveModuleLabels({{"catalogue", {{"singular", "Produit"}}}});
    std::vector<int> told;
    auto sub = terms.changeCounter().addListener([&](int v) { told.push_back(v); });
    // Earlier tests may have raised the counter, so the expected values are counted from here.
    const int before = terms.changeCounter().value();
    terms.initialize(*service);
    terms.initialize(*service);
    EXPECT_EQ(told, (std::vector<int>{before + 1, before + 2}));
    EXPECT_EQ(terms.singular("catalogue", "Article"), "Produit");

    // The saved "Produit" no longer shows once the machine is a client, and this third load still
    // notifies the listener.
    becomeClient();
    terms.initialize(*service);
    EXPECT_EQ(terms.singular("catalogue", "Article"), "Article");
    EXPECT_EQ(told.size(), 3u);
}

}  // namespace
}  // namespace tavrin
