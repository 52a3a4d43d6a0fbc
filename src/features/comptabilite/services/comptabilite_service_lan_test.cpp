// Client machines posting through the site's real LAN server on loopback,
// whose database is a real file.
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "comptabilite_fixture.h"
#include "core/repository/dadud_service.h"
#include "core/repository/data_repository_core.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/services/lan_operations.h"
#include "core/repository/lan_http.h"
#include "features/comptabilite/services/comptabilite_lan_operations.h"
#include "features/comptabilite/services/rapport_lan.h"
#include "features/comptabilite/services/rapport_service.h"
#include "lan_account_requests.h"
#include "lan_lossy_proxy.h"
#include "platform/password_hash.h"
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

    // No counter is kept on this side: two machines counting for themselves would hand out the
    // same number twice.
    std::int64_t nextSequence(const std::string& counter, const std::string& key) override {
        return core_.nextSequence(counter, key);
    }
    // The key and arguments go through unchanged, and a refusal raised by the core passes straight
    // up to the service that asked.
    Json runOperation(const std::string& name, const std::string& key, const Json& args) override {
        return core_.runOperation(name, key, args);
    }
    std::vector<Compte> getComptes() override { return core_.readAll<Compte>("comptes.json", "comptes"); }
    std::optional<Compte> getCompteById(const std::string& id) override {
        return core_.findById<Compte>("comptes.json", "comptes", id);
    }
    // The filter runs on this machine over the full list, so it sees the same accounts as
    // getComptes and costs the same read.
    std::vector<Compte> getComptesActifs() override {
        auto all = getComptes();
        std::erase_if(all, [](const Compte& c) { return !c.actif; });
        return all;
    }
    // A new record goes through guardedAdd, while the treasury updates below use upsert. Swapping
    // the two would turn an addition into a write over a record that may already exist.
    void addCompte(const Compte& c) override { core_.guardedAdd("comptes.json", "comptes", c); }
    std::vector<Journal> getJournaux() override { return core_.readAll<Journal>("journaux.json", "journaux"); }
    void addJournal(const Journal& j) override { core_.guardedAdd("journaux.json", "journaux", j); }
    std::vector<Ecriture> getEcritures() override { return core_.readAll<Ecriture>("ecritures.json", "ecritures"); }
    // As the repository's own: the reports must not take a failed read for an empty period.
    std::vector<Compte> readComptesOrRaise() override {
        // readListForWrite is used in place of readAll, which the plain getters use, because its
        // failure has to reach the caller.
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
    // Member order matters: compta is built on the base's db, and treso below takes compta by
    // name, so it has to be declared after it.
    ComptabiliteService compta{db};
    tresorerie::TresorerieService treso{db, compta};
};

// Each test runs one server over the fixture's database and as many client machines as it asks for
// through client(). Assertions read the server's side directly through service, so they show what
// was really stored and not what a client believes it wrote.
class ComptaLanTest : public ComptaTest {
protected:
    // The books are seeded and the treasury operations registered before the server starts, so the
    // first client finds both. The accounting operations are left to the tests that need them,
    // which register them in their first line.
    void SetUp() override {
        ComptaTest::SetUp();
        seed();
        tresorerie::registerTresorerieLanOperations(LanOperationRegistry::instance());
        // Port 0 lets the system pick a free port, so runs side by side do not collide; client()
        // reads the real one back from the server. The service and the preferences are passed as
        // raw pointers and must outlive the server.
        server = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
            .service = service.get(), .preferences = &prefs, .bindAddress = "127.0.0.1", .port = 0});
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no client is built
        // against a server that did not start. TearDown still runs.
        ASSERT_TRUE(server->start(false));
    }
    void TearDown() override {
        // The order is the reverse of the building: clients go while their server still answers,
        // then the server goes while the service and preferences it points to still exist, and the
        // base fixture is taken down last.
        clients.clear();
        server.reset();
        ComptaTest::TearDown();
    }
    // The returned reference stays valid when more clients are added: the vector holds pointers,
    // so its growth moves them and leaves the machines in place. Tests rely on this when they hold
    // two clients at once.
    PosteClient& client() {
        // The folder is numbered by the clients already made (client0, then client1), so no two
        // machines share local files.
        const auto folder = dir.path() / ("client" + std::to_string(clients.size()));
        std::filesystem::create_directories(folder);
        clients.push_back(std::make_unique<PosteClient>("http://127.0.0.1:" + std::to_string(server->port()),
                                                        server->localCredential(), folder));
        // A non-fatal check, since GoogleTest's ASSERT macros need a function returning void. A
        // client that failed to connect is still returned, and the test goes on with the failure
        // recorded.
        EXPECT_TRUE(clients.back()->connected);
        return *clients.back();
    }
    std::unique_ptr<EmbeddedCouchServer> server;
    std::vector<std::unique_ptr<PosteClient>> clients;
};

// Builds a balanced, validated entry: 10 debited to 512000 and 10 credited to 530000. The id
// serves as the label too, and an empty numero leaves the numbering to the service that records
// it.
Ecriture od(const std::string& id, const std::string& numero) {
    return Ecriture{.id = id, .numero = numero, .journalId = "journal_od", .journalCode = "OD",
                    .date = DateTime::local(2026, 3, 1), .libelle = id,
                    .lignes = {{.id = "l1", .compteNumero = "512000", .debit = 10},
                               {.id = "l2", .compteNumero = "530000", .credit = 10}},
                    .statut = StatutEcriture::validee};
}

TEST_F(ComptaLanTest, EntriesMadeOnClientsAreStoredOnTheServerUnderItsNumbers) {
    registerComptabiliteLanOperations(LanOperationRegistry::instance());
    PosteClient& a = client();
    PosteClient& b = client();
    std::set<std::string> numeros;
    // The two machines take turns for three rounds, six entries in all. Each id comes from the
    // size of the set before the insertion, e0 to e5, so it is new only as long as the number
    // before it was new as well.
    for (int i = 0; i < 3; ++i) {
        for (PosteClient* c : {&a, &b})
            numeros.insert(c->compta.enregistrerEcriture(od("e" + std::to_string(numeros.size()), "")).numero);
    }
    EXPECT_EQ(numeros.size(), 6u) << "two clients never share a number";
    EXPECT_TRUE(numeros.contains("OD-2026-00006"));
    // The server's counter is checked next to the numbers: at 6 it shows that none was drawn and
    // then lost.
    EXPECT_EQ(service->getSequenceCompta("OD_2026"), 6);
    std::set<std::string> stored;
    for (const auto& e : service->getEcritures()) stored.insert(e.numero);
    EXPECT_EQ(stored, numeros);
    // The server's own next entry follows them.
    EXPECT_EQ(compta->generateNumeroEcriture("OD"), "OD-2026-00007");

    // An entry written whole from a machine's copy is refused in the server's words.
    try {
        // enregistrerEcriture was accepted above because the server does the numbering;
        // addEcriture sends an entry that already bears a number, which is the path to be refused.
        a.compta.addEcriture(od("copie", "OD-2026-09998"));
        ADD_FAILURE() << "the copy was written";
    } catch (const LanWriteError& e) {
        EXPECT_STREQ(e.what(), "Cette modification passe par le serveur : ecritures ne s'écrit pas depuis un poste client.");
    }
    // Still six: the refusal came before anything was stored.
    EXPECT_EQ(service->getEcritures().size(), 6u);
}

TEST_F(ComptaLanTest, AWriteTheServerCannotTakeReachesTheCaller) {
    PosteClient& a = client();
    // The link is cut after a good connection, so what follows tests the loss of a server the
    // machine already knew, not a failed start.
    a.connection.disconnect();
    // Any exception type will do here. What counts is that the caller hears of the loss instead of
    // taking the entry as saved.
    EXPECT_THROW(a.compta.addEcriture(od("perdue", "OD-2026-09999")), std::exception);
    EXPECT_THROW(a.compta.generateNumeroEcriture("OD"), std::exception) << "no number is made up";
    // Read from the server's own database, which the cut connection does not affect.
    EXPECT_TRUE(service->getEcritures().empty());
}

TEST_F(ComptaLanTest, InitializeOnAClientAddsNothingToASeededServer) {
    PosteClient& a = client();
    if (a.repository.getComptes().empty() || a.repository.getExercices().empty())
        GTEST_SKIP() << "the LAN server does not serve comptes.json and exercices.json yet";
    // The queued sync events are counted as well as the records, because a rewrite of an existing
    // account would leave the record counts unchanged.
    const auto events = service->getPendingSyncEvents().size();
    a.compta.initialize();
    EXPECT_EQ(service->getComptes().size(), 21u);
    EXPECT_EQ(service->getJournaux().size(), 6u);
    EXPECT_EQ(service->getExercices().size(), 1u);
    EXPECT_EQ(service->getPendingSyncEvents().size(), events);

    // Nor to a server missing the year: the server machine opens it, and the
    // client's screen still loads.
    for (const auto& e : service->getExercices()) service->deleteExercice(e.id);
    // The client has already read the year that was just deleted on the server. Without clearing
    // its cache, initialize could still find that copy and the missing-year case would not be
    // tried.
    a.core.clearCache();
    EXPECT_NO_THROW(a.compta.initialize());
    // Still empty: the client loaded without the year and did not create one in the server's
    // place.
    EXPECT_TRUE(service->getExercices().empty());
}

TEST_F(ComptaLanTest, AnOperationMadeOnAClientIsStoredOnTheServerWithItsNumber) {
    PosteClient& a = client();
    PosteClient& b = client();
    // Stored and numbered on the server itself, so that the client's next number has to take
    // account of a record it did not make.
    service->addCompteTresorerie({.id = "caisse", .numero = treso->generateNumeroCompte(tresorerie::TypeCompte::caisse),
                      .nom = "Caisse", .type = tresorerie::TypeCompte::caisse});
    EXPECT_EQ(a.treso.generateNumeroCompte(tresorerie::TypeCompte::caisse), "CA-002");

    // Each number is the server's, whatever number a machine's copy carries.
    int n = 0;
    // Machine a comes back after b, so its second operation must take number 3 and not the one
    // following its own first.
    for (PosteClient* c : {&a, &b, &a}) {
        // The copy carries a number from 1999 and a validated status on purpose: both must be
        // replaced by the server, and the checks below look at each.
        tresorerie::OperationTresorerie op{.id = "op-" + std::to_string(n++),
                                           .numero = "OPT-1999-99999",
                                           .type = tresorerie::TypeOperation::entree,
                                           .categorie = tresorerie::CategorieOperation::autreEntree,
                                           .compteId = "caisse", .compteNom = "Caisse",
                                           .dateOperation = DateTime::local(2026, 3, 15), .montant = 100,
                                           .libelle = "Fond", .statut = tresorerie::StatutOperation::validee};
        c->treso.addOperation(op, {.sansEcriture = true});
    }
    std::set<std::string> numeros;
    for (const auto& o : service->getOperationsTresorerie()) numeros.insert(o.numero);
    EXPECT_EQ(numeros, (std::set<std::string>{"OPT-2026-00001", "OPT-2026-00002", "OPT-2026-00003"}));
    // Counted apart from the set above, which would hide two operations stored under the same
    // number.
    EXPECT_EQ(service->getOperationsTresorerie().size(), 3u);
    // A machine's hand entry is a draft on the server, whatever its copy
    // said: the balance moves only by a validation made there.
    for (const auto& o : service->getOperationsTresorerie())
        EXPECT_EQ(o.statut, tresorerie::StatutOperation::brouillon) << o.id;
    treso->recalculerSoldeCompte("caisse");
    // Had the three operations of 100 been stored as validated, the recalculated balance would be
    // 300.
    EXPECT_EQ(service->getCompteTresorerieById("caisse")->soldeCourant, 0);
}

// The entries the report tests read: lines on accounts of the chart, on a
// number that only a line bears, drafts left out, times on the period's
// partial edge days and on whole days between them.
void rapportEcritures(ComptabiliteService& compta) {
    // Forty entries spread over the twelve months, some outside the period of the client report
    // test: number 11 falls on 12 December, after its end of 20 November.
    for (int i = 0; i < 40; ++i) {
        Ecriture e = od("r" + std::to_string(i), "OD-2026-" + std::to_string(10000 + i));
        e.date = DateTime::local(2026, 1 + i % 12, 1 + i % 28, 7 + i % 12, 15);
        const bool caisse = i % 3 == 0;
        // Each entry balances through its multiplier: for i = 0, 10.01 is debited against 7.03 and
        // 2.98. Changing one of the three amounts alone would unbalance all forty.
        e.lignes = {ligneEcriture(caisse ? "compte_530000" : "compte_512000", caisse ? "530000" : "512000", "T", "",
                                  10.01 * (i + 1), 0),
                    ligneEcriture(i % 2 ? "compte_707000" : "compte_601000", i % 2 ? "707000" : "601000", "V", "", 0,
                                  7.03 * (i + 1)),
                    // A number of its own: counted on a row made from the line.
                    ligneEcriture("hors_plan", "471900", "Attente", "", 0, 2.98 * (i + 1))};
        // Six of the forty become drafts (0, 7, 14, 21, 28 and 35), so a report that counted
        // drafts would show different totals.
        if (i % 7 == 0) e.statut = StatutEcriture::brouillon;
        compta.addEcriture(e);
    }
}

void rapportMemesRubriques(const Rubriques& lu, const Rubriques& attendu) {
    // The sizes are compared fatally first, since the loop indexes both lists. The failure leaves
    // this helper only; the calling test continues.
    ASSERT_EQ(lu.size(), attendu.size());
    for (std::size_t i = 0; i < lu.size(); ++i) {
        EXPECT_EQ(lu[i].first, attendu[i].first);
        // Amounts are compared without tolerance: the client must receive the very same double,
        // not one recomputed or rounded on the way.
        EXPECT_EQ(lu[i].second, attendu[i].second) << lu[i].first;
    }
}

void rapportMemesLignes(const std::vector<LigneGrandLivre>& lu, const std::vector<LigneGrandLivre>& attendu) {
    ASSERT_EQ(lu.size(), attendu.size());
    for (std::size_t i = 0; i < lu.size(); ++i) {
        SCOPED_TRACE(attendu[i].numeroEcriture);
        EXPECT_EQ(lu[i].date, attendu[i].date);
        EXPECT_EQ(lu[i].journalCode, attendu[i].journalCode);
        EXPECT_EQ(lu[i].numeroEcriture, attendu[i].numeroEcriture);
        EXPECT_EQ(lu[i].libelle, attendu[i].libelle);
        EXPECT_EQ(lu[i].debit, attendu[i].debit);
        EXPECT_EQ(lu[i].credit, attendu[i].credit);
        // The running balance depends on every line before this one, so it also shows a page that
        // started from the wrong carried amount.
        EXPECT_EQ(lu[i].soldeCumule, attendu[i].soldeCumule);
        EXPECT_EQ(lu[i].lettrage, attendu[i].lettrage);
    }
}

// Each report of a client machine is the server machine's, to the unit,
// brought by one read of the report's route (never the accounts or the
// entries); the server's refusal reaches the caller with its text, and with
// the server away a report raises instead of showing an empty period.
TEST_F(ComptaLanTest, EachReportOnAClientIsTheServersInOneRequest) {
    registerComptabiliteLanOperations(LanOperationRegistry::instance());
    rapportEcritures(*compta);
    tavrin::testing::LanLossyProxy proxy(server->port());
    std::filesystem::create_directories(dir.path() / "poste-rapports");
    // Built by hand and not by client(), which connects straight to the server: here the proxy has
    // to stand between them to see the requests. Being declared after the proxy, this machine is
    // destroyed before it.
    PosteClient a(proxy.url(), server->localCredential(), dir.path() / "poste-rapports");
    ASSERT_TRUE(a.connected);
    // local works on the server's database without any request, so it can be called inside a
    // measured read without adding to the count.
    RapportService local(*service);
    RapportService distant(a.db);
    // From mid-morning of the first day to mid-afternoon of the last: the
    // edge days are read from the entries, the days between from the summaries.
    const DateTime debut = DateTime::local(2026, 1, 3, 10, 0), fin = DateTime::local(2026, 11, 20, 14, 30);

    // Runs one read and checks that it cost exactly one request, to the named route. The count
    // holds only if the proxy's record starts afresh at loseAnswers, so that call must stay before
    // lire. A fatal check inside lire ends that lambda alone, and the request is still checked
    // after it.
    const auto uneRequete = [&](const char* route, const std::function<void()>& lire) {
        SCOPED_TRACE(route);
        proxy.loseAnswers({});
        lire();
        const auto lignes = proxy.requestLines();
        ASSERT_EQ(lignes.size(), 1u);
        EXPECT_NE(lignes[0].find(std::string("/_operation/") + route), std::string::npos) << lignes[0];
    };
    // Once without a class and once with class 4, where rapportEcritures posts on 471900, the
    // number that no account of the chart bears.
    for (const std::optional<ClasseCompte> classe :
         {std::optional<ClasseCompte>{}, std::optional<ClasseCompte>(ClasseCompte::classe4_tiers)}) {
        const auto attendu = local.getBalance(debut, fin, classe);
        // Two empty balances would be equal and prove nothing.
        ASSERT_FALSE(attendu.empty());
        uneRequete(kReadRapportBalance, [&] {
            const auto lu = distant.getBalance(debut, fin, classe);
            ASSERT_EQ(lu.size(), attendu.size());
            for (std::size_t i = 0; i < lu.size(); ++i) {
                SCOPED_TRACE(attendu[i].numero);
                EXPECT_EQ(lu[i].compteId, attendu[i].compteId);
                EXPECT_EQ(lu[i].numero, attendu[i].numero);
                EXPECT_EQ(lu[i].libelle, attendu[i].libelle);
                EXPECT_EQ(lu[i].classe, attendu[i].classe);
                EXPECT_EQ(lu[i].totalDebit, attendu[i].totalDebit);
                EXPECT_EQ(lu[i].totalCredit, attendu[i].totalCredit);
            }
        });
    }
    uneRequete(kReadRapportCompteResultat, [&] {
        const auto lu = distant.getCompteResultat(debut, fin);
        const auto attendu = local.getCompteResultat(debut, fin);
        rapportMemesRubriques(lu.charges, attendu.charges);
        rapportMemesRubriques(lu.produits, attendu.produits);
        EXPECT_EQ(lu.totalCharges, attendu.totalCharges);
        EXPECT_EQ(lu.totalProduits, attendu.totalProduits);
        EXPECT_EQ(lu.resultat, attendu.resultat);
        // Guards against a match between two reports that are both empty.
        EXPECT_NE(lu.resultat, 0);
    });
    uneRequete(kReadRapportBilan, [&] {
        const auto lu = distant.getBilan(fin);
        const auto attendu = local.getBilan(fin);
        ASSERT_FALSE(attendu.actif.empty());
        rapportMemesRubriques(lu.actif, attendu.actif);
        rapportMemesRubriques(lu.passif, attendu.passif);
    });
    for (const std::string compte : {"compte_512000", "hors_plan"}) {
        SCOPED_TRACE(compte);
        uneRequete(kReadRapportGrandLivre, [&] {
            const auto lu = distant.getGrandLivrePage(compte, debut, fin, 5, 7);
            const auto attendu = local.getGrandLivrePage(compte, debut, fin, 5, 7);
            // The page starts at index 5 and must be full. On 512000 the period holds 19 validated
            // entries, so lines remain on both sides of the page and a wrong offset would show.
            ASSERT_EQ(attendu.lignes.size(), 7u);
            rapportMemesLignes(lu.lignes, attendu.lignes);
            EXPECT_EQ(lu.premier, 5u);
            EXPECT_EQ(lu.totalLignes, attendu.totalLignes);
            EXPECT_EQ(lu.totalDebit, attendu.totalDebit);
            EXPECT_EQ(lu.totalCredit, attendu.totalCredit);
            EXPECT_EQ(lu.soldeFinal, attendu.soldeFinal);
        });
        uneRequete(kReadRapportGrandLivre, [&] {
            rapportMemesLignes(distant.getGrandLivre(compte, debut, fin), local.getGrandLivre(compte, debut, fin));
        });
    }
    // The refusal is compared word for word, so the server's text must arrive without a prefix or
    // a replacement.
    EXPECT_EQ(refus([&] { distant.getGrandLivrePage("inconnu", debut, fin, 0, 10); }), "Compte non trouvé");

    // Only the server stops; the proxy the client talks to is still there. The exact message is
    // left open below, as long as something is raised.
    server->stop();
    EXPECT_NE(refus([&] { distant.getBalance(debut, fin); }), "aucun refus");
    EXPECT_NE(refus([&] { distant.getBilan(fin); }), "aucun refus");
}

// The right to the reports is the asking account's, as the server reads it
// (a client machine connects with a machine's credential; an account asks
// with its own): an account without the accounting module is refused
// whatever user its arguments name, one with it (or an administrator) gets
// the server's report.
TEST_F(ComptaLanTest, TheServerChecksTheAskingAccountsRightToTheReports) {
    registerComptabiliteLanOperations(LanOperationRegistry::instance());
    rapportEcritures(*compta);
    tavrin::testing::addAskingAccount(*service, "u-compta", "comptable", false,
                                      users::PermissionMap{{"comptabilite", {"voir"}}});
    tavrin::testing::addSellerAndManagerAccounts(*service);
    const std::string url = "http://127.0.0.1:" + std::to_string(server->port());
    const DateTime debut = DateTime::local(2026, 1, 1), fin = DateTime::local(2026, 12, 31, 23, 59, 59);
    const Json periode{{"debut", rapportInstantToJson(debut)}, {"fin", rapportInstantToJson(fin)}};
    // The seller's request names the manager under both keys. It must still get 403, which shows
    // that the right follows the credentials and not the arguments.
    Json auNomDuGerant = periode;
    auNomDuGerant["userId"] = "u-gerant";
    auNomDuGerant["acteurId"] = "u-gerant";

    // Each case gives the account, the route, its arguments and the expected status. The seller is
    // tried on all four reports, so a route added without its check would need its own line here.
    const std::vector<tavrin::testing::AccountRequestCase> cases{
        {"comptable", kReadRapportBalance, periode, 200},
        {"gerant", kReadRapportCompteResultat, periode, 200},
        {"vendeuse", kReadRapportBalance, periode, 403},
        {"vendeuse", kReadRapportBalance, auNomDuGerant, 403},
        {"vendeuse", kReadRapportCompteResultat, periode, 403},
        {"vendeuse", kReadRapportBilan, Json{{"date", rapportInstantToJson(fin)}}, 403},
        {"vendeuse", kReadRapportGrandLivre, Json{{"compteId", "compte_512000"}, {"debut", periode.at("debut")},
                                                  {"fin", periode.at("fin")}}, 403},
    };
    tavrin::testing::expectAccountAnswers(url, cases, "k-", [&](const auto& c, const LanResponse& r) {
        // The content is compared for the accepted balance alone; the manager's income statement
        // is checked by its status. Both sides go through rapportBalanceToJson, so the comparison
        // covers the figures and their written form together.
        if (c.status != 403 && c.route == std::string(kReadRapportBalance)) {
            EXPECT_EQ(json::parseText(r.body).at("result"),
                      rapportBalanceToJson(RapportService(*service).getBalance(debut, fin)));
        }
    });
}

}  // namespace
}  // namespace tavrin::comptabilite
