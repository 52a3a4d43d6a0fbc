/*
 * Checks the invoicing service from number to refund, by driving it on a real database and
 * comparing what it returns with what it stored. Walk-in sales go straight from the fixture to the
 * invoicing; client sales pass first through a real sales counter, which writes the account
 * movements their settlements rely on. Refusals are compared by their exact message. The clock
 * moves only when a test moves it, so dates, stamped notes and lateness can be compared to the
 * instant. Many tests repeat a step on purpose, to show that a second run finds the first result
 * instead of adding to it.
 */
#include "features/facturation/services/facturation_service.h"

#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "platform/dispatcher.h"
#include "platform/sqlite.h"

#include "features/catalogue/models/article.h"
#include "features/clients/models/client.h"
#include "features/comptabilite/services/controle_des_livres.h"
#include "features/expression_besoin/models/expression_besoin.h"
#include "features/stocks/services/emplacement_session_service.h"
#include "features/ventes/services/stock_reservation_service.h"
#include "features/ventes/services/ventes_service.h"
#include "factures_par_leurs_routes.h"
#include "features/facturation/services/facturation_service_fixture.h"

namespace tavrin::facturation {
namespace {

using namespace std::chrono_literals;
using testing::FacturationServiceTest;

// The counter a client's cart is validated at: the sale numbered and stored
// with its entry, the client's account movements, its invoice and its
// settlements, in one transaction. It sells the fixture's line (a service
// of 10 000 before VAT at 19.25 %) to the stored client "cli_1", Awa.
class Comptoir {
public:
    // The sales service takes the location and reservation services built just before it, so the
    // order of the members below matters: C++ initialises them in declaration order, whatever this
    // list says.
    Comptoir(IsarDatabaseService& db, comptabilite::ComptabiliteService& compta, FacturationService& fs)
        : db_(db), emplacements_(db), reservation_(db, ventes::parametresStockes(db)),
          ventes_(db, ventes::parametresStockes(db), emplacements_, reservation_) {
        // Connects the invoicing and the accounting downstream of the sale, so that validating a
        // cart reaches them.
        ventes_.setServicesAval({&fs, &compta, nullptr});
        ventes_.setActingUser([] { return std::optional(users::User{.id = "u1", .username = "caissier", .isAdmin = true}); });
        catalogue::Article riz;
        riz.id = "art_1";
        riz.code = "A1";
        riz.nom = "Riz";
        riz.typeArticle = catalogue::TypeArticle::service;
        riz.prixVente = 10000;
        riz.tva = 19.25;
        db.addArticle(riz);
        // Article and client are stored by the constructor, so a test builds one counter and
        // reuses it for all its carts.
        db.addClientModel(clients::Client{.id = "cli_1", .code = "CLI1", .nom = "Awa"});
    }
    // The client's payer and its rate, as the client's file keeps them.
    void couvrir(const std::string& tiersPayantId, double couverture) {
        // Read, change, write back: the client's other fields keep their stored values. The
        // constructor has stored the client, so the lookup finds it.
        auto c = *db_.getClientModelById("cli_1");
        c.tiersPayantId = tiersPayantId;
        c.couvertureTiers = couverture;
        db_.updateClientModel(c);
    }
    // Returns the sale as validated. Tests take the reference from this result, not from the cart
    // they passed in.
    ventes::Vente valider(const ventes::Vente& panier) { return ventes_.validerVente(panier, std::nullopt, "u1", "Caissier"); }

private:
    IsarDatabaseService& db_;
    EmplacementSessionService emplacements_;
    ventes::StockReservationService reservation_;
    ventes::VentesService ventes_;
};

// --- numbering ----------------------------------------------------------------------------

TEST_F(FacturationServiceTest, NumbersFollowTheirCountersAndTheUtcYear) {
    clock->set(DateTime::utc(2026, 3, 15, 9, 0));
    EXPECT_EQ(fs->generateNumeroFacture(), "FAC-2026-00001");
    // The stored figure is the last number drawn, so 7 makes the next one 8.
    service->setSequenceFacturation("FAC_2026", 7);
    EXPECT_EQ(fs->generateNumeroFacture(TypeFacture::proforma), "PRO-2026-00008");
    // Invoice, proforma and deposit differ by prefix but share the FAC counter: 8 went to the
    // proforma, so the deposit gets 9.
    EXPECT_EQ(fs->generateNumeroFacture(TypeFacture::acompte), "ACO-2026-00009");
    service->setSequenceFacturation("FAC_2026", 99999);
    EXPECT_EQ(fs->generateNumeroFacture(), "FAC-2026-100000");  // the fill only widens
    // Settlements count on a key of their own and start at 1, although the invoices have passed
    // 100 000.
    EXPECT_EQ(fs->generateNumeroReglement(), "REG-2026-00001");

    EXPECT_EQ(fs->generateNumeroTicketPOS(), "TKT26000001");  // no suffix, no hyphen
    EXPECT_EQ(fs->generateNumeroTicketPOS("PC0"), "TKT26000002-PC0");
    // The prefix is part of the counter's key, so a new prefix starts again at 1 under "VT_26".
    prefixeTickets("VT");
    EXPECT_EQ(fs->generateNumeroTicketPOS(), "VT26000001");
    EXPECT_EQ(service->getSequenceFacturation("VT_26"), 1);
    // An empty prefix falls back to TKT and resumes that counter where it stood: two were drawn,
    // so this is the third.
    prefixeTickets("");
    EXPECT_EQ(fs->generateNumeroTicketPOS(), "TKT26000003");

    // 00:30 on 1 January in Paris is still 31 December in UTC.
    clock->set(DateTime::utc(2026, 12, 31, 23, 30));
    // Makes sure the test runs in a zone where the local year has already changed. In UTC both
    // years would be 2026 and the next check would prove nothing.
    ASSERT_EQ(DateTime::utc(2026, 12, 31, 23, 30).toLocal().year(), 2027);
    EXPECT_EQ(fs->generateNumeroReglement(), "REG-2026-00002");
}

TEST_F(FacturationServiceTest, TwoThreadsDrawingOneKeyNeverShareANumber) {
    std::vector<std::string> a, b;
    // Each thread fills its own vector. It is passed with std::ref because std::thread copies its
    // arguments, and a copy cannot bind to this non-const reference.
    auto draw = [&](std::vector<std::string>& out) {
        for (int i = 0; i < 40; ++i) out.push_back(fs->generateNumeroReglement());
    };
    std::thread t1(draw, std::ref(a));
    std::thread t2(draw, std::ref(b));
    t1.join();
    t2.join();
    std::set<std::string> all(a.begin(), a.end());
    all.insert(b.begin(), b.end());
    // Two times 40 draws: a shared number would make the set smaller than 80.
    EXPECT_EQ(all.size(), 80u);
}

TEST_F(FacturationServiceTest, SeedingAndDefaultTerm) {
    EXPECT_EQ(service->getAllConditionsPaiement().size(), 6u);
    EXPECT_EQ(service->getAllTaxes().size(), 3u);
    EXPECT_EQ(fs->getConditionPaiementParDefaut()->id, "cp_immediat");
}

TEST_F(FacturationServiceTest, TheChangeCounterRisesAfterTheCallersCommit) {
    // A dispatcher that runs its queue only when drained lets the test look between the commit and
    // the notification.
    auto main = std::make_shared<ManualDispatcher>();
    Dispatcher::setMain(main);
    auto& n = FacturationService::facturationChangeNotifier();
    // The notifier is static and outlives the test, so the rise is measured from its present value
    // rather than from zero.
    const auto before = n.value();
    std::int64_t heard = 0;
    auto sub = n.addListener([&](const std::int64_t&) { ++heard; });
    service->runBatchedSyncEvents([&] {
        brouillon("fac_x");
        EXPECT_EQ(heard, 0);  // still inside the caller's transaction: queued, not told
        EXPECT_EQ(main->pending(), 1u);
    });
    main->drain();
    // The dispatcher is global; it is taken out again so that later tests do not queue into this
    // one.
    Dispatcher::setMain(nullptr);
    EXPECT_EQ(n.value(), before + 1);
    EXPECT_EQ(heard, 1);
}

// --- sale invoices ------------------------------------------------------------------------

TEST_F(FacturationServiceTest, SaleInvoiceStatusDuesAndSettlements) {
    // One row per way of paying the same sale of 10 000, with the status, paid amount, dues and
    // settlements it must leave.
    struct Cas {
        const char* nom;
        std::vector<ventes::Paiement> paiements;
        StatutFacture statut;
        double regle;
        std::size_t echeances;
        std::size_t reglements;
    };
    // A payment on credit counts as paid on the invoice but makes no settlement: 6 000 + 4 000
    // gives 10 000 paid with one settlement. A payment of zero makes none either. Two equal halves
    // must stay two settlements, although they share id, type and amount.
    const std::vector<Cas> cas = {
        {"comptant", {paiement(10000)}, StatutFacture::payee, 10000, 0, 1},
        {"acompte", {paiement(4000)}, StatutFacture::partiellementPayee, 4000, 1, 1},
        {"credit compte, non reglé", {paiement(6000), paiement(4000, ventes::TypePaiement::credit)},
         StatutFacture::payee, 10000, 0, 1},
        {"paiement nul", {paiement(0), paiement(4000)}, StatutFacture::partiellementPayee, 4000, 1, 1},
        {"deux moitiés égales", {paiement(5000), paiement(5000)}, StatutFacture::payee, 10000, 0, 2},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // A fresh start, the settlements before their invoice: while it
        // stands they are the walk-in sale's, whose own entry holds the money.
        for (const auto& r : service->getAllReglements()) service->deleteReglement(r.id);
        for (const auto& f : service->getAllFactures()) service->deleteFacture(f.id);
        const auto v = vente(c.paiements);
        const Facture f = facturer(v);
        EXPECT_EQ(f.statut, c.statut);
        EXPECT_NEAR(f.montantRegle, c.regle, 1e-9);
        EXPECT_NEAR(f.totalTTC(), 10000, 0.01);
        // A walk-in sale leaves the client id empty and still gets a display name.
        EXPECT_EQ(f.clientId, "");
        EXPECT_EQ(f.clientNom, "Client comptoir");
        // The invoice takes over the sale's reference and draws no number from the invoice
        // counter.
        EXPECT_EQ(f.numero, v.reference);
        EXPECT_FALSE(f.notes);
        EXPECT_FALSE(FacturationService::lireMarqueurTiersPayant(f));
        const auto dues = echeancesDe(f.id);
        ASSERT_EQ(dues.size(), c.echeances);
        if (!dues.empty()) {
            EXPECT_NEAR(dues[0].montantPrevu, 10000, 0.01);  // a share of the whole total
            // The single due falls on the invoice's own date.
            EXPECT_EQ(us(dues[0].dateEcheance), us(f.dateFacture));
        }
        EXPECT_EQ(service->getAllReglements().size(), c.reglements);
        EXPECT_EQ(f.reglementIds.size(), c.reglements);

        // Invoicing the same sale again changes nothing.
        const Facture again = facturer(v);
        // The same id shows that the existing invoice was found through its sale. The counts below
        // show that dues and settlements were not doubled.
        EXPECT_EQ(again.id, f.id);
        EXPECT_EQ(service->getAllFactures().size(), 1u);
        EXPECT_EQ(echeancesDe(f.id).size(), c.echeances);
        EXPECT_EQ(service->getAllReglements().size(), c.reglements);
    }
}

TEST_F(FacturationServiceTest, ANewPaymentOfAnInvoicedSaleGetsOneMoreSettlement) {
    auto v = vente({paiement(4000)});
    const Facture f = facturer(v);
    v.paiements.push_back(paiement(6000, ventes::TypePaiement::cb, std::nullopt, "CB-77"));
    // The stored sale has to change too, since the invoicing looks the sale up by id, while the
    // settlement step works on the object passed to it.
    service->updateVente(v);
    const Facture again = facturer(v);
    EXPECT_EQ(again.id, f.id);
    EXPECT_EQ(again.statut, StatutFacture::payee);
    // The due left by the first 4 000 goes once 4 000 + 6 000 covers the total.
    EXPECT_TRUE(echeancesDe(f.id).empty());
    const auto regs = service->getAllReglements();
    ASSERT_EQ(regs.size(), 2u);
    EXPECT_EQ(regs[1].modeReglement, ModeReglement::carteBancaire);
    EXPECT_EQ(regs[1].reference, "CB-77");
    EXPECT_EQ(again.reglementIds.size(), 2u);
    // Both payments carry the id "p" and the clock has not moved between them, so the settlement
    // ids must differ by something else.
    EXPECT_NE(regs[0].id, regs[1].id);
    EXPECT_EQ(regs[0].id.rfind("reg_", 0), 0u);
}

TEST_F(FacturationServiceTest, SettlementsStoredBeforeTheAllocationColumnsStillMatch) {
    const auto v = vente({paiement(4000)});
    facturer(v);
    // Clears both allocation columns to imitate rows written before those columns existed. The
    // payment then has to be matched to its settlement without them.
    service->isar().withWriteConnection([](tavrin::SqliteConnection& c) {
        c.execute("UPDATE \"ReglementIsar\" SET \"factureIdAffectee\" = NULL, \"factureIdsAffectees\" = NULL", {});
    });
    // Settling again must find the old row; otherwise the same 4 000 would be recorded twice.
    facturer(v);
    EXPECT_EQ(service->getAllReglements().size(), 1u);
}

TEST_F(FacturationServiceTest, PayerCoverWritesTheNetShareAndItsMarker) {
    // The name contains the character that separates the marker's fields. In the marker it becomes
    // a space, so the two spaces around it end up as three.
    service->addTiersPayant(clients::TiersPayant{.id = "tp_1", .code = "MS", .nom = "Mutuelle | Santé"});
    Comptoir comptoir(*service, *compta, *fs);
    // A rate may be filed as a percentage or as a fraction: 80 and 0.8 both leave the payer 8 000
    // of the 10 000 and the client 2 000.
    for (double couverture : {80.0, 0.8}) {
        SCOPED_TRACE(couverture);
        comptoir.couvrir("tp_1", couverture);
        auto panier = vente({paiement(2000)}, "cli_1");
        // A new id for each rate; with the same one, the second pass would meet the sale of the
        // first.
        panier.id = "vente_" + std::to_string(couverture);
        const auto v = comptoir.valider(panier);
        const Facture f = facturer(v);
        // The client's 2 000 hold 323 of VAT: the line is 1 677 before VAT.
        EXPECT_DOUBLE_EQ(f.lignes[0].prixUnitaireHT, 1677);
        // 2 000 / 1.1925 is about 1 677.1; the line keeps 1 677 and the tax is the remainder, so
        // the two add up to exactly 2 000.
        EXPECT_DOUBLE_EQ(f.totalTVA(), 323);
        EXPECT_DOUBLE_EQ(f.totalTTC(), 2000);
        EXPECT_EQ(f.statut, StatutFacture::payee);
        // The payer's name cannot break the marker's fields.
        EXPECT_EQ(f.notes, "TIERS_PAYANT|Mutuelle   Santé|80|8000|10000|" + v.reference + "-TP");
        EXPECT_EQ(f.notesInternes, "Facture client générée depuis " + v.reference + " pour la part nette client.");
        // Reading the marker back checks that the cleaned name left the fields in their places:
        // the amount and the reference still come out whole.
        const auto m = FacturationService::lireMarqueurTiersPayant(f);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->reference, v.reference + "-TP");
        EXPECT_EQ(m->montant, "8000");
    }
    // The same text typed into a manual invoice is plain text.
    Facture manuelle = brouillon("fac_m");
    // Set on the copy in memory, which is enough because the reader works on the invoice it is
    // given.
    manuelle.notes = "TIERS_PAYANT|X|80|8000|10000|R-TP";
    EXPECT_FALSE(FacturationService::lireMarqueurTiersPayant(manuelle));
}

TEST_F(FacturationServiceTest, PayerPaymentIsRecognisedTrimmedAndInAnyCase) {
    // A payer filed without a name is named by its role.
    service->addTiersPayant(clients::TiersPayant{.id = "tp_sans_nom", .code = "TP", .nom = " "});
    Comptoir comptoir(*service, *compta, *fs);
    comptoir.couvrir("tp_sans_nom", 30);
    // The mode name, not the payment type, marks the payer's share. Spaces and case are ignored,
    // so this transfer of 3 000 is the payer's and the 7 000 in cash is the client's.
    const auto v = comptoir.valider(
        vente({paiement(3000, ventes::TypePaiement::virement, "  TIERS Payant "), paiement(7000)}, "cli_1"));
    const Facture f = facturer(v);
    // 10 000 less the payer's 3 000 leaves an invoice of 7 000, paid in full by the one settlement
    // made.
    EXPECT_NEAR(f.montantRegle, 7000, 1e-9);
    EXPECT_NEAR(f.totalTTC(), 7000, 0.01);
    EXPECT_EQ(f.notes, "TIERS_PAYANT|Tiers payant|30|3000|10000|" + v.reference + "-TP");
    const auto regs = service->getAllReglements();
    ASSERT_EQ(regs.size(), 1u);
    EXPECT_NEAR(regs[0].montant, 7000, 1e-9);
}

TEST_F(FacturationServiceTest, OnlyAClientSaleSettlementPostsItsEntry) {
    facturer(vente({paiement(4000), paiement(6000)}));
    EXPECT_TRUE(ecrituresDuReglement().empty());  // the sale's own entry holds the cash
    Comptoir comptoir(*service, *compta, *fs);
    auto panier = vente({paiement(4000), paiement(6000)}, "cli_1");
    // Without a new id this cart would carry the id of the walk-in sale invoiced above.
    panier.id = "vente_2";
    facturer(comptoir.valider(panier));
    // One entry for each of the client's two payments. The walk-in sale still adds none to the
    // count.
    EXPECT_EQ(ecrituresDuReglement().size(), 2u);
}

TEST_F(FacturationServiceTest, BalanceAuthorisation) {
    EXPECT_EQ(refus([&] { fs->autoriserSoldeFacture("nope", "Awa"); }), "Facture non trouvée");
    const Facture paid = facturer(vente({paiement(10000)}));
    EXPECT_EQ(refus([&] { fs->autoriserSoldeFacture(paid.id, "Awa"); }), "Cette facture n'est pas en acompte");
    // The next sale has the same id. With this invoice still stored, invoicing it would return the
    // paid one instead of a partly paid one.
    service->deleteFacture(paid.id);
    const Facture part = facturer(vente({paiement(4000)}));
    const Facture a = fs->autoriserSoldeFacture(part.id, "Awa Diallo");
    EXPECT_TRUE(a.soldeAutoriseEnTresorerie);
    EXPECT_EQ(a.notesInternes, "[" + maintenant().toIso8601String() +
                                   "] Solde autorisé depuis la fiche client par Awa Diallo.");
    // The clock moves so that a second write would show. An unchanged update time means that
    // authorising again left the invoice as it was.
    clock->advance(1h);
    EXPECT_EQ(us(fs->autoriserSoldeFacture(part.id, "Autre").updatedAt), us(a.updatedAt));
    EXPECT_EQ(refus([&] { fs->creerFactureDepuisVente("vente_x", "u", "n"); }), "Vente non trouvée");
}

// --- supplier invoices --------------------------------------------------------------------

TEST_F(FacturationServiceTest, ARequisitionGetsOneSupplierInvoice) {
    expression_besoin::ExpressionBesoin eb;
    eb.id = "eb_1";
    eb.numero = "EB-001";
    // Neither a price nor a supplier is given: the line is billed at 0 and the supplier gets a
    // placeholder name instead of the invoice being refused.
    eb.lignes = {expression_besoin::LigneExpressionBesoin{.articleId = "a1", .articleCode = "A1", .articleNom = "Riz",
                                                          .unite = "sac", .quantite = 2}};
    const Facture f = fs->creerFactureDepuisAchat(eb, DateTime::local(2026, 3, 1), "F-778");
    EXPECT_EQ(f.categorie, CategorieFacture::fournisseur);
    EXPECT_EQ(f.clientNom, "Fournisseur inconnu");
    EXPECT_EQ(f.lignes[0].prixUnitaireHT, 0);
    EXPECT_EQ(f.notes, "Facture fournisseur liée à l'EB EB-001\nN° facture fournisseur : F-778");
    EXPECT_EQ(f.referenceExterne, "F-778");
    // 1 March plus 30 days is 31 March, read in local time because the invoice date was given in
    // local time.
    EXPECT_EQ(f.dateEcheance.toLocal().month(), 3);
    EXPECT_EQ(f.dateEcheance.toLocal().day(), 31);
    // The refusal quotes the existing invoice's number. The expense route below finds the same
    // invoice, so one requisition cannot be billed once by each route.
    EXPECT_EQ(refus([&] { fs->creerFactureDepuisAchat(eb); }),
              "Une facture (" + f.numero + ") existe déjà pour cette expression de besoin");
    EXPECT_EQ(refus([&] { fs->creerFactureDepuisCharge(eb); }),
              "Une facture (" + f.numero + ") existe déjà pour cette demande de charge");
    // The shop's debt takes a number of its own: the sales invoices' sequence has no gap.
    EXPECT_EQ(f.numero, "FAF-2026-00001");
    EXPECT_EQ(service->getSequenceFacturation("FAF_2026"), 1);
    EXPECT_EQ(service->getSequenceFacturation("FAC_2026"), 0);
    EXPECT_EQ(fs->generateNumeroFacture(), "FAC-2026-00001");
}

// The hardware shop's first week, by hand: the client owes 16 900 of an
// invoice of 29 400 (12 500 paid); the shop ordered 26 934 of goods from its
// supplier and received 10 031 of them. The receivables are the client's
// alone; what is owed to the supplier is what came in less what was paid.
TEST_F(FacturationServiceTest, TheShopsDebtsStayOutOfTheReceivablesAndASuppliersAccountIsWhatCameIn) {
    tavrin::testing::FacturesParLeursRoutes routes(*service, *compta, *fs);
    Facture client = brouillon("fac_client", 9800);  // 3 x 9 800 = 29 400
    // Three days late, which puts the remaining 16 900 in the youngest band of the aged balance.
    client.dateEcheance = maintenant() - 24h * 3;
    service->updateFacture(client);
    routes.validerEtPayer(client.id, 12500);

    expression_besoin::ExpressionBesoin eb;
    eb.id = "eb_quinc";
    eb.numero = "EB-007";
    eb.fournisseurId = "f_quinc";
    eb.fournisseurNom = "Quincaillerie du Port";
    eb.type = expression_besoin::TypeExpressionBesoin::articles;
    eb.lignes = {{.articleId = "ciment", .articleNom = "Ciment", .quantite = 20, .prixUnitaire = 1000},
                 {.articleId = "clous", .articleNom = "Clous", .quantite = 6934, .prixUnitaire = 1}};
    // Received so far: 10 x 1 000 + 31 x 1 = 10 031. The order itself is 20 x 1 000 + 6 934 x 1 =
    // 26 934. The keys are the article ids followed by an underscore.
    eb.receptions = {{.id = "rec_1", .articlesRecus = {{"ciment_", 10}, {"clous_", 31}}}};
    service->addExpressionBesoin(eb);
    // Dated 40 days back with 30 days to pay, so it is 10 days late: it would appear among the
    // late invoices if supplier invoices were counted there.
    Facture achat = fs->creerFactureDepuisAchat(eb, maintenant() - 24h * 40);
    ASSERT_NEAR(achat.totalTTC(), 26934, 1e-6);

    const auto balance = fs->getBalanceAgee();
    const auto retard = fs->getFacturesEnRetard();
    const auto stats = fs->getFacturationStats();
    auto compte = fs->compteFournisseur("f_quinc");
    struct Figure {
        const char* nom;
        double lu;
        double attendu;
    };
    // Collected in a table so that one run reports every figure that differs, each under its name.
    const Figure figures[] = {
        {"balance âgée, total", balance.at("total"), 16900},
        {"balance âgée, 0-30 jours (l'achat, en retard de 10 jours, n'y est pas)", balance.at("0-30"), 16900},
        {"factures en retard", double(retard.size()), 1},
        {"montant en retard", stats.at("montantEnRetard"), 16900},
        {"dû au fournisseur", compte.du, 10031},
        {"payé au fournisseur", compte.paye, 0},
        {"dû maintenant sur la facture d'achat", fs->montantExigible(achat), 10031},
    };
    for (const auto& f : figures) EXPECT_NEAR(f.lu, f.attendu, 0.005) << f.nom;
    EXPECT_EQ(retard.at(0).id, "fac_client");

    // 4 000 paid to the supplier: 6 031 owed, 4 000 paid, on the one account.
    routes.payer(achat.id, 4000);
    // The account is computed at the time of the call, so it is read again after the payment: 10
    // 031 - 4 000 = 6 031.
    compte = fs->compteFournisseur("f_quinc");
    EXPECT_NEAR(compte.du, 6031, 0.005);
    EXPECT_NEAR(compte.paye, 4000, 0.005);
    // A supplier without any invoice owes and is owed nothing; asking for one is not refused.
    EXPECT_NEAR(fs->compteFournisseur("autre").du, 0, 1e-9);
}

// --- receivables --------------------------------------------------------------------------

TEST_F(FacturationServiceTest, ReceivablesIndicators) {
    const DateTime now = maintenant();
    const auto vide = fs->getBalanceAgee();
    // All the bands are present even with no invoice, so a reader can use at() without checking
    // first.
    EXPECT_EQ(vide.size(), 6u);
    EXPECT_EQ(vide.at("total"), 0);

    tavrin::testing::FacturesParLeursRoutes routes(*service, *compta, *fs);
    // Each billed on a term the shop keeps no schedule of dues for: it falls
    // due whole on its own date. Validated and paid, or cancelled, by the user.
    auto stocker = [&](std::string id, DateTime echeance, double regle, StatutFacture statut,
                       std::optional<DateTime> date = std::nullopt, TypeFacture type = TypeFacture::facture) {
        Facture f = brouillon(id, 10000.0 / 3);  // 10 000 in all
        f.dateEcheance = echeance;
        f.conditionPaiementId = "cp_sans_echeancier";
        f.type = type;
        if (date) f.dateFacture = *date;
        // The changes are written before validation, which works from the stored invoice.
        service->updateFacture(f);
        // A cancelled case is cancelled straight from draft, as it could not be once paid. A draft
        // is left as stored, and the other statuses are reached by validating and then paying.
        if (statut == StatutFacture::annulee) fs->annulerFacture(id, "Erreur de saisie");
        else if (statut != StatutFacture::brouillon) EXPECT_EQ(routes.validerEtPayer(id, regle).statut, statut) << id;
    };
    stocker("hier", now - 24h, 5000, StatutFacture::partiellementPayee);
    // Past due by less than a day: it is not listed as late, and its 10 000 stay in the band not
    // yet due.
    stocker("douze_heures", now - 12h, 0, StatutFacture::validee);
    stocker("presque", now - 240h, 10000 - 0.005, StatutFacture::payee);  // half a cent short is paid
    stocker("debut_mois", now + 24h * 20, 0, StatutFacture::validee, DateTime::local(2026, 3, 1));
    stocker("annulee", now - 24h * 40, 0, StatutFacture::annulee);

    const auto retard = fs->getFacturesEnRetard();
    ASSERT_EQ(retard.size(), 1u);
    EXPECT_EQ(retard[0].id, "hier");

    const auto b = fs->getBalanceAgee();
    EXPECT_NEAR(b.at("0-30"), 5000, 0.01);
    // Not yet due: 10 000 from the one twelve hours past, 10 000 from the one due in 20 days, and
    // the half cent left on the nearly paid one, although that one is ten days past its date.
    EXPECT_NEAR(b.at("nonEchu"), 10000 + 10000 + 0.005, 0.01);
    EXPECT_EQ(b.at("31-60"), 0);
    EXPECT_NEAR(b.at("total"), 25000.005, 0.01);

    const auto s = fs->getFacturationStats();
    EXPECT_EQ(s.at("totalFactures"), 5);
    EXPECT_EQ(s.at("facturesAnnulees"), 1);
    EXPECT_EQ(s.at("facturesEnRetard"), 1);
    EXPECT_NEAR(s.at("montantEnRetard"), 5000, 0.01);
    EXPECT_EQ(s.at("nbFacturesMois"), 4);  // the invoice dated at 00:00 on the 1st included
    // Four invoices of 10 000; the cancelled one brings no revenue.
    EXPECT_NEAR(s.at("caMois"), 40000, 0.05);
    // 5 000 + 10 000 + 10 000 + 0.005, the same total as the aged balance, so the two screens
    // agree.
    EXPECT_NEAR(s.at("montantEnAttente"), 25000.005, 0.01);
    EXPECT_NEAR(s.at("montantPaye"), 5000 + 10000 - 0.005, 0.01) << "what was paid, not the revenue";

    // A draft and a proforma are not sales yet: no revenue, nothing awaited, nothing paid.
    stocker("brouillon", now - 2h, 0, StatutFacture::brouillon);
    // The proforma is validated like an invoice, so its absence from the figures comes from its
    // type and not from its status.
    stocker("proforma", now - 2h, 0, StatutFacture::validee, std::nullopt, TypeFacture::proforma);
    EXPECT_TRUE(service->getEcrituresByFacture("proforma").empty()) << "nothing is sold: no entry";
    EXPECT_TRUE(compta->facturesSansEcriture().empty());
    const auto avecBrouillons = fs->getFacturationStats();
    EXPECT_NEAR(avecBrouillons.at("caMois"), 40000, 0.05);
    EXPECT_NEAR(avecBrouillons.at("montantEnAttente"), 25000.005, 0.01);
    EXPECT_NEAR(avecBrouillons.at("montantPaye"), 15000 - 0.005, 0.01);
    EXPECT_NEAR(fs->getBalanceAgee().at("total"), 25000.005, 0.01) << "nobody owes a draft or a proforma";
    service->deleteFacture("brouillon");
    service->deleteFacture("proforma");

    // Dues: only those strictly inside the next 15 days and not settled.
    for (auto [id, d] : std::vector<std::pair<std::string, Duration>>{{"e_passee", -1h}, {"e_10j", 240h},
                                                                      {"e_15j", 360h}, {"e_2j", 48h}})
        service->addEcheance(Echeance{.id = id, .factureId = "x", .dateEcheance = now + d, .montantPrevu = 100});
    // An invoice billed without a schedule falls due whole on its own date;
    // one whose schedule is stored is listed by its stored dues only.
    stocker("cinq_jours", now + 120h, 0, StatutFacture::validee);
    // Its own date, in 3 days, lies inside the window, but its stored due lies 500 hours away,
    // beyond the 360 of the window. It must therefore not be listed at all.
    stocker("planifiee", now + 72h, 0, StatutFacture::validee);
    service->addEcheance(Echeance{.id = "e_planifiee", .factureId = "planifiee", .dateEcheance = now + 500h, .montantPrevu = 100});
    const auto av = fs->getEcheancesAVenir();
    // Left are 48, 120 and 240 hours, in date order. The due one hour past and the one at exactly
    // 15 days are both outside.
    ASSERT_EQ(av.size(), 3u);
    EXPECT_EQ(av[0].id, "e_2j");
    EXPECT_EQ(av[1].factureId, "cinq_jours");
    EXPECT_NEAR(av[1].montantRestant(), 10000, 0.01);
    EXPECT_EQ(av[2].id, "e_10j");
}

TEST_F(FacturationServiceTest, TurnoverAndPendingCountClientInvoicesOnly) {
    tavrin::testing::FacturesParLeursRoutes routes(*service, *compta, *fs);
    auto stocker = [&](std::string id, double regle, StatutFacture statut, CategorieFacture categorie) {
        Facture f = brouillon(id, 10000.0 / 3);  // 10 000 in all
        f.categorie = categorie;
        // Two days late for all four, so whether one counts as late depends on what is still owed
        // and on its category.
        f.dateEcheance = maintenant() - 48h;
        service->updateFacture(f);
        EXPECT_EQ(routes.validerEtPayer(id, regle).statut, statut) << id;
    };
    stocker("client_ouverte", 0, StatutFacture::validee, CategorieFacture::client);
    stocker("client_partielle", 4000, StatutFacture::partiellementPayee, CategorieFacture::client);
    stocker("client_payee", 10000, StatutFacture::payee, CategorieFacture::client);
    // Partly paid and late as well: its 3 000 paid and 7 000 owed would show in the sums below if
    // suppliers were included.
    stocker("fournisseur", 3000, StatutFacture::partiellementPayee, CategorieFacture::fournisseur);

    const auto s = fs->getFacturationStats();
    EXPECT_NEAR(s.at("caMois"), 30000, 0.05);
    EXPECT_EQ(s.at("nbFacturesMois"), 3);
    // 10 000 unpaid plus the 6 000 left on the partly paid one.
    EXPECT_NEAR(s.at("montantEnAttente"), 10000 + 6000, 0.05);
    EXPECT_EQ(s.at("nbFacturesEnAttente"), 2) << "the partly paid invoice is awaited too";
    EXPECT_NEAR(s.at("montantEnRetard"), 16000, 0.05);
    EXPECT_EQ(s.at("nbFacturesEnRetard"), 2);
    // Money received from clients: 4 000 + 10 000.
    EXPECT_NEAR(s.at("montantPaye"), 14000, 0.05);
    EXPECT_EQ(s.at("nbFacturesPayeesAnnee"), 2);
    // The list's status counts still count every invoice it shows.
    EXPECT_EQ(s.at("totalFactures"), 4);
    // Three here against two above: this count includes the supplier's late invoice, the other one
    // client invoices alone.
    EXPECT_EQ(s.at("facturesEnRetard"), 3);
}

// --- validation and cancellation ----------------------------------------------------------

TEST_F(FacturationServiceTest, ValidationMakesDuesAndPostsTheEntry) {
    EXPECT_EQ(refus([&] { fs->validerFacture("nope", "u1", "Awa"); }), "Facture non trouvée");
    Facture vide = brouillon("fac_vide");
    // Validation needs at least one line, even on a draft.
    vide.lignes.clear();
    service->updateFacture(vide);
    EXPECT_EQ(refus([&] { fs->validerFacture("fac_vide", "u1", "Awa"); }), "Cette facture ne peut pas être validee");

    brouillon("fac_1");
    // Starts with a value that is not empty, so finding it empty afterwards proves that a
    // successful validation clears it.
    std::string echec = "?";
    const Facture v = fs->validerFacture("fac_1", "u1", "Awa", &echec);
    EXPECT_EQ(echec, "");
    EXPECT_EQ(v.statut, StatutFacture::validee);
    EXPECT_EQ(v.validatedByName, "Awa");
    const auto dues = echeancesDe("fac_1");
    ASSERT_EQ(dues.size(), 1u);
    EXPECT_NEAR(dues[0].montantPrevu, 30000, 1e-6);
    EXPECT_EQ(us(dues[0].dateEcheance), us(v.dateFacture));
    std::size_t entries = 0;
    for (const auto& e : ecritures())
        if (e.factureId == "fac_1") {
            ++entries;
            EXPECT_EQ(e.journalCode, "VT");
        }
    EXPECT_EQ(entries, 1u);
    EXPECT_EQ(refus([&] { fs->validerFacture("fac_1", "u1", "Awa"); }), "Cette facture ne peut pas être validee");

    // An unknown term: no dues. A failing entry: still validated, its posting kept.
    Facture inconnue = brouillon("fac_2");
    // The invoice names a term that is not stored. Validation still goes through and simply has no
    // schedule to write.
    inconnue.conditionPaiementId = "cp_inconnu";
    service->updateFacture(inconnue);
    // Both the detailed account and its parent are removed, so that no client account is left to
    // post to.
    sansCompte("411000");
    sansCompte("411");
    EXPECT_EQ(fs->validerFacture("fac_2", "u1", "Awa", &echec).statut, StatutFacture::validee);
    EXPECT_EQ(echec, "Compte Clients introuvable");
    EXPECT_TRUE(echeancesDe("fac_2").empty());
}

// A validation whose entry cannot post says why and keeps the posting in
// its own write: the books post it once they can, paid since or not, and
// only once.
TEST_F(FacturationServiceTest, AnEntryThatCouldNotPostIsToldAndPostedLater) {
    brouillon("fac_1");
    sansCompte("411000");
    sansCompte("411");
    std::string echec;
    EXPECT_EQ(fs->validerFacture("fac_1", "u1", "Awa", &echec).statut, StatutFacture::validee);
    EXPECT_EQ(echec, "Compte Clients introuvable");
    const auto gardees = compta->ecrituresEnAttente();
    ASSERT_EQ(gardees.size(), 1u);
    // The id of a waiting posting is built from its kind and the invoice id, so it can be found
    // again without a search.
    EXPECT_EQ(gardees[0].id, comptabilite::ComptabiliteService::idEnAttente("facture", "fac_1"));
    const auto enAttente = compta->facturesSansEcriture();
    ASSERT_EQ(enAttente.size(), 1u);
    EXPECT_EQ(enAttente[0].id, "fac_1");
    // The return value is the number of entries posted. A failed attempt gives 0 and keeps the
    // posting waiting.
    EXPECT_EQ(compta->posterFacturesSansEcriture(), 0);  // still no account
    EXPECT_EQ(compta->ecrituresEnAttente().size(), 1u);

    brouillon("fac_brouillon");  // never validated: not listed
    avecCompte("411000", "Clients");
    // Paid before its entry exists: the later posting must not depend on the invoice still being
    // in the validated status.
    tavrin::testing::FacturesParLeursRoutes(*service, *compta, *fs).payer("fac_1", 30000);
    ASSERT_EQ(fs->getFactureById("fac_1")->statut, StatutFacture::payee);
    EXPECT_EQ(compta->posterFacturesSansEcriture(), 1);
    EXPECT_TRUE(compta->facturesSansEcriture().empty());
    EXPECT_TRUE(compta->ecrituresEnAttente().empty());
    // A second run has nothing left to post, so it can be repeated without doubling the entry.
    EXPECT_EQ(compta->posterFacturesSansEcriture(), 0);
    std::size_t vt = 0;
    // Adds one for each sales-journal entry of this invoice; the settlement's entry is not in that
    // journal and does not count.
    for (const auto& e : ecritures()) vt += e.factureId == "fac_1" && e.journalCode == "VT";
    EXPECT_EQ(vt, 1u);
}

// Cancelled while its entry still waits: the kept posting goes with the
// invoice, and nothing is ever posted for it.
TEST_F(FacturationServiceTest, ACancelledInvoiceLetsItsWaitingPostingGo) {
    brouillon("fac_1");
    sansCompte("411000");
    sansCompte("411");
    // The reason for a failed posting is an optional output; without it the validation behaves the
    // same.
    fs->validerFacture("fac_1", "u1", "Awa");
    ASSERT_EQ(compta->ecrituresEnAttente().size(), 1u);
    fs->annulerFacture("fac_1", "Erreur de saisie");
    EXPECT_TRUE(compta->ecrituresEnAttente().empty());
    // The account is restored first. Without it the posting would fail anyway, and the zeros below
    // would say nothing about the cancellation.
    avecCompte("411000", "Clients");
    EXPECT_EQ(compta->posterEcrituresEnAttente(), 0);
    EXPECT_EQ(compta->posterFacturesSansEcriture(), 0);
    EXPECT_TRUE(service->getEcrituresByFacture("fac_1").empty());
}

TEST_F(FacturationServiceTest, CancellationRefusesAnythingPaidAndReversesTheEntry) {
    Facture f = brouillon("fac_1");
    // Half a cent is enough to refuse a cancellation, although the same half cent left to pay is
    // treated as paid elsewhere.
    f.montantRegle = 0.005;
    service->updateFacture(f);
    EXPECT_EQ(refus([&] { fs->annulerFacture("fac_1", "x"); }), "Cette facture ne peut pas être annulée");
    f.montantRegle = 0;
    service->updateFacture(f);
    fs->validerFacture("fac_1", "u1", "Awa");

    const Facture a = fs->annulerFacture("fac_1", "Erreur de saisie");
    EXPECT_EQ(a.statut, StatutFacture::annulee);
    EXPECT_EQ(a.notesInternes, "[Annulée le " + maintenant().toIso8601String() + "] Erreur de saisie");
    EXPECT_TRUE(echeancesDe("fac_1").empty());
    double debit = 0, credit = 0;
    std::size_t n = 0;
    for (const auto& e : ecritures())
        if (e.factureId == "fac_1") {
            ++n;
            for (const auto& l : e.lignes)
                if (l.compteNumero.rfind("411", 0) == 0) {
                    debit += l.debit;
                    credit += l.credit;
                }
        }
    EXPECT_EQ(n, 2u);  // the entry and its mirror
    // The mirror swaps debit and credit, so over the two entries the client account comes back to
    // zero.
    EXPECT_NEAR(debit, credit, 1e-6);
    EXPECT_EQ(refus([&] { fs->annulerFacture("fac_1", "x"); }), "Cette facture ne peut pas être annulée");

    brouillon("fac_2");
    // With no reason given the note ends at the bracket, without a trailing space.
    EXPECT_EQ(fs->annulerFacture("fac_2", "").notesInternes, "[Annulée le " + maintenant().toIso8601String() + "]");
}

TEST_F(FacturationServiceTest, ACancelledSettlementGivesItsAmountBackAndReversesItsEntry) {
    Comptoir comptoir(*service, *compta, *fs);
    const Facture f = facturer(comptoir.valider(vente({paiement(4000), paiement(6000)}, "cli_1")));
    ASSERT_EQ(f.statut, StatutFacture::payee);
    const auto regs = service->getAllReglements();
    ASSERT_EQ(regs.size(), 2u);
    // Cancels the second payment, 6 000, which leaves 4 000 paid and takes the invoice from paid
    // back to partly paid.
    const Reglement r = fs->annulerReglement(regs[1].id, "");
    EXPECT_EQ(r.statut, StatutReglement::annule);
    const Facture apres = *fs->getFactureById(f.id);
    EXPECT_NEAR(apres.montantRegle, 4000, 1e-9);
    EXPECT_EQ(apres.statut, StatutFacture::partiellementPayee);
    double debit = 0, credit = 0;
    for (const auto& e : ecritures())
        if (e.reglementId == r.id)
            for (const auto& l : e.lignes) {
                debit += l.debit;
                credit += l.credit;
            }
    // 6 000 in the entry and 6 000 in its mirror, on each side.
    EXPECT_NEAR(debit, 12000, 1e-6);  // the entry and its mirror
    EXPECT_NEAR(credit, 12000, 1e-6);
    // A second cancellation is refused; it would otherwise take the 6 000 off the invoice twice.
    EXPECT_EQ(refus([&] { fs->annulerReglement(r.id, ""); }), "Ce règlement est déjà annulé");
    EXPECT_EQ(refus([&] { fs->annulerReglement("nope", ""); }), "Règlement non trouvé");
}

TEST_F(FacturationServiceTest, CancellationInvoiceAndRefunds) {
    service->addTiersPayant(clients::TiersPayant{.id = "tp_1", .code = "MS", .nom = "Mutuelle"});
    Comptoir comptoir(*service, *compta, *fs);
    comptoir.couvrir("tp_1", 80);
    Facture source = facturer(comptoir.valider(vente({paiement(2000)}, "cli_1")));
    // A quantity other than 1 shows that the cancellation negates the source's own quantity: 3
    // becomes -3. It is stored and also passed on, so both copies agree.
    source.lignes[0].quantite = 3;
    service->updateFacture(source);

    // Read beforehand, because validating the sale may already have drawn ticket numbers.
    const auto ticketsAvant = service->getSequenceFacturation("TKT_26");
    const Facture ann = fs->creerFactureAnnulationDepuisFacture("u2", "Chef", source, std::string("  Client parti "));
    EXPECT_EQ(ann.id.rfind("fac_ann_", 0), 0u);
    // The cancellation draws from the ticket counter, not the invoice one. The five written zeros
    // fit as long as the next number has a single digit.
    EXPECT_EQ(ann.numero, "TKT26" + std::string(5, '0') + std::to_string(ticketsAvant + 1) + "-PC0");
    EXPECT_EQ(ann.lignes[0].quantite, -3);
    EXPECT_NEAR(ann.totalTTC(), -source.totalTTC(), 1e-6);
    EXPECT_EQ(ann.statut, StatutFacture::nonRemboursee);
    EXPECT_EQ(ann.referenceExterne, source.numero);
    EXPECT_FALSE(ann.notes);  // the payer marker is not copied
    EXPECT_EQ(ann.notesInternes,
              "[ANNULATION] Facture d'annulation de TKT26000001-PC0.\nMotif : Client parti");
    const Facture encore = fs->creerFactureAnnulationDepuisFacture("u2", "Chef", source, std::nullopt);
    // Cancelling the same invoice again returns the first cancellation and draws no number.
    EXPECT_EQ(encore.id, ann.id);
    EXPECT_EQ(service->getSequenceFacturation("TKT_26"), ticketsAvant + 1);

    const double total = ann.totalTTC();
    struct Cas {
        double montant;
        std::string ref;
        StatutFacture statut;
    };
    Facture courante = ann;
    {
        // The refund's own step, run here in parts: its road, the sale's
        // cancellation, debits the client's account by it in the same write.
        const comptabilite::SoldesDesTiersRompusAttendus rembourseHorsDeSonAnnulation;
        // The refund is given as a positive amount and stored as a negative one, like the total of
        // the invoice it settles.
        const Reglement r1 = fs->creerReglementRemboursementFacture("u2", "Chef", courante, ModeReglement::especes,
                                                                    "Remboursement", std::abs(total) * 0.4, "R1");
        EXPECT_LT(r1.montant, 0);
        // Each refund works on the invoice passed to it, so the stored one is read again before
        // the next step.
        courante = *fs->getFactureById(ann.id);
        EXPECT_EQ(courante.statut, StatutFacture::partiellementRemboursee);
        // Same invoice, amount and reference "R1": the first refund is returned and the refunded
        // amount does not move, so a retry does not pay twice.
        const Reglement r1bis = fs->creerReglementRemboursementFacture("u2", "Chef", courante, ModeReglement::especes,
                                                                       "Remboursement", std::abs(total) * 0.4, "R1");
        EXPECT_EQ(r1bis.id, r1.id);
        EXPECT_EQ(fs->getFactureById(ann.id)->montantRegle, courante.montantRegle);
        // A negative amount is the same refund.
        fs->creerReglementRemboursementFacture("u2", "Chef", courante, ModeReglement::especes, "Remboursement",
                                               -std::abs(total) * 0.6, "R2");
        courante = *fs->getFactureById(ann.id);
        EXPECT_EQ(courante.statut, StatutFacture::remboursee);
        // 40 % and 60 % add up to the whole, and the refunded amount carries the negative sign of
        // the total.
        EXPECT_NEAR(courante.montantRegle, total, 1e-6);
    }

    // The arguments are the refunded amount and the invoice total. A total of zero counts as
    // refunded, as nothing is left to give back.
    EXPECT_EQ(FacturationService::statutFactureAnnulation(0, 0), StatutFacture::remboursee);
    EXPECT_EQ(FacturationService::statutFactureAnnulation(-10000, -10000), StatutFacture::remboursee);
    // The signs may differ, since the amounts are compared by size: 4 000 of 10 000 is a part.
    // Half a cent, below, is still nothing refunded.
    EXPECT_EQ(FacturationService::statutFactureAnnulation(4000, -10000), StatutFacture::partiellementRemboursee);
    EXPECT_EQ(FacturationService::statutFactureAnnulation(0.005, -10000), StatutFacture::nonRemboursee);
}

TEST_F(FacturationServiceTest, UserActionsNeedTheirRights) {
    brouillon("fac_1");
    users->setCurrentUser(tavrin::users::User{.id = "u_c", .username = "caissier"});
    EXPECT_EQ(refus([&] { fs->validerFacture("fac_1", "u", "n"); }), kPermissionRefusee);
    EXPECT_EQ(refus([&] { fs->annulerFacture("fac_1", "x"); }), kPermissionRefusee);
    // One right alone: it opens validation, and cancelling stays refused even on the invoice this
    // user has just validated.
    users->setCurrentUser(tavrin::users::User{.id = "u_c", .username = "caissier",
                               .directPermissions = tavrin::users::PermissionMap{{kModuleFacturationDevis, {"valider_facture"}}}});
    EXPECT_EQ(fs->validerFacture("fac_1", "u", "n").statut, StatutFacture::validee);
    EXPECT_EQ(refus([&] { fs->annulerFacture("fac_1", "x"); }), kPermissionRefusee);
    // A sale's invoicing is no user action.
    EXPECT_NO_THROW(facturer(vente({paiement(10000)})));
}

}  // namespace
}  // namespace tavrin::facturation
