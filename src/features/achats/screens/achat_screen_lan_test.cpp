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
#include "page_stack_fixture.h"

namespace tavrin::testing {
namespace {

using achats::AchatScreen;
using expression_besoin::ExpressionBesoin;
using expression_besoin::StatutExpressionBesoin;

// Two sides meet here: serveur holds the stored data, the LAN server and the proxy, while poste is
// the client, connected through the proxy's address. The services and the desk work on poste->db;
// the tests prepare and check data on serveur.db directly, so an assertion reads what was stored
// rather than what the client believes.
class AchatScreenLanTest : public ::testing::Test, protected PageStackFixture {
protected:
    void SetUp() override {
        achats::registerAchatsLanOperations(LanOperationRegistry::instance());
        expression_besoin::registerExpressionBesoinLanOperations(LanOperationRegistry::instance());
        // The seeded eb1 must exist, as it is dereferenced unchecked. It gets the status that
        // pricing starts from and a second line, a2, so that a test can order a1 and leave a2 out.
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
        // A fatal failure here ends SetUp and skips the test body; TearDown still runs.
        ASSERT_TRUE(poste->connected);
        compta = std::make_unique<comptabilite::ComptabiliteService>(poste->db);
        fs = std::make_unique<facturation::FacturationService>(facturation::FacturationService::Options{
            .database = &poste->db, .compta = compta.get(), .acteur = stock_lan::stockAdmin});
        expressions = std::make_unique<expression_besoin::ExpressionBesoinService>(poste->db, stock_lan::stockAdmin);
        ouvrirPile();
    }
    void TearDown() override { fermerPile(); }
    // Opens the desk and waits for its first load. The callbacks capture the fixture and read oui
    // and dialogue when they are called, so a test may change either after the desk is open.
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
    // Reads the server's own database, past the client and the proxy; the id must exist, since the
    // result is dereferenced unchecked.
    ExpressionBesoin stockee(const std::string& id) { return *serveur.db.getExpressionBesoinById(id); }

    // Members are destroyed in reverse order, so the services go before the client whose db they
    // refer to, and the client before the server.
    stock_lan::DepotServeur serveur;
    std::unique_ptr<stock_lan::PosteClient> poste;
    std::unique_ptr<comptabilite::ComptabiliteService> compta;
    std::unique_ptr<facturation::FacturationService> fs;
    std::unique_ptr<expression_besoin::ExpressionBesoinService> expressions;
    PostedValueNotifier<int> refresh{0};
    // Called with the dialog in place of running it for a user; what it returns is handed to the
    // desk as the dialog's result. Set it before a dialog opens, because calling an empty
    // std::function throws.
    std::function<int(QDialog&)> dialogue;
    bool oui = false;  // the answer to the desk's confirmations
};

// The order made, its answers lost, then the dialog pressed again from the
// copy the desk still shows (with another price typed): one order, at the
// first press's price, for the supplier as stored, and the desk says the
// price typed since was not applied.
TEST_F(AchatScreenLanTest, PricingPressedAgainAfterLostAnswersOrdersOnce) {
    auto* s = ouvrir();
    QString prix = "250";
    // prix is captured by reference, so the same script types 250 at the first press and 300 at
    // the second.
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
    // Read once, before the first press, and used for both: read again afterwards it would already
    // hold the order, and the second press would no longer repeat the first.
    const ExpressionBesoin affichee = stockee("eb1");
    // The request still reaches the server and its answer is dropped, which is why the desk
    // reports an error while the order exists. At least one loss is asked for, so the check does
    // not depend on how often the client tries.
    serveur.proxy->loseAnswers({1, 2, 3}, "_operation");
    s->showAssocierPrixDialog(affichee);
    attendre();
    EXPECT_GE(serveur.proxy->lostSoFar(), 1);
    EXPECT_TRUE(message().startsWith("Erreur")) << message().toStdString();
    ASSERT_EQ(stockee("eb1").bonCommandes.size(), 1u) << "the server made the order";

    // An empty list lets answers through again, so the second press hears the server's reply.
    serveur.proxy->loseAnswers({});
    prix = "300";
    s->showAssocierPrixDialog(affichee);
    attendre();
    const auto e = stockee("eb1");
    ASSERT_EQ(e.bonCommandes.size(), 1u) << "ordered once";
    EXPECT_EQ(message(), QString("Erreur: ") + QString::fromUtf8(LanOperationAppliedOtherwise::kReason));
    EXPECT_EQ(e.statut, StatutExpressionBesoin::commandee);
    EXPECT_EQ(e.bonCommandes[0].fournisseurNom, "Alpha Négoce");
    EXPECT_EQ(e.bonCommandes[0].fournisseurEmail, "alpha@example.com");
    ASSERT_EQ(e.bonCommandes[0].lignes.size(), 1u);
    // 250 comes from the first press; 300 here would mean the second had overwritten the order.
    EXPECT_EQ(e.bonCommandes[0].lignes[0].prixUnitaire, 250);
    EXPECT_EQ(e.bonCommandes[0].lignes[0].quantite, 10) << "the line as stored";
    EXPECT_FALSE(e.lignes[1].bonCommandeNumero) << "the line left out stays to order";

    // The next step from the same window: sent to delivery with its invoice.
    oui = true;
    // e was read after both presses, so it carries the commandee status and the order. The count
    // below covers the server's whole table, so 1 also rules out a duplicate invoice.
    s->passerEnAttenteLivraison(e);
    attendre();
    EXPECT_EQ(stockee("eb1").statut, StatutExpressionBesoin::enAttenteLivraison);
    EXPECT_EQ(serveur.db.getAllFactures().size(), 1u);
}

// Taken in hand and sent to delivery from the desk, their answers lost, then
// pressed again from the same stale copies: the kept key meets the server's
// first result, so each says it worked and applied once (no second invoice)
// instead of refusing a status that already moved on.
TEST_F(AchatScreenLanTest, StatusButtonsPressedAgainAfterLostAnswersApplyOnce) {
    ExpressionBesoin valide = stockee("eb1");
    valide.id = "eb3";
    valide.numero = "EB-3";
    valide.statut = StatutExpressionBesoin::valide;
    serveur.db.addExpressionBesoin(valide);
    ExpressionBesoin commandee = stockee("eb1");
    commandee.id = "eb4";
    commandee.numero = "EB-4";
    commandee.statut = StatutExpressionBesoin::commandee;
    expression_besoin::BonCommandeInfo bc{.numero = "BC-4",
                                          .fournisseurId = "frn_1",
                                          .fournisseurNom = "Alpha Négoce",
                                          .fournisseurEmail = "alpha@example.com",
                                          .dateCommande = DateTime::now(),
                                          .dateReceptionPrevue = DateTime::now()};
    // A line takes its order number and price before it is copied into the order; copied first,
    // the order's own lines would lack both. The finished order is then copied into the request,
    // so it must be complete by that point.
    for (auto& l : commandee.lignes) {
        l.bonCommandeNumero = bc.numero;
        l.prixUnitaire = 100;
        bc.lignes.push_back(l);
    }
    commandee.bonCommandes = {bc};
    commandee.numeroBonCommande = bc.numero;
    commandee.fournisseurNom = bc.fournisseurNom;
    serveur.db.addExpressionBesoin(commandee);
    auto* s = ouvrir();
    oui = true;

    // One button press: the request it acts on, the status it must reach and the start of its
    // success message. Only the start is compared, because the delivery message may go on to tell
    // what became of the invoice.
    struct Cas {
        const char* id;
        std::function<void(const ExpressionBesoin&)> presser;
        StatutExpressionBesoin attendu;
        QString reussite;
    };
    const std::vector<Cas> cas = {
        {"eb3", [&](const ExpressionBesoin& e) { s->prendreEnCharge(e); }, StatutExpressionBesoin::enAttentePrix,
         "Demande prise en charge - En attente de prix"},
        {"eb4", [&](const ExpressionBesoin& e) { s->passerEnAttenteLivraison(e); },
         StatutExpressionBesoin::enAttenteLivraison, "Commande en attente de livraison"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.id);
        const ExpressionBesoin affichee = stockee(c.id);
        serveur.proxy->loseAnswers({1, 2, 3}, "_operation");
        c.presser(affichee);
        attendre();
        EXPECT_GE(serveur.proxy->lostSoFar(), 1);
        EXPECT_TRUE(message().startsWith("Erreur")) << message().toStdString();
        // Taken after the first press, so it already includes what that press wrote. An unchanged
        // updatedAt and invoice count after the second press then show that nothing was written
        // again.
        const auto apres = stockee(c.id);
        ASSERT_EQ(apres.statut, c.attendu) << "the server applied it";
        const auto factures = serveur.db.getAllFactures().size();

        serveur.proxy->loseAnswers({});
        c.presser(affichee);
        attendre();
        EXPECT_TRUE(message().startsWith(c.reussite)) << message().toStdString();
        EXPECT_EQ(stockee(c.id).statut, c.attendu);
        EXPECT_EQ(stockee(c.id).updatedAt, apres.updatedAt) << "applied once";
        EXPECT_EQ(serveur.db.getAllFactures().size(), factures);
    }
}

// Charges are priced line by line on the stored lines: a line's label changed
// on the server after the desk loaded stays.
TEST_F(AchatScreenLanTest, ChargePricingAppliesThePricesToTheStoredLines) {
    auto* s = ouvrir();
    const ExpressionBesoin affichee = stockee("eb2");
    // affichee is read before the server's label changes, so the desk prices from "Manutention"
    // while the stored line reads "Manutention (2 agents)".
    auto e = affichee;
    e.lignesCharges[1].libelle = "Manutention (2 agents)";
    serveur.db.updateExpressionBesoin(e);
    dialogue = [&](QDialog& d) {
        auto& p = dynamic_cast<achats::AssocierPrixChargesDialog&>(d);
        // The comma is the decimal mark: "12,5" is stored as 12.5, which a double holds exactly,
        // so the check below can use equality.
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
