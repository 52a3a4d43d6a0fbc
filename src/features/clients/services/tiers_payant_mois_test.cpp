// A pharmacy's month with two payer organisations, through the calls the
// counter and the payer's sheet make on a real file: one payer covers 80 % of
// the medicines by a category rule, the other 70 % of two medicines by
// article rules, and neither covers the sun cream (18 % VAT). Every figure
// is worked out by hand.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/catalogue/models/categorie.h"
#include "features/clients/models/mouvement_compte_client.h"
#include "features/clients/models/regle_couverture.h"
#include "features/clients/models/tiers_payant.h"
#include "features/clients/services/tiers_payant_echeances.h"
#include "features/tresorerie/services/depot_compte_client.h"
#include "features/tresorerie/services/tresorerie_service.h"
#include "features/facturation/services/facturation_service.h"
#include "features/messagerie/services/messaging_service.h"
#include "features/ventes/services/caisse_notices.h"
#include "features/ventes/services/caisse_service.h"
#include "features/ventes/services/ventes_factures_test_fixture.h"

namespace tavrin::testing {
namespace {

using namespace std::chrono_literals;
using facturation::Facture;
using facturation::StatutFacture;
using ventes::Paiement;
using ventes::TypePaiement;
using ventes::Vente;

constexpr const char* kCaissierDuMois = "caissier-1";

class MoisTiersPayantTest : public VentesFactureesTest {
protected:
    void SetUp() override {
        VentesFactureesTest::SetUp();
        settings(false, true);
        treso = std::make_unique<tresorerie::TresorerieService>(*service, *compta);
        treso->creerCompteDefaut();
        // The cash is taken at the cashier's open till, which counts it.
        notices = std::make_unique<ventes::CaisseNotices>(*service, messaging);
        caisse = std::make_unique<ventes::CaisseService>(*service, *treso, *compta, *notices,
                                                         [this] { return std::optional(acteur); });
        brancherAval(caisse.get());
        caisse->ouvrirCaisse(kCaissierDuMois, "Awa", 0);

        service->addCategorie(catalogue::Categorie{.id = "cat_med", .code = "MED", .nom = "Médicaments"});
        service->addCategorie(catalogue::Categorie{.id = "cat_cos", .code = "COS", .nom = "Cosmétiques"});
        produit("para", "cat_med", 1500, 0);
        produit("sirop", "cat_med", 2000, 0);
        produit("creme", "cat_cos", 5900, 18);  // 5 000 and 900 of VAT

        service->addTiersPayant(clients::TiersPayant{.id = "tp_cat", .code = "MS", .nom = "Mutuelle Santé",
                                                     .niveauCouverture = clients::NiveauCouverture::categorie});
        service->addTiersPayant(clients::TiersPayant{.id = "tp_art", .code = "AP", .nom = "Assurance Pro",
                                                     .niveauCouverture = clients::NiveauCouverture::article});
        regle("r1", "tp_cat", "categorie", "cat_med", 0.8);
        regle("r2", "tp_art", "article", "para", 0.7);
        regle("r3", "tp_art", "article", "sirop", 0.7);
        ajouterClients({"cli-1", "cli-2", "cli-3", "cli-4"});
    }
    void TearDown() override {
        brancherAval();
        caisse.reset();
        notices.reset();
        treso.reset();
        VentesFactureesTest::TearDown();
    }

    void produit(const std::string& id, const std::string& categorie, double prix, double tva) {
        catalogue::Article a = article(id);
        a.categorieId = categorie;
        a.nom = id;
        a.prixVente = prix;
        a.tva = tva;
        service->updateArticle(a);
    }
    void regle(std::string id, std::string tiers, std::string niveau, std::string ref, double taux) {
        service->addRegleCouverture(clients::RegleCouverture{.id = std::move(id), .tiersPayantId = std::move(tiers),
                                                             .niveau = std::move(niveau), .refId = std::move(ref),
                                                             .tauxDefaut = taux});
    }
    static ventes::LigneVente ligne(const std::string& articleId, double q) {
        static int n = 0;
        const double prix = articleId == "para" ? 1500 : articleId == "sirop" ? 2000 : 5900;
        return ventes::LigneVente{.id = "l" + std::to_string(++n), .articleId = articleId, .articleNom = articleId,
                                  .quantite = q, .prixUnitaireHT = prix, .tva = articleId == "creme" ? 18.0 : 0.0};
    }
    static Paiement paiement(TypePaiement type, double montant, std::optional<std::string> nomMode = std::nullopt) {
        static int n = 0;
        return Paiement{.id = "p" + std::to_string(++n), .type = type, .nomMode = nomMode, .montant = montant,
                        .date = DateTime::now()};
    }
    Vente vendre(const std::string& clientId, const std::string& tiers, std::vector<ventes::LigneVente> lignes,
                 double partTiers, double especes) {
        clock->advance(1min);
        // The payer of a sale is the one its stored client is covered by.
        auto client = *service->getClientModelById(clientId);
        client.tiersPayantId = tiers;
        service->updateClientModel(client);
        Vente v = ventesService->creerNouvelleVente(kCaissierDuMois, "Awa");
        v.lignes = std::move(lignes);
        v.paiements = {paiement(TypePaiement::avoir, partTiers, "Tiers payant")};
        if (especes > 0) v.paiements.push_back(paiement(TypePaiement::especes, especes));
        v.clientId = clientId;
        v.clientNom = "Client " + clientId;
        v.tiersPayantId = tiers;
        return ventesService->validerVente(v, std::nullopt, kCaissierDuMois, "Awa");
    }
    void deposer(const std::string& clientId, double montant) {
        clock->advance(1min);
        const auto m = clients::MouvementCompteClient::nouveau({.clientId = clientId,
                                                               .type = clients::TypeMouvementCompte::credit,
                                                               .montant = montant,
                                                               .origine = clients::OrigineM::depot,
                                                               .createdBy = std::string(kCaissierDuMois)});
        tresorerie::enregistrerDepotCompteClient(
            *service, tresorerie::DepotCompteClient{.mouvement = m, .mode = TypePaiement::especes, .nomMode = "Espèces"});
    }
    Facture factureDe(const Vente& v) {
        for (const auto& f : fs->getFacturesByOrigineId(v.id))
            if (f.numero == v.reference) return f;
        ADD_FAILURE() << "no invoice for " << v.reference;
        return {};
    }
    Facture globale(const std::string& tiers, const Vente& v) {
        const auto f = clients::creerFactureGlobaleTiersPayant(
            *service, *fs, clients::FactureGlobaleDemande{.tiersPayantId = tiers, .venteIds = {v.id},
                                                          .dateEcheance = DateTime::now() + 720h});
        if (!f) ADD_FAILURE() << "no global invoice for " << v.reference;
        return f.value_or(Facture{});
    }
    // Each line as description head, quantity and line total.
    struct Ligne {
        std::string article;
        double quantite, total;
    };
    static std::vector<Ligne> lignesDe(const Facture& f) {
        std::vector<Ligne> out;
        for (const auto& l : f.lignes)
            out.push_back({l.description.substr(0, l.description.find(' ')), l.quantite, l.quantite * l.prixUnitaireHT});
        return out;
    }

    MessagingService messaging{MessagingService::Options{"http://127.0.0.1:1", "X", std::chrono::seconds(1)}};
    std::unique_ptr<tresorerie::TresorerieService> treso;
    std::unique_ptr<ventes::CaisseNotices> notices;
    std::unique_ptr<ventes::CaisseService> caisse;
};

TEST_F(MoisTiersPayantTest, EachInvoiceBillsEachLineAtItsOwnShareAndADepositSettlesWhatItPaid) {
    // 2 Paracétamol (3 000, 80 % covered: 2 400) and the cream (5 900, not covered).
    const Vente v1 = vendre("cli-1", "tp_cat", {ligne("para", 2), ligne("creme", 1)}, 2400, 600 + 5900);
    // A syrup and a Paracétamol (3 500 at 70 %: 2 450) and the cream.
    const Vente v2 = vendre("cli-2", "tp_art", {ligne("sirop", 1), ligne("para", 1), ligne("creme", 1)}, 2450,
                            600 + 450 + 5900);

    struct CasClient {
        const Vente* vente;
        std::vector<double> lignesHT;  // each line at what the client pays of it, before VAT
    };
    for (const auto& c : {CasClient{&v1, {600, 5000}}, CasClient{&v2, {600, 450, 5000}}}) {
        SCOPED_TRACE(c.vente->reference);
        const Facture f = factureDe(*c.vente);
        ASSERT_EQ(f.lignes.size(), c.lignesHT.size());
        for (std::size_t i = 0; i < f.lignes.size(); ++i)
            EXPECT_NEAR(f.lignes[i].quantite * f.lignes[i].prixUnitaireHT, c.lignesHT[i], 0.01) << i;
        // The uncovered cream keeps its whole tax, as the ticket prints it.
        EXPECT_NEAR(f.totalTVA(), 900, 0.01);
        EXPECT_NEAR(f.totalTTC(), c.vente->partClient(), 0.01);
        EXPECT_EQ(f.statut, StatutFacture::payee);
    }

    // Each payer's global invoice lists only the lines it covers, each at its share.
    struct CasTiers {
        const char* tiers;
        const Vente* vente;
        std::vector<std::pair<std::string, double>> lignes;  // article, line total
        double total;
    };
    for (const auto& c : {CasTiers{"tp_cat", &v1, {{"para", 2400}}, 2400},
                          CasTiers{"tp_art", &v2, {{"sirop", 1400}, {"para", 1050}}, 2450}}) {
        SCOPED_TRACE(c.tiers);
        const Facture g = globale(c.tiers, *c.vente);
        const auto lignes = lignesDe(g);
        ASSERT_EQ(lignes.size(), c.lignes.size());
        for (std::size_t i = 0; i < lignes.size(); ++i) {
            EXPECT_EQ(lignes[i].article, c.lignes[i].first);
            EXPECT_NEAR(lignes[i].total, c.lignes[i].second, 0.01);
        }
        EXPECT_NEAR(g.totalTTC(), c.total, 0.01);
        EXPECT_NEAR(g.totalTVA(), 0, 1e-9);
    }
    EXPECT_FALSE(clients::creerFactureGlobaleTiersPayant(
        *service, *fs, clients::FactureGlobaleDemande{.tiersPayantId = "tp_cat", .venteIds = {v1.id}}))
        << "a sale is invoiced to its payer once";

    // An advance of 10 000, then a covered sale of 13 400 (payer 6 000)
    // where the client hands in 2 400: the 5 000 left comes out of the
    // advance, which keeps 5 000.
    deposer("cli-3", 10000);
    const Vente v3 = vendre("cli-3", "tp_cat", {ligne("para", 5), ligne("creme", 1)}, 6000, 2400);
    EXPECT_NEAR(service->getClientModelById("cli-3")->solde, 5000, 0.01);
    Facture f3 = factureDe(v3);
    EXPECT_NEAR(f3.montantRestant(), 0, 0.01);
    EXPECT_EQ(f3.statut, StatutFacture::payee);

    // A sale that leaves 500 owing, then a deposit of 500 that pays it.
    const Vente v4 = vendre("cli-4", "tp_cat", {ligne("para", 2)}, 2400, 100);
    EXPECT_NEAR(factureDe(v4).montantRestant(), 500, 0.01);
    deposer("cli-4", 500);
    EXPECT_NEAR(service->getClientModelById("cli-4")->solde, 0, 0.01);
    const Facture f4 = factureDe(v4);
    EXPECT_NEAR(f4.montantRestant(), 0, 0.01);
    EXPECT_EQ(f4.statut, StatutFacture::payee);

    // Nothing of the clients' invoices is awaited any more: only the two
    // payers' global invoices, each counted beside its amount.
    const auto stats = fs->getFacturationStats();
    EXPECT_NEAR(stats.at("montantEnAttente"), 2400 + 2450, 0.01);
    EXPECT_EQ(stats.at("nbFacturesEnAttente"), 2);

    // A second deposit finds no invoice left to settle: it stays on the account.
    deposer("cli-4", 1000);
    EXPECT_NEAR(service->getClientModelById("cli-4")->solde, 1000, 0.01);
    EXPECT_NEAR(fs->getFacturationStats().at("montantEnAttente"), 2400 + 2450, 0.01);
}

}  // namespace
}  // namespace tavrin::testing
