// A cash-in against a customer invoice, and the reconciliation page's three
// lists, on a server machine's file of 100 000 treasury operations (20 000
// of them on the paid account), 20 000 invoices and 100 000 settlements.
// Each stands beside its honest floor in the same run, on the same file
// (same indexes, synchronous=FULL): the very rows one cash-in writes, written
// again by hand in one raw SQLite transaction of prepared statements; and the
// rows the lists hold, selected and read by hand in plain SQL.
#include <benchmark/benchmark.h>

#include "bench_essai.h"

#include <stdexcept>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "bench_write_replay.h"
#include "core/database/isar_database_service_native.h"
#include "core/database/isar_models/facturation/reglement_isar.h"
#include "core/database/isar_models/tresorerie/operation_tresorerie_isar.h"
#include "core/database/store/filter.h"
#include "core/services/sync_change_log_service.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/facturation/services/facturation_service.h"
#include "features/tresorerie/services/tresorerie_service.h"
#include "features/users/services/user_service.h"
#include "platform/preferences.h"
#include "platform/sqlite.h"

namespace tavrin::tresorerie {
namespace {

const int kPaiementBenchOperations = ::tavrin::banc::echelle<int>(100000);
constexpr int kPaiementBenchComptes = 5;  // one operation in five on the paid account
const int kPaiementBenchFactures = ::tavrin::banc::echelle<int>(20000);
const int kPaiementBenchReglements = ::tavrin::banc::echelle<int>(100000);

std::optional<users::User> paiementBenchAdmin() { return users::User{.id = "admin", .username = "admin", .isAdmin = true}; }

// The server machine's file. Three operations in four are reconciled with a
// settlement of their own, the fourth waits for one; one in ten is a draft.
// The settlements beyond the operations are named by none.
struct PaiementBenchFile {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "tavrin-bench-treso-paiement";
    std::unique_ptr<Preferences> prefs;
    SyncChangeLogService changeLog;
    std::unique_ptr<IsarDatabaseService> db;
    std::unique_ptr<comptabilite::ComptabiliteService> compta;
    std::unique_ptr<users::UserService> users;
    std::unique_ptr<facturation::FacturationService> fs;
    std::unique_ptr<TresorerieService> treso;

    PaiementBenchFile() {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        prefs = std::make_unique<Preferences>(dir / "preferences.json");
        db = std::make_unique<IsarDatabaseService>(
            IsarDatabaseService::Options{.directory = dir, .preferences = prefs.get(), .changeLog = &changeLog});
        db->initialize(true, false);
        compta = std::make_unique<comptabilite::ComptabiliteService>(*db);
        compta->initialize();
        users = std::make_unique<users::UserService>(users::UserService::Options{.database = db.get()});
        users->setCurrentUser(*paiementBenchAdmin());
        fs = std::make_unique<facturation::FacturationService>(
            facturation::FacturationService::Options{.database = db.get(), .compta = compta.get(), .users = users.get()});
        fs->initialize();
        treso = std::make_unique<TresorerieService>(
            *db, *compta,
            TresorerieDependances{.facturation = fs.get(),
                                  .acteur = paiementBenchAdmin,
                                  .parametres = [] { return std::optional(parametres::ParametresGeneraux::defaut()); }});
        const std::vector<std::string> comptes{"bq", "ca", "mm", "bq2", "ca2"};
        const DateTime debut = DateTime::local(2025, 1, 1);
        db->runInWriteTransaction([&] {
            for (const auto& c : comptes)
                db->addCompteTresorerie(CompteTresorerie{.id = c, .numero = c + "-001", .nom = c,
                                                         .type = c.starts_with("bq") ? TypeCompte::banque : TypeCompte::caisse,
                                                         .soldeInitial = 1000});
            for (int i = 0; i < kPaiementBenchFactures; ++i) {
                const std::string n = std::to_string(i);
                db->addFacture(facturation::Facture{
                    .id = "fac" + n, .numero = "FAC-2025-" + n, .clientId = "cli" + std::to_string(i % 500),
                    .clientNom = "Client " + std::to_string(i % 500), .dateFacture = debut + std::chrono::minutes(i * 20),
                    .dateEcheance = debut + std::chrono::minutes(i * 20) + std::chrono::hours(24 * 30),
                    .lignes = {facturation::LigneFacture{.id = "l" + n, .description = "Prestation", .quantite = 1,
                                                         .prixUnitaireHT = 1000000, .tauxTva = 0}},
                    .statut = facturation::StatutFacture::validee, .createdAt = debut, .updatedAt = debut});
            }
            for (int i = 0; i < kPaiementBenchReglements; ++i) {
                const std::string n = std::to_string(i);
                const std::string f = std::to_string(i % kPaiementBenchFactures);
                db->addReglement(facturation::Reglement{
                    .id = "reg" + n, .numero = "REG-2025-B" + n, .clientId = "cli" + std::to_string(i % 500),
                    .clientNom = "Client " + std::to_string(i % 500), .dateReglement = debut + std::chrono::minutes(i * 5),
                    .montant = 100.0 + i % 900, .modeReglement = facturation::ModeReglement::virement,
                    .affectations = {facturation::AffectationReglement{.factureId = "fac" + f,
                                                                       .factureNumero = "FAC-2025-" + f,
                                                                       .montantAffecte = 100.0 + i % 900}},
                    .statut = i % 20 == 0 ? facturation::StatutReglement::annule : facturation::StatutReglement::valide,
                    .createdAt = debut, .updatedAt = debut});
            }
            for (int i = 0; i < kPaiementBenchOperations; ++i) {
                const std::string n = std::to_string(i);
                const auto& compte = comptes[std::size_t(i % kPaiementBenchComptes)];
                const bool rapprochee = i % 4 != 0;
                db->addOperationTresorerie(OperationTresorerie{
                    .id = "op" + n, .numero = "OPT-2025-B" + n, .type = i % 3 ? TypeOperation::entree : TypeOperation::sortie,
                    .compteId = compte, .compteNom = compte, .dateOperation = debut + std::chrono::minutes(i * 5),
                    .montant = 100.0 + i % 900, .libelle = "Operation " + n,
                    .reglementId = rapprochee ? std::optional<std::string>("reg" + n) : std::nullopt,
                    .statut = i % 10 == 0 ? StatutOperation::brouillon : StatutOperation::validee,
                    .estRapprochee = rapprochee,
                    .dateRapprochement = rapprochee ? std::optional<DateTime>(debut) : std::nullopt});
            }
        });
        if (kPaiementBenchOperations / kPaiementBenchComptes != ::tavrin::banc::echelle(20000))
            throw std::logic_error("opérations par compte");
        treso->recalculerSoldeCompte("bq");
    }
    ~PaiementBenchFile() {
        treso.reset();
        fs.reset();
        users.reset();
        compta.reset();
        db->switchToClientMode();
        db.reset();
        std::filesystem::remove_all(dir);
    }
    // Invoices paid so far by the benchmarks, each once.
    int prochaineFacture = 0;
    std::string factureAPayer() { return "fac" + std::to_string(prochaineFacture++ % kPaiementBenchFactures); }
};

PaiementBenchFile& paiementBenchFile() {
    static PaiementBenchFile f;
    return f;
}

// Checks, settlement and its entry, operation, balance and invoice, in one
// write transaction, as a press on the payment sheet runs it on the server.
void BM_EnregistrerEncaissement100k(benchmark::State& state) {
    auto& f = paiementBenchFile();
    std::vector<double> ms;
    for (auto _ : state) {
        const std::string facture = f.factureAPayer();
        const auto t0 = std::chrono::steady_clock::now();
        f.treso->enregistrerEncaissement("bq", "admin", "Caissier", facture, facturation::ModeReglement::virement, 1000,
                                         std::string("VIR"));
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    banc::rapporterCentiles(state, ms);
}
BENCHMARK(BM_EnregistrerEncaissement100k)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(200));

// The floor: the rows one cash-in writes (settlement, entry and its lines,
// operation, account, invoice, counters, change events, each with its stamp
// and the tables' own indexes and triggers), written again by hand.
void BM_EnregistrerEncaissementSqlBrut100k(benchmark::State& state) {
    auto& f = paiementBenchFile();
    const std::string facture = f.factureAPayer();
    const auto modele = banc::capturerEcritures(*f.db, [&] {
        f.treso->enregistrerEncaissement("bq", "admin", "Caissier", facture, facturation::ModeReglement::virement,
                                         1000, std::string("VIR"));
    });
    state.counters["lignes_ecrites"] = static_cast<double>(modele.etapes.size());
    SqliteConnection c(f.db->isar().path().string(), SqliteConnection::Mode::readWrite);
    c.exec("PRAGMA synchronous=FULL");
    std::vector<double> ms;
    int k = 0;
    for (auto _ : state) ms.push_back(banc::rejouerEcritures(c, modele, k++));
    banc::rapporterCentiles(state, ms);
}
BENCHMARK(BM_EnregistrerEncaissementSqlBrut100k)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(200));

// What the reconciliation page's worker loads: the operations and the
// settlements still to pair, and every reconciled operation, side by side.
void BM_ListesRapprochement100k(benchmark::State& state) {
    auto& f = paiementBenchFile();
    std::size_t lignes = 0;
    for (auto _ : state) {
        auto listes = f.treso->getListesRapprochement();
        lignes = listes.operations.size() + listes.reglements.size() + listes.rapprochees.size();
        benchmark::DoNotOptimize(listes);
    }
    state.counters["lignes"] = static_cast<double>(lignes);
}
BENCHMARK(BM_ListesRapprochement100k)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(5));

// The floor: the same three lists computed by hand in plain SQL on the same
// file through the same indexes, each row's every column read, no record
// built, the three side by side on connections of their own.
void BM_ListesRapprochementSqlBrut100k(benchmark::State& state) {
    auto& f = paiementBenchFile();
    using store::Filter;
    const auto& so = OperationTresorerieIsar::schema();
    const auto& sr = ReglementIsar::schema();
    const auto col = [](const auto& s, const char* p) { return quoteIdentifier(s.column(p).name); };
    std::vector<SqlValue> pa, pf, pr;
    const std::string aRapprocher =
        "SELECT * FROM " + so.sql().table + " WHERE " +
        (Filter::equalTo("statut", std::string("validee")) && Filter::equalTo("estRapprochee", false)).toSql(so, pa) +
        " ORDER BY " + col(so, "dateOperation") + " DESC";
    const std::string rapprochees = "SELECT * FROM " + so.sql().table + " WHERE " +
                                    Filter::equalTo("estRapprochee", true).toSql(so, pf) + " ORDER BY " +
                                    col(so, "dateOperation") + " DESC";
    const std::string reglements = "SELECT * FROM " + sr.sql().table + " WHERE " +
                                   Filter::equalTo("statut", std::string("valide")).toSql(sr, pr) + " AND " +
                                   col(sr, "businessId") + " NOT IN (SELECT " + col(so, "reglementId") + " FROM " +
                                   so.sql().table + " WHERE " + col(so, "reglementId") + " IS NOT NULL)";
    // One connection per list, read side by side as the service does.
    const std::pair<const std::string*, const std::vector<SqlValue>*> requetes[] = {
        {&aRapprocher, &pa}, {&reglements, &pr}, {&rapprochees, &pf}};
    std::vector<std::unique_ptr<SqliteConnection>> connexions;
    for (int i = 0; i < 3; ++i)
        connexions.push_back(std::make_unique<SqliteConnection>(f.db->isar().path().string(), SqliteConnection::Mode::readOnly));
    const auto lire = [&](int i) {
        std::vector<std::vector<SqlValue>> rows;
        auto& st = connexions[std::size_t(i)]->prepare(*requetes[i].first);
        st.bindAllStatic(*requetes[i].second);
        while (st.step()) {
            std::vector<SqlValue> row;
            row.reserve(static_cast<std::size_t>(st.columnCount()));
            for (int k = 0; k < st.columnCount(); ++k) row.push_back(st.column(k));
            rows.push_back(std::move(row));
        }
        st.reset();
        return rows;
    };
    std::size_t lignes = 0;
    for (auto _ : state) {
        auto b = std::async(std::launch::async, lire, 1);
        auto c = std::async(std::launch::async, lire, 2);
        auto a = lire(0);
        auto rb = b.get();
        auto rc = c.get();
        lignes = a.size() + rb.size() + rc.size();
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(rb);
        benchmark::DoNotOptimize(rc);
    }
    state.counters["lignes"] = static_cast<double>(lignes);
}
BENCHMARK(BM_ListesRapprochementSqlBrut100k)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(5));

}  // namespace
}  // namespace tavrin::tresorerie
