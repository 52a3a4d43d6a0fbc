// The treasury's figures as the server machine keeps them, asked over HTTP by
// accounts holding only each operation's right: validated operations are
// never rewritten, a payment id is one settlement, a transfer moves money
// from its source to its destination, a cash-in pays a client's invoice, and
// a cancelled settlement takes its money back out of the account.
#include <gtest/gtest.h>

#include "compte_tresorerie_ouvert.h"
#include "core/services/lan_operations.h"
#include "features/facturation/services/facturation_lan_operations.h"
#include "features/tresorerie/services/tresorerie_lan_operations.h"
#include "features/tresorerie/services/tresorerie_service.h"
#include "lan_figures_site.h"

namespace tavrin::testing {
namespace {

using facturation::CategorieFacture;
using facturation::Facture;
using tresorerie::OperationTresorerie;
using tresorerie::StatutOperation;

// A bank and a cash account at 100 000 each, a validated withdrawal of 25 000
// from the bank, two client invoices and a supplier one of 10 000 each.
struct SiteDeLaTresorerie : FiguresSite {
    SiteDeLaTresorerie() {
        tresorerie::registerTresorerieLanOperations(LanOperationRegistry::instance());
        facturation::registerFacturationLanOperations(LanOperationRegistry::instance());
        account("u-caisse", "caissiere", users::PermissionMap{{"tresorerie", {"enregistrer_encaissement"}}});
        account("u-compta", "comptable", users::PermissionMap{{"tresorerie", {"creer_operation"}}});
        account("u-treso", "tresorier", users::PermissionMap{{"tresorerie", {"gerer_comptes"}}});
        account("u-fact", "facturiere", users::PermissionMap{{"facturation_devis", {"annuler_reglement"}}});
        for (const auto& [id, type] : {std::pair{"BQ", tresorerie::TypeCompte::banque},
                                       std::pair{"CA", tresorerie::TypeCompte::caisse}}) {
            tresorerie::CompteTresorerie c;
            c.id = id;
            c.numero = std::string(id) + "-001";
            c.nom = std::string("Compte ") + id;
            c.type = type;
            c.soldeInitial = 100000;
            c.soldeCourant = 100000;
            tavrin::testing::ouvrirCompteTresorerie(db, c);
        }
        // Validated as the treasury validates it: its balance and its entry together.
        tresorerie::TresorerieService(db, compta, {.facturation = &fs})
            .addOperation(operation("op-v", tresorerie::TypeOperation::sortie, 25000, StatutOperation::validee));
        // Entered as drafts and validated by the site's administrator, who
        // then leaves: each request below acts under its own account.
        users.setCurrentUser(users::User{.id = "u-admin", .username = "admin", .isAdmin = true});
        for (const auto& [id, categorie] : {std::pair{"fac-1", CategorieFacture::client},
                                            std::pair{"fac-2", CategorieFacture::client},
                                            std::pair{"fac-f", CategorieFacture::fournisseur}}) {
            fs.addFacture(Facture{.id = id, .numero = std::string("N-") + id, .categorie = categorie,
                                  .clientId = "cli-1", .clientNom = "Awa", .dateFacture = DateTime::now(),
                                  .dateEcheance = DateTime::now().add(std::chrono::hours(24 * 30)),
                                  .lignes = {facturation::LigneFacture{.id = "l", .description = "Service",
                                                                       .quantite = 1, .prixUnitaireHT = 10000}}});
            fs.validerFacture(id, "u-admin", "Admin");
        }
        users.logout();
    }

    static OperationTresorerie operation(const std::string& id, tresorerie::TypeOperation type, double montant,
                                         StatutOperation statut) {
        return OperationTresorerie{.id = id, .numero = "OPT-" + id, .type = type,
                                   .categorie = tresorerie::CategorieOperation::autreSortie, .compteId = "BQ",
                                   .compteNom = "Compte BQ", .dateOperation = DateTime::now(), .montant = montant,
                                   .libelle = "Frais " + id, .statut = statut};
    }

    FiguresAnswer encaisser(const char* facture, const char* idPaiement, double montant) {
        return ask("caissiere", tresorerie::kOpEnregistrerPaiement,
                   Json{{"encaissement", true}, {"compteId", "BQ"}, {"factureId", facture}, {"mode", "virement"},
                        {"montant", montant}, {"idPaiement", idPaiement}});
    }
    double solde(const char* compte) { return db.getCompteTresorerieById(compte)->soldeCourant; }
    double regle(const char* facture) { return db.getFactureById(facture)->montantRegle; }
};

TEST(TresorerieFigures, EachFigureOfTheTreasuryIsTheServersWhateverTheRequestSays) {
    SiteDeLaTresorerie site;
    ASSERT_EQ(site.encaisser("fac-1", "pay-1", 5000).status, 200);
    // 100 000 - 25 000 + 5 000.
    EXPECT_DOUBLE_EQ(site.solde("BQ"), 80000);

    expectRefused(site.encaisser("fac-2", "pay-1", 1), "Ce paiement est déjà enregistré sur une autre facture");
    expectRefused(site.encaisser("fac-f", "pay-2", 1000), "Cette facture n'est pas une facture client");
    OperationTresorerie reecrite = site.operation("op-v", tresorerie::TypeOperation::entree, 1, StatutOperation::brouillon);
    expectRefused(site.ask("comptable", tresorerie::kOpAjouterOperation, Json{{"operation", reecrite.toJson()}}),
                  "Cette opération de trésorerie existe déjà");
    EXPECT_DOUBLE_EQ(site.regle("fac-1"), 5000);
    EXPECT_DOUBLE_EQ(site.regle("fac-2"), 0);
    EXPECT_DOUBLE_EQ(site.regle("fac-f"), 0);
    EXPECT_DOUBLE_EQ(site.db.getReglementById("reg_pay-1")->montant, 5000);
    const auto validee = *site.db.getOperationTresorerieById("op-v");
    EXPECT_EQ(validee.statut, StatutOperation::validee);
    EXPECT_DOUBLE_EQ(validee.montant, 25000);
    EXPECT_DOUBLE_EQ(site.solde("BQ"), 80000);

    // A hand entry is numbered by the server.
    OperationTresorerie saisie = site.operation("op-s", tresorerie::TypeOperation::sortie, 300, StatutOperation::brouillon);
    saisie.numero = "OPT-2020-000001";
    ASSERT_EQ(site.ask("comptable", tresorerie::kOpAjouterOperation, Json{{"operation", saisie.toJson()}}).status, 200);
    const std::string numero = site.db.getOperationTresorerieById("op-s")->numero;
    EXPECT_NE(numero, "OPT-2020-000001");
    EXPECT_TRUE(numero.starts_with("OPT-")) << numero;

    // A transfer request entered as money coming in, at a negative amount.
    OperationTresorerie demande = site.operation("op-t", tresorerie::TypeOperation::entree, -50000, StatutOperation::brouillon);
    demande.categorie = tresorerie::CategorieOperation::virement;
    demande.compteDestinationId = "CA";
    site.db.addOperationTresorerie(demande);
    ASSERT_EQ(site.ask("tresorier", tresorerie::kOpApprouverVirement, Json{{"demande", demande.toJson()}}).status, 200);
    EXPECT_DOUBLE_EQ(site.solde("BQ"), 30000);
    EXPECT_DOUBLE_EQ(site.solde("CA"), 150000);

    // The settlement cancelled: its cash-in leaves the bank account.
    ASSERT_EQ(site.ask("facturiere", facturation::kOpAnnulerReglement, Json{{"reglementId", "reg_pay-1"}}).status, 200);
    EXPECT_EQ(site.db.getOperationTresorerieById("op_pay-1")->statut, StatutOperation::annulee);
    EXPECT_DOUBLE_EQ(site.solde("BQ"), 25000);
    EXPECT_DOUBLE_EQ(site.regle("fac-1"), 0);
}

}  // namespace
}  // namespace tavrin::testing
