/*
 * Checks the invoicing operations against the fixture's server, which hands out documents set by a
 * test and records the requests it receives. The tests cover refused writes, the choice between
 * invoices sharing an id, and the separation of invoicing quotes from sales quotes. Sales
 * operations built on the same core stand beside the invoicing ones where both are compared.
 */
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

// The add, update and delete of one kind on ops, each as a call of its own.
template <class Ops, class R>
std::vector<std::function<void()>> fltEcrituresDe(Ops& ops, void (Ops::*add)(const R&),
                                                  void (Ops::*update)(const R&),
                                                  void (Ops::*remove)(const std::string&)) {
    // Only the id is filled in, so the refusal is expected whatever the other fields hold.
    R r;
    r.id = "x1";
    // The record and member pointers are copied into the closures but ops is captured by
    // reference, so the calls must run while ops is alive.
    return {[&ops, add, r] { (ops.*add)(r); }, [&ops, update, r] { (ops.*update)(r); },
            [&ops, remove] { (ops.*remove)("x1"); }};
}

// A client machine writes none of these kinds whole: each write is refused
// before anything reaches the server.
TEST_F(FacturationLanTest, WholeRecordWritesAreRefusedWithoutARequest) {
    using F = LanFacturationOperations;
    LanVentesOperations ventes{core};
    // Makes the final check count only requests sent from here on.
    server.clearRequests();
    // Nine rows of three calls give 27 writes. Due dates take two rows because the helper accepts
    // one delete method and they have two.
    const std::vector<std::vector<std::function<void()>>> kinds = {
        fltEcrituresDe(ops, &F::addFacture, &F::updateFacture, &F::deleteFacture),
        fltEcrituresDe(ops, &F::addDevisFacturation, &F::updateDevisFacturation, &F::deleteDevisFacturation),
        fltEcrituresDe(ops, &F::addTaxe, &F::updateTaxe, &F::deleteTaxe),
        fltEcrituresDe(ops, &F::addConditionPaiement, &F::updateConditionPaiement, &F::deleteConditionPaiement),
        fltEcrituresDe(ops, &F::addEcheance, &F::updateEcheance, &F::deleteEcheancesByFactureId),
        fltEcrituresDe(ops, &F::addEcheance, &F::updateEcheance, &F::deleteEcheance),
        fltEcrituresDe(ops, &F::addReglement, &F::updateReglement, &F::deleteReglement),
        fltEcrituresDe(ops, &F::addAvoir, &F::updateAvoir, &F::deleteAvoir),
        fltEcrituresDe(ventes, &LanVentesOperations::addDevis, &LanVentesOperations::updateDevis,
                       &LanVentesOperations::deleteDevis),
    };
    for (std::size_t k = 0; k < kinds.size(); ++k)
        for (std::size_t i = 0; i < kinds[k].size(); ++i) {
            // ADD_FAILURE does not end the test, so one accepted write still lets the remaining
            // ones run.
            try {
                kinds[k][i]();
                ADD_FAILURE() << "write " << i << " of kind " << k << " went through";
            } catch (const LanWriteError& e) {
                // Only the start of the message is compared; what follows it is left free.
                EXPECT_TRUE(std::string(e.what()).starts_with("Cette modification passe par le serveur : "))
                    << k << "/" << i;
            }
        }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(FacturationLanTest, TheFirstOfTwoInvoicesOfOneIdIsFound) {
    Json deux = Json::array({facturation::Facture{.id = "f1"}.toJson(), facturation::Facture{.id = "f1"}.toJson()});
    // Only the first record gets this number, which tells the two apart.
    deux[0]["numero"] = "FAC-1";
    server.setDocument("factures.json", Json{{"factures", deux}});
    EXPECT_EQ(ops.getFactureById("f1")->numero, "FAC-1");
}

TEST_F(FacturationLanTest, InvoicingQuotesAndSalesQuotesAreDifferentDocuments) {
    LanVentesOperations ventes{core};
    server.setDocument("devis_facturation.json",
                       Json{{"devis_facturation", Json::array({facturation::Devis{.id = "q1"}.toJson()})}});
    EXPECT_TRUE(ventes.getDevis().empty());
    // Shows the document was really served, so the empty sales list above is not due to missing
    // data.
    EXPECT_EQ(ops.getAllDevisFacturation().size(), 1u);
}

}  // namespace
}  // namespace tavrin
