/*
 * Exercises the reservation check against stored articles, stock rows and orders, mostly through
 * demander, which turns a refusal into its text so that one comparison covers both outcome and
 * message. Each test sets its own stock and orders on top of the common settings. The last test
 * looks at the query for open orders, on which the reserved quantities depend.
 */
#include "features/ventes/services/stock_reservation_service.h"

#include <gtest/gtest.h>

#include <set>

#include "features/ventes/services/ventes_services_test_fixture.h"

namespace tavrin::testing {
namespace {

using ventes::Commande;
using ventes::StatutCommande;

class Reservation : public VentesServicesTest {
protected:
    void SetUp() override {
        VentesServicesTest::SetUp();
        // Stock is managed and may not go negative; with any other pair the check would let
        // everything through.
        settings(true, false);
        article("A");
    }
    Commande commande(const std::string& id, StatutCommande statut, std::vector<ventes::LigneVente> lignes) {
        Commande c;
        c.id = id;
        c.reference = "CMD-26" + id;
        c.statut = statut;
        c.lignes = std::move(lignes);
        return c;
    }
    // Saves an order for article "A" alone, so its quantity is what it holds at that location
    // while its status is open.
    void stored(const std::string& id, StatutCommande statut, double q, const std::string& emp = "E1") {
        service->addCommande(commande(id, statut, {ligne("A", q, emp)}));
    }
    // The refusal text, or "" when the request passes.
    std::string demander(std::vector<ventes::LigneVente> lignes, std::optional<std::string> exclu = std::nullopt) {
        ventes::Vente v;
        v.lignes = std::move(lignes);
        try {
            // Only a refusal is caught; any other exception fails the test.
            reservation->verifierStocksDisponiblesPourVente(v, exclu);
            return "";
        } catch (const ventes::VenteRefusee& e) {
            return e.what();
        }
    }
};

TEST_F(Reservation, AvailableIsTheRowLessWhatOtherOpenOrdersHold) {
    stock("A", "E1", 10);
    stored("c-autre", StatutCommande::confirmee, 4);
    struct Case {
        double demande;
        std::string refus;
    };
    // 10 in stock less 4 held leaves 6. The text rounds to two decimals, so the refusal of 6.001
    // shows 6.00 on both sides.
    for (const Case& c : {Case{6, ""},
                          Case{6.001, "Stock insuffisant pour \"Article A\" (disponible: 6.00, demandé: 6.00)"},
                          Case{6.0001, ""}}) {
        EXPECT_EQ(demander({ligne("A", c.demande, "E1")}), c.refus) << c.demande;
    }
    // Two lines at one location are one demand named after the first line.
    auto second = ligne("A", 3, "E1");
    second.articleNom = "Autre nom";
    // 4 and 3 make 7 against 6, although each line alone would pass.
    EXPECT_EQ(demander({ligne("A", 4, "E1"), second}),
              "Stock insuffisant pour \"Article A\" (disponible: 6.00, demandé: 7.00)");
    // Another location is a demand of its own.
    EXPECT_EQ(demander({ligne("A", 1, "E9")}),
              "Stock insuffisant pour \"Article A\" (disponible: 0.00, demandé: 1.00)");
}

TEST_F(Reservation, ReservationsAboveTheStockShowANegativeFigure) {
    stock("A", "E1", 10);
    stored("c1", StatutCommande::brouillon, 7);
    stored("c2", StatutCommande::prete, 5);
    // A draft and a ready order both hold stock: 7 and 5 exceed the 10 in the row, leaving -2.
    EXPECT_EQ(demander({ligne("A", 1, "E1")}),
              "Stock insuffisant pour \"Article A\" (disponible: -2.00, demandé: 1.00)");
}

TEST_F(Reservation, TiedVariantDemandsItsShareOfTheArticleRow) {
    // The flag says whether the variant is tied to the article's stock, and the last number is its
    // share. V5 turns 4 into 2, V0 with a share of 0 asks for the full 4, and VP is not tied.
    variante("V5", "A", true, 0.5);
    variante("V0", "A", true, 0);
    variante("VP", "A", false);
    stock("A", "E1", 1);
    EXPECT_EQ(demander({ligne("A", 4, "E1", "V5")}),
              "Stock insuffisant pour \"Article A\" (disponible: 1.00, demandé: 2.00)");
    EXPECT_EQ(demander({ligne("A", 4, "E1", "V0")}),
              "Stock insuffisant pour \"Article A\" (disponible: 1.00, demandé: 4.00)");
    service->updateStockForEmplacementVariante("VP", "E1", 4);
    // The variant's own row of 4 is used; the article's row, which holds 1, would have refused
    // this.
    EXPECT_EQ(demander({ligne("A", 4, "E1", "VP")}), "");
    EXPECT_EQ(demander({ligne("A", 1, "E1", "missing")}), "") << "a missing variant draws on the article, factor 1";
}

TEST_F(Reservation, OnlyOpenOrdersOtherThanTheOneLeftOutReserve) {
    stock("A", "E1", 10);
    struct Case {
        StatutCommande statut;
        bool reserve;
    };
    for (const Case& c : {Case{StatutCommande::annulee, false}, Case{StatutCommande::facturee, false},
                          Case{StatutCommande::livree, true}, Case{StatutCommande::enAttenteDestockage, true}}) {
        // Each round replaces the order, so one status at a time is in play.
        service->deleteCommande("c");
        stored("c", c.statut, 8);
        // When the order holds its 8, only 2 of the 10 are left and a request for 5 is refused.
        EXPECT_EQ(demander({ligne("A", 5, "E1")}).empty(), !c.reserve) << enumName(c.statut);
        EXPECT_EQ(demander({ligne("A", 5, "E1")}, "c"), "") << "the order the sale settles is left out";
    }

    // Saving an order again does not count its own stored lines.
    service->deleteCommande("c");
    const Commande propre = commande("c", StatutCommande::confirmee, {ligne("A", 9, "E1")});
    service->addCommande(propre);
    // The order asks for 9 of 10. Counting its stored copy would leave 1 and refuse it.
    EXPECT_NO_THROW(reservation->verifierReservationPourCommande(propre, propre.id));
    // For another order the same 9 do count: 1 is left and 2 are asked. The id left out here
    // matches no stored order.
    EXPECT_THROW(reservation->verifierReservationPourCommande(commande("d", StatutCommande::brouillon,
                                                                       {ligne("A", 2, "E1")}),
                                                              std::string("d")),
                 ventes::VenteRefusee);
}

TEST_F(Reservation, LinesOutsideTheCheckAndSettingsThatTurnItOff) {
    article("S", catalogue::TypeArticle::service);
    auto menu = ligne("F1", 50, "E1");
    menu.formuleId = "F1";
    // No stock was entered for these articles, so a single line taken as a demand would bring a
    // refusal.
    EXPECT_EQ(demander({ligne("S", 50, "E1"), ligne("A", 50, std::nullopt), ligne("A", 50, ""), menu}), "");

    // First stock management off, then management on with negative stock allowed: either one turns
    // the check off.
    for (auto [gestion, negatifs] : {std::pair{false, false}, {true, true}}) {
        settings(gestion, negatifs);
        EXPECT_EQ(demander({ligne("A", 50, "E1")}), "");
    }
    // A source that has no settings to give yet also lets the sale pass.
    ventes::StockReservationService sansReglages(*service, [] { return std::nullopt; });
    ventes::Vente v;
    v.lignes = {ligne("A", 50, "E1")};
    EXPECT_NO_THROW(sansReglages.verifierStocksDisponiblesPourVente(v, std::nullopt));
}

TEST_F(Reservation, OpenOrdersComeFromTheStatusQueryOnBothMachines) {
    const std::vector<std::pair<const char*, StatutCommande>> statuts{{"a", StatutCommande::annulee},
                                                                      {"b", StatutCommande::facturee},
                                                                      {"c", StatutCommande::brouillon},
                                                                      {"d", StatutCommande::livree}};
    for (auto [id, st] : statuts) stored(id, st, 1);
    // Ids are gathered in a set, so the order in which the query returns them does not matter.
    auto ouvertes = [&] {
        std::set<std::string> ids;
        for (const auto& c : service->getCommandesOuvertes()) ids.insert(c.id);
        return ids;
    };
    EXPECT_EQ(ouvertes(), (std::set<std::string>{"c", "d"}));

    becomeClient();
    // Closed orders are put in the repository as well, so the result shows that they are dropped
    // on this path too. The lines are empty because only the status matters here.
    for (auto [id, st] : statuts) repo.commandes.push_back(commande(id, st, {}));
    EXPECT_EQ(ouvertes(), (std::set<std::string>{"c", "d"}));
}

}  // namespace
}  // namespace tavrin::testing
