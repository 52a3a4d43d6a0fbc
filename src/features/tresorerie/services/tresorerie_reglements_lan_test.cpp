// Client machines paying invoices and reading the treasury figures through
// the site's real LAN server on loopback, whose database is a real file.
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "compte_tresorerie_ouvert.h"
#include "features/facturation/services/facturation_service_fixture.h"
#include "core/repository/dadud_service.h"
#include "core/repository/data_repository_core.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/services/lan_operations.h"
#include "core/services/sync_change_log_service.h"
#include "features/tresorerie/services/depot_compte_client.h"
#include "features/tresorerie/services/tresorerie_lan_operations.h"
#include "features/tresorerie/services/tresorerie_service.h"
#include "platform/plugins/secure_key_store.h"
#include "platform/timed_id.h"
#include "recording_data_repository.h"
#include "lan_site_machines.h"

namespace tavrin::tresorerie {
namespace {

using facturation::CategorieFacture;
using facturation::Facture;
using facturation::ModeReglement;
using facturation::StatutFacture;

// A client machine's repository for the treasury documents over the real
// LAN client core; every other call records.
class TresoLanRepositoryStandIn final : public DataRepositoryInterface,
                                        public testing::RecordingRepositoryVentes,
                                        public testing::RecordingRepositoryFacturation,
                                        public testing::RecordingRepositoryCatalogue,
                                        public testing::RecordingRepositoryStocks,
                                        public testing::RecordingRepositoryClients,
                                        public testing::RecordingRepositoryCrm,
                                        public testing::RecordingRepositoryPersonnel,
                                        public testing::RecordingRepositoryAdministration {
public:
    // The core is kept by reference and not owned, so whoever builds this repository must keep the
    // core alive longer than it.
    explicit TresoLanRepositoryStandIn(DataRepositoryCore& core) : core_(core) {}
    // Numbers are drawn through the core and not counted locally, so machines connected to one
    // server share its counters.
    std::int64_t nextSequence(const std::string& counter, const std::string& key) override {
        return core_.nextSequence(counter, key);
    }
    // Name, key and arguments pass through unchanged. The repeated payment below depends on this:
    // the second call must reach the server under the same key as the first to be recognised as a
    // repeat.
    Json runOperation(const std::string& name, const std::string& key, const Json& args) override {
        return core_.runOperation(name, key, args);
    }
    std::vector<CompteTresorerie> getComptesTresorerie() override {
        return core_.readAll<CompteTresorerie>("comptes_tresorerie.json", "comptes_tresorerie");
    }
    // Returns the whole list. Period figures such as those of getFluxMois are narrowed down from
    // it on the client's side.
    std::vector<OperationTresorerie> getOperationsTresorerie() override {
        return core_.readAll<OperationTresorerie>("operations_tresorerie.json", "operations_tresorerie");
    }
    void addCompteTresorerie(const CompteTresorerie& c) override {
        core_.guardedAdd("comptes_tresorerie.json", "comptes_tresorerie", c);
    }

private:
    DataRepositoryCore& core_;
};

// One client machine with its own treasury service. Members are built in declaration order, and
// treso takes db and compta by name and reads reglages through this, so it has to stay last. The
// captured this also means the object must not move once built, which is why the fixture holds
// each one through a unique_ptr.
struct TresoPosteClient : tavrin::testing::LanClientMachine<TresoLanRepositoryStandIn> {
    using LanClientMachine::LanClientMachine;
    comptabilite::ComptabiliteService compta{db};
    // A rate of 2 makes the conversion visible in the totals: the EUR account's balance of 10
    // counts as 20 in the main currency.
    parametres::ParametresGeneraux reglages = [] {
        auto p = parametres::ParametresGeneraux::defaut();
        p.tauxChange.tauxDevise2 = 2;
        return p;
    }();
    // The acteur given here replaces the signed-in user, and an admin passes exigerDroit without
    // holding each feature's permission. No facturation is supplied: without a database,
    // enregistrerPaiement hands the payment to the server and returns before it would need one.
    TresorerieService treso{db, compta,
                            TresorerieDependances{
                                .acteur = [] { return std::optional(users::User{.id = "a", .isAdmin = true}); },
                                .parametres = [this] { return std::optional(reglages); }}};
};

class TresoReglementsLanTest : public facturation::testing::FacturationServiceTest {
protected:
    // The order matters: the base fixture creates the database and services, the operations are
    // registered, the accounts and the invoice are stored, and the server starts last, so a
    // client's first request already finds all of them.
    void SetUp() override {
        FacturationServiceTest::SetUp();
        registerTresorerieLanOperations(LanOperationRegistry::instance());
        tavrin::testing::ouvrirCompteTresorerie(
            *service, *compta, CompteTresorerie{.id = "bq", .numero = "BQ-001", .nom = "Banque",
            .type = TypeCompte::banque, .soldeInitial = 100, .soldeCourant = 100});
        tavrin::testing::ouvrirCompteTresorerie(
            *service, *compta, CompteTresorerie{.id = "eur", .numero = "BQ-002", .nom = "Euros",
            .type = TypeCompte::banque, .soldeInitial = 10, .soldeCourant = 10, .devise = "EUR"});
        // One line of 1 x 1000 at 0 % tax gives a total of 1000, so a payment of 600 leaves 400 to
        // pay.
        Facture f{.id = "f1", .numero = "FAC-1", .clientId = "cli", .clientNom = "Awa",
                  .dateFacture = maintenant(), .dateEcheance = maintenant(),
                  .lignes = {facturation::LigneFacture{.id = "l", .description = "Service", .quantite = 1,
                                                       .prixUnitaireHT = 1000, .tauxTva = 0}},
                  .createdAt = maintenant(), .updatedAt = maintenant()};
        fs->addFacture(f);
        // enregistrerPaiement refuses an invoice whose status is not in kEtatsFacturePayables, so
        // the invoice is validated before a test pays it.
        fs->validerFacture(f.id, "u1", "Awa");
        // Port 0 lets the system pick a free port, which client() then reads back from the server.
        // The server works on the fixture's own database service, so the tests can check through
        // service what a client's request stored.
        server = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
            .service = service.get(), .preferences = &prefs, .bindAddress = "127.0.0.1", .port = 0});
        ASSERT_TRUE(server->start(false));
    }
    // Clients go first, while the server they talk to still exists, then the server, which holds
    // raw pointers to the service and preferences, and only then the base fixture.
    void TearDown() override {
        clients.clear();
        server.reset();
        FacturationServiceTest::TearDown();
    }
    // Adds a machine connected to the running server. The returned reference stays valid when a
    // later call grows the vector, because the vector moves the pointers and not the machines.
    TresoPosteClient& client() {
        // The size is read before the push, so the folders are treso_client0, treso_client1 and so
        // on, and no two machines share local files.
        const auto folder = dir.path() / ("treso_client" + std::to_string(clients.size()));
        std::filesystem::create_directories(folder);
        clients.push_back(std::make_unique<TresoPosteClient>(
            "http://127.0.0.1:" + std::to_string(server->port()), server->localCredential(), folder));
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function
        // returning a reference cannot do.
        EXPECT_TRUE(clients.back()->connected);
        return *clients.back();
    }
    std::unique_ptr<EmbeddedCouchServer> server;
    std::vector<std::unique_ptr<TresoPosteClient>> clients;
};

TEST_F(TresoReglementsLanTest, ClientPaymentsLandWholeOnceAndNeverExceedTheInvoice) {
    auto& a = client();
    auto& b = client();
    // Drawn once and passed to both presses. It gives the settlement its id "reg_" + id and the
    // operation its id "op_" + id, so the repeat names the same payment.
    const std::string id = TresorerieService::nouvelIdPaiement(maintenant());
    a.treso.enregistrerEncaissement("bq", "u1", "Awa", "f1", ModeReglement::especes, 600, std::nullopt, id);
    // The same press again, as after a lost answer: nothing more.
    a.treso.enregistrerEncaissement("bq", "u1", "Awa", "f1", ModeReglement::especes, 600, std::nullopt, id);
    // No id is passed, so this is a new payment and not a repeat. The server compares 600 with the
    // 400 left plus the 0.01 tolerance and refuses it.
    EXPECT_EQ(refus([&] {
                  b.treso.enregistrerEncaissement("bq", "u2", "Bio", "f1", ModeReglement::especes, 600, std::nullopt);
              }),
              "Le montant dépasse le reste à payer");

    const auto f = *fs->getFactureById("f1");
    EXPECT_DOUBLE_EQ(f.montantRegle, 600);
    EXPECT_EQ(f.statut, StatutFacture::partiellementPayee);
    EXPECT_EQ(fs->getReglements().size(), 1u);
    EXPECT_EQ(service->getOperationsTresorerie().size(), 1u);
    // The opening 100 plus a single 600; a repeat that was stored again would give 1300.
    EXPECT_DOUBLE_EQ(service->getCompteTresorerieById("bq")->soldeCourant, 700);
    const auto entries = ecrituresDuReglement();
    ASSERT_EQ(entries.size(), 1u);
    // The mode is cash, yet the debit is on the bank's 512000: the entry follows the account
    // chosen for the payment.
    EXPECT_EQ(lignes(entries[0]), (std::vector<std::string>{"512000:600:0", "411000:0:600"}));

    // A client machine computes the figures from the server's lists.
    const auto stats = b.treso.getTresorerieStats();
    // The bank's 700 plus the 10 EUR at rate 2, so 720.
    EXPECT_DOUBLE_EQ(stats.at("soldeTotal"), 700 + 10 * 2);
    EXPECT_DOUBLE_EQ(stats.at("entreeMois"), 600);

    // Reconciliation goes through the server's checks too.
    service->addOperationTresorerie(OperationTresorerie{.id = "o9", .numero = "OPT-9", .compteId = "bq",
                                                        .dateOperation = maintenant(), .montant = 5,
                                                        .libelle = "o9", .statut = StatutOperation::validee});
    // The payment stored its own operation already reconciled with this settlement, so the
    // settlement is taken before anyone reconciles by hand.
    EXPECT_EQ(refus([&] { b.treso.rapprocher("o9", f.reglementIds[0]); }), "Ce règlement est déjà rapproché");
    // substr(4) drops "reg_", and the same tail after "op_" gives the payment's operation.
    // Dissociating clears its reglementId, which frees the settlement for o9.
    b.treso.dissocierRapprochement("op_" + f.reglementIds[0].substr(4));
    a.treso.rapprocher("o9", f.reglementIds[0]);
    // The payment's operation is no longer reconciled, so it passes that check; the refusal comes
    // from the settlement, now held by o9.
    EXPECT_EQ(refus([&] { b.treso.rapprocher("op_" + f.reglementIds[0].substr(4), f.reglementIds[0]); }),
              "Ce règlement est déjà rapproché");
    EXPECT_EQ(service->getOperationTresorerieById("o9")->reglementId, f.reglementIds[0]);
}

TEST_F(TresoReglementsLanTest, AClientMachinesDepositIsOneSettlementOnTheModesAccount) {
    // The client is stored on the server first, since the deposit is checked through this record's
    // balance.
    clients::Client awa;
    awa.id = "cli";
    awa.code = "CLI-1";
    awa.nom = "Awa";
    service->addClientModel(awa);
    auto& a = client();
    // The movement is created once, so both calls below carry the same movement id.
    const DepotCompteClient depot{
        .mouvement = clients::MouvementCompteClient::nouveau({.clientId = "cli",
                                                             .type = clients::TypeMouvementCompte::credit,
                                                             .montant = 2500,
                                                             .origine = clients::OrigineM::depot}),
        .mode = ventes::TypePaiement::cb,
        .nomMode = "Carte bancaire"};
    const auto stocke = enregistrerDepotCompteClient(a.db, depot);
    enregistrerDepotCompteClient(a.db, depot);  // the same press after a lost answer
    EXPECT_EQ(stocke.id, depot.mouvement.id);

    EXPECT_DOUBLE_EQ(service->getClientModelById("cli")->solde, 2500);
    const auto reglements = fs->getReglements();
    ASSERT_EQ(reglements.size(), 1u);
    EXPECT_EQ(reglements[0].modeReglement, ModeReglement::carteBancaire);
    EXPECT_TRUE(reglements[0].affectations.empty()) << "money on account, no invoice settled";
    const auto operations = service->getOperationsTresorerie();
    ASSERT_EQ(operations.size(), 1u);
    EXPECT_EQ(operations[0].compteId, "bq") << "a card deposit goes to the bank";
    EXPECT_EQ(operations[0].categorie, CategorieOperation::reglementClient);
    // 2600 shows one deposit; a second one would bring the account to 5100.
    EXPECT_DOUBLE_EQ(service->getCompteTresorerieById("bq")->soldeCourant, 100 + 2500);
    const auto entries = ecrituresDuReglement();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(lignes(entries[0]), (std::vector<std::string>{"512000:2500:0", "411000:0:2500"}));

    // Neither the account nor a credit note is money handed in: nothing stored, not even the movement.
    for (const auto& [mode, message] : {std::pair{ventes::TypePaiement::credit, "Un dépôt ne peut pas être fait à crédit"},
                                        std::pair{ventes::TypePaiement::avoir, "Un dépôt ne peut pas être fait par avoir"}}) {
        DepotCompteClient refuse = depot;
        // A new movement id keeps the refused attempt from being taken for a repeat of the deposit
        // already stored.
        refuse.mouvement.id = "mv_autre";
        refuse.mode = mode;
        EXPECT_EQ(refus([&] { enregistrerDepotCompteClient(a.db, refuse); }), message);
    }
    // The same figures as before the loop: neither refusal left a balance change or a settlement
    // behind.
    EXPECT_DOUBLE_EQ(service->getClientModelById("cli")->solde, 2500);
    EXPECT_EQ(fs->getReglements().size(), 1u);
    EXPECT_DOUBLE_EQ(service->getCompteTresorerieById("bq")->soldeCourant, 100 + 2500);
}

TEST_F(TresoReglementsLanTest, ClientAccountsRequestsAndOneApprovalLandOnTheServer) {
    auto& a = client();
    auto& b = client();
    // The number is requested from the client machine, and CA-001 below shows that cash accounts
    // are numbered apart from the existing BQ accounts.
    a.treso.creerCompte(CompteTresorerie{.id = timedId("cpt", maintenant()), .numero = a.treso.generateNumeroCompte(TypeCompte::caisse),
                                         .nom = "Caisse client", .type = TypeCompte::caisse,
                                         .devise = a.treso.deviseNouveauCompte()});
    std::string caisse;
    // The id was generated inside the call and not kept, so the account is found again by its
    // name.
    for (const auto& c : service->getComptesTresorerie())
        if (c.nom == "Caisse client") caisse = c.id;
    ASSERT_FALSE(caisse.empty()) << "the account is stored on the server";
    EXPECT_EQ(service->getCompteTresorerieById(caisse)->numero, "CA-001");

    // A transfer request of 30 from the bank to the new cash account, kept as a draft until it is
    // approved.
    const OperationTresorerie demande{.id = timedId("op", maintenant(), "_req"), .numero = a.treso.generateNumeroOperation(),
                                      .type = TypeOperation::sortie, .categorie = CategorieOperation::virement,
                                      .compteId = "bq", .compteNom = "Banque", .dateOperation = maintenant(),
                                      .montant = 30, .libelle = "Demande", .compteDestinationId = caisse,
                                      .statut = StatutOperation::brouillon};
    a.treso.saisirOperation(demande);
    ASSERT_EQ(service->getOperationTresorerieById(demande.id)->statut, StatutOperation::brouillon);
    EXPECT_DOUBLE_EQ(service->getCompteTresorerieById("bq")->soldeCourant, 100) << "a draft moves nothing";

    // Two machines approve the one request at once: one twin, one refusal.
    std::string ra, rb;
    // Each thread writes only its own string, and both are read after the joins, so the strings
    // need no lock.
    std::thread ta([&] { ra = refus([&] { a.treso.approuverDemandeVirement(demande, "u1", "Awa"); }); });
    std::thread tb([&] { rb = refus([&] { b.treso.approuverDemandeVirement(demande, "u2", "Bio"); }); });
    ta.join();
    tb.join();
    // Either machine may win, so the test counts the outcomes: refus gives "aucun refus" when
    // nothing was thrown, and that must happen exactly once.
    EXPECT_EQ((ra == "aucun refus") + (rb == "aucun refus"), 1) << ra << " / " << rb;
    int jumelles = 0;
    // The request itself sits on bq, so an operation on the cash account can only be the twin made
    // by an approval.
    for (const auto& o : service->getOperationsTresorerie()) jumelles += o.compteId == caisse ? 1 : 0;
    EXPECT_EQ(jumelles, 1);
    // One transfer of 30 leaves 30 and 70; had both approvals gone through, the balances would be
    // 60 and 40.
    EXPECT_DOUBLE_EQ(service->getCompteTresorerieById(caisse)->soldeCourant, 30);
    EXPECT_DOUBLE_EQ(service->getCompteTresorerieById("bq")->soldeCourant, 70);
}

}  // namespace
}  // namespace tavrin::tresorerie
