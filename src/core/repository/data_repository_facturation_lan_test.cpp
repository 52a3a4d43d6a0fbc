#include <gtest/gtest.h>

#include "core/repository/data_repository_facturation_lan.h"
#include "core/repository/data_repository_ventes_lan.h"
#include "lan_operations_fixture.h"
#include "platform/plugins/secure_key_store.h"
#include "platform/preferences.h"
#include "temp_dir.h"

namespace tavrin {
namespace {

class FacturationLanTest : public testing::LanOperationsTest<LanFacturationOperations> {};

TEST_F(FacturationLanTest, DueDatesOfAnInvoiceGoInOneSave) {
    for (const char* id : {"e1", "e2", "e3"}) ops.addEcheance({.id = id, .factureId = "f1"});
    ops.addEcheance({.id = "e4", .factureId = "f2"});
    server.clearRequests();
    ops.deleteEcheancesByFactureId("f1");
    EXPECT_EQ(server.requests("PUT").size(), 1u);
    const auto left = ops.getAllEcheances();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].id, "e4");
    ops.deleteEcheancesByFactureId("sans-echeance");
    EXPECT_EQ(ops.getAllEcheances().size(), 1u);
}

TEST_F(FacturationLanTest, InvoicesKeepOnePerIdAndTheFirstOfTwoIsFound) {
    server.setDocument("factures.json", Json{{"factures", Json::array({facturation::Facture{.id = "f1"}.toJson(),
                                                                       facturation::Facture{.id = "f1"}.toJson()})}});
    Json first = server.document("factures.json")->at("factures");
    first[0]["numero"] = "FAC-1";
    server.setDocument("factures.json", Json{{"factures", first}});
    EXPECT_EQ(ops.getFactureById("f1")->numero, "FAC-1");
    ops.addFacture({.id = "f1", .numero = "FAC-2"});
    EXPECT_EQ(server.document("factures.json")->at("factures"), first);
}

TEST_F(FacturationLanTest, InvoicingQuotesAndSalesQuotesAreDifferentDocuments) {
    LanVentesOperations ventes{core};
    ops.addDevisFacturation({.id = "q1"});
    EXPECT_TRUE(ventes.getDevis().empty());
    EXPECT_EQ(ops.getAllDevisFacturation().size(), 1u);
    EXPECT_EQ(server.requests("PUT").at(0).path, "/tavrin_erp/col:devis_facturation.json");
}

}  // namespace
}  // namespace tavrin
