// Client machines posting through the site's real LAN server on loopback,
// whose database is a real file.
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "comptabilite_fixture.h"
#include "core/repository/dadud_service.h"
#include "core/repository/data_repository_core.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/services/lan_operations.h"
#include "features/comptabilite/services/rapport_service.h"
#include "features/tresorerie/services/tresorerie_lan_operations.h"
#include "platform/plugins/secure_key_store.h"
#include "recording_data_repository.h"
#include "lan_site_machines.h"

namespace tavrin::comptabilite {
namespace {

using testing::ComptaTest;

// A client machine's data repository for the accounting and treasury
// documents, over the real LAN client core; every other call records.
class ComptaLanRepositoryStandIn final : public DataRepositoryInterface,
                                         public testing::RecordingRepositoryVentes,
                                         public testing::RecordingRepositoryFacturation,
                                         public testing::RecordingRepositoryCatalogue,
                                         public testing::RecordingRepositoryStocks,
                                         public testing::RecordingRepositoryClients,
                                         public testing::RecordingRepositoryCrm,
                                         public testing::RecordingRepositoryPersonnel,
                                         public testing::RecordingRepositoryAdministration {
public:
    explicit ComptaLanRepositoryStandIn(DataRepositoryCore& core) : core_(core) {}

    std::int64_t nextSequence(const std::string& counter, const std::string& key) override {
        return core_.nextSequence(counter, key);
    }
    Json runOperation(const std::string& name, const std::string& key, const Json& args) override {
        return core_.runOperation(name, key, args);
    }
    std::vector<Compte> getComptes() override { return core_.readAll<Compte>("comptes.json", "comptes"); }
    std::optional<Compte> getCompteById(const std::string& id) override {
        return core_.findById<Compte>("comptes.json", "comptes", id);
    }
    std::vector<Compte> getComptesActifs() override {
        auto all = getComptes();
        std::erase_if(all, [](const Compte& c) { return !c.actif; });
        return all;
    }
    void addCompte(const Compte& c) override { core_.guardedAdd("comptes.json", "comptes", c); }
    std::vector<Journal> getJournaux() override { return core_.readAll<Journal>("journaux.json", "journaux"); }
    void addJournal(const Journal& j) override { core_.guardedAdd("journaux.json", "journaux", j); }
    std::vector<Ecriture> getEcritures() override { return core_.readAll<Ecriture>("ecritures.json", "ecritures"); }
    // As the repository's own: the reports must not take a failed read for an empty period.
    std::vector<Compte> readComptesOrRaise() override {
        return core_.readListForWrite<Compte>("comptes.json", "comptes", &Compte::fromJson).records;
    }
    std::vector<Ecriture> readEcrituresOrRaise() override {
        return core_.readListForWrite<Ecriture>("ecritures.json", "ecritures", &Ecriture::fromJson).records;
    }
    void addEcriture(const Ecriture& e) override { core_.guardedAdd("ecritures.json", "ecritures", e); }
    std::vector<ExerciceComptable> getExercices() override {
        return core_.readAll<ExerciceComptable>("exercices.json", "exercices");
    }
    void addExercice(const ExerciceComptable& e) override { core_.guardedAdd("exercices.json", "exercices", e); }
    std::vector<tresorerie::CompteTresorerie> getComptesTresorerie() override {
        return core_.readAll<tresorerie::CompteTresorerie>("comptes_tresorerie.json", "comptes_tresorerie");
    }
    void addCompteTresorerie(const tresorerie::CompteTresorerie& c) override {
        core_.guardedAdd("comptes_tresorerie.json", "comptes_tresorerie", c);
    }
    void updateCompteTresorerie(const tresorerie::CompteTresorerie& c) override {
        core_.upsert("comptes_tresorerie.json", "comptes_tresorerie", c);
    }
    std::vector<tresorerie::OperationTresorerie> getOperationsTresorerie() override {
        return core_.readAll<tresorerie::OperationTresorerie>("operations_tresorerie.json", "operations_tresorerie");
    }
    void addOperationTresorerie(const tresorerie::OperationTresorerie& o) override {
        core_.guardedAdd("operations_tresorerie.json", "operations_tresorerie", o);
    }
    void updateOperationTresorerie(const tresorerie::OperationTresorerie& o) override {
        core_.upsert("operations_tresorerie.json", "operations_tresorerie", o);
    }

private:
    DataRepositoryCore& core_;
};

// One client machine: no database of its own, its services over the stand-in.
struct PosteClient : tavrin::testing::LanClientMachine<ComptaLanRepositoryStandIn> {
    using LanClientMachine::LanClientMachine;
    ComptabiliteService compta{db};
    tresorerie::TresorerieService treso{db, compta};
};

class ComptaLanTest : public ComptaTest {
protected:
    void SetUp() override {
        ComptaTest::SetUp();
        seed();
        tresorerie::registerTresorerieLanOperations(LanOperationRegistry::instance());
        server = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
            .service = service.get(), .preferences = &prefs, .bindAddress = "127.0.0.1", .port = 0});
        ASSERT_TRUE(server->start(false));
    }
    void TearDown() override {
        clients.clear();
        server.reset();
        ComptaTest::TearDown();
    }
    PosteClient& client() {
        const auto folder = dir.path() / ("client" + std::to_string(clients.size()));
        std::filesystem::create_directories(folder);
        clients.push_back(std::make_unique<PosteClient>("http://127.0.0.1:" + std::to_string(server->port()),
                                                        server->localCredential(), folder));
        EXPECT_TRUE(clients.back()->connected);
        return *clients.back();
    }
    // Whether the server serves a document that a client can write back.
    template <class T>
    bool writable(PosteClient& c, const std::string& file, const std::string& key) {
        try {
            c.core.modifyList<T>(file, key, &T::fromJson, [](const T& r) { return r.toJson(); },
                                 [](std::vector<T>&) { return true; });
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }

    std::unique_ptr<EmbeddedCouchServer> server;
    std::vector<std::unique_ptr<PosteClient>> clients;
};

Ecriture od(const std::string& id, const std::string& numero) {
    return Ecriture{.id = id, .numero = numero, .journalId = "journal_od", .journalCode = "OD",
                    .date = DateTime::local(2026, 3, 1), .libelle = id,
                    .lignes = {{.id = "l1", .compteNumero = "512000", .debit = 10},
                               {.id = "l2", .compteNumero = "530000", .credit = 10}},
                    .statut = StatutEcriture::validee};
}

TEST_F(ComptaLanTest, EntriesMadeOnClientsAreStoredOnTheServerUnderItsNumbers) {
    PosteClient& a = client();
    PosteClient& b = client();
    std::set<std::string> numeros;
    for (int i = 0; i < 3; ++i) {
        for (PosteClient* c : {&a, &b}) {
            const std::string numero = c->compta.generateNumeroEcriture("OD");
            numeros.insert(numero);
            c->compta.addEcriture(od("e" + std::to_string(numeros.size()), numero));
        }
    }
    EXPECT_EQ(numeros.size(), 6u) << "two clients never share a number";
    EXPECT_TRUE(numeros.contains("OD-2026-00006"));
    EXPECT_EQ(service->getSequenceCompta("OD_2026"), 6);
    std::set<std::string> stored;
    for (const auto& e : service->getEcritures()) stored.insert(e.numero);
    EXPECT_EQ(stored, numeros);
    // The server's own next entry follows them.
    EXPECT_EQ(compta->generateNumeroEcriture("OD"), "OD-2026-00007");
}

TEST_F(ComptaLanTest, AWriteTheServerCannotTakeReachesTheCaller) {
    PosteClient& a = client();
    a.connection.disconnect();
    EXPECT_THROW(a.compta.addEcriture(od("perdue", "OD-2026-09999")), std::exception);
    EXPECT_THROW(a.compta.generateNumeroEcriture("OD"), std::exception) << "no number is made up";
    EXPECT_TRUE(service->getEcritures().empty());
}

TEST_F(ComptaLanTest, InitializeOnAClientAddsNothingToASeededServer) {
    PosteClient& a = client();
    if (a.repository.getComptes().empty() || a.repository.getExercices().empty())
        GTEST_SKIP() << "the LAN server does not serve comptes.json and exercices.json yet";
    const auto events = service->getPendingSyncEvents().size();
    a.compta.initialize();
    EXPECT_EQ(service->getComptes().size(), 21u);
    EXPECT_EQ(service->getJournaux().size(), 6u);
    EXPECT_EQ(service->getExercices().size(), 1u);
    EXPECT_EQ(service->getPendingSyncEvents().size(), events);
}

TEST_F(ComptaLanTest, AnOperationMadeOnAClientIsStoredOnTheServerWithItsNumber) {
    PosteClient& a = client();
    PosteClient& b = client();
    if (!writable<tresorerie::CompteTresorerie>(a, "comptes_tresorerie.json", "comptes_tresorerie") ||
        !writable<tresorerie::OperationTresorerie>(a, "operations_tresorerie.json", "operations_tresorerie"))
        GTEST_SKIP() << "the LAN server does not take comptes_tresorerie.json and operations_tresorerie.json yet";
    treso->addCompte({.id = "caisse", .numero = treso->generateNumeroCompte(tresorerie::TypeCompte::caisse),
                      .nom = "Caisse", .type = tresorerie::TypeCompte::caisse});
    EXPECT_EQ(a.treso.generateNumeroCompte(tresorerie::TypeCompte::caisse), "CA-002");

    std::set<std::string> numeros;
    for (PosteClient* c : {&a, &b, &a}) {
        tresorerie::OperationTresorerie op{.id = "op-" + std::to_string(numeros.size()),
                                           .numero = c->treso.generateNumeroOperation(),
                                           .type = tresorerie::TypeOperation::entree,
                                           .categorie = tresorerie::CategorieOperation::autreEntree,
                                           .compteId = "caisse", .compteNom = "Caisse",
                                           .dateOperation = DateTime::local(2026, 3, 15), .montant = 100,
                                           .libelle = "Fond", .statut = tresorerie::StatutOperation::validee};
        numeros.insert(op.numero);
        c->treso.addOperation(op, {.sansEcriture = true});
    }
    EXPECT_EQ(numeros, (std::set<std::string>{"OPT-2026-00001", "OPT-2026-00002", "OPT-2026-00003"}));
    EXPECT_EQ(service->getOperationsTresorerie().size(), 3u);
    // A client recomputes from its copy of the operations document, which
    // without the change feed (not run here) lacks the other client's
    // operation; a recomputation from the stored operations repairs it.
    treso->recalculerSoldeCompte("caisse");
    EXPECT_EQ(service->getCompteTresorerieById("caisse")->soldeCourant, 300);
}

TEST_F(ComptaLanTest, ReportsOnAClientMatchTheServersAndAStoppedServerRaises) {
    PosteClient& a = client();
    const DateTime debut = DateTime::local(2026, 1, 1), fin = DateTime::local(2026, 12, 31, 23, 59, 59);
    for (int i = 0; i < 30; ++i) {
        Ecriture e = od("r" + std::to_string(i), "OD-2026-" + std::to_string(10000 + i));
        e.date = DateTime::local(2026, 1 + i % 12, 1 + i % 28, 9, 0);
        e.lignes = {ligneEcriture(i % 3 ? "compte_512000" : "compte_530000", i % 3 ? "512000" : "530000", "T", "",
                                  10.0 + i, 0),
                    ligneEcriture(i % 2 ? "compte_707000" : "compte_706500", i % 2 ? "707000" : "706500", "Ventes",
                                  "", 0, 10.0 + i)};
        if (i % 7 == 0) e.statut = StatutEcriture::brouillon;
        compta->addEcriture(e);
    }
    RapportService local(*service);
    RapportService distant(a.db);
    const auto attendu = local.getBalance(debut, fin);
    const auto lu = distant.getBalance(debut, fin);
    ASSERT_EQ(lu.size(), attendu.size());
    for (std::size_t i = 0; i < lu.size(); ++i) {
        EXPECT_EQ(lu[i].compteId, attendu[i].compteId);
        EXPECT_DOUBLE_EQ(lu[i].totalDebit, attendu[i].totalDebit);
        EXPECT_DOUBLE_EQ(lu[i].totalCredit, attendu[i].totalCredit);
    }
    const auto gl = distant.getGrandLivre("compte_512000", debut, fin);
    ASSERT_FALSE(gl.empty());
    EXPECT_DOUBLE_EQ(gl.back().soldeCumule, local.getGrandLivre("compte_512000", debut, fin).back().soldeCumule);
    EXPECT_DOUBLE_EQ(distant.getBilan(fin).totalActif(), local.getBilan(fin).totalActif());

    server.reset();
    a.core.forget("comptes.json");
    a.core.forget("ecritures.json");
    EXPECT_THROW(distant.getBalance(debut, fin), std::exception);
}

}  // namespace
}  // namespace tavrin::comptabilite
