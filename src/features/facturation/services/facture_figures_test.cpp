// An invoice as the server machine stores it, asked over HTTP: a supplier's
// invoice needs the purchases' invoice right, and the number is the server's.
#include <gtest/gtest.h>

#include "core/services/lan_operations.h"
#include "features/facturation/services/facturation_lan_operations.h"
#include "lan_figures_site.h"

namespace tavrin::testing {
namespace {

using facturation::CategorieFacture;
using facturation::Facture;

// Wraps one invoice under the key "facture", the body each request in the test sends. Its single
// line has a quantity of 1, so the price given is also the line's amount. The number is a proposal
// from the client side: the test checks that this very value is not the one stored.
Json factureDe(const std::string& id, CategorieFacture categorie, double montant) {
    return Json{{"facture", Facture{.id = id, .numero = "FAC-2020-0001", .categorie = categorie, .clientId = "f-1",
                                    .clientNom = "Sodeco", .dateFacture = DateTime::now(),
                                    .dateEcheance = DateTime::now(),
                                    .lignes = {facturation::LigneFacture{.id = "l", .description = "Fournitures",
                                                                         .quantite = 1, .prixUnitaireHT = montant}}}
                                .toJson()}};
}

TEST(FactureFigures, ASuppliersInvoiceNeedsThePurchasesRightAndTheNumberIsTheServers) {
    FiguresSite site;
    facturation::registerFacturationLanOperations(LanOperationRegistry::instance());
    // The two accounts share the right to create invoices and differ only by the purchases' one,
    // so a different answer to the same supplier's invoice comes from that right.
    site.account("u-fac", "facturier", users::PermissionMap{{"facturation_devis", {"creer_facture"}}});
    site.account("u-ach", "acheteur",
                 users::PermissionMap{{"facturation_devis", {"creer_facture"}}, {"achat", {"enregistrer_facture"}}});

    const auto refus = site.ask("facturier", facturation::kOpCreerFacture,
                                factureDe("f-fourn", CategorieFacture::fournisseur, 3'000'000));
    EXPECT_EQ(refus.status, 422) << refus.body.dump();
    EXPECT_NE(refus.reason.find("permission"), std::string::npos) << refus.reason;
    // A refusal leaves nothing behind: the loop below then creates an invoice under this same id
    // from the other account.
    EXPECT_FALSE(site.db.getFactureById("f-fourn"));

    for (const auto& [qui, id, categorie] : {std::tuple{"facturier", "f-client", CategorieFacture::client},
                                             std::tuple{"acheteur", "f-fourn", CategorieFacture::fournisseur}}) {
        SCOPED_TRACE(id);
        ASSERT_EQ(site.ask(qui, facturation::kOpCreerFacture, factureDe(id, categorie, 1000)).status, 200);
        const auto stockee = site.db.getFactureById(id);
        // Asserted, not expected: the test must stop here when nothing was stored, since the next
        // lines read through the optional.
        ASSERT_TRUE(stockee);
        EXPECT_NE(stockee->numero, "FAC-2020-0001");
        EXPECT_EQ(stockee->statut, facturation::StatutFacture::brouillon);
    }
}

}  // namespace
}  // namespace tavrin::testing
