// The purchasing desk on a client machine, its window shown (a server call
// from the main thread fails the test), against the LAN server on loopback
// behind the lossy proxy.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>

#include "core/repository/posted_value_notifier.h"
#include "core/services/lan_operations.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/page_stack.h"
#include "features/achats/screens/achat_screen.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/facturation/services/facturation_service.h"
#include "features/stocks/services/stock_lan_test_fixture.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "off_gui_thread.h"

namespace tavrin::testing {
namespace {

using achats::AchatScreen;
using expression_besoin::ExpressionBesoin;
using expression_besoin::StatutExpressionBesoin;

class AchatScreenLanTest : public ::testing::Test {
protected:
    void SetUp() override {
        achats::registerAchatsLanOperations(LanOperationRegistry::instance());
        ExpressionBesoin e = *serveur.db.getExpressionBesoinById("eb1");
        e.statut = StatutExpressionBesoin::enAttentePrix;
        e.lignes.push_back({.articleId = "a2", .articleNom = "Article a2", .quantite = 3});
        serveur.db.updateExpressionBesoin(e);
        ExpressionBesoin charge = e;
        charge.id = "eb2";
        charge.numero = "EB-2";
        charge.type = expression_besoin::TypeExpressionBesoin::charges;
        charge.lignes.clear();
        charge.lignesCharges = {{.id = "lc1", .libelle = "Transport", .quantite = 2, .unite = "voyage"},
                                {.id = "lc2", .libelle = "Manutention", .quantite = 1, .unite = "forfait"}};
        serveur.db.addExpressionBesoin(charge);
        serveur.db.addFournisseur({.id = "frn_1", .code = "FRN-ALPHA", .nom = "Alpha Négoce", .email = "alpha@example.com"});
        poste = std::make_unique<stock_lan::PosteClient>(serveur.proxy->url(), serveur.server->localCredential());
        ASSERT_TRUE(poste->connected);
        compta = std::make_unique<comptabilite::ComptabiliteService>(poste->db);
        fs = std::make_unique<facturation::FacturationService>(facturation::FacturationService::Options{
            .database = &poste->db, .compta = compta.get(), .acteur = stock_lan::stockAdmin});
        expressions = std::make_unique<expression_besoin::ExpressionBesoinService>(poste->db, stock_lan::stockAdmin);
        pile = std::make_unique<PageStack>(new QWidget);
        pile->resize(1280, 800);
        pile->show();
    }
    void TearDown() override {
        attendre();
        pile.reset();
        attendre();
    }
    void attendre() {
        for (int i = 0; i < 6; ++i) {
            ventes::LatestLoad::waitForTests();
            QCoreApplication::processEvents();
        }
    }
    AchatScreen* ouvrir() {
        auto* db = &poste->db;
        auto* s = new AchatScreen({.expressions = expressions.get(),
                                   .facturation = fs.get(),
                                   .db = db,
                                   .refreshCounter = &refresh,
                                   .utilisateur = stock_lan::stockAdmin,
                                   .fournisseursActifs = [db] { return db->getFournisseurs(); },
                                   .confirmer = [this](QWidget*, const QString&, const QString&, const QString&,
                                                       const QString&, const QColor&) { return oui; },
                                   .executer = [this](QDialog& d) { return dialogue(d); }});
        pile->push(s);
        attendre();
        return s;
    }
    QString message() { return MessageBar::of(pile.get())->text(); }
    ExpressionBesoin stockee(const std::string& id) { return *serveur.db.getExpressionBesoinById(id); }

    stock_lan::DepotServeur serveur;
    std::unique_ptr<stock_lan::PosteClient> poste;
    std::unique_ptr<comptabilite::ComptabiliteService> compta;
    std::unique_ptr<facturation::FacturationService> fs;
    std::unique_ptr<expression_besoin::ExpressionBesoinService> expressions;
    PostedValueNotifier<int> refresh{0};
    std::unique_ptr<PageStack> pile;
    std::function<int(QDialog&)> dialogue;
    bool oui = false;  // the answer to the desk's confirmations
};

// The order made, its answers lost, then the dialog pressed again from the
// copy the desk still shows (with another price typed): one order, at the
// first press's price, for the supplier as stored, and the desk says it worked.
TEST_F(AchatScreenLanTest, PricingPressedAgainAfterLostAnswersOrdersOnce) {
    auto* s = ouvrir();
    QString prix = "250";
    dialogue = [&](QDialog& d) {
        auto& p = dynamic_cast<achats::AssocierPrixDialog&>(d);
        p.setArticleChoisi("a2", false);
        p.recherche()->setTexte("ALPHA");
        p.recherche()->choisir(p.recherche()->options().at(0));
        p.setDate(QDate(2026, 2, 10));
        p.champPrix("a1")->setText(prix);
        EXPECT_TRUE(p.creer()) << p.erreur().toStdString();
        return p.result();
    };
    const ExpressionBesoin affichee = stockee("eb1");
    serveur.proxy->loseAnswers({1, 2, 3}, "_operation");
    s->showAssocierPrixDialog(affichee);
    attendre();
    EXPECT_GE(serveur.proxy->lostSoFar(), 1);
    EXPECT_TRUE(message().startsWith("Erreur")) << message().toStdString();
    ASSERT_EQ(stockee("eb1").bonCommandes.size(), 1u) << "the server made the order";

    serveur.proxy->loseAnswers({});
    prix = "300";
    s->showAssocierPrixDialog(affichee);
    attendre();
    const auto e = stockee("eb1");
    ASSERT_EQ(e.bonCommandes.size(), 1u) << "ordered once";
    EXPECT_EQ(message(), "BC créé : " + QString::fromStdString(e.bonCommandes[0].numero));
    EXPECT_EQ(e.statut, StatutExpressionBesoin::commandee);
    EXPECT_EQ(e.bonCommandes[0].fournisseurNom, "Alpha Négoce");
    EXPECT_EQ(e.bonCommandes[0].fournisseurEmail, "alpha@example.com");
    ASSERT_EQ(e.bonCommandes[0].lignes.size(), 1u);
    EXPECT_EQ(e.bonCommandes[0].lignes[0].prixUnitaire, 250);
    EXPECT_EQ(e.bonCommandes[0].lignes[0].quantite, 10) << "the line as stored";
    EXPECT_FALSE(e.lignes[1].bonCommandeNumero) << "the line left out stays to order";

    // The next step from the same window: sent to delivery with its invoice.
    oui = true;
    s->passerEnAttenteLivraison(e);
    attendre();
    EXPECT_EQ(stockee("eb1").statut, StatutExpressionBesoin::enAttenteLivraison);
    EXPECT_EQ(serveur.db.getAllFactures().size(), 1u);
}

// Charges are priced line by line on the stored lines: a line's label changed
// on the server after the desk loaded stays.
TEST_F(AchatScreenLanTest, ChargePricingAppliesThePricesToTheStoredLines) {
    auto* s = ouvrir();
    const ExpressionBesoin affichee = stockee("eb2");
    auto e = affichee;
    e.lignesCharges[1].libelle = "Manutention (2 agents)";
    serveur.db.updateExpressionBesoin(e);
    dialogue = [&](QDialog& d) {
        auto& p = dynamic_cast<achats::AssocierPrixChargesDialog&>(d);
        p.champPrix("lc1")->setText("12,5");
        p.champPrix("lc2")->setText("40");
        p.recherche()->setTexte("ALPHA");
        p.recherche()->choisir(p.recherche()->options().at(0));
        EXPECT_TRUE(p.valider()) << p.erreur().toStdString();
        return p.result();
    };
    s->showAssocierPrixDialog(affichee);
    attendre();
    EXPECT_EQ(message(), "Prix associés — demande en statut Commandée");
    const auto fin = stockee("eb2");
    EXPECT_EQ(fin.statut, StatutExpressionBesoin::commandee);
    EXPECT_EQ(fin.lignesCharges[0].prixUnitaire, 12.5);
    EXPECT_EQ(fin.lignesCharges[1].prixUnitaire, 40);
    EXPECT_EQ(fin.lignesCharges[1].libelle, "Manutention (2 agents)");
    EXPECT_EQ(fin.fournisseurNom, "Alpha Négoce");
}

}  // namespace
}  // namespace tavrin::testing
