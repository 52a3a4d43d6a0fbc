#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/repository/data_repository_facturation_lan.h"
#include "core/repository/data_repository_ventes_lan.h"
#include "lan_operations_fixture.h"
#include "platform/plugins/secure_key_store.h"
#include "platform/preferences.h"
#include "temp_dir.h"

namespace tavrin {
namespace {

class FacturationLanTest : public testing::LanOperationsTest<LanFacturationOperations> {};

// A client machine writes none of these kinds whole: each write is refused
// before anything reaches the server.
TEST_F(FacturationLanTest, WholeRecordWritesAreRefusedWithoutARequest) {
    server.clearRequests();
    const std::vector<std::function<void()>> ecritures = {
        [&] { ops.addFacture({.id = "f1"}); },
        [&] { ops.updateFacture({.id = "f1"}); },
        [&] { ops.deleteFacture("f1"); },
        [&] { ops.addDevisFacturation({.id = "q1"}); },
        [&] { ops.updateDevisFacturation({.id = "q1"}); },
        [&] { ops.deleteDevisFacturation("q1"); },
        [&] { ops.addTaxe({.id = "t1"}); },
        [&] { ops.updateTaxe({.id = "t1"}); },
        [&] { ops.deleteTaxe("t1"); },
        [&] { ops.addConditionPaiement({.id = "c1"}); },
        [&] { ops.updateConditionPaiement({.id = "c1"}); },
        [&] { ops.deleteConditionPaiement("c1"); },
        [&] { ops.addEcheance({.id = "e1", .factureId = "f1"}); },
        [&] { ops.updateEcheance({.id = "e1", .factureId = "f1"}); },
        [&] { ops.deleteEcheance("e1"); },
        [&] { ops.deleteEcheancesByFactureId("f1"); },
        [&] { ops.addReglement({.id = "r1"}); },
        [&] { ops.updateReglement({.id = "r1"}); },
        [&] { ops.deleteReglement("r1"); },
        [&] { ops.addAvoir({.id = "a1"}); },
        [&] { ops.updateAvoir({.id = "a1"}); },
        [&] { ops.deleteAvoir("a1"); },
    };
    LanVentesOperations ventes{core};
    const std::vector<std::function<void()>> devis = {
        [&] { ventes.addDevis({.id = "d1"}); },
        [&] { ventes.updateDevis({.id = "d1"}); },
        [&] { ventes.deleteDevis("d1"); },
    };
    for (const auto* liste : {&ecritures, &devis})
        for (std::size_t i = 0; i < liste->size(); ++i) {
            try {
                (*liste)[i]();
                ADD_FAILURE() << "write " << i << " went through";
            } catch (const LanWriteError& e) {
                EXPECT_TRUE(std::string(e.what()).starts_with("Cette modification passe par le serveur : ")) << i;
            }
        }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(FacturationLanTest, TheFirstOfTwoInvoicesOfOneIdIsFound) {
    Json deux = Json::array({facturation::Facture{.id = "f1"}.toJson(), facturation::Facture{.id = "f1"}.toJson()});
    deux[0]["numero"] = "FAC-1";
    server.setDocument("factures.json", Json{{"factures", deux}});
    EXPECT_EQ(ops.getFactureById("f1")->numero, "FAC-1");
}

TEST_F(FacturationLanTest, InvoicingQuotesAndSalesQuotesAreDifferentDocuments) {
    LanVentesOperations ventes{core};
    server.setDocument("devis_facturation.json",
                       Json{{"devis_facturation", Json::array({facturation::Devis{.id = "q1"}.toJson()})}});
    EXPECT_TRUE(ventes.getDevis().empty());
    EXPECT_EQ(ops.getAllDevisFacturation().size(), 1u);
}

}  // namespace
}  // namespace tavrin
