/*
 * Runs sale validation and cancellation against a real SQLite file and reads every effect back
 * from the store: stock, client account, entries, invoices, settlements and till sessions. The
 * plain fixture calls the sales service directly; the LAN fixtures send the same calls over
 * loopback HTTP to a server working on that same store, so their checks read what the server
 * wrote. The tests share one article, one client and one acting user, seeded in SetUp, and most
 * figures follow from those seeds. Failures in mid-write are provoked by SQLite triggers added
 * through a second connection. Tills hold connections to the server and the server holds the
 * store, so teardown runs in the reverse order of setup.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <set>

#include "core/currency/app_constants.h"
#include "features/clients/models/tiers_payant.h"
#include "features/comptabilite/services/comptabilite_lan_operations.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/comptabilite/services/controle_des_livres.h"
#include "features/facturation/services/facturation_lan_operations.h"
#include "features/users/services/record_patch_lan_operation.h"
#include "features/ventes/services/commandes_service.h"
#include "core/database/record_patch.h"
#include "features/facturation/services/facturation_service.h"
#include "features/messagerie/services/messaging_service.h"
#include "features/tresorerie/services/tresorerie_service.h"
#include "features/ventes/services/caisse_notices.h"
#include "features/ventes/services/caisse_service.h"
#include "features/ventes/services/ticket_pdf_service.h"
#include "features/users/services/user_service.h"
#include "features/ventes/models/session_caisse.h"
#include "core/repository/dadud_service.h"
#include "core/repository/data_repository.h"
#include "core/repository/data_repository_core.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/services/lan_operations.h"
#include "features/ventes/services/ventes_lan_operations.h"
#include "features/ventes/services/ventes_paiements_serveur.h"
#include "features/tresorerie/services/tresorerie_lan_operations.h"
#include "features/tresorerie/models/compte_tresorerie.h"
#include "features/tresorerie/models/operation_tresorerie.h"
#include "features/clients/models/mouvement_compte_client.h"
#include "features/tresorerie/services/depot_compte_client.h"
#include "core/database/audit_log_query.h"
#include "core/repository/data_repository_stocks.h"
#include "core/repository/lan_http.h"
#include "lan_account_requests.h"
#include "platform/plugins/secure_key_store.h"
#include "platform/sqlite.h"
#include "pdf_read_back.h"
#include "temp_dir.h"
#include "ventes_factures_test_fixture.h"
#include "lan_site_machines.h"

namespace tavrin::testing {
namespace {

using ActingUserFn = std::function<std::optional<users::User>()>;

using ventes::Paiement;
using ventes::StatutVente;
using ventes::TypePaiement;
using ventes::Vente;

// Validation and cancellation over a real file with the seeded chart, the
// invoicing service and an administrator acting.
class ValidationVenteTest : public VentesFactureesTest {
protected:
    // The base SetUp comes first, since the lines after it use the store it prepares. The figures
    // seeded here carry through the tests: a cart of 2.5 units costs 2 500, takes stock from 10 to
    // 7.5 and earns 7 points. Changing the price, the points or the stock shifts expected values
    // throughout the file.
    void SetUp() override {
        VentesFactureesTest::SetUp();
        settings(true, false);
        a1 = article("a1");
        a1.prixVente = 1000;
        a1.pointsFidelite = 3;
        service->updateArticle(a1);
        stock("a1", "E1", 10);
        clients::Client c;
        c.id = "cli-1";
        c.code = "CLI_0001";
        c.nom = "Awa";
        service->addClientModel(c);
    }

    // A cart of 2.5 units at 1 000 from location E1.
    Vente panier(std::vector<Paiement> paiements, std::optional<std::string> clientId = std::nullopt) {
        // The draft gets its id and a provisional reference here but isn't stored, so a refused
        // cart leaves getVentes() empty unless the test called addVente itself. Each call makes a
        // separate sale; a test that retries a sale must keep the same object. Without a client id
        // the sale is a walk-in's.
        Vente v = ventesService->creerNouvelleVente("caissier", "Caissier");
        v.lignes = {ligne("a1", 2.5, "E1")};
        v.paiements = std::move(paiements);
        v.clientId = clientId;
        return v;
    }
    // The name passed here is only the cashier written on the sale; the rights checked are those
    // of acteur, which tests change between calls. When nouveaux is given it receives the payments
    // recorded by this call alone, and it comes back empty when the call found nothing new.
    Vente valider(const Vente& v, std::vector<Paiement>* nouveaux = nullptr) {
        return ventesService->validerVente(v, std::nullopt, "caissier", "Caissier", nouveaux);
    }
    static Paiement especes(const std::string& id, double m) {
        return Paiement{.id = id, .type = TypePaiement::especes, .montant = m};
    }
    // Read from the store at each call, so a count taken before an operation can be compared with
    // one taken after it.
    std::vector<clients::MouvementCompteClient> mouvements() { return service->getMouvementsCompteClient("cli-1"); }
    // Dereferences the lookup without a check, which holds because SetUp stores cli-1. The result
    // is a copy: to change the client, a test edits the copy and hands it to updateClientModel.
    clients::Client client() { return *service->getClientModelById("cli-1"); }
    // Turns a refusal into its message so it can be compared as text. When nothing is thrown it
    // returns "aucun refus", so a comparison with an expected reason fails readably, and EXPECT_NE
    // against that text means that some refusal occurred, whatever its reason.
    static std::string refus(const std::function<void()>& f) {
        try {
            f();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "aucun refus";
    }
    // A connection of its own on the database file, as another process would open it.
    std::unique_ptr<SqliteConnection> brut() {
        // A trigger created through this connection becomes part of the database file's schema, so
        // it also fires for the writes the service makes on its own connection. That is how the
        // tests make one chosen insert fail without touching the service.
        return std::make_unique<SqliteConnection>((dir.path() / "tavrin_erp.sqlite").string(),
                                                  SqliteConnection::Mode::readWrite);
    }
    // The connection is a temporary that closes at the end of the statement. Whatever must outlast
    // it, such as the triggers, has to live in the file; a TEMP trigger would vanish with the
    // connection.
    void sql(const std::string& statement) { brut()->exec(statement); }
    std::string tableDesMouvements() { return table("%mouvement%compte%"); }
    // Finds a table by a LIKE pattern, so the tests don't hard-code the store's table names. It
    // returns the first match, or an empty text when there is none, which is why callers assert on
    // the result before building a trigger on it.
    std::string table(const std::string& motif) {
        auto c = brut();
        auto& st = c->prepare("SELECT name FROM sqlite_master WHERE type='table' AND name LIKE '" + motif + "'");
        return st.step() ? st.columnText(0) : "";
    }

    // Kept as a member so a later test can change one field and store the whole record again, as
    // the price change test does.
    catalogue::Article a1;
};

TEST_F(ValidationVenteTest, RefusesEmptyAndUnpaidCartsWithinOneHundredth) {
    // The total is read from a throwaway cart, 2 500 here, so the amounts below are set relative
    // to it. The tolerance is then tested on both sides: 2 499.98 is refused and 2 499.99 is
    // accepted as paid.
    const double net = panier({}).montantHT();
    Vente vide = panier({especes("p", 1)});
    // The payment is left in place, so the missing lines are the only thing wrong with this cart.
    vide.lignes.clear();
    EXPECT_EQ(refus([&] { valider(vide); }), "La vente ne contient aucun article");
    EXPECT_EQ(refus([&] { valider(panier({especes("p", net - 0.02)})); }), "La vente n'est pas entièrement payée");
    EXPECT_EQ(stockAt("a1", "E1"), 10);
    EXPECT_TRUE(service->getVentes().empty());
    const Vente v = valider(panier({especes("p", net - 0.01)}));
    EXPECT_EQ(v.statut, StatutVente::payee);
    // The first number of the series: the two refusals above used none up.
    EXPECT_EQ(v.reference, "TKT26000001-PC0");
    EXPECT_DOUBLE_EQ(stockAt("a1", "E1"), 7.5);
}

TEST_F(ValidationVenteTest, RightAndLocationStockAreCheckedFirst) {
    // Stripped of the administrator flag, acteur has no right to take payments. The cart itself is
    // in stock and fully paid, so the refusal can only come from the right.
    acteur.isAdmin = false;
    EXPECT_EQ(refus([&] { valider(panier({especes("p", 5000)})); }),
              "Vous n'avez pas la permission d'effectuer cette action");
    acteur.isAdmin = true;
    Vente trop = panier({especes("p", 20000)});
    // 12 units are asked of the 10 at E1. They cost 12 000 and 20 000 is handed over, so the
    // payment cannot be what stops the sale; only the start of the message is compared.
    trop.lignes[0].quantite = 12;
    EXPECT_TRUE(refus([&] { valider(trop); }).starts_with("Stock insuffisant pour \"Article a1\""));
    EXPECT_TRUE(service->getVentes().empty());
}

TEST_F(ValidationVenteTest, CreditSaleLeavesOneDebitAndCountsClientStatisticsAndPoints) {
    // With a client named, a cart with no payment at all is accepted and the whole sum becomes a
    // debt. The same shortfall on a walk-in sale is refused, as the test on unpaid carts shows.
    const Vente v = valider(panier({}, "cli-1"));
    EXPECT_EQ(v.pointsFideliteGagnes, 7);  // 2.5 × 3, cut to a whole number
    const auto m = mouvements();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].type, clients::TypeMouvementCompte::debit);
    EXPECT_DOUBLE_EQ(m[0].montant, v.montantHT());
    EXPECT_EQ(m[0].note, "Débit de la vente enregistrée au POS.");
    const auto c = client();
    // A negative balance means the client owes: one debit of 2 500 takes the account from 0 to -2
    // 500. Later checks on solde use the same sign, with advances counted as positive.
    EXPECT_DOUBLE_EQ(c.solde, -v.montantHT());
    EXPECT_EQ(c.nombreCommandes, 1);
    EXPECT_EQ(c.pointsFidelite, 7);
    EXPECT_EQ(fs->getFacturesByOrigineId(v.id).size(), 1u);
}

TEST_F(ValidationVenteTest, ParkedDraftIsUpdatedInPlace) {
    Vente v = panier({especes("p", 5000)});
    v.enParking = true;
    // Storing the parked cart first makes the validation find its id already present. It must then
    // rewrite that row: a second row would leave the old cart parked beside a paid sale.
    service->addVente(v);
    const Vente validee = valider(v);
    const auto stockees = service->getVentes();
    ASSERT_EQ(stockees.size(), 1u);
    EXPECT_EQ(stockees[0].id, v.id);
    EXPECT_FALSE(stockees[0].enParking);
    EXPECT_EQ(stockees[0].reference, validee.reference);
}

TEST_F(ValidationVenteTest, FailingAccountMovementLeavesEverythingAsBefore) {
    // The account movement is a good point to fail at, because a validation also changes stock,
    // client figures, the sale and its invoice. If those writes did not share one transaction,
    // some of them would survive the abort and show in the checks below.
    const std::string table = tableDesMouvements();
    ASSERT_FALSE(table.empty());
    sql("CREATE TRIGGER refus BEFORE INSERT ON \"" + table + "\" BEGIN SELECT RAISE(ABORT, 'disque plein'); END;");
    // The cart names a client because the trigger sits on the client account's table; a sale with
    // no client would give it no movement to stop.
    Vente v = panier({especes("p", 5000)}, "cli-1");
    service->addVente(v);  // stored before as a parked cart
    // Searches for the trigger's text inside the message, since SQLite's error may come wrapped in
    // other words. It also proves that the failure is the provoked one and not an earlier refusal.
    EXPECT_EQ(refus([&] { valider(v); }).find("disque plein") != std::string::npos, true);
    EXPECT_DOUBLE_EQ(stockAt("a1", "E1"), 10);
    EXPECT_EQ(client().nombreCommandes, 0);
    EXPECT_EQ(client().pointsFidelite, 0);
    EXPECT_TRUE(mouvements().empty());
    // The row stored before the attempt is still there and still a draft, so the cashier can try
    // the same cart again.
    EXPECT_EQ(service->getVenteById(v.id)->statut, StatutVente::brouillon);
    EXPECT_TRUE(fs->getFacturesByOrigineId(v.id).empty());
    sql("DROP TRIGGER refus;");
    // The number the failed try drew was given back.
    EXPECT_EQ(valider(v).reference, "TKT26000001-PC0");
}

TEST_F(ValidationVenteTest, AFailingInvoiceLeavesTheSaleAndDropsOnlyItsOwnWrites) {
    // The settlement, written after the invoice, fails: the invoice goes with
    // it, and waits to be made again, told.
    const std::string reglements = table("%reglement%");
    // Unlike a failed account movement, a failed invoice does not undo the sale: goods and money
    // have changed hands. Only the invoice and what was written with it are dropped, so this block
    // needs a rollback of its own inside the validation.
    ASSERT_FALSE(reglements.empty());
    sql("CREATE TRIGGER refus BEFORE INSERT ON \"" + reglements + "\" BEGIN SELECT RAISE(ABORT, 'disque plein'); END;");
    // Counted before the sale so the two new entries can be told apart from earlier ones: the
    // sale's own entry, and the one stored under idEnAttente for this sale, by which the missing
    // invoice can be found and made later.
    const auto ecritures = service->getEcritures().size();
    const Vente v = valider(panier({especes("p", 5000)}, "cli-1"));
    EXPECT_EQ(service->getVenteById(v.id)->statut, StatutVente::payee);
    EXPECT_DOUBLE_EQ(stockAt("a1", "E1"), 7.5);
    EXPECT_EQ(client().nombreCommandes, 1);
    EXPECT_EQ(service->getEcritures().size(), ecritures + 2);  // the entry stands, the invoice waits
    EXPECT_TRUE(service->getEcritureById(
        comptabilite::ComptabiliteService::idEnAttente(facturation::kNatureFactureVente, v.id)));
    EXPECT_TRUE(fs->getFacturesByOrigineId(v.id).empty());
    // No change event announces an invoice or a settlement that was never stored.
    for (const auto& e : service->getPendingSyncEvents()) {
        // Change events are what other machines learn from. Had the events outlived the rows they
        // describe, another machine would be told of an invoice that does not exist here, so they
        // must be dropped together.
        EXPECT_EQ(e.collection.find("facture"), std::string::npos) << e.collection << " " << e.documentId;
        EXPECT_EQ(e.collection.find("reglement"), std::string::npos) << e.collection << " " << e.documentId;
    }
}

TEST_F(ValidationVenteTest, SameSaleAgainRecordsOnlyNewPayments) {
    // A part payment of 1 000 on a 2 500 sale, with a client to carry the rest. The first call
    // writes two account movements, the debit of 2 500 and the credit of 1 000.
    Vente v = panier({especes("p1", 1000)}, "cli-1");
    std::vector<Paiement> nouveaux;
    const Vente premiere = valider(v, &nouveaux);
    EXPECT_EQ(nouveaux.size(), 1u);
    const auto ecritures = service->getEcritures().size();

    // Sends the till's own copy again, still the draft it was and not the returned sale, as a till
    // would after losing an answer. The service must recognise the sale by its id and the payment
    // by its id; a payment given a new id would count as new money.
    const Vente encore = valider(v, &nouveaux);
    EXPECT_TRUE(nouveaux.empty());
    EXPECT_EQ(encore.reference, premiere.reference);
    EXPECT_DOUBLE_EQ(stockAt("a1", "E1"), 7.5);
    EXPECT_EQ(client().nombreCommandes, 1);
    EXPECT_EQ(mouvements().size(), 2u);  // the debit and the first credit

    // Only the added payment is new, so one credit and one entry follow. The balance then stands
    // at 1 500 - 2 500 = -1 000, while the stock, the order count and the points stay as the first
    // validation left them.
    v.paiements.push_back(especes("p2", 500));
    const Vente complement = valider(v, &nouveaux);
    ASSERT_EQ(nouveaux.size(), 1u);
    EXPECT_EQ(nouveaux[0].id, "p2");
    EXPECT_EQ(complement.paiements.size(), 2u);
    EXPECT_EQ(mouvements().size(), 3u);
    EXPECT_EQ(client().pointsFidelite, 7);
    EXPECT_DOUBLE_EQ(client().solde, 1500 - premiere.montantHT());
    EXPECT_EQ(service->getEcritures().size() - ecritures, 1u);  // the new settlement's entry only
    EXPECT_EQ(service->getVenteById(v.id)->paiements.size(), 2u);
}

TEST_F(ValidationVenteTest, DestockingApprovalOfValidatedSaleChangesNothing) {
    const Vente v = valider(panier({especes("p", 5000)}, "cli-1"));
    const auto ecritures = service->getEcritures().size();
    // Approval may arrive for a sale that has already been validated. The service returns the
    // stored sale under its existing number instead of moving stock or counting the client's order
    // again; an unknown id is a refusal, not an empty result.
    const Vente apres = ventesService->finaliserVenteApresDestockage(v.id, "chef", "Chef");
    EXPECT_EQ(apres.reference, v.reference);
    EXPECT_DOUBLE_EQ(stockAt("a1", "E1"), 7.5);
    EXPECT_EQ(client().nombreCommandes, 1);
    EXPECT_EQ(service->getEcritures().size(), ecritures);
    EXPECT_EQ(refus([&] { ventesService->finaliserVenteApresDestockage("nulle", "chef", "Chef"); }),
              "Vente introuvable : nulle");
}

TEST_F(ValidationVenteTest, ApprovedDestockingDraftIsNumberedAndLeavesTheSourceWarehouse) {
    // The request names S1 of the depot; its goods sit at S2, the depot's first location with stock.
    stocks::Entrepot depot;
    depot.id = "ENT-D";
    depot.code = "D";
    depot.nom = "Dépôt";
    service->addEntrepot(depot);
    // Both locations belong to the depot, but only S2 is given goods. With S1 named in the
    // request, taking stock strictly from the named location would fail, so this setup forces the
    // search through the warehouse.
    for (const char* id : {"S1", "S2"}) {
        stocks::Emplacement e;
        e.id = id;
        e.code = id;
        e.nom = id;
        e.entrepotId = "ENT-D";
        service->addEmplacement(e);
    }
    stock("a1", "S2", 6);
    stocks::MouvementStock demande;
    demande.id = "dest-1";
    demande.reference = "DEST-1";
    demande.emplacementSourceId = "S1";
    demande.type = stocks::TypeMouvement::sortie;
    Vente brouillon = panier({especes("p", 5000)}, "cli-1");
    // A draft bears a provisional reference beginning with "BR-". Finalising replaces it with a
    // number from the ticket series, which is why the reference is read again from the store
    // below.
    ASSERT_TRUE(brouillon.reference.starts_with("BR-"));
    brouillon.mouvementDestockageId = "dest-1";
    service->addVente(brouillon);
    // The draft's own request, approved: only that finalises it.
    demande.statut = stocks::StatutDemande::demandeDestockageValidee;
    demande.venteId = brouillon.id;
    service->addMouvementStock(demande);
    const auto ecritures = service->getEcritures().size();

    const Vente finale = ventesService->finaliserVenteApresDestockage(brouillon.id, "chef", "Chef");
    EXPECT_EQ(finale.reference, "TKT26000001-PC0");
    EXPECT_EQ(finale.statut, StatutVente::payee);
    // The approver is recorded as the validator, although the sale was started by a cashier.
    EXPECT_EQ(finale.validatedBy, "chef");
    EXPECT_EQ(service->getVenteById(brouillon.id)->reference, finale.reference);
    // 6 - 2.5 = 3.5 at the depot. The line names E1, so taking the goods from the line's location
    // would show up as 7.5 there and leave S2 at 6.
    EXPECT_DOUBLE_EQ(stockAt("a1", "S2"), 3.5);
    EXPECT_DOUBLE_EQ(stockAt("a1", "E1"), 10);  // the line's own location is not where the goods came from
    EXPECT_EQ(client().nombreCommandes, 1);
    EXPECT_GT(service->getEcritures().size(), ecritures);
    EXPECT_EQ(fs->getFacturesByOrigineId(brouillon.id).size(), 1u);

    // Approving it again changes nothing.
    EXPECT_EQ(ventesService->finaliserVenteApresDestockage(brouillon.id, "chef", "Chef").reference, finale.reference);
    EXPECT_DOUBLE_EQ(stockAt("a1", "S2"), 3.5);
    EXPECT_EQ(client().nombreCommandes, 1);
}

TEST_F(ValidationVenteTest, CancellationReversesEverythingOnceAndMirrorsTheEntry) {
    // The two passes share one client and one store. The first, without refund, leaves 2 500 to
    // the client's credit, so the second starts from that balance; this is why soldeAvant is read
    // inside the loop and not assumed to be zero.
    for (const bool rembourse : {false, true}) {
        SCOPED_TRACE(rembourse);
        const double soldeAvant = client().solde;
        // The payment id differs between passes, "p-0" then "p-1", because payments are recognised
        // by id.
        Vente v = valider(panier({especes("p-" + std::to_string(rembourse), 5000)}, "cli-1"));
        const std::size_t mouvementsAvant = mouvements().size();
        // The right is tested on a sale that could otherwise be cancelled, and must fail before
        // anything is reversed: the counts below would catch a partial reversal.
        acteur.isAdmin = false;
        EXPECT_EQ(refus([&] { ventesService->annulerVente(v, "Erreur", "admin", "Admin", rembourse); }),
                  "Vous n'avez pas la permission d'effectuer cette action");
        acteur.isAdmin = true;
        const Vente annulee = ventesService->annulerVente(v, "Erreur", "admin", "Admin", rembourse);
        EXPECT_EQ(annulee.statut, StatutVente::annulee);
        EXPECT_EQ(annulee.notes, "\nAnnulation: Erreur");
        EXPECT_DOUBLE_EQ(stockAt("a1", "E1"), 10);
        const auto c = client();
        // The client had no earlier orders, so undoing the sale brings the count, the purchases
        // and the points back to exactly zero in both passes.
        EXPECT_EQ(c.nombreCommandes, 0);
        EXPECT_DOUBLE_EQ(c.totalAchats, 0);
        EXPECT_EQ(c.pointsFidelite, 0);
        // Paid back: the balance as before the sale; else what was paid stays
        // to the client's credit (the 5 000 handed over less the change).
        EXPECT_DOUBLE_EQ(c.solde, rembourse ? soldeAvant : soldeAvant + v.montantHT());
        // Without refund one movement credits the 2 500 sale back. With refund a second one debits
        // the 2 500 returned to the client, so the two cancel out and only the sale's own debit
        // and credit remain in effect.
        EXPECT_EQ(mouvements().size() - mouvementsAvant, rembourse ? 2u : 1u);
        // The mirror entries are recognised by the sale's id and the "_annulation" suffix on their
        // own id. The original entry stays in the books, and the mirror offsets it instead of
        // deleting it.
        int miroirs = 0;
        for (const auto& e : service->getEcritures())
            if (e.venteId == v.id && e.id.ends_with("_annulation")) ++miroirs;
        EXPECT_GE(miroirs, 1);
        // This counts over every settlement in the store, not just this sale's. It works because
        // the first pass makes no refund; a pass added after the refunding one would have to
        // expect the earlier refund too.
        std::size_t remboursements = 0;
        for (const auto& r : fs->getReglements())
            if (r.notes && r.notes->starts_with("Remboursement lie")) {
                ++remboursements;
                EXPECT_EQ(r.modeReglement, facturation::ModeReglement::especes);
            }
        EXPECT_EQ(remboursements, rembourse ? 1u : 0u);

        // Again: nothing is reversed twice.
        ventesService->annulerVente(v, "Erreur", "admin", "Admin", rembourse);
        // The copy passed to the second call still says the sale is paid, so the service has to
        // judge by the stored sale. A repeated reversal would put the stock at 12.5.
        EXPECT_DOUBLE_EQ(stockAt("a1", "E1"), 10);
        EXPECT_EQ(mouvements().size() - mouvementsAvant, rembourse ? 2u : 1u);
    }
}

// A sale four fifths covered by a payer organisation: cancelled without
// refund, the client keeps as credit the fifth the client paid, never the
// payer's share; paid back, the balance is as before the sale. Asked again,
// nothing more is written.
TEST_F(ValidationVenteTest, ACoveredSaleCancelledLeavesTheClientOnlyWhatTheClientPaid) {
    // The client is covered by the payer at 80 %.
    service->addTiersPayant(clients::TiersPayant{.id = "tp-1", .code = "TP1", .nom = "Mutuelle"});
    // The client's record must name the payer before the sale, because a payer's share is refused
    // for a client who has none.
    auto couvert = client();
    couvert.tiersPayantId = "tp-1";
    couvert.couvertureTiers = 80;
    service->updateClientModel(couvert);
    for (const bool rembourse : {false, true}) {
        SCOPED_TRACE(rembourse);
        const double soldeAvant = client().solde;
        Vente v = panier({}, "cli-1");
        v.tiersPayantId = "tp-1";
        v.couvertureTiers = 80;
        // Of 2 500, the payer covers 2 000 and the client pays 500 in cash. Both count as paid, so
        // the balance after validation is what it was before.
        const double net = v.montantHT(), partTiers = net * 0.8;
        const std::string suffixe = rembourse ? "-r" : "-n";
        // The payer's share travels as an avoir payment told apart by its mode name, with the
        // payer's id as reference. Without that name it would be taken for the client's own credit
        // and checked against the client's balance.
        v.paiements = {Paiement{.id = "tp" + suffixe, .type = TypePaiement::avoir, .nomMode = "Tiers payant",
                                .montant = partTiers, .reference = "tp-1"},
                       especes("cash" + suffixe, net - partTiers)};
        v = valider(v);
        ASSERT_NEAR(client().solde, soldeAvant, 0.001);
        const std::size_t mouvementsAvant = mouvements().size();

        // Cancelling credits the 2 500 back, then takes off the payer's 2 000, which leaves the
        // client 500. With refund a third movement pays out that 500. Leaving out the adjustment
        // would hand the client money the payer owed.
        ventesService->annulerVente(v, std::nullopt, "admin", "Admin", rembourse);
        EXPECT_NEAR(client().solde, rembourse ? soldeAvant : soldeAvant + (net - partTiers), 0.001);
        ventesService->annulerVente(v, std::nullopt, "admin", "Admin", rembourse);
        // The payer's share is taken back by an adjustment, refund or not;
        // a refund then pays back what the client paid.
        EXPECT_EQ(mouvements().size() - mouvementsAvant, rembourse ? 3u : 2u);
        EXPECT_NEAR(client().solde, rembourse ? soldeAvant : soldeAvant + (net - partTiers), 0.001);
    }
}

// A discount is the seller's right, or the client's or the order's own.
TEST_F(ValidationVenteTest, ADiscountBeyondTheSellersRightsIsRefusedWithTheReason) {
    acteur.isAdmin = false;
    // The right to take payments is granted from the start, so that the refusals below are about
    // discounts and not about selling at all.
    acteur.directPermissions.set("pos", {"paiement_encaisser"});
    struct Cas {
        const char* nom;
        double remiseGlobale, remiseLigne;
        std::vector<std::string> droits;
        std::string refus;  // empty: validated
    };
    const std::vector<Cas> cas = {
        {"remise globale sans droit", 99, 0, {}, "Vous n'avez pas le droit d'appliquer une remise globale."},
        {"remise de ligne sans droit", 0, 50, {}, "Vous n'avez pas le droit d'appliquer une remise sur une ligne."},
        {"remise globale avec droit", 10, 0, {"panier_remise_globale"}, ""},
        {"remise de ligne avec droit", 0, 20, {"panier_remise_ligne"}, ""},
    };
    for (const Cas& k : cas) {
        std::vector<std::string> droits = k.droits;
        droits.push_back("paiement_encaisser");
        // The payment right is added to each case's own rights before they are set, so a case
        // lists only the discount right it is about. The first two cases list none and must be
        // refused.
        acteur.directPermissions.set("pos", droits);
        Vente v = panier({});
        v.remiseGlobale = k.remiseGlobale;
        v.lignes[0].remise = k.remiseLigne;
        // The amount is read after both discounts are set, so the payment fits the discounted cart
        // and cannot be the cause of a refusal.
        v.paiements = {especes("p-" + std::string(k.nom), v.montantHT())};
        // Earlier cases may have stored sales, so the check is that the count did not move, not
        // that the store is empty. The accepted sales of this test use 7.5 of the 10 units: one
        // more accepted case still fits, two do not.
        const std::size_t avant = service->getVentes().size();
        if (k.refus.empty()) {
            const Vente validee = valider(v);
            EXPECT_DOUBLE_EQ(service->getVenteById(validee.id)->remiseGlobale, k.remiseGlobale) << k.nom;
        } else {
            EXPECT_EQ(refus([&] { valider(v); }), k.refus) << k.nom;
            EXPECT_EQ(service->getVentes().size(), avant) << k.nom << ": nothing stored";
        }
    }
    // The client's own discount, applied by the counter when the client is chosen, needs no right.
    acteur.directPermissions.set("pos", {"paiement_encaisser"});
    // The rights are back to taking payments only, yet a global discount of 5 passes because it
    // equals the one on the client's record. The exemption rests on the stored client, so the
    // record must be updated before the sale is sent.
    clients::Client c = client();
    c.remiseIndividuelleType = "pourcentage";
    c.remiseIndividuelleValeur = 5;
    service->updateClientModel(c);
    Vente v = panier({}, "cli-1");
    v.remiseGlobale = 5;
    v.paiements = {especes("p-client", v.montantHT())};
    EXPECT_DOUBLE_EQ(service->getVenteById(valider(v).id)->remiseGlobale, 5);
}

// A till in client mode: no database of its own, the real data repository
// over the LAN client connection to the server machine's real LAN server.
struct PosteVenteClient : tavrin::testing::LanClientMachineInTempDir<> {
    // The till's acting user comes in as a function, asked when needed, so a test can change the
    // user after the till is built. No cash desk service is given here, hence the null third
    // value.
    PosteVenteClient(const std::string& url, const std::pair<std::string, std::string>& credential,
                     ActingUserFn acteur)
        : LanClientMachineInTempDir(url, credential) {
        users.setCurrentUser(users::User{.id = "admin", .username = "admin", .isAdmin = true});
        ventes.setServicesAval({&fs, &compta, nullptr});
        ventes.setActingUser(std::move(acteur));
    }
    // Declaration order matters in this group. The invoicing service keeps the addresses of compta
    // and users, and the sales service refers to session and reservation, so each must be built
    // before its user; destruction then runs the other way round. All of them work on the base
    // class's client-mode db.
    comptabilite::ComptabiliteService compta{db};
    users::UserService users{users::UserService::Options{.database = &db}};
    facturation::FacturationService fs{
        facturation::FacturationService::Options{.database = &db, .compta = &compta, .users = &users}};
    EmplacementSessionService session{db};
    ventes::StockReservationService reservation{db, ventes::parametresStockes(db)};
    ventes::VentesService ventes{db, ventes::parametresStockes(db), session, reservation};
};

class ValidationVenteLanTest : public ValidationVenteTest {
protected:
    void SetUp() override {
        ValidationVenteTest::SetUp();
        // The registry is a single instance for the process, shared by the server and the till
        // since both run here. The operations are registered before the server starts, so a
        // request cannot find them absent.
        ventes::registerVentesLanOperations(LanOperationRegistry::instance());
        // The server counts each sale in its cashier's open session, or stores none.
        ventes::SessionCaisse session;
        session.id = "session-caissier";
        session.reference = "POS-1";
        session.caissierId = "caissier";
        session.caissierNom = "Caissier";
        session.dateOuverture = DateTime::now();
        service->addSessionCaisse(session);
        // Port 0 lets the system choose a free port, which is read back from the server when the
        // till is built; parallel runs then do not collide. The server receives plain pointers to
        // the store and the preferences and so must be gone before them.
        server = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
            .service = service.get(), .preferences = &prefs, .bindAddress = "127.0.0.1", .port = 0});
        ASSERT_TRUE(server->start(false));
        // The lambda reads the fixture's acteur at each call, so a change made in a test reaches
        // the till at once. It also captures the fixture, which must therefore outlive the till.
        till = std::make_unique<PosteVenteClient>("http://127.0.0.1:" + std::to_string(server->port()),
                                                  server->localCredential(), [this] { return std::optional(acteur); });
        ASSERT_TRUE(till->connected);
    }
    void TearDown() override {
        // The till goes first, while its server still answers; then the server, while the store it
        // points to still exists; the base fixture releases the store last.
        till.reset();
        server.reset();
        ValidationVenteTest::TearDown();
    }
    std::unique_ptr<EmbeddedCouchServer> server;
    std::unique_ptr<PosteVenteClient> till;
};

TEST_F(ValidationVenteLanTest, AClientTillValidatesAndCancelsOnTheServer) {
    // The till has no database of its own, so this call travels over HTTP. The checks after it
    // read the server's store directly, which shows that the work was done there and not merely
    // returned by the till.
    const Vente v = till->ventes.validerVente(panier({especes("p", 5000)}, "cli-1"), std::nullopt, "caissier", "Caissier");
    EXPECT_EQ(v.reference, "TKT26000001-PC0");  // the server's counter
    EXPECT_DOUBLE_EQ(stockAt("a1", "E1"), 7.5);
    EXPECT_EQ(service->getVenteById(v.id)->statut, StatutVente::payee);
    EXPECT_EQ(client().nombreCommandes, 1);
    const Vente annulee = till->ventes.annulerVente(v, std::nullopt, "admin", "Admin");
    EXPECT_EQ(annulee.statut, StatutVente::annulee);
    EXPECT_EQ(service->getVenteById(v.id)->statut, StatutVente::annulee);
    EXPECT_DOUBLE_EQ(stockAt("a1", "E1"), 10);
    EXPECT_EQ(client().nombreCommandes, 0);
}

TEST_F(ValidationVenteLanTest, AFailureOfAClientTillsSaleOnTheServerStoresNoneOfIt) {
    sql("CREATE TRIGGER refus BEFORE INSERT ON \"" + tableDesMouvements() +
        "\" BEGIN SELECT RAISE(ABORT, 'disque plein'); END;");
    const Vente v = panier({especes("p", 5000)}, "cli-1");
    // Any reason is accepted, because the error's wording may change on its way through HTTP; what
    // matters is that the till does not report success.
    EXPECT_NE(refus([&] { till->ventes.validerVente(v, std::nullopt, "caissier", "Caissier"); }), "aucun refus");
    EXPECT_DOUBLE_EQ(stockAt("a1", "E1"), 10);
    EXPECT_EQ(client().nombreCommandes, 0);
    EXPECT_EQ(client().pointsFidelite, 0);
    // This cart was never stored beforehand, so a full rollback leaves no trace of it at all,
    // unlike the local test where the earlier draft remains.
    EXPECT_FALSE(service->getVenteById(v.id));
}

TEST_F(ValidationVenteLanTest, ACancellationRetriedOnAClientTillReversesEachStepOnce) {
    // Starting figures other than zero make a double reversal visible. The sale brings them to 5
    // orders, 52 500 and 47 points; one cancellation gives back 4, 50 000 and 40, while two would
    // give 3, 47 500 and 33.
    clients::Client fidele = client();
    fidele.nombreCommandes = 4;
    fidele.totalAchats = 50000;
    fidele.pointsFidelite = 40;
    service->updateClientModel(fidele);
    const Vente v = till->ventes.validerVente(panier({especes("p", 5000)}, "cli-1"), std::nullopt, "caissier", "Caissier");
    ASSERT_EQ(client().nombreCommandes, 5);

    // The sale's own write, the last step, fails once: the reversals before it went through.
    const std::string ventes = table("%vente%");
    ASSERT_FALSE(ventes.empty());
    // Both kinds of write are blocked, so the test holds whether the store saves the sale by
    // inserting or by updating. Each trigger needs a name of its own, and both must be dropped
    // before the retry.
    for (const char* quand : {"INSERT", "UPDATE"})
        sql(std::string("CREATE TRIGGER refus_") + quand + " BEFORE " + quand + " ON \"" + ventes +
            "\" BEGIN SELECT RAISE(ABORT, 'disque plein'); END;");
    EXPECT_NE(refus([&] { till->ventes.annulerVente(v, std::nullopt, "admin", "Admin"); }), "aucun refus");
    // The sale still reads as paid although its stock and client figures have been reversed. That
    // intermediate state is what makes the retry necessary, and why the till has to know which
    // steps are already done.
    EXPECT_EQ(service->getVenteById(v.id)->statut, StatutVente::payee);
    sql("DROP TRIGGER refus_INSERT");
    sql("DROP TRIGGER refus_UPDATE");

    // The retry must skip the reversals that went through and finish the one that failed. Had it
    // restarted from the top, the stock would be 12.5 instead of 10.
    EXPECT_EQ(till->ventes.annulerVente(v, std::nullopt, "admin", "Admin").statut, StatutVente::annulee);
    EXPECT_EQ(service->getVenteById(v.id)->statut, StatutVente::annulee);
    EXPECT_DOUBLE_EQ(stockAt("a1", "E1"), 10);
    EXPECT_EQ(client().nombreCommandes, 4);
    EXPECT_DOUBLE_EQ(client().totalAchats, fidele.totalAchats);
    EXPECT_EQ(client().pointsFidelite, 40);
    // Done: nothing of this cancellation is left to remember.
    EXPECT_FALSE(till->prefs.containsKey("vente_annulation_etapes_" + v.id));
}

}  // namespace
}  // namespace tavrin::testing

namespace tavrin::testing {
namespace {

// The article's price changed on the server while the till still showed the
// old one, or the till sent a price of its own: the server refuses with the
// new price, stores nothing, and the cart at that price goes through.
TEST_F(ValidationVenteLanTest, ATillShowingAnotherPriceIsRefusedWithTheCurrentOneThenSellsAtIt) {
    // The price changes in the server's store after the till was built. Both sent prices are
    // wrong, one close to the real one and one far below it, so the server cannot be comparing
    // within a tolerance.
    a1.prixVente = 4300;
    service->updateArticle(a1);
    for (const double envoye : {4200.0, 1.0}) {
        Vente v = panier({});
        v.lignes[0].prixUnitaireHT = envoye;
        v.paiements = {especes("p", v.montantHT())};
        // Read again in each pass because a pass ends with an accepted sale: stock starts at 10,
        // then at 7.5, and ends at 5.
        const std::size_t avant = service->getVentes().size();
        const double stockAvant = stockAt("a1", "E1");
        try {
            till->ventes.validerVente(v, std::nullopt, "caissier", "Caissier");
            // Reached only if no exception came. Without it, a server that accepted the wrong
            // price would let the test pass without one check being run.
            ADD_FAILURE() << envoye << " accepted";
        } catch (const ventes::PrixVenteChange& e) {
            // The exception must arrive with its own type after crossing HTTP, not as a general
            // error, because the till uses it to correct the cart. Any other type would escape
            // this handler and fail the test.
            EXPECT_EQ(std::string(e.what()), "Le prix de Article a1 a changé : " + AppConstants::formatCurrency(4300));
            EXPECT_EQ(service->getVentes().size(), avant);
            EXPECT_DOUBLE_EQ(stockAt("a1", "E1"), stockAvant);
            // The cashier agrees: the cart at the current price is paid for again.
            Vente confirmee = e.appliquer(v);
            // The confirmed cart costs 4 300 × 2.5 = 10 750, so the old payment no longer covers
            // it and is replaced.
            confirmee.paiements = {especes("p2", confirmee.montantHT())};
            const Vente validee = till->ventes.validerVente(confirmee, std::nullopt, "caissier", "Caissier");
            EXPECT_DOUBLE_EQ(service->getVenteById(validee.id)->lignes.at(0).prixUnitaireHT, 4300);
            EXPECT_DOUBLE_EQ(service->getVenteById(validee.id)->montantHT(), 4300 * 2.5);
        }
    }
}


// The VAT rate of each line is the stored article's (a variant's line its
// article's, a set menu's its own), whatever rate the till sent: the stored
// lines, the sale's VAT and its invoice's follow the server's rates.
TEST_F(ValidationVenteLanTest, TheVatRatesOfTheLinesAreTheStoredOnesWhateverTheTillSends) {
    // Three kinds of line find their rate in different places: a1 in its article, v2 in its parent
    // article a2, and the menu in its own record. Rates of 18, 5.5 and 10 keep them
    // distinguishable.
    catalogue::Article a2 = article("a2");
    a2.tva = 5.5;
    service->updateArticle(a2);
    variante("v2", "a2", false);
    // A variant has stock of its own, separate from its article's, so it needs units at E1 before
    // its line can be sold.
    service->updateStockForEmplacementVariante("v2", "E1", 10);
    catalogue::Formule menu;
    menu.id = "f1";
    menu.code = "F1";
    menu.nom = "Menu";
    menu.prixVente = 3000;
    menu.tva = 10;
    menu.actif = true;
    service->addFormule(menu);

    Vente v = panier({});
    v.lignes.push_back(ligne("a2", 1, "E1", "v2"));
    // A menu line carries the menu's id in formuleId as well as in the article field, and no
    // location.
    ventes::LigneVente formule = ligne("f1", 1, std::nullopt);
    formule.formuleId = "f1";
    formule.prixUnitaireHT = 3000;
    v.lignes.push_back(formule);
    // None of the sent rates matches a stored one, including a zero that must not be read as "no
    // VAT".
    const std::vector<double> envoyes = {0, 50, 99};
    for (std::size_t i = 0; i < v.lignes.size(); ++i) v.lignes[i].tva = envoyes[i];
    v.paiements = {especes("p", v.montantHT())};
    const Vente validee = till->ventes.validerVente(v, std::nullopt, "caissier", "Caissier");

    const auto stockee = service->getVenteById(validee.id);
    ASSERT_TRUE(stockee);
    ASSERT_EQ(stockee->lignes.size(), 3u);
    const std::vector<double> attendus = {18, 5.5, 10};
    double tva = 0;
    for (std::size_t i = 0; i < attendus.size(); ++i) {
        EXPECT_DOUBLE_EQ(stockee->lignes[i].tva, attendus[i]) << stockee->lignes[i].articleNom;
        const double net = stockee->lignes[i].montantHT();
        tva += std::round(net * attendus[i] / (attendus[i] + 100));
    }
    EXPECT_EQ(stockee->montantTVA(), tva) << "each line's VAT in whole francs";
    const auto factures = fs->getFacturesByOrigineId(validee.id);
    ASSERT_EQ(factures.size(), 1u);
    // The invoice works out its own total, so it is held to within half a franc of the sale's and
    // not to exact equality.
    EXPECT_NEAR(factures[0].totalTVA(), tva, 0.5);
}
}  // namespace
}  // namespace tavrin::testing

namespace tavrin::testing {
namespace {

// The sales of one cashier's open session, with the cash desk, the treasury
// and the books, to read every figure a refused or a kept payment moves.
class PaiementsVenteTest : public ValidationVenteTest {
protected:
    void SetUp() override {
        ValidationVenteTest::SetUp();
        // Built in order of need: the cash desk refers to the treasury, the books and the notices.
        // The sales service is connected to the cash desk before the session is opened, so sales
        // made in the tests are counted in it.
        treso = std::make_unique<tresorerie::TresorerieService>(*service, *compta);
        treso->creerCompteDefaut();
        notices = std::make_unique<ventes::CaisseNotices>(*service, messaging);
        caisse = std::make_unique<ventes::CaisseService>(*service, *treso, *compta, *notices,
                                                         [this] { return std::optional(acteur); });
        ventesService->setServicesAval({fs.get(), compta.get(), caisse.get()});
        // The session belongs to "caissier", the same id that panier and valider use, so these
        // sales fall into it. It opens with a float of 10 000, which is not part of the session's
        // sales totals.
        sessionId = caisse->ouvrirCaisse("caissier", "Caissier", 10000).id;
    }
    void TearDown() override {
        // The sales service outlives the cash desk, so it is detached first; otherwise it would
        // keep a pointer to a destroyed object. The services then go in the reverse order of their
        // making.
        ventesService->setServicesAval({fs.get(), compta.get(), nullptr});
        caisse.reset();
        notices.reset();
        treso.reset();
        ValidationVenteTest::TearDown();
    }
    // Read again from the store at each call, because totals are changed there and not in a copy
    // held by a test. If the session is missing, the failure is recorded and an empty session
    // returned, so the caller goes on without a crash.
    ventes::SessionCaisse sessionStockee() {
        for (const auto& s : service->getSessionsCaisse())
            if (s.id == sessionId) return s;
        ADD_FAILURE() << "session absente";
        return {};
    }
    // The client's advance, handed in as a deposit on the account.
    void avance(double montant) {
        tresorerie::enregistrerDepotCompteClient(
            db(), tresorerie::DepotCompteClient{
                      .mouvement = clients::MouvementCompteClient::nouveau({.clientId = "cli-1",
                                                                            .type = clients::TypeMouvementCompte::credit,
                                                                            .montant = montant,
                                                                            .origine = clients::OrigineM::depot,
                                                                            .note = "Avance",
                                                                            .createdBy = "admin",
                                                                            .createdByName = "Admin"})});
    }
    IsarDatabaseService& db() { return *service; }
    // Debit minus credit of a chart account over the sale's entry and its settlements'.
    double mouvementCompte(const Vente& v, const std::string& numero) {
        // Settlement entries do not all carry the sale's id, so they are found through the
        // settlements whose notes end with the sale's reference. A change in how those notes are
        // worded would make this sum miss them.
        std::set<std::string> reglements;
        for (const auto& r : fs->getReglements())
            if (r.notes && r.notes->ends_with(v.reference)) reglements.insert(r.id);
        double s = 0;
        for (const auto& e : service->getEcritures()) {
            // An entry counts if it names the sale directly or belongs to one of those
            // settlements. The test is a single "or", so an entry meeting both conditions is added
            // once.
            if (e.venteId != std::optional(v.id) && !(e.reglementId && reglements.count(*e.reglementId))) continue;
            for (const auto& l : e.lignes)
                if (l.compteNumero == numero) s += l.debit - l.credit;
        }
        // Positive means more debit than credit. For a cash sale of 2 500, account 530000 gives 2
        // 500, whatever larger sum was handed over.
        return s;
    }
    static Paiement paiement(const std::string& id, TypePaiement type, double m) {
        return Paiement{.id = id, .type = type, .montant = m};
    }

    // Declared before the notices that refer to it, so it is destroyed after them. It points at
    // the local machine, so no real message service is contacted.
    MessagingService messaging{MessagingService::Options{"http://127.0.0.1:1", "X", std::chrono::seconds(1)}};
    std::unique_ptr<tresorerie::TresorerieService> treso;
    std::unique_ptr<ventes::CaisseNotices> notices;
    std::unique_ptr<ventes::CaisseService> caisse;
    std::string sessionId;
};

// Each sale below is refused with its reason, and nothing of it is stored:
// no sale, no stock out, no account movement, no entry, the session as it was.
TEST_F(PaiementsVenteTest, PaymentsAndFiguresThatDoNotHoldAreRefusedWithNothingStored) {
    // NaN fails every ordinary comparison, so a check such as "amount greater than total" lets it
    // through. These cases make sure that figures are tested for being finite and not only for
    // being in range.
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Gives the client 1 000 of credit, less than the 2 500 asked by the avoir case, whose refusal
    // has to name both sums.
    avance(1000);
    article("a0");  // sold without a price
    const double net = panier({}).montantHT();  // 2 500
    struct Cas {
        const char* nom;
        std::function<void(Vente&)> preparer;
        std::string refus;
    };
    // Builds the preparation step for cases about payments: it replaces the default cash payment
    // and the client together. The payments are captured by value because the step runs later,
    // when the loop reaches the case.
    const auto paye = [](std::vector<Paiement> p, std::optional<std::string> client = std::nullopt) {
        return [p = std::move(p), client](Vente& v) {
            v.paiements = p;
            v.clientId = client;
        };
    };
    // Each case has one thing wrong. Those built with paye replace the payment; the others keep
    // the valid cash payment and spoil a single figure, so the reason returned can be tied to that
    // figure.
    const std::vector<Cas> cas = {
        {"carte au-delà du total", paye({paiement("c", TypePaiement::cb, net + 1)}),
         "Le montant payé dépasse le total de la vente"},
        {"carte et crédit au-delà du total",
         paye({paiement("c", TypePaiement::cb, net), paiement("k", TypePaiement::credit, 500)}, "cli-1"),
         "Le montant payé dépasse le total de la vente"},
        {"crédit sans client", paye({paiement("k", TypePaiement::credit, net)}),
         "Une vente à crédit demande un client enregistré"},
        {"crédit d'un client inconnu", paye({paiement("k", TypePaiement::credit, net)}, "inconnu"),
         "Client introuvable"},
        {"avoir sans client", paye({paiement("a", TypePaiement::avoir, net)}),
         "Un paiement par avoir demande un client enregistré"},
        {"avoir au-delà du crédit du client", paye({paiement("a", TypePaiement::avoir, net)}, "cli-1"),
         "L'avoir du client ne couvre que " + AppConstants::formatCurrency(1000) + " sur les " +
             AppConstants::formatCurrency(net) + " demandés"},
        {"tiers payant sans client",
         paye({Paiement{.id = "t", .type = TypePaiement::avoir, .nomMode = "Tiers payant", .montant = net}}),
         "La part du tiers payant demande un client enregistré"},
        {"tiers payant d'un client sans tiers payant",
         paye({Paiement{.id = "t", .type = TypePaiement::avoir, .nomMode = "Tiers payant", .montant = net}}, "cli-1"),
         "Ce client n'a pas de tiers payant"},
        {"paiement NaN", paye({paiement("e", TypePaiement::especes, nan)}), "Montant de paiement invalide"},
        {"paiement infini", paye({paiement("e", TypePaiement::especes, inf)}), "Montant de paiement invalide"},
        // The sale is paid in cash; only its figure goes wrong.
        {"espèces reçues infinies", [&](Vente& v) { v.paiements[0].montantRemis = inf; }, "Montant reçu invalide"},
        {"quantité infinie", [&](Vente& v) { v.lignes[0].quantite = inf; }, "Quantité invalide pour \"Article a1\""},
        {"quantité NaN", [&](Vente& v) { v.lignes[0].quantite = nan; }, "Quantité invalide pour \"Article a1\""},
        {"remise de ligne NaN", [&](Vente& v) { v.lignes[0].remise = nan; }, "Remise invalide pour \"Article a1\""},
        {"remise globale NaN", [&](Vente& v) { v.remiseGlobale = nan; }, "Remise globale invalide"},
        {"prix saisi infini",
         [&](Vente& v) {
             // The typed price is put on a0 because that article has none. On a1 the stored price
             // would come into play and the refusal might be about a differing price.
             v.lignes = {ligne("a0", 1, "E1")};
             v.lignes[0].prixUnitaireHT = inf;
         },
         "Prix invalide pour \"Article a0\""},
    };
    // Taken once, before the loop: since no case may store anything, the same figures must hold
    // after each of them. One case wrongly accepted would also make the following ones fail, so
    // the first failure is the one to read.
    const auto ecritures = service->getEcritures().size();
    const double soldeAvant = client().solde;
    const auto mouvementsAvant = mouvements().size();
    const ventes::SessionCaisse sessionAvant = sessionStockee();
    for (const Cas& k : cas) {
        // Starts from a cart that would be accepted, 2 500 due and 2 500 in cash, then applies the
        // case's change to it.
        Vente v = panier({especes("e", net)});
        k.preparer(v);
        EXPECT_EQ(refus([&] { valider(v); }), k.refus) << k.nom;
        EXPECT_TRUE(service->getVentes().empty()) << k.nom;
        EXPECT_DOUBLE_EQ(stockAt("a1", "E1"), 10) << k.nom;
        EXPECT_DOUBLE_EQ(client().solde, soldeAvant) << k.nom;
        EXPECT_EQ(mouvements().size(), mouvementsAvant) << k.nom;
        EXPECT_EQ(service->getEcritures().size(), ecritures) << k.nom;
        const auto s = sessionStockee();
        // The session is checked along with the sale because its totals are stored figures: a
        // refusal that came after they were updated would leave the drawer count wrong at closing.
        EXPECT_EQ(s.nombreVentes, sessionAvant.nombreVentes) << k.nom;
        EXPECT_DOUBLE_EQ(s.totalEspeces, sessionAvant.totalEspeces) << k.nom;
        EXPECT_DOUBLE_EQ(s.totalVentesTTC, sessionAvant.totalVentesTTC) << k.nom;
    }
}

// The price of an article sold without one is typed at the counter: only an
// account holding the right may set it; a cashier without it is refused,
// whatever figure is typed. Added to the same cashier, the right lets it through.
TEST_F(PaiementsVenteTest, APriceTypedForAnArticleWithoutOneNeedsTheRightToSetPrices) {
    // With stock at E1 and the exact amount paid, the missing right is the only obstacle to this
    // sale.
    article("a0");  // sold without a price
    stock("a0", "E1", 10);
    acteur.isAdmin = false;
    acteur.directPermissions.set("pos", {"paiement_encaisser"});
    Vente v = panier({});
    v.lignes = {ligne("a0", 1, "E1")};
    v.lignes[0].prixUnitaireHT = 100;
    v.paiements = {especes("p", v.montantHT())};
    EXPECT_EQ(refus([&] { valider(v); }), "Vous n'avez pas le droit de saisir le prix de \"Article a0\".");
    EXPECT_TRUE(service->getVentes().empty());
    EXPECT_DOUBLE_EQ(stockAt("a0", "E1"), 10);
    EXPECT_EQ(sessionStockee().nombreVentes, 0);

    // The same cart object is sent again, so the added right is the only difference between the
    // refusal and the success.
    acteur.directPermissions.set("pos", {"paiement_encaisser", ventes::kDroitSaisirPrix});
    const Vente validee = valider(v);
    EXPECT_DOUBLE_EQ(service->getVenteById(validee.id)->lignes.at(0).prixUnitaireHT, 100);
}

// Cash handed over beyond the total is change given back: the payment keeps
// the amount due, the cash handed over goes back to the till for the ticket, and the
// drawer, the client's account and the books count only what the sale costs.
// A draft paid by card whose destocking request is approved enters its own
// cashier's open session once; with that cashier's till closed it stays a
// draft, nothing moved, until the step is made again with the till open.
TEST_F(PaiementsVenteTest, AnApprovedDestockingDraftIsCountedOnceInItsCashiersOpenSession) {
    // The draft belongs to "caissier-2", whose till is closed, while the fixture's session is open
    // for "caissier". A service that took any open session would count the sale in the wrong
    // drawer.
    Vente brouillon = ventesService->creerNouvelleVente("caissier-2", "Binta");
    brouillon.lignes = {ligne("a1", 2.5, "E1")};
    const double ttc = brouillon.montantHT();
    brouillon.paiements = {paiement("c", TypePaiement::cb, ttc)};
    brouillon.mouvementDestockageId = "dest-1";
    service->addVente(brouillon);
    stocks::MouvementStock demande;
    demande.id = "dest-1";
    demande.type = stocks::TypeMouvement::sortie;
    demande.statut = stocks::StatutDemande::demandeDestockageValidee;
    // This request names no source location, so the goods leave from the line's own, E1.
    demande.venteId = brouillon.id;
    service->addMouvementStock(demande);
    const auto ecritures = service->getEcritures().size();

    // The refusal must come before any write: the draft keeps its provisional reference, and the
    // stock and entries stay as they were, so the step can simply be made again.
    EXPECT_EQ(refus([&] { ventesService->finaliserVenteApresDestockage(brouillon.id, "chef", "Chef"); }),
              "Aucune caisse ouverte pour le caissier de la vente " + brouillon.reference);
    EXPECT_EQ(service->getVenteById(brouillon.id)->reference, brouillon.reference);
    EXPECT_DOUBLE_EQ(stockAt("a1", "E1"), 10);
    EXPECT_EQ(service->getEcritures().size(), ecritures);
    EXPECT_EQ(sessionStockee().nombreVentes, 0);  // never another cashier's drawer

    const auto sienne = caisse->ouvrirCaisse("caissier-2", "Binta", 0).id;
    // The second pass repeats the approval of a finished sale and expects the same figures: one
    // sale, 2 500 by card and 7.5 in stock. Counting it twice would give 2 sales and 5 000.
    for (int fois = 0; fois < 2; ++fois) {
        SCOPED_TRACE(fois);
        const Vente finale = ventesService->finaliserVenteApresDestockage(brouillon.id, "chef", "Chef");
        EXPECT_EQ(finale.statut, StatutVente::payee);
        EXPECT_EQ(finale.sessionCaisseId, std::optional(sienne));
        // Dereferenced without a check, which holds because her session was opened just above and
        // stays open.
        const auto s = *service->getSessionCaisseOuverteParCaissier("caissier-2");
        EXPECT_EQ(s.nombreVentes, 1);
        EXPECT_DOUBLE_EQ(s.totalCB, ttc);
        EXPECT_DOUBLE_EQ(stockAt("a1", "E1"), 7.5);
    }
    EXPECT_EQ(sessionStockee().nombreVentes, 0);
}

TEST_F(PaiementsVenteTest, CashBeyondTheTotalIsChangeGivenBackNeverMoneyKept) {
    struct Cas {
        const char* nom;
        std::vector<Paiement> paiements;
        std::optional<std::string> client;
        double especesGardees;
    };
    // The last figure is the cash that stays in the drawer. In the third case 1 000 is paid by
    // card, so of the 5 000 in cash 1 500 is kept and 3 500 given back. Cash must be listed last,
    // because the checks look at the last payment.
    const std::vector<Cas> cas = {
        {"un milliard pour 2 500, client de passage", {paiement("e1", TypePaiement::especes, 1e9)}, std::nullopt, 2500},
        {"un milliard pour 2 500, client", {paiement("e2", TypePaiement::especes, 1e9)}, "cli-1", 2500},
        {"carte puis espèces", {paiement("c3", TypePaiement::cb, 1000), paiement("e3", TypePaiement::especes, 5000)},
         "cli-1", 1500},
    };
    // Running total of the cash kept, since all three sales go into one session: 2 500, then 5
    // 000, then 6 500.
    double especes = 0;
    for (const Cas& k : cas) {
        Vente v = panier(k.paiements, k.client);
        const Vente validee = valider(v);
        const Vente stockee = *service->getVenteById(validee.id);
        const auto& cash = stockee.paiements.back();
        EXPECT_DOUBLE_EQ(cash.montant, k.especesGardees) << k.nom;
        // The till prints the change from the sale it gets back.
        EXPECT_DOUBLE_EQ(validee.paiements.back().montantRemis.value_or(0), k.paiements.back().montant) << k.nom;
        // Change is neither an overpayment nor a credit: the sale is exactly settled, and the
        // client's balance stays at 0 instead of rising by the excess.
        EXPECT_NEAR(stockee.resteAPayer(), 0, 1e-9) << k.nom;
        especes += k.especesGardees;
        EXPECT_DOUBLE_EQ(sessionStockee().totalEspeces, especes) << k.nom;
        EXPECT_NEAR(client().solde, 0, 1e-9) << k.nom;
        // The books hold the cash the sale brought in, not the change.
        EXPECT_NEAR(mouvementCompte(validee, "530000"), k.especesGardees, 1e-6) << k.nom;
    }
}

// A client holding a 3 000 advance pays a 2 500 sale "Avoir": the advance is
// used (500 left), no money enters the drawer or the books' cash, the
// invoice is settled, and the ticket and the closing name it "Avoir".
// Cancelled and paid back, the advance returns to the account, no cash out.
TEST_F(PaiementsVenteTest, AnAvoirDrawsOnTheClientsAdvanceAndMovesNoMoney) {
    // The advance is larger than the sale, 3 000 against 2 500, so a remainder of 500 shows that
    // only the price was drawn.
    avance(3000);
    Vente v = panier({Paiement{.id = "av", .type = TypePaiement::avoir, .nomMode = "Avoir", .montant = 2500}},
                     "cli-1");
    const Vente validee = valider(v);
    EXPECT_DOUBLE_EQ(client().solde, 500);
    EXPECT_DOUBLE_EQ(mouvementCompte(validee, "530000"), 0);
    // Only the sale's debit of 2 500 appears here, because an avoir produces no settlement entry
    // to credit it. The account as a whole balances through the credit written when the advance
    // was deposited.
    EXPECT_DOUBLE_EQ(mouvementCompte(validee, "411000"), 2500);  // the sale's debit, met by the advance
    const auto factures = fs->getFacturesByOrigineId(validee.id);
    ASSERT_EQ(factures.size(), 1u);
    EXPECT_NEAR(factures[0].totalTTC() - factures[0].montantRegle, 0, 0.01);

    const auto s = sessionStockee();
    EXPECT_DOUBLE_EQ(s.totalAvoirs, 2500);
    EXPECT_DOUBLE_EQ(s.totalEspeces, 0);
    // The ticket's text is read back from the finished PDF, from the stored sale, to check that
    // the payment is named for what it is and not listed as cash.
    const std::string ticket = pdfText(ventes::TicketPdfService::instance().genererTicket(
        *service->getVenteById(validee.id), std::nullopt));
    EXPECT_NE(ticket.find("Avoir"), std::string::npos) << ticket;
    EXPECT_EQ(ticket.find("Espèces"), std::string::npos) << ticket;

    // Another sale asks more than the 500 left.
    Vente encore = panier({Paiement{.id = "av2", .type = TypePaiement::avoir, .montant = 2500}}, "cli-1");
    EXPECT_TRUE(refus([&] { valider(encore); }).starts_with("L'avoir du client ne couvre que"));
    EXPECT_DOUBLE_EQ(client().solde, 500);

    const auto reglementsAvant = fs->getReglements().size();
    ventesService->annulerVente(validee, std::nullopt, "admin", "Admin", true);
    EXPECT_DOUBLE_EQ(client().solde, 3000);
    // The advance came back on the account alone. A settlement here would mean money paid out for
    // a payment that had brought none in.
    EXPECT_EQ(fs->getReglements().size(), reglementsAvant);  // no refund handed out
}

// A sale paid 1 000 in cash and 1 500 by card, whose cash settlement was
// cancelled on its own (the client owes it again, the drawer gave it back):
// the sale cancelled and paid back refunds the card's 1 500 only, once on
// the client's account, the till and the books.
TEST_F(PaiementsVenteTest, ASaleCancelledAfterOneOfItsSettlementsRefundsOnlyWhatStillStands) {
    // Sums an account over the whole ledger, unlike mouvementCompte, which covers one sale. That
    // way entries from the separate settlement cancellation and from the refund are included
    // wherever they are attached; the values before and after are compared.
    const auto compte = [&](const std::string& numero) {
        double s = 0;
        for (const auto& e : service->getEcritures())
            for (const auto& l : e.lignes)
                if (l.compteNumero == numero) s += l.debit - l.credit;
        return s;
    };
    const double caisseAvant = compte("530000"), clientsAvant = compte("411000");
    const Vente v = valider(
        panier({especes("e", 1000), paiement("c", TypePaiement::cb, 1500)}, "cli-1"));
    // The sale has two settlements, told apart by the payment mode; the reference at the end of
    // the notes ties them to this sale.
    std::optional<facturation::Reglement> especesDeLaVente;
    for (const auto& r : fs->getReglements())
        if (r.notes && r.notes->ends_with(v.reference) && r.modeReglement == facturation::ModeReglement::especes)
            especesDeLaVente = r;
    ASSERT_TRUE(especesDeLaVente);
    // Cancelling the cash settlement alone makes the client owe its 1 000 again and takes it out
    // of the session's cash, while the sale and the card payment stand.
    fs->annulerReglement(especesDeLaVente->id, "Erreur de saisie");
    EXPECT_DOUBLE_EQ(client().solde, -1000);
    EXPECT_DOUBLE_EQ(sessionStockee().totalEspeces, 0);

    const auto reglementsAvant = fs->getReglements().size();
    // From a balance of -1 000, cancelling the sale gives back 2 500 and the refund takes out the
    // 1 500 paid by card, which ends at 0. Refunding the full 2 500 would leave the client at -1
    // 000 and the drawer short.
    ventesService->annulerVente(v, std::nullopt, "admin", "Admin", true);
    EXPECT_DOUBLE_EQ(client().solde, 0);
    const auto s = sessionStockee();
    EXPECT_DOUBLE_EQ(s.totalEspeces, 0);
    EXPECT_DOUBLE_EQ(s.totalCB, 0);
    const auto reglements = fs->getReglements();
    ASSERT_EQ(reglements.size(), reglementsAvant + 1);
    double rembourse = 0;
    // The absolute value makes the sum independent of the sign a refund is stored with. Together
    // with the count of one new settlement, it shows a single refund of 1 500.
    for (const auto& r : reglements)
        if (r.notes && r.notes->starts_with("Remboursement lie")) rembourse += std::abs(r.montant);
    EXPECT_DOUBLE_EQ(rembourse, 1500);
    EXPECT_NEAR(compte("530000"), caisseAvant, 0.001) << "the cash left the drawer once";
    EXPECT_NEAR(compte("411000"), clientsAvant, 0.001);
}

// A sale left owing, then a deposit that pays it: the deposit settles the
// sale's invoice, never the client's money outside the account (a cash-in
// an earlier release stored with no invoice), and the client's figures stay
// with their entries.
TEST_F(PaiementsVenteTest, OnlyTheClientsDepositSettlesWhatASaleLeftOwing) {
    // Dated a day before the sale, so the old settlement would come first if open amounts were
    // matched by age.
    const DateTime hier = DateTime::now().subtract(std::chrono::hours(24));
    {
        // The earlier release's row, without the account's movement or entry.
        comptabilite::SoldesDesTiersRompusAttendus ligneAncienne;
        // The object declared just above lives only in this block, so its effect ends once this
        // deliberately incomplete row is stored. The settlement names the client but has no
        // invoice, which makes it a tempting match for the unpaid sale below.
        fs->addReglement(facturation::Reglement{.id = "reg-ancien",
                                                .numero = fs->generateNumeroReglement(),
                                                .clientId = "cli-1",
                                                .clientNom = "Awa",
                                                .dateReglement = hier,
                                                .montant = 1000,
                                                .statut = facturation::StatutReglement::valide,
                                                .createdAt = hier,
                                                .updatedAt = hier},
                         false);
    }
    const Vente v = valider(panier({}, "cli-1"));
    ASSERT_FALSE(fs->getFacturesByOrigineId(v.id).at(0).estPayee());
    avance(2500);
    const auto factures = fs->getFacturesByOrigineId(v.id);
    ASSERT_EQ(factures.size(), 1u);
    EXPECT_TRUE(factures[0].estPayee());
    const auto ancien = service->getReglementById("reg-ancien");
    ASSERT_TRUE(ancien);
    // The old 1 000 must remain unassigned. If it had been used, the invoice would have been
    // settled partly with money the client's account knows nothing of.
    EXPECT_TRUE(ancien->affectations.empty());
    double parLeDepot = 0;
    // Settlements made by the deposit have ids beginning with "reg_", while the old row is
    // "reg-ancien" with a hyphen and is left out. The 2 500 found must therefore come from the
    // deposit alone.
    for (const auto& r : fs->getReglements())
        if (r.id.starts_with("reg_"))
            for (const auto& a : r.affectations)
                if (a.factureId == factures[0].id) parLeDepot += a.montantAffecte;
    EXPECT_DOUBLE_EQ(parLeDepot, 2500);
}

// Over the route from a real till: the server refuses the same sums.
TEST_F(ValidationVenteLanTest, AClientTillsPaymentsBeyondTheSaleOrTheClientsCreditAreRefused) {
    // The client has no advance in this fixture, so the avoir case expects a cover of 0. The carts
    // are built up front but not stored, which lets each be looked up afterwards to confirm that
    // the server kept none of them.
    const double net = panier({}).montantHT();
    const std::vector<std::pair<Vente, std::string>> cas = {
        {panier({Paiement{.id = "c", .type = TypePaiement::cb, .montant = net * 2}}),
         "Le montant payé dépasse le total de la vente"},
        {panier({Paiement{.id = "k", .type = TypePaiement::credit, .montant = net}}),
         "Une vente à crédit demande un client enregistré"},
        {panier({Paiement{.id = "a", .type = TypePaiement::avoir, .montant = net}}, "cli-1"),
         "L'avoir du client ne couvre que " + AppConstants::formatCurrency(0) + " sur les " +
             AppConstants::formatCurrency(net) + " demandés"},
    };
    for (const auto& c : cas) {
        const Vente& v = c.first;
        const std::string& raison = c.second;
        // The exact reason is compared, so the server's wording has to reach the till's user
        // unchanged.
        EXPECT_EQ(refus([&] { till->ventes.validerVente(v, std::nullopt, "caissier", "Caissier"); }), raison);
        EXPECT_FALSE(service->getVenteById(v.id));
        EXPECT_DOUBLE_EQ(stockAt("a1", "E1"), 10);
        EXPECT_DOUBLE_EQ(client().solde, 0);
    }
}

}  // namespace
}  // namespace tavrin::testing

namespace tavrin::testing {
namespace {

// A till joined to the server as the join form does it: the machine holds a
// credential of its own, and every operation runs for the cashier signed in
// at it, whatever its arguments name. Real server and till in one process,
// over real HTTP on loopback.
class PosteJointVenteLanTest : public ValidationVenteTest {
protected:
    void SetUp() override {
        ValidationVenteTest::SetUp();
        ventes::registerVentesLanOperations(LanOperationRegistry::instance());
        tresorerie::registerTresorerieLanOperations(LanOperationRegistry::instance());
        // The two cashiers may take payments and open and close tills, and nothing more. The
        // manager's account has no listed rights and is marked as administrator instead.
        const users::PermissionMap caisse{{"pos", {"paiement_encaisser", "caisse_ouvrir", "caisse_fermer"}}};
        addAskingAccount(*service, "caissier", "awa", false, caisse);
        addAskingAccount(*service, "caissier-2", "binta", false, caisse);
        addAskingAccount(*service, "gerant-id", "gerant", true, {});
        // Each cashier gets an open session of her own. Two are needed so that the tests can tell
        // a sale or a closing made for the signed-in cashier from one made for the cashier named
        // in the arguments.
        for (const auto& [id, caissier] : {std::pair{"session-caissier", "caissier"}, {"session-binta", "caissier-2"}}) {
            ventes::SessionCaisse session;
            session.id = id;
            session.reference = std::string("POS-") + id;
            session.caissierId = caissier;
            session.dateOuverture = DateTime::now();
            service->addSessionCaisse(session);
        }
        server = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
            .service = service.get(), .preferences = &prefs, .bindAddress = "127.0.0.1", .port = 0});
        ASSERT_TRUE(server->start(false));
        // Joining is itself a request, so the server must already be running. The till is then
        // built with the machine's credential only: nobody is signed in until a test opens a
        // session and gives it to the connection.
        poste = joindre("caisse-1");
        till = std::make_unique<PosteVenteClient>(url(), poste, [this] { return std::optional(acteur); });
        ASSERT_TRUE(till->connected);
    }
    void TearDown() override {
        // As in the other LAN fixture, the till closes before the server, and the server before
        // the store it points to.
        till.reset();
        server.reset();
        ValidationVenteTest::TearDown();
    }
    // Usable only after the server has started, because the port is chosen at that moment.
    std::string url() const { return "http://127.0.0.1:" + std::to_string(server->port()); }
    // The machine's credential, as the join form gets it with the manager's.
    std::pair<std::string, std::string> joindre(const std::string& nom) {
        // The manager's own credential is used for this one request. What comes back, a user and a
        // secret, belongs to the machine and identifies no person, so operations also need a
        // session.
        const LanResponse r = lanRequest(LanEndpoint{url(), "gerant", "mdp-gerant"}, "POST", "/tavrin_erp/_machines",
                                         Json{{"name", nom}}.dump(), std::chrono::milliseconds(5000));
        EXPECT_EQ(r.status, 200) << r.body;
        const Json a = Json::parse(r.body);
        return {a.value("user", ""), a.value("secret", "")};
    }
    // Signs a person in at a given machine and returns the session's token. The token goes with
    // that machine, and a new sign-in there ends the one before, so a test that needs two people
    // at once must join two machines.
    std::string ouvrirSession(const std::pair<std::string, std::string>& machine, const std::string& qui) {
        const LanResponse r = lanRequest(LanEndpoint{url(), machine.first, machine.second}, "POST", "/tavrin_erp/_session",
                                         Json{{"username", qui}, {"password", "mdp-" + qui}}.dump(),
                                         std::chrono::milliseconds(5000));
        EXPECT_EQ(r.status, 200) << r.body;
        return Json::parse(r.body).value("token", "");
    }
    LanResponse demander(const LanEndpoint& e, const std::string& op, const Json& args) {
        // Each request gets a fresh key, "k-1", "k-2" and so on, because the server answers a
        // repeated key with its first result without running the operation again. A fixed key
        // would make later requests look successful for the wrong reason.
        return lanRequest(e, "POST", "/tavrin_erp/_operation/" + op,
                          Json{{"key", "k-" + std::to_string(++cles)}, {"args", args}}.dump(),
                          std::chrono::milliseconds(5000));
    }
    // Left without a session, the endpoint presents the machine's credential alone, which is how
    // the tests send a request with nobody signed in.
    LanEndpoint avec(const std::pair<std::string, std::string>& machine, const std::string& session = {}) {
        LanEndpoint e{url(), machine.first, machine.second};
        e.session = session;
        return e;
    }
    // An invoice for Awa as a till's form sends it.
    static facturation::Facture factureDuPoste(const std::string& id, const DateTime& date, const DateTime& echeance) {
        // Carries only the client and the two dates. Fields such as the maker or the validator are
        // left for each test to set, since those are the ones the server is expected to replace.
        facturation::Facture f;
        f.id = id;
        f.clientId = "cli-1";
        f.clientNom = "Awa";
        f.dateFacture = date;
        f.dateEcheance = echeance;
        return f;
    }
    ventes::SessionCaisse sessionStockee(const std::string& id) {
        for (auto& s : service->getSessionsCaisse())
            if (s.id == id) return s;
        ADD_FAILURE() << id << " absente";
        return {};
    }

    std::unique_ptr<EmbeddedCouchServer> server;
    std::pair<std::string, std::string> poste;
    std::unique_ptr<PosteVenteClient> till;
    int cles = 0;
};

TEST_F(PosteJointVenteLanTest, ATillSellsOpensAndClosesForItsSignedInCashierWhateverItsArgumentsName) {
    // From here on, requests from this till carry awa's session. The till's own acting user
    // remains the fixture's administrator, so the refusals below come from the server's check and
    // not from one made at the till.
    till->connection.setSession(ouvrirSession(poste, "awa"));
    // The till names another cashier: the sale is the signed-in one's, in her session.
    const Vente v = till->ventes.validerVente(panier({especes("p", 5000)}, "cli-1"), std::nullopt, "caissier-2", "Binta");
    const Vente stockee = *service->getVenteById(v.id);
    EXPECT_EQ(stockee.validatedBy, "caissier");
    EXPECT_EQ(stockee.sessionCaisseId, "session-caissier");
    // Her rights, not the machine's: no discount without its right.
    Vente remisee = panier({});
    remisee.remiseGlobale = 10;
    remisee.paiements = {especes("p2", remisee.montantHT())};
    // The arguments name the manager, who could give this discount. The refusal shows that the
    // rights checked are those of the person signed in.
    EXPECT_EQ(refus([&] { till->ventes.validerVente(remisee, std::nullopt, "gerant-id", "Gérant"); }),
              "Vous n'avez pas le droit d'appliquer une remise globale.");
    EXPECT_FALSE(service->getVenteById(remisee.id));

    // Taken after the session is set, so the raw requests below are made in awa's name too.
    const LanEndpoint awa = *till->connection.endpoint();
    const LanResponse autre = demander(awa, ventes::kOpCaisseFermer,
                                       {{"sessionId", "session-binta"}, {"fermeParId", "caissier-2"}, {"fondCaisseFinal", 0}});
    // A known user asking for something not allowed gets 422 with the reason; 403 is the answer
    // when the server cannot accept who is asking.
    EXPECT_EQ(autre.status, 422) << autre.body;
    EXPECT_NE(autre.body.find("Cette caisse n'est pas la vôtre"), std::string::npos) << autre.body;
    EXPECT_EQ(sessionStockee("session-binta").statut, ventes::StatutCaisse::ouverte);
    const LanResponse sienne = demander(awa, ventes::kOpCaisseFermer,
                                        {{"sessionId", "session-caissier"}, {"fermeParId", "gerant-id"}, {"fondCaisseFinal", 0}});
    ASSERT_EQ(sienne.status, 200) << sienne.body;
    EXPECT_EQ(sessionStockee("session-caissier").statut, ventes::StatutCaisse::fermee);
    EXPECT_EQ(sessionStockee("session-caissier").fermeParId, "caissier");
    // Comes after her own session has been closed, so opening a new one is possible. The cashier
    // named in the arguments is ignored and the new session is awa's.
    const LanResponse ouverte = demander(awa, ventes::kOpCaisseOuvrir, {{"caissierId", "caissier-2"}, {"fondCaisse", 0}});
    ASSERT_EQ(ouverte.status, 200) << ouverte.body;
    EXPECT_EQ(Json::parse(ouverte.body)["result"]["session"].value("caissierId", ""), "caissier");
}

// What the machine's credential sends without a signed-in user, with another
// machine's session, or with an administrator's credential naming a cashier
// (a till of an earlier version): refused, nothing stored.
TEST_F(PosteJointVenteLanTest, NoOperationRunsForAUserTheRequestDidNotProve) {
    // These carts would need a right the cashiers lack, or a price the server does not have. The
    // answers below speak only of signing in, which shows that identity is settled before the
    // content is examined.
    Vente remisee = panier({});
    remisee.remiseGlobale = 10;
    remisee.paiements = {especes("p", remisee.montantHT())};
    Vente prixSaisi = panier({});
    prixSaisi.lignes[0].prixUnitaireHT = 500;
    prixSaisi.paiements = {especes("p", prixSaisi.montantHT())};
    const auto autrePoste = joindre("caisse-2");
    // A valid session, but opened at another machine. Presented with the first machine's
    // credential it must be refused, so a token copied from one till is of no use at another.
    const std::string sessionAilleurs = ouvrirSession(autrePoste, "awa");
    struct Cas {
        const char* nom;
        LanEndpoint qui;
        const char* op;
        Json args;
        const char* raison;
    };
    const std::vector<Cas> cas{
        {"remise sans session", avec(poste), ventes::kOpValiderVente,
         {{"vente", remisee.toJson()}, {"userId", "gerant-id"}}, "reconnectez-vous"},
        {"prix saisi sans session", avec(poste), ventes::kOpValiderVente,
         {{"vente", prixSaisi.toJson()}, {"userId", "caissier"}}, "reconnectez-vous"},
        {"session d'une autre sans session", avec(poste), ventes::kOpCaisseFermer,
         {{"sessionId", "session-binta"}, {"caissierId", "caissier-2"}}, "reconnectez-vous"},
        {"opération d'administrateur", avec(poste), kReadJournalAudit, Json::object(), "reconnectez-vous"},
        {"mouvement de stock", avec(poste), kOpStockArticleDelta, {{"articleId", "a1"}, {"quantite", 5}},
         "reconnectez-vous"},
        {"session d'un autre poste", avec(poste, sessionAilleurs), ventes::kOpCaisseFermer,
         {{"sessionId", "session-caissier"}}, "reconnectez-vous"},
        {"identifiants d'administrateur au nom d'une caissière", LanEndpoint{url(), "gerant", "mdp-gerant"},
         ventes::kOpValiderVente, {{"vente", remisee.toJson()}, {"userId", "caissier"}}, "rejoindre à nouveau"},
    };
    const auto ventesAvant = service->getVentes().size();
    // The count of applied keys is watched as well, because a refusal stored under its key would
    // be replayed to the same till even after the user had signed in.
    const auto clesAvant = AppliedOperations::count(*service);
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const LanResponse r = demander(c.qui, c.op, c.args);
        EXPECT_EQ(r.status, 403) << r.body;
        EXPECT_NE(r.body.find(c.raison), std::string::npos) << r.body;
    }
    EXPECT_EQ(service->getVentes().size(), ventesAvant);
    EXPECT_EQ(AppliedOperations::count(*service), clesAvant);
    EXPECT_DOUBLE_EQ(stockAt("a1", "E1"), 10);
    EXPECT_EQ(sessionStockee("session-binta").statut, ventes::StatutCaisse::ouverte);
    EXPECT_EQ(sessionStockee("session-caissier").statut, ventes::StatutCaisse::ouverte);
    // The administrator's credential still acts for that administrator.
    EXPECT_EQ(demander(LanEndpoint{url(), "gerant", "mdp-gerant"}, kReadJournalAudit, Json::object()).status, 200);
}

// Who made a record, where its workflow stands and its date, nested in the
// record a till sends, are the server's: set to the user signed in at the
// till or to the record's first state, or refused, with nothing else stored.
TEST_F(PosteJointVenteLanTest, NestedActorsStatesAndDatesOfARecordArgumentAreTheServers) {
    comptabilite::registerComptabiliteLanOperations(LanOperationRegistry::instance());
    ventes::registerCommandesLanOperations(LanOperationRegistry::instance());
    facturation::registerFacturationLanOperations(LanOperationRegistry::instance());
    users::registerRecordPatchLanOperation(LanOperationRegistry::instance());
    addAskingAccount(*service, "u-fatou", "fatou", false,
                     users::PermissionMap{{"pos", {"commande_creer"}},
                                          {"comptabilite", {"voir"}},
                                          {"facturation_devis", {"creer_facture"}},
                                          {"fournisseurs", {"voir", "creer"}}});
    // Each at a till of their own: a till holds one session.
    const auto aSonPoste = [&](const std::string& qui) {
        const auto machine = qui == "awa" ? poste : joindre("caisse-" + qui);
        return avec(machine, ouvrirSession(machine, qui));
    };
    const LanEndpoint awa = aSonPoste("awa");
    const LanEndpoint fatou = aSonPoste("fatou");
    const LanEndpoint gerant = aSonPoste("gerant");

    // A sale that claims the manager made it, while awa is the one signed in; the sale and its
    // entries must name her instead.
    Vente vente = panier({especes("p", 5000)});
    vente.createdBy = "gerant-id";
    vente.createdByName = "Gérant";
    // The entry balances, 100 on each side, so it cannot be refused on its figures. Its maker, its
    // validator and its dates are all false, set to the manager and to yesterday.
    const auto ecriture = [](const std::string& id, const std::optional<std::string>& venteId) {
        const DateTime hier = DateTime::now().add(-std::chrono::hours(24));
        return comptabilite::Ecriture{
            .id = id, .journalId = "j-od", .journalCode = "OD", .date = DateTime::now(), .libelle = "Saisie",
            .lignes = {{.id = id + "-1", .compteId = "c-571", .compteNumero = "571", .debit = 100},
                       {.id = id + "-2", .compteId = "c-701", .compteNumero = "701", .credit = 100}},
            .statut = comptabilite::StatutEcriture::validee, .venteId = venteId, .createdBy = "gerant-id",
            .createdByName = "Gérant", .createdAt = hier, .validatedBy = "gerant-id", .validatedByName = "Gérant",
            .validatedAt = hier, .updatedAt = hier};
    };
    ventes::Commande commande;
    commande.id = "cmd-livree";
    commande.statut = ventes::StatutCommande::livree;
    commande.stepId = "livree";
    const int annee = DateTime::now().year();
    // The due date equals the invoice date, so a refusal can only concern the date of the invoice.
    const auto facture = [&](const std::string& id, const DateTime& date) {
        return Json{{"facture", factureDuPoste(id, date, date).toJson()}};
    };
    // Used by two cases whose order counts: fatou's refused attempt comes first and checks that
    // the category is absent, then the manager's stores it. Her rights to see and create suppliers
    // do not extend to their categories.
    const Json categorie{{"patches", Json::array({RecordPatch::creation(patch_collections::kCategoriesFournisseurs,
                                                                        "cat_1", Json{{"id", "cat_1"}, {"nom", "Fret"}})
                                                      .toJson()})}};
    struct Cas {
        const char* nom;
        const LanEndpoint* qui;
        const char* op;
        Json args;
        const char* refus;  // nullptr: stored, then checked
        std::function<void()> verifier;
    };
    const std::vector<Cas> cas{
        {"the sale's maker, and its entries'", &awa, ventes::kOpValiderVente, Json{{"vente", vente.toJson()}}, nullptr,
         [&] {
             EXPECT_EQ(service->getVenteById(vente.id)->createdBy, "caissier");
             int entrees = 0;
             for (const auto& e : service->getEcritures())
                 if (e.venteId == std::optional(vente.id)) {
                     ++entrees;
                     EXPECT_EQ(e.createdBy, "caissier") << e.id;
                 }
             // Makes sure the loop above found something; with no entry for the sale, its checks
             // would pass without having run.
             EXPECT_GT(entrees, 0);
         }},
        {"an entry naming a sale starts as a draft by its maker", &fatou, comptabilite::kOpEnregistrerEcriture,
         Json{{"ecriture", ecriture("e-liee", "v-autre").toJson()}}, nullptr,
         [&] {
             const auto e = service->getEcritureById("e-liee");
             ASSERT_TRUE(e);
             // The link to a sale is what makes the difference here: the same entry without one,
             // in the next case, stays validated in its maker's name.
             EXPECT_EQ(e->statut, comptabilite::StatutEcriture::brouillon);
             EXPECT_EQ(e->createdBy, "u-fatou");
             EXPECT_FALSE(e->validatedBy);
             EXPECT_FALSE(e->validatedAt);
             // The till claimed yesterday, so a date within the last hour can only be the server's
             // own.
             EXPECT_GT(e->createdAt, DateTime::now().add(-std::chrono::hours(1)));
         }},
        {"an entry validated at its form is its maker's validation", &fatou, comptabilite::kOpEnregistrerEcriture,
         Json{{"ecriture", ecriture("e-saisie", std::nullopt).toJson()}}, nullptr,
         [&] {
             const auto e = service->getEcritureById("e-saisie");
             ASSERT_TRUE(e);
             EXPECT_EQ(e->statut, comptabilite::StatutEcriture::validee);
             EXPECT_EQ(e->createdBy, "u-fatou");
             EXPECT_EQ(e->validatedBy, std::optional<std::string>("u-fatou"));
         }},
        {"an order sent delivered starts at the workflow's first step", &fatou, ventes::kOpCommandeCreer,
         Json{{"commande", commande.toJson()}}, nullptr,
         [&] {
             const auto c = service->getCommandeById("cmd-livree");
             ASSERT_TRUE(c);
             EXPECT_NE(c->statut, ventes::StatutCommande::livree);
             EXPECT_NE(c->stepId, "livree");
             EXPECT_EQ(c->createdBy, "u-fatou");
         }},
        {"an invoice dated before last year", &fatou, facturation::kOpCreerFacture,
         facture("f-ancienne", DateTime::local(annee - 2, 6, 1)), "La date de la facture doit être comprise", [&] {
             EXPECT_FALSE(service->getFactureById("f-ancienne"));
         }},
        {"an invoice dated past next 1 January", &fatou, facturation::kOpCreerFacture,
         facture("f-future", DateTime::local(annee + 1, 1, 2, 12)), "La date de la facture doit être comprise", [&] {
             // The date sent is 2 January of next year, one day after the last one allowed.
             EXPECT_FALSE(service->getFactureById("f-future"));
         }},
        {"a supplier category without the suppliers' right", &fatou, kOpAppliquerModifications, categorie,
         "Vous n'avez pas le droit", [&] { EXPECT_FALSE(service->getCategorieFournisseurById("cat_1")); }},
        {"a supplier category with it", &gerant, kOpAppliquerModifications, categorie, nullptr,
         [&] { EXPECT_TRUE(service->getCategorieFournisseurById("cat_1")); }},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const LanResponse r = demander(*c.qui, c.op, c.args);
        if (c.refus) {
            // The reason is matched in part, since the answer wraps it. The case's own check then
            // runs for refusals too, to confirm that nothing was stored.
            EXPECT_EQ(r.status, 422) << r.body;
            EXPECT_NE(r.body.find(c.refus), std::string::npos) << r.body;
        } else {
            EXPECT_EQ(r.status, 200) << r.body;
        }
        c.verifier();
    }
}

// Every record a till sends, as a cashier's session sends it with dates,
// actors, states and numbers of its own: stored with the server's, or
// refused with nothing stored. Dates bounded when a record is made stay
// bounded at every edit, and a draft is edited by its author.
TEST_F(PosteJointVenteLanTest, EveryRecordATillSendsKeepsTheServersDatesActorsStatesAndNumbers) {
    facturation::registerFacturationLanOperations(LanOperationRegistry::instance());
    ventes::registerCommandesLanOperations(LanOperationRegistry::instance());
    users::registerRecordPatchLanOperation(LanOperationRegistry::instance());
    addAskingAccount(*service, "u-fatou", "fatou", false,
                     users::PermissionMap{{"pos", {"commande_creer"}},
                                          {"facturation_devis", {"creer_facture", "modifier_facture"}},
                                          {"tresorerie", {"creer_operation", "modifier_compte"}}});
    service->addCompteTresorerie(tresorerie::CompteTresorerie{.id = "ca", .numero = "CA-001", .nom = "Caisse",
                                                              .type = tresorerie::TypeCompte::caisse,
                                                              .estParDefaut = true});
    // Kept for the end: renaming the account must renew its last change date but leave this
    // creation date untouched.
    const DateTime compteCree = service->getCompteTresorerieById("ca")->createdAt;
    // Each at her own till: a sign-in ends the session open at that machine.
    const LanEndpoint awa = avec(poste, ouvrirSession(poste, "awa"));
    const auto posteFatou = joindre("caisse-fatou");
    const LanEndpoint fatou = avec(posteFatou, ouvrirSession(posteFatou, "fatou"));
    const auto posteGerant = joindre("caisse-gerant");
    const LanEndpoint gerant = avec(posteGerant, ouvrirSession(posteGerant, "gerant"));
    // A date far outside any allowed range, put wherever a till can send one, so a value copied
    // from the request is easy to recognise.
    const DateTime old = DateTime::local(2020, 1, 15, 10);
    // Five seconds of slack before the requests start. A date at or after this moment counts as
    // set by the server during the test.
    const DateTime before = DateTime::now().add(-std::chrono::seconds(5));
    const int annee = DateTime::now().year();

    Vente vente = panier({especes("p-2020", 5000)});
    vente.createdAt = old;
    vente.paiements[0].date = old;
    vente.reference = "TK-FAUX";
    vente.validatedBy = "gerant-id";
    ventes::Commande commande;
    commande.id = "cmd-2020";
    commande.reference = "CMD-FAUX";
    commande.createdAt = old;
    commande.validatedBy = "gerant-id";
    commande.validatedByName = "Gérant";
    commande.dateConfirmation = old;
    commande.dateLivraisonReelle = old;
    // The movement gets its id here, before it is sent, which lets the stored one be found by that
    // id afterwards.
    auto depot = clients::MouvementCompteClient::nouveau(
        {.clientId = "cli-1", .type = clients::TypeMouvementCompte::credit, .montant = 2500,
         .origine = clients::OrigineM::depot});
    depot.createdAt = old;
    depot.createdBy = "gerant-id";
    const auto facture = [&](const std::string& id, const DateTime& date, const DateTime& echeance) {
        facturation::Facture f = factureDuPoste(id, date, echeance);
        f.createdAt = old;
        f.validatedBy = "gerant-id";
        return Json{{"facture", f.toJson()}};
    };
    // Fixed once so that it matches exactly. The draft invoice is stored with this date, and the
    // later edits must give that same value as the one they replace.
    const DateTime aujourdhui = DateTime::now();
    // Moves the invoice date and the due date together. Moving one alone could break the rule that
    // an invoice is not due before its date, and the refusal would then have another cause.
    const auto factureDeplacee = [&](const DateTime& date) {
        RecordPatch p;
        p.collection = patch_collections::kFactures;
        p.id = "f-brouillon";
        p.champs = Json{{"dateFacture", {{"avant", json::value(aujourdhui)}, {"apres", json::value(date)}}},
                        {"dateEcheance", {{"avant", json::value(aujourdhui)}, {"apres", json::value(date)}}}};
        return Json{{"patches", Json::array({p.toJson()})}};
    };
    // The account's form renames it; the till's copy says it was made and
    // last saved in 2020.
    const auto compteRenomme = [&] {
        // Runs when its case is reached, so the previous updatedAt is the one stored at that time.
        // The new value sent is from 2020, and the server must write its own instead.
        RecordPatch p;
        p.collection = patch_collections::kComptesTresorerie;
        p.id = "ca";
        const Json stocke = service->getCompteTresorerieById("ca")->toJson();
        p.champs = Json{{"nom", {{"avant", "Caisse"}, {"apres", "Caisse principale"}}},
                        {"updatedAt", {{"avant", stocke.at("updatedAt")}, {"apres", json::value(old)}}}};
        return Json{{"patches", Json::array({p.toJson()})}};
    };
    const auto operation = [&](const std::string& id, const DateTime& date) {
        tresorerie::OperationTresorerie o{.id = id, .numero = "OPT-FAUX", .type = tresorerie::TypeOperation::entree,
                                          .categorie = tresorerie::CategorieOperation::autreEntree, .compteId = "ca",
                                          .compteNom = "Caisse", .dateOperation = date, .montant = 1500,
                                          .libelle = "Apport", .statut = tresorerie::StatutOperation::validee,
                                          .createdBy = "gerant-id", .createdByName = "Gérant"};
        o.createdAt = old;
        return Json{{"operation", o.toJson()}};
    };
    const auto brouillonDeplace = [&](const std::string& id, const DateTime& date) {
        // The previous date is read from the store when the case runs, since an earlier case
        // creates the draft. If the record is missing, the previous value is sent as null.
        const auto stocke = service->getOperationTresorerieById(id);
        const Json avant = stocke ? json::value(stocke->dateOperation) : Json();
        return Json{{"operationId", id},
                    {"modifications", {{"dateOperation", {{"avant", avant}, {"apres", json::value(date)}}}}}};
    };
    const auto recent = [&](const DateTime& d) { return !d.isBefore(before); };

    // The arguments are a function and not a value because several cases build on records that
    // earlier ones store. Evaluated with the table, they would read a store that does not hold
    // those records yet.
    struct Cas {
        const char* nom;
        const LanEndpoint* qui;
        const char* op;
        std::function<Json()> args;
        const char* refus;  // nullptr: stored, then checked
        std::function<void()> verifier;
    };
    // The order of the cases is part of the test: the draft invoice and the treasury draft are
    // each created first, then edited, with the refused move before the accepted one. A case moved
    // or removed can break those after it.
    const std::vector<Cas> cas{
        {"a sale and its payment of 2020, numbered and validated by the till", &awa, ventes::kOpValiderVente,
         [&] { return Json{{"vente", vente.toJson()}}; }, nullptr,
         [&] {
             const auto v = service->getVenteById(vente.id);
             ASSERT_TRUE(v);
             EXPECT_TRUE(recent(v->createdAt)) << v->createdAt.toIso8601String();
             ASSERT_EQ(v->paiements.size(), 1u);
             EXPECT_TRUE(recent(v->paiements[0].date)) << v->paiements[0].date.toIso8601String();
             EXPECT_NE(v->reference, "TK-FAUX");
             EXPECT_EQ(v->validatedBy, "caissier");
         }},
        {"an order confirmed, validated and delivered by the till", &fatou, ventes::kOpCommandeCreer,
         [&] { return Json{{"commande", commande.toJson()}}; }, nullptr,
         [&] {
             const auto c = service->getCommandeById("cmd-2020");
             ASSERT_TRUE(c);
             EXPECT_FALSE(c->validatedBy);
             EXPECT_FALSE(c->validatedByName);
             EXPECT_FALSE(c->dateConfirmation);
             // These stamps belong to later steps of an order, so for a new one they are cleared
             // and not merely replaced.
             EXPECT_FALSE(c->dateLivraisonReelle);
             EXPECT_TRUE(recent(c->createdAt));
             EXPECT_NE(c->reference, "CMD-FAUX");
         }},
        {"a deposit's movement of 2020 by the manager", &awa, tresorerie::kOpDepotCompteClient,
         [&] { return Json{{"mouvement", depot.toJson()}, {"mode", "especes"}}; }, nullptr,
         [&] {
             const auto m = mouvements();
             const auto it = std::find_if(m.begin(), m.end(), [&](const auto& x) { return x.id == depot.id; });
             ASSERT_NE(it, m.end());
             EXPECT_TRUE(recent(it->createdAt)) << it->createdAt.toIso8601String();
             // The deposit is credited to the cashier signed in, although the movement she sent
             // names the manager.
             EXPECT_EQ(it->createdBy, std::optional<std::string>("caissier"));
         }},
        {"an invoice due in 2099", &fatou, facturation::kOpCreerFacture,
         [&] { return facture("f-2099", aujourdhui, DateTime::local(2099, 1, 1)); }, "La date d'échéance",
         [&] { EXPECT_FALSE(service->getFactureById("f-2099")); }},
        {"an invoice due before its date", &fatou, facturation::kOpCreerFacture,
         [&] { return facture("f-avant", aujourdhui, aujourdhui.add(-std::chrono::hours(48))); }, "La date d'échéance",
         [&] { EXPECT_FALSE(service->getFactureById("f-avant")); }},
        {"a draft invoice made by the till in 2020, validated", &fatou, facturation::kOpCreerFacture,
         [&] { return facture("f-brouillon", aujourdhui, aujourdhui); }, nullptr,
         [&] {
             const auto f = service->getFactureById("f-brouillon");
             ASSERT_TRUE(f);
             EXPECT_TRUE(recent(f->createdAt));
             EXPECT_FALSE(f->validatedBy);
             EXPECT_EQ(f->createdBy, "u-fatou");
         }},
        {"that draft moved to 1 June 2024 by its edit", &fatou, kOpAppliquerModifications,
         [&] { return factureDeplacee(DateTime::local(2024, 6, 1)); }, "La date de la facture",
         [&] { EXPECT_EQ(service->getFactureById("f-brouillon").value().dateFacture.year(), annee); }},
        {"that draft moved within the year", &fatou, kOpAppliquerModifications,
         [&] { return factureDeplacee(DateTime::local(annee, 3, 1)); }, nullptr,
         [&] { EXPECT_EQ(service->getFactureById("f-brouillon").value().dateFacture.microsecondsSinceEpoch(), DateTime::local(annee, 3, 1).microsecondsSinceEpoch()); }},
        {"a supplier category made by its form in 2020", &gerant, kOpAppliquerModifications,
         [&] {
             const Json categorie{{"id", "cat_2020"}, {"nom", "Fret"}, {"createdAt", json::value(old)}};
             return Json{{"patches", Json::array({RecordPatch::creation(patch_collections::kCategoriesFournisseurs,
                                                                         "cat_2020", categorie)
                                                      .toJson()})}};
         },
         nullptr,
         [&] {
             const auto c = service->getCategorieFournisseurById("cat_2020");
             ASSERT_TRUE(c);
             EXPECT_TRUE(recent(c->createdAt)) << c->createdAt.toIso8601String();
         }},
        {"a treasury account renamed by its form, saved in 2020", &fatou, kOpAppliquerModifications, compteRenomme,
         nullptr,
         [&] {
             const auto c = service->getCompteTresorerieById("ca");
             ASSERT_TRUE(c);
             EXPECT_EQ(c->nom, "Caisse principale");
             EXPECT_TRUE(recent(c->updatedAt)) << c->updatedAt.toIso8601String();
             // Compared in microseconds, so even a creation date rewritten with the same day would
             // be noticed.
             EXPECT_EQ(c->createdAt.microsecondsSinceEpoch(), compteCree.microsecondsSinceEpoch());
         }},
        {"a hand entry dated 2019", &fatou, tresorerie::kOpAjouterOperation,
         [&] { return operation("op-2019", DateTime::local(2019, 6, 1)); }, "La date de l'opération",
         [&] { EXPECT_FALSE(service->getOperationTresorerieById("op-2019")); }},
        {"a hand entry made in 2020, numbered and validated by the manager", &fatou, tresorerie::kOpAjouterOperation,
         [&] { return operation("op-fatou", aujourdhui); }, nullptr,
         [&] {
             const auto o = service->getOperationTresorerieById("op-fatou");
             ASSERT_TRUE(o);
             EXPECT_TRUE(recent(o->createdAt)) << o->createdAt.toIso8601String();
             EXPECT_EQ(o->createdBy, "u-fatou");
             // Sent as validated, stored as a draft: that is also what allows the following cases
             // to edit it, since they work on drafts.
             EXPECT_EQ(o->statut, tresorerie::StatutOperation::brouillon);
             EXPECT_NE(o->numero, "OPT-FAUX");
         }},
        {"her draft moved to 2019", &fatou, tresorerie::kOpModifierBrouillon,
         [&] { return brouillonDeplace("op-fatou", DateTime::local(2019, 6, 1)); }, "La date de l'opération",
         [&] { EXPECT_EQ(service->getOperationTresorerieById("op-fatou").value().dateOperation.year(), annee); }},
        {"another's draft edited", &fatou, tresorerie::kOpModifierBrouillon,
         [&] { return brouillonDeplace("op-gerant", aujourdhui); }, "n'est pas le vôtre",
         [&] { EXPECT_EQ(service->getOperationTresorerieById("op-gerant").value().dateOperation.microsecondsSinceEpoch(), DateTime::local(annee, 2, 1).microsecondsSinceEpoch()); }},
        {"her draft moved within the year", &fatou, tresorerie::kOpModifierBrouillon,
         [&] { return brouillonDeplace("op-fatou", DateTime::local(annee, 2, 1)); }, nullptr,
         [&] {
             EXPECT_EQ(service->getOperationTresorerieById("op-fatou").value().dateOperation.microsecondsSinceEpoch(), DateTime::local(annee, 2, 1).microsecondsSinceEpoch());
         }},
    };
    // Written straight to the store, with the manager as author, so that fatou can try to edit a
    // draft that is not hers. It is added after the table is built but before any case runs, which
    // the delayed arguments allow.
    service->addOperationTresorerie(tresorerie::OperationTresorerie{
        .id = "op-gerant", .numero = "OPT-0001", .type = tresorerie::TypeOperation::entree,
        .categorie = tresorerie::CategorieOperation::autreEntree, .compteId = "ca", .compteNom = "Caisse",
        .dateOperation = DateTime::local(annee, 2, 1), .montant = 100, .libelle = "Apport",
        .statut = tresorerie::StatutOperation::brouillon, .createdBy = "gerant-id", .createdByName = "Gérant"});
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // Counted anew for each case, because the first one stores a sale.
        const auto ventesAvant = service->getVentes().size();
        const LanResponse r = demander(*c.qui, c.op, c.args());
        if (c.refus) {
            EXPECT_EQ(r.status, 422) << r.body;
            EXPECT_NE(r.body.find(c.refus), std::string::npos) << r.body;
            EXPECT_EQ(service->getVentes().size(), ventesAvant);
        } else {
            EXPECT_EQ(r.status, 200) << r.body;
        }
        c.verifier();
    }
}

TEST_F(PosteJointVenteLanTest, ARemovedMachineAndADeactivatedCashierAreRefusedAtTheirNextRequest) {
    // The endpoint is kept through the whole test, so the same token is tried before and after the
    // account changes.
    const LanEndpoint awa = avec(poste, ouvrirSession(poste, "awa"));
    const Json fermer{{"sessionId", "session-caissier"}, {"fondCaisseFinal", 0}};
    users::User compte;
    // Copies the full account so that only its active flag changes; the same copy is used to
    // switch it back on.
    for (const auto& u : service->getUsers())
        if (u.id == "caissier") compte = u;
    compte.isActive = false;
    service->updateUser(compte);
    // The session was opened while the account was active, so the refusal shows that the account
    // is looked at on each request and not only at sign-in.
    const LanResponse inactive = demander(awa, ventes::kOpCaisseFermer, fermer);
    EXPECT_EQ(inactive.status, 403) << inactive.body;
    compte.isActive = true;
    service->updateUser(compte);
    // Made active again, she signs in anew: the deactivation ended her session.
    const LanResponse finie = demander(awa, ventes::kOpCaisseFermer, fermer);
    EXPECT_EQ(finie.status, 403) << finie.body;
    EXPECT_NE(finie.body.find("session_required"), std::string::npos) << finie.body;
    const LanEndpoint revenue = avec(poste, ouvrirSession(poste, "awa"));
    // The closing succeeds at last, which also proves that the two refused attempts had left the
    // session open.
    const LanResponse active = demander(revenue, ventes::kOpCaisseFermer, fermer);
    EXPECT_EQ(active.status, 200) << active.body;

    // The credential's user is the machine's name with a prefix in front. The prefix is cut off
    // here because machines are removed by name, "caisse-1" in this case.
    ASSERT_TRUE(server->credentials().removeMachine(poste.first.substr(std::string("poste-").size())));
    // Told it was removed, not that a password is wrong: its screens offer to join again.
    for (const LanResponse& r : {lanRequest(revenue, "GET", "/tavrin_erp/_meta", "", std::chrono::milliseconds(5000)),
                                 demander(revenue, ventes::kOpCaisseOuvrir, {{"fondCaisse", 0}})}) {
        EXPECT_EQ(r.status, 403) << r.body;
        EXPECT_NE(r.body.find("machine_removed"), std::string::npos) << r.body;
        EXPECT_EQ(lanAnswerReason(r.body), kLanPosteRetire);
    }
    // A wrong secret of a machine still joined stays a wrong credential.
    EXPECT_EQ(lanRequest(LanEndpoint{url(), joindre("caisse-3").first, "pas-le-bon"}, "GET", "/tavrin_erp/_meta", "",
                         std::chrono::milliseconds(5000))
                  .status,
              401);
}

// A till of the previous release, still sending the manager's credential for
// its cashier: what the server applied for it before the upgrade is answered
// with its first result when pressed again (an answer lost while the server
// restarted); only new work is refused, with what to do, and nothing stored.
TEST_F(PosteJointVenteLanTest, TheOlderRoadGetsTheFirstResultOfAnAppliedKeyAndOnlyNewWorkIsRefused) {
    Vente vendue = panier({});
    vendue.paiements = {especes("p", vendue.montantHT())};
    const Json args{{"vente", vendue.toJson()}, {"userId", "caissier"}};
    // Stored as the previous release stored it: under the manager's account.
    const Json premier{{"vente", vendue.toJson()}, {"premier", true}};
    // Places the key in the store as applied earlier. The stored key joins the account and the
    // till's key with a line break, so the request below finds it only if it comes from the same
    // account with the same key and arguments.
    AppliedOperations::run(*service, ventes::kOpValiderVente, "gerant\nk-avant", args, [&] { return premier; });
    const LanEndpoint ancien{url(), "gerant", "mdp-gerant"};
    const auto envoyer = [&](const std::string& cle, const Json& a) {
        return lanRequest(ancien, "POST", std::string("/tavrin_erp/_operation/") + ventes::kOpValiderVente,
                          Json{{"key", cle}, {"args", a}}.dump(), std::chrono::milliseconds(5000));
    };
    // Counted after the earlier result is in place, so the final checks cover both requests:
    // neither the replay nor the refusal may add a key or a sale.
    const auto clesAvant = AppliedOperations::count(*service);
    const auto ventesAvant = service->getVentes().size();

    const LanResponse encore = envoyer("k-avant", args);
    ASSERT_EQ(encore.status, 200) << encore.body;
    EXPECT_TRUE(Json::parse(encore.body).value("replayed", false));
    EXPECT_EQ(Json::parse(encore.body)["result"], premier);

    // The content is the same as before; only the key is new. That alone makes it new work, which
    // this kind of credential may no longer ask for on a cashier's behalf.
    const LanResponse nouvelle = envoyer("k-nouvelle", args);
    EXPECT_EQ(nouvelle.status, 403) << nouvelle.body;
    EXPECT_NE(nouvelle.body.find("rejoin_required"), std::string::npos);
    EXPECT_EQ(lanAnswerReason(nouvelle.body), kLanRejoindreLePoste);
    EXPECT_NE(lanAnswerReason(nouvelle.body).find("installez cette version sur ce poste"), std::string::npos);
    EXPECT_EQ(AppliedOperations::count(*service), clesAvant) << "the refusal stores no key";
    EXPECT_EQ(service->getVentes().size(), ventesAvant);
}

}  // namespace
}  // namespace tavrin::testing
