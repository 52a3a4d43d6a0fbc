#include "features/ventes/models/commande.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/clock.h"

namespace tavrin::ventes {
namespace {

LigneVente commandeTestLigne(double quantite, double prix, double remise = 0, double tva = 18) {
    return LigneVente{.id = "l", .articleId = "a", .articleCode = "C", .articleNom = "Article",
                      .quantite = quantite, .prixUnitaireHT = prix, .tva = tva, .remise = remise};
}

Commande commandeTestCommande(std::vector<LigneVente> lignes = {}, StatutCommande statut = StatutCommande::brouillon) {
    return Commande{.id = "c1", .reference = "CMD-1", .dateCreation = DateTime::utc(2024, 4, 2, 10),
                    .lignes = std::move(lignes), .statut = statut, .createdBy = "u1", .createdByName = "Awa",
                    .createdAt = DateTime::utc(2024, 4, 2, 10)};
}

TEST(CommandeTest, DepositCountsAsPaid) {
    auto c = commandeTestCommande({commandeTestLigne(3, 10, 10)});
    c.remiseGlobale = 20;
    EXPECT_DOUBLE_EQ(c.sousTotal(), 27);
    // The discount is money: 5.4 counts as 5 francs.
    EXPECT_DOUBLE_EQ(c.remiseMontant(), 5);
    EXPECT_DOUBLE_EQ(c.montantHT(), 22);
    EXPECT_TRUE(c.estVisibleDansOngletCommandes());
    c.paiements = {Paiement{.id = "p", .montant = 10, .date = DateTime::utc(2024, 4, 2)}};
    c.acompteVerse = 12;
    EXPECT_NEAR(c.resteAPayer(), 0, 1e-12);
    EXPECT_TRUE(c.estPayee());
    EXPECT_FALSE(c.estVisibleDansOngletCommandes());  // paid orders leave the tab

    auto trop = commandeTestCommande({commandeTestLigne(1, 10)});
    trop.acompteVerse = 15;
    EXPECT_DOUBLE_EQ(trop.resteAPayer(), -5);
    EXPECT_TRUE(trop.estPayee());
    EXPECT_FALSE(trop.estVisibleDansOngletCommandes());

    struct Case {
        double prix;
        bool payee;
    };
    // A price counts in the whole francs shown: below half a franc, nothing is due.
    for (const Case& k : {Case{0.4, true}, Case{0.5, false}, Case{std::nan(""), false}})
        EXPECT_EQ(commandeTestCommande({commandeTestLigne(1, k.prix)}).estPayee(), k.payee) << k.prix;

    auto totale = commandeTestCommande({commandeTestLigne(2, 59)});
    totale.remiseGlobale = 100;
    EXPECT_EQ(totale.montantHT(), 0);
    EXPECT_EQ(totale.montantTVA(), 0);
    EXPECT_EQ(totale.toJson()["montantTTC"].get<double>(), 0);
    totale.remiseGlobale = 0;
    EXPECT_DOUBLE_EQ(totale.montantTVA(), 18);
}

TEST(CommandeTest, StatusPredicates) {
    const auto vide = commandeTestCommande();
    EXPECT_EQ(vide.sousTotal(), 0);
    EXPECT_EQ(vide.nombreArticles(), 0);
    EXPECT_FALSE(vide.peutEtreConfirmee());
    EXPECT_FALSE(vide.reserveStock());

    struct Case {
        StatutCommande statut;
        bool reserve, confirmable, visible;
    };
    const std::vector<Case> cases = {
        {StatutCommande::brouillon, true, true, true},
        {StatutCommande::confirmee, true, false, true},
        {StatutCommande::livree, true, false, true},
        {StatutCommande::enAttenteDestockage, true, false, true},
        {StatutCommande::facturee, false, false, false},
        {StatutCommande::annulee, false, false, false},
    };
    for (const auto& k : cases) {
        const auto c = commandeTestCommande({commandeTestLigne(2.7, 10), commandeTestLigne(std::nan(""), 1)}, k.statut);
        EXPECT_EQ(c.reserveStock(), k.reserve) << enumToString(k.statut);
        EXPECT_EQ(c.peutEtreConfirmee(), k.confirmable) << enumToString(k.statut);
        EXPECT_EQ(c.estVisibleDansOngletCommandes(), k.visible) << enumToString(k.statut);
        EXPECT_EQ(c.nombreArticles(), 2);  // the line without a quantity counts 0
    }
}

TEST(CommandeTest, JsonReadingCases) {
    Clock::setInstance(std::make_shared<ManualClock>(DateTime::utc(2024, 5, 1, 12)));
    const Json base = Json::parse(R"({"id":"c1","reference":"R","dateCreation":"2024-04-02T10:00:00"})");
    {
        const Commande c = Commande::fromJson(base);
        EXPECT_EQ(c.stepId, "");
        EXPECT_EQ(c.entrepotId, "");
        EXPECT_EQ(c.entrepotNom, "");
        EXPECT_EQ(c.createdByName, "Inconnu");
        EXPECT_EQ(c.typeCommandeId, "surPlace");
        EXPECT_EQ(c.createdAt, DateTime::utc(2024, 5, 1, 12).toLocal());
        EXPECT_FALSE(c.dateCreation.isUtc());
        EXPECT_TRUE(c.modifications.empty());
    }
    struct Case {
        const char* patch;
        bool ok;
    };
    const std::vector<Case> cases = {
        {R"({"statut":"expediee"})", true},
        {R"({"updatedAt":"pas une date"})", true},
        {R"({"updatedAt":5})", false},
        {R"({"dateConfirmation":"pas une date"})", false},
        {R"({"preparedAt":"x"})", false},
        {R"({"createdAt":"x"})", false},
        {R"({"dateCreation":null})", false},
        {R"({"clientId":3})", false},
        {R"({"pointsFideliteGagnes":2.0})", false},
        {R"({"nombreCouverts":4.0})", false},
        {R"({"nombreCouverts":4})", true},
        {R"({"lignes":{"a":1}})", false},
        {R"({"typeLivraison":3, "typeCommandeId":"livraison"})", false},  // checked even when unused
        {R"({"modifications":[1]})", false},
        {R"({"modifications":[{"userId":"u","userName":"A","date":"2024-01-01","extra":[1,2.0]}]})", true},
        {R"({"acompteVerse":5})", true},
    };
    for (const auto& k : cases) {
        Json j = base;
        j.merge_patch(Json::parse(k.patch));
        if (k.ok)
            EXPECT_NO_THROW(Commande::fromJson(j)) << k.patch;
        else
            EXPECT_THROW(Commande::fromJson(j), JsonReadError) << k.patch;
    }
    {
        Json j = base;
        j["statut"] = "expediee";
        j["typeLivraison"] = "livraison";
        j["updatedAt"] = "pas une date";
        const Commande c = Commande::fromJson(j);
        EXPECT_EQ(c.statut, StatutCommande::brouillon);
        EXPECT_EQ(c.typeCommandeId, "livraison");
        EXPECT_FALSE(c.updatedAt);
        const Json back = c.toJson();
        EXPECT_EQ(back["typeCommandeId"], "livraison");
        EXPECT_EQ(back["typeLivraison"], "livraison");
        EXPECT_TRUE(back["clientId"].is_null());
        EXPECT_TRUE(back.contains("clientId"));
    }
    Clock::setInstance(nullptr);
}

TEST(CommandeTest, JsonRoundTripAndCopy) {
    auto c = commandeTestCommande({commandeTestLigne(2, 5)}, StatutCommande::prete);
    c.stepId = "__wf_step__:x";
    c.notesLivraison = "__wf_step__:livree\nsonner deux fois";
    c.typeCommandeId = "emporter";
    c.tableId = "t4";
    c.tableNom = "Table 4";
    c.salleNom = "Terrasse";
    c.nombreCouverts = 3;
    c.entrepotId = "w1";
    c.entrepotNom = "Dépôt";
    c.mouvementDestockageId = "m1";
    c.notes = "n";
    c.dateLivraisonPrevue = DateTime::local(2024, 4, 3, 12);
    c.updatedAt = DateTime::utc(2024, 4, 2, 11);
    c.modifications = {Json::parse(R"({"userId":"u1","userName":"Awa","date":"2024-04-02T10:30:00.000"})")};
    c.paiements = {Paiement{.id = "p", .type = TypePaiement::cb, .nomMode = "Visa", .montant = 4,
                            .date = DateTime::utc(2024, 4, 2)}};
    const Json j = c.toJson();
    EXPECT_EQ(j.size(), 47u);
    EXPECT_EQ(Commande::fromJson(Json::parse(j.dump())), c);

    const auto detachee = c.copyWith({.notes = std::nullopt, .tableId = std::optional<std::string>{}});
    EXPECT_FALSE(detachee.tableId);
    EXPECT_EQ(detachee.tableNom, "Table 4");
    EXPECT_EQ(detachee.notes, "n");
    const auto confirmee = c.copyWith({.statut = StatutCommande::confirmee, .stepId = "confirmee"});
    EXPECT_EQ(confirmee.stepId, "confirmee");
    EXPECT_EQ(confirmee.updatedAt, c.updatedAt);
    EXPECT_EQ(confirmee.acompteVerse, c.acompteVerse);
    EXPECT_EQ(enumToString(StatutTable::pretePaiement), "StatutTable.pretePaiement");
}

}  // namespace
}  // namespace tavrin::ventes
