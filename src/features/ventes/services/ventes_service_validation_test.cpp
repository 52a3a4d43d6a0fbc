#include <gtest/gtest.h>

#include <memory>

#include "core/currency/app_constants.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/facturation/services/facturation_service.h"
#include "features/users/services/user_service.h"
#include "core/repository/dadud_service.h"
#include "core/repository/data_repository.h"
#include "core/repository/data_repository_core.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/services/lan_operations.h"
#include "features/ventes/services/ventes_lan_operations.h"
#include "platform/plugins/secure_key_store.h"
#include "platform/sqlite.h"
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
    void SetUp() override {
        VentesFactureesTest::SetUp();
        settings(true, false);
        a1 = article("a1");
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
        Vente v = ventesService->creerNouvelleVente("caissier", "Caissier");
        v.lignes = {ligne("a1", 2.5, "E1")};
        v.paiements = std::move(paiements);
        v.clientId = clientId;
        return v;
    }
    Vente valider(const Vente& v, std::vector<Paiement>* nouveaux = nullptr) {
        return ventesService->validerVente(v, std::nullopt, "caissier", "Caissier", nouveaux);
    }
    static Paiement especes(const std::string& id, double m) {
        return Paiement{.id = id, .type = TypePaiement::especes, .montant = m};
    }
    std::vector<clients::MouvementCompteClient> mouvements() { return service->getMouvementsCompteClient("cli-1"); }
    clients::Client client() { return *service->getClientModelById("cli-1"); }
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
        return std::make_unique<SqliteConnection>((dir.path() / "tavrin_erp.sqlite").string(),
                                                  SqliteConnection::Mode::readWrite);
    }
    void sql(const std::string& statement) { brut()->exec(statement); }
    std::string tableDesMouvements() { return table("%mouvement%compte%"); }
    std::string table(const std::string& motif) {
        auto c = brut();
        auto& st = c->prepare("SELECT name FROM sqlite_master WHERE type='table' AND name LIKE '" + motif + "'");
        return st.step() ? st.columnText(0) : "";
    }

    catalogue::Article a1;
};

TEST_F(ValidationVenteTest, RefusesEmptyAndUnpaidCartsWithinOneHundredth) {
    const double net = panier({}).montantHT();
    Vente vide = panier({especes("p", 1)});
    vide.lignes.clear();
    EXPECT_EQ(refus([&] { valider(vide); }), "La vente ne contient aucun article");
    EXPECT_EQ(refus([&] { valider(panier({especes("p", net - 0.02)})); }), "La vente n'est pas entièrement payée");
    EXPECT_EQ(stockAt("a1", "E1"), 10);
    EXPECT_TRUE(service->getVentes().empty());
    const Vente v = valider(panier({especes("p", net - 0.01)}));
    EXPECT_EQ(v.statut, StatutVente::payee);
    EXPECT_EQ(v.reference, "TKT26000001-PC0");
    EXPECT_DOUBLE_EQ(stockAt("a1", "E1"), 7.5);
}

TEST_F(ValidationVenteTest, RightAndLocationStockAreCheckedFirst) {
    acteur.isAdmin = false;
    EXPECT_EQ(refus([&] { valider(panier({especes("p", 5000)})); }),
              "Vous n'avez pas la permission d'effectuer cette action");
    acteur.isAdmin = true;
    Vente trop = panier({especes("p", 20000)});
    trop.lignes[0].quantite = 12;
    EXPECT_TRUE(refus([&] { valider(trop); }).starts_with("Stock insuffisant pour \"Article a1\""));
    EXPECT_TRUE(service->getVentes().empty());
}

TEST_F(ValidationVenteTest, CreditSaleLeavesOneDebitAndCountsClientStatisticsAndPoints) {
    const Vente v = valider(panier({}, "cli-1"));
    EXPECT_EQ(v.pointsFideliteGagnes, 7);  // 2.5 × 3, cut to a whole number
    const auto m = mouvements();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].type, clients::TypeMouvementCompte::debit);
    EXPECT_DOUBLE_EQ(m[0].montant, v.montantHT());
    EXPECT_EQ(m[0].note, "Débit de la vente enregistrée au POS.");
    const auto c = client();
    EXPECT_DOUBLE_EQ(c.solde, -v.montantHT());
    EXPECT_EQ(c.nombreCommandes, 1);
    EXPECT_EQ(c.pointsFidelite, 7);
    EXPECT_EQ(fs->getFacturesByOrigineId(v.id).size(), 1u);
}

TEST_F(ValidationVenteTest, ParkedDraftIsUpdatedInPlace) {
    Vente v = panier({especes("p", 5000)});
    v.enParking = true;
    service->addVente(v);
    const Vente validee = valider(v);
    const auto stockees = service->getVentes();
    ASSERT_EQ(stockees.size(), 1u);
    EXPECT_EQ(stockees[0].id, v.id);
    EXPECT_FALSE(stockees[0].enParking);
    EXPECT_EQ(stockees[0].reference, validee.reference);
}

TEST_F(ValidationVenteTest, FailingAccountMovementLeavesEverythingAsBefore) {
    const std::string table = tableDesMouvements();
    ASSERT_FALSE(table.empty());
    sql("CREATE TRIGGER refus BEFORE INSERT ON \"" + table + "\" BEGIN SELECT RAISE(ABORT, 'disque plein'); END;");
    Vente v = panier({especes("p", 5000)}, "cli-1");
    service->addVente(v);  // stored before as a parked cart
    EXPECT_EQ(refus([&] { valider(v); }).find("disque plein") != std::string::npos, true);
    EXPECT_DOUBLE_EQ(stockAt("a1", "E1"), 10);
    EXPECT_EQ(client().nombreCommandes, 0);
    EXPECT_EQ(client().pointsFidelite, 0);
    EXPECT_TRUE(mouvements().empty());
    EXPECT_EQ(service->getVenteById(v.id)->statut, StatutVente::brouillon);
    EXPECT_TRUE(fs->getFacturesByOrigineId(v.id).empty());
    sql("DROP TRIGGER refus;");
    // The number the failed try drew was given back.
    EXPECT_EQ(valider(v).reference, "TKT26000001-PC0");
}

TEST_F(ValidationVenteTest, AFailingInvoiceLeavesTheSaleAndDropsOnlyItsOwnWrites) {
    // The settlement, written after the invoice, fails: the invoice goes with it.
    const std::string reglements = table("%reglement%");
    ASSERT_FALSE(reglements.empty());
    sql("CREATE TRIGGER refus BEFORE INSERT ON \"" + reglements + "\" BEGIN SELECT RAISE(ABORT, 'disque plein'); END;");
    const auto ecritures = service->getEcritures().size();
    const Vente v = valider(panier({especes("p", 5000)}, "cli-1"));
    EXPECT_EQ(service->getVenteById(v.id)->statut, StatutVente::payee);
    EXPECT_DOUBLE_EQ(stockAt("a1", "E1"), 7.5);
    EXPECT_EQ(client().nombreCommandes, 1);
    EXPECT_EQ(service->getEcritures().size(), ecritures + 1);  // the entry stands
    EXPECT_TRUE(fs->getFacturesByOrigineId(v.id).empty());
    // No change event announces an invoice or a settlement that was never stored.
    for (const auto& e : service->getPendingSyncEvents()) {
        EXPECT_EQ(e.collection.find("facture"), std::string::npos) << e.collection << " " << e.documentId;
        EXPECT_EQ(e.collection.find("reglement"), std::string::npos) << e.collection << " " << e.documentId;
    }
}

TEST_F(ValidationVenteTest, SameSaleAgainRecordsOnlyNewPayments) {
    Vente v = panier({especes("p1", 1000)}, "cli-1");
    std::vector<Paiement> nouveaux;
    const Vente premiere = valider(v, &nouveaux);
    EXPECT_EQ(nouveaux.size(), 1u);
    const auto ecritures = service->getEcritures().size();

    const Vente encore = valider(v, &nouveaux);
    EXPECT_TRUE(nouveaux.empty());
    EXPECT_EQ(encore.reference, premiere.reference);
    EXPECT_DOUBLE_EQ(stockAt("a1", "E1"), 7.5);
    EXPECT_EQ(client().nombreCommandes, 1);
    EXPECT_EQ(mouvements().size(), 2u);  // the debit and the first credit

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
    EXPECT_EQ(finale.validatedBy, "chef");
    EXPECT_EQ(service->getVenteById(brouillon.id)->reference, finale.reference);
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
    for (const bool rembourse : {false, true}) {
        SCOPED_TRACE(rembourse);
        const double soldeAvant = client().solde;
        Vente v = valider(panier({especes("p-" + std::to_string(rembourse), 5000)}, "cli-1"));
        const std::size_t mouvementsAvant = mouvements().size();
        acteur.isAdmin = false;
        EXPECT_EQ(refus([&] { ventesService->annulerVente(v, "Erreur", "admin", "Admin", rembourse); }),
                  "Vous n'avez pas la permission d'effectuer cette action");
        acteur.isAdmin = true;
        const Vente annulee = ventesService->annulerVente(v, "Erreur", "admin", "Admin", rembourse);
        EXPECT_EQ(annulee.statut, StatutVente::annulee);
        EXPECT_EQ(annulee.notes, "\nAnnulation: Erreur");
        EXPECT_DOUBLE_EQ(stockAt("a1", "E1"), 10);
        const auto c = client();
        EXPECT_EQ(c.nombreCommandes, 0);
        EXPECT_DOUBLE_EQ(c.totalAchats, 0);
        EXPECT_EQ(c.pointsFidelite, 0);
        // Paid back: the balance as before the sale; else the payment stays to the client's credit.
        EXPECT_DOUBLE_EQ(c.solde, rembourse ? soldeAvant : soldeAvant + 5000);
        EXPECT_EQ(mouvements().size() - mouvementsAvant, rembourse ? 2u : 1u);
        int miroirs = 0;
        for (const auto& e : service->getEcritures())
            if (e.venteId == v.id && e.id.ends_with("_annulation")) ++miroirs;
        EXPECT_GE(miroirs, 1);
        std::size_t remboursements = 0;
        for (const auto& r : fs->getReglements())
            if (r.notes && r.notes->starts_with("Remboursement lie")) {
                ++remboursements;
                EXPECT_EQ(r.modeReglement, facturation::ModeReglement::especes);
            }
        EXPECT_EQ(remboursements, rembourse ? 1u : 0u);

        // Again: nothing is reversed twice.
        ventesService->annulerVente(v, "Erreur", "admin", "Admin", rembourse);
        EXPECT_DOUBLE_EQ(stockAt("a1", "E1"), 10);
        EXPECT_EQ(mouvements().size() - mouvementsAvant, rembourse ? 2u : 1u);
        // A fresh client state for the next round.
        auto propre = client();
        propre.solde = 0;
        service->updateClientModel(propre);
    }
}

// A sale four fifths covered by a payer organisation: cancelled without
// refund, the client keeps as credit the fifth the client paid, never the
// payer's share; paid back, the balance is as before the sale. Asked again,
// nothing more is written.
TEST_F(ValidationVenteTest, ACoveredSaleCancelledLeavesTheClientOnlyWhatTheClientPaid) {
    for (const bool rembourse : {false, true}) {
        SCOPED_TRACE(rembourse);
        const double soldeAvant = client().solde;
        Vente v = panier({}, "cli-1");
        v.tiersPayantId = "tp-1";
        v.couvertureTiers = 80;
        const double net = v.montantHT(), partTiers = net * 0.8;
        const std::string suffixe = rembourse ? "-r" : "-n";
        v.paiements = {Paiement{.id = "tp" + suffixe, .type = TypePaiement::avoir, .nomMode = "Tiers payant",
                                .montant = partTiers, .reference = "tp-1"},
                       especes("cash" + suffixe, net - partTiers)};
        v = valider(v);
        ASSERT_NEAR(client().solde, soldeAvant, 0.001);
        const std::size_t mouvementsAvant = mouvements().size();

        ventesService->annulerVente(v, std::nullopt, "admin", "Admin", rembourse);
        EXPECT_NEAR(client().solde, rembourse ? soldeAvant : soldeAvant + (net - partTiers), 0.001);
        ventesService->annulerVente(v, std::nullopt, "admin", "Admin", rembourse);
        // The payer's share is taken back by an adjustment, refund or not;
        // a refund then pays back what the client paid.
        EXPECT_EQ(mouvements().size() - mouvementsAvant, rembourse ? 3u : 2u);
        EXPECT_NEAR(client().solde, rembourse ? soldeAvant : soldeAvant + (net - partTiers), 0.001);
        auto propre = client();
        propre.solde = 0;
        service->updateClientModel(propre);
    }
}

// A discount is the seller's right, or the client's or the order's own.
TEST_F(ValidationVenteTest, ADiscountBeyondTheSellersRightsIsRefusedWithTheReason) {
    acteur.isAdmin = false;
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
        acteur.directPermissions.set("pos", droits);
        Vente v = panier({});
        v.remiseGlobale = k.remiseGlobale;
        v.lignes[0].remise = k.remiseLigne;
        v.paiements = {especes("p-" + std::string(k.nom), v.montantHT())};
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
    PosteVenteClient(const std::string& url, const std::pair<std::string, std::string>& credential,
                     ActingUserFn acteur)
        : LanClientMachineInTempDir(url, credential) {
        users.setCurrentUser(users::User{.id = "admin", .username = "admin", .isAdmin = true});
        ventes.setServicesAval({&fs, &compta, nullptr});
        ventes.setActingUser(std::move(acteur));
    }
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
        ventes::registerVentesLanOperations(LanOperationRegistry::instance());
        server = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
            .service = service.get(), .preferences = &prefs, .bindAddress = "127.0.0.1", .port = 0});
        ASSERT_TRUE(server->start(false));
        till = std::make_unique<PosteVenteClient>("http://127.0.0.1:" + std::to_string(server->port()),
                                                  server->localCredential(), [this] { return std::optional(acteur); });
        ASSERT_TRUE(till->connected);
    }
    void TearDown() override {
        till.reset();
        server.reset();
        ValidationVenteTest::TearDown();
    }
    std::unique_ptr<EmbeddedCouchServer> server;
    std::unique_ptr<PosteVenteClient> till;
};

TEST_F(ValidationVenteLanTest, AClientTillValidatesAndCancelsOnTheServer) {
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
    EXPECT_NE(refus([&] { till->ventes.validerVente(v, std::nullopt, "caissier", "Caissier"); }), "aucun refus");
    EXPECT_DOUBLE_EQ(stockAt("a1", "E1"), 10);
    EXPECT_EQ(client().nombreCommandes, 0);
    EXPECT_EQ(client().pointsFidelite, 0);
    EXPECT_FALSE(service->getVenteById(v.id));
}

TEST_F(ValidationVenteLanTest, ACancellationRetriedOnAClientTillReversesEachStepOnce) {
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
    for (const char* quand : {"INSERT", "UPDATE"})
        sql(std::string("CREATE TRIGGER refus_") + quand + " BEFORE " + quand + " ON \"" + ventes +
            "\" BEGIN SELECT RAISE(ABORT, 'disque plein'); END;");
    EXPECT_NE(refus([&] { till->ventes.annulerVente(v, std::nullopt, "admin", "Admin"); }), "aucun refus");
    EXPECT_EQ(service->getVenteById(v.id)->statut, StatutVente::payee);
    sql("DROP TRIGGER refus_INSERT");
    sql("DROP TRIGGER refus_UPDATE");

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
    a1.prixVente = 4300;
    service->updateArticle(a1);
    for (const double envoye : {4200.0, 1.0}) {
        Vente v = panier({});
        v.lignes[0].prixUnitaireHT = envoye;
        v.paiements = {especes("p", v.montantHT())};
        const std::size_t avant = service->getVentes().size();
        const double stockAvant = stockAt("a1", "E1");
        try {
            till->ventes.validerVente(v, std::nullopt, "caissier", "Caissier");
            ADD_FAILURE() << envoye << " accepted";
        } catch (const ventes::PrixVenteChange& e) {
            EXPECT_EQ(std::string(e.what()), "Le prix de Article a1 a changé : " + AppConstants::formatCurrency(4300));
            EXPECT_EQ(service->getVentes().size(), avant);
            EXPECT_DOUBLE_EQ(stockAt("a1", "E1"), stockAvant);
            // The cashier agrees: the cart at the current price is paid for again.
            Vente confirmee = e.appliquer(v);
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
    catalogue::Article a2 = article("a2");
    a2.tva = 5.5;
    service->updateArticle(a2);
    variante("v2", "a2", false);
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
    ventes::LigneVente formule = ligne("f1", 1, std::nullopt);
    formule.formuleId = "f1";
    formule.prixUnitaireHT = 3000;
    v.lignes.push_back(formule);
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
        tva += net * attendus[i] / (attendus[i] + 100);
    }
    EXPECT_NEAR(stockee->montantTVA(), tva, 1e-6);
    const auto factures = fs->getFacturesByOrigineId(validee.id);
    ASSERT_EQ(factures.size(), 1u);
    EXPECT_NEAR(factures[0].totalTVA(), tva, 0.5);
}
}  // namespace
}  // namespace tavrin::testing
