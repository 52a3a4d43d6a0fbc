// The accounting statements over a year of 25 000 four-line entries
// (100 000 lines, 60 accounts, 5 % drafts) on a server-machine file, beside
// the raw SQLite grouped query that sums the same lines and the raw query
// over the entry summary the reports read. Each runs on a file of one year
// (argument 1) and of three (argument 3, the same year each time), the
// statements always over the last year: they should stay nearly flat.
#include <benchmark/benchmark.h>

#include "bench_essai.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/database/isar_database_service_native.h"
#include "core/database/isar_database_summaries.h"
#include "core/database/isar_models/comptabilite/ecriture_isar.h"
#include "core/repository/dadud_service.h"
#include "core/repository/data_repository.h"
#include "core/repository/data_repository_core.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/services/lan_operations.h"
#include "core/services/sync_change_log_service.h"
#include "features/comptabilite/services/comptabilite_lan_operations.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/comptabilite/services/rapport_service.h"
#include "platform/plugins/secure_key_store.h"
#include "platform/preferences.h"
#include "platform/sqlite.h"

namespace tavrin {
namespace {

using namespace comptabilite;

// Books kept in a temporary directory and filled with the given number of years, the last always
// 2026. The reports are asked for debut to fin, so extra years add only data outside the period.
struct RapportBenchBooks {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "tavrin-bench-rapports";
    // prefs and changeLog are handed to db as pointers, so they are declared before it and
    // destroyed after it.
    std::unique_ptr<Preferences> prefs;
    SyncChangeLogService changeLog;
    std::unique_ptr<IsarDatabaseService> db;
    std::unique_ptr<RapportService> rapports;
    DateTime debut = DateTime::local(2026, 1, 1);
    DateTime fin = DateTime::local(2026, 12, 31, 23, 59, 59);

    explicit RapportBenchBooks(int years) {
        // The suffix gives the one-year and three-year books separate directories, so both can
        // exist in one run.
        dir += "-" + std::to_string(years);
        // Clears what an interrupted run may have left; otherwise the same entry identifiers would
        // meet an already filled file.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        prefs = std::make_unique<Preferences>(dir / "preferences.json");
        db = std::make_unique<IsarDatabaseService>(
            IsarDatabaseService::Options{.directory = dir, .preferences = prefs.get(), .changeLog = &changeLog});
        db->initialize(true, false);
        ComptabiliteService compta(*db);
        compta.initialize();
        std::vector<Compte> comptes = compta.getComptes();
        // Tops the chart up to 60 accounts with numbers 600100, 600200 and so on, because the
        // entries below index the list modulo 60.
        for (int i = 0; static_cast<int>(comptes.size()) < 60; ++i) {
            const std::string n = std::to_string(600100 + i * 100);
            Compte c{.id = "compte_" + n, .numero = n, .libelle = "Charge " + n, .classe = ClasseCompte::classe6_charges};
            db->addCompte(c);
            comptes.push_back(c);
        }
        // Oldest year first: for three years the counter goes 2, 1, 0, which gives 2024, 2025 and
        // 2026.
        for (int year = years - 1; year >= 0; --year) {
            // A whole year of entries goes into one write transaction.
            db->runInWriteTransaction([&] {
                const DateTime from = DateTime::local(2026 - year, 1, 1);
                for (int i = 0; i < ::tavrin::banc::echelle(25000); ++i) {
                    // The two accounts always differ: i and 7i + 3 would meet modulo 60 only if 6i
                    // + 3 were a multiple of 60, and it is odd. Entry 0 uses accounts 0 and 3.
                    const Compte& a = comptes[i % 60];
                    const Compte& b = comptes[(i * 7 + 3) % 60];
                    // Searched by number because its place in the list is not fixed. The added
                    // accounts all start at 600100, so 512000 has to come from the chart that
                    // compta.initialize() sets up.
                    const Compte& banque = *std::find_if(comptes.begin(), comptes.end(),
                                                         [](const Compte& c) { return c.numero == "512000"; });
                    // Amounts run from 100 to 999 and then repeat.
                    const double m = 100 + i % 900;
                    // Every entry is even: m is debited to a and b, then credited to the bank and
                    // back to a, 2m on each side. Adding i to 100000 and cutting the first digit
                    // pads the number, so 42 gives "00042". At 21 minutes apart, 25 000 entries
                    // end on day 365 and stay within their year. Every twentieth entry is a draft,
                    // which the reports must leave out.
                    db->addEcriture(Ecriture{
                        .id = "e" + std::to_string(year) + "-" + std::to_string(i),
                        .numero = "OD-" + std::to_string(2026 - year) + "-" + std::to_string(100000 + i).substr(1),
                        .journalId = "journal_od",
                        .journalCode = "OD",
                        .date = from.add(std::chrono::minutes(i * 21)),
                        .libelle = "Pièce",
                        .lignes = {ligneEcriture(a, "", m, 0), ligneEcriture(b, "", m, 0),
                                   ligneEcriture(banque, "", 0, m), ligneEcriture(a, "", 0, m)},
                        .statut = i % 20 == 0 ? StatutEcriture::brouillon : StatutEcriture::validee});
                }
            });
        }
        rapports = std::make_unique<RapportService>(*db);
    }
    // rapports refers to db, so it goes first; the directory is removed only once db is destroyed
    // and no longer uses its files.
    ~RapportBenchBooks() {
        rapports.reset();
        db->switchToClientMode();
        db.reset();
        std::filesystem::remove_all(dir);
    }
};

// Builds the books at the first request for a year count and keeps them until the program ends, so
// the benchmarks share them and the filling stays outside the timed loops.
RapportBenchBooks& rapportBenchBooks(int years) {
    static std::map<int, std::unique_ptr<RapportBenchBooks>> books;
    auto& b = books[years];
    if (!b) b = std::make_unique<RapportBenchBooks>(years);
    return *b;
}

// Times each call itself, because the library reports a mean while percentiles need the single
// durations. At least one iteration must have run, as the sorted list is read without a check for
// empty.
template <class F>
void rapportBenchRun(benchmark::State& state, F&& f) {
    std::vector<double> ms;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    state.counters["p50_ms"] = ms[ms.size() / 2];
    // With 30 samples the index is 30 * 99 / 100 = 29, the slowest call; with 200 it is 198, the
    // second slowest.
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}

// Unpacks the JSON lines of each posted entry in the period and groups them by account identifier,
// so its cost grows with the number of lines. It is the figure the summaries have to beat.
void BM_RapportRawGroupedQuery(benchmark::State& state) {
    auto& b = rapportBenchBooks(static_cast<int>(state.range(0)));
    const std::string sql = "SELECT json_extract(l.value, '$.compteId'), TOTAL(json_extract(l.value, '$.debit')), "
                            "TOTAL(json_extract(l.value, '$.credit')) FROM " +
                            quoteIdentifier(EcritureIsar::schema().name()) +
                            " AS e, json_each(e.\"lignes\") AS l WHERE e.\"date\" BETWEEN ? AND ? "
                            "AND e.\"statut\" IN ('validee', 'cloturee') GROUP BY 1";
    rapportBenchRun(state, [&] {
        int n = 0;
        b.db->isar().withReadConnection([&](SqliteConnection& c) {
            auto& st = c.prepare(sql);
            // The date column is compared in microseconds since the epoch, and BETWEEN includes
            // both ends, as the reports do.
            st.bindAll({b.debut.microsecondsSinceEpoch(), b.fin.microsecondsSinceEpoch()});
            while (st.step()) ++n;
            // SQLite accepts new bindings on a stepped statement only after a reset, so the next
            // iteration needs this.
            st.reset();
        });
        benchmark::DoNotOptimize(n);
    });
}
// A fixed iteration count gives both sizes of books the same number of samples, which keeps their
// percentiles comparable.
BENCHMARK(BM_RapportRawGroupedQuery)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(30));

// The summary's own floor: the same sums from the day buckets of the year.
void BM_RapportRawSummaryQuery(benchmark::State& state) {
    auto& b = rapportBenchBooks(static_cast<int>(state.range(0)));
    // Grouped by identifier and number together, since the row a line belongs to depends on both.
    // MAX merely picks one label for each group.
    const std::string sql = "SELECT \"compteId\", \"compteNumero\", MAX(\"compteLibelle\"), SUM(\"debit\"), "
                            "SUM(\"credit\") FROM " + quoteIdentifier(summaries::kEntryLines) +
                            " WHERE \"day\" BETWEEN ? AND ? GROUP BY 1, 2";
    rapportBenchRun(state, [&] {
        int n = 0;
        b.db->isar().withReadConnection([&](SqliteConnection& c) {
            auto& st = c.prepare(sql);
            // Bound as local days, not instants: the end at 23:59:59 stands for the whole of 31
            // December.
            st.bindAll({summaries::localDay(b.debut), summaries::localDay(b.fin)});
            while (st.step()) ++n;
            st.reset();
        });
        benchmark::DoNotOptimize(n);
    });
}
BENCHMARK(BM_RapportRawSummaryQuery)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(30));

// Beyond reading the sums, this includes loading the accounts, giving each movement its row key
// and sorting the rows.
void BM_RapportGetBalance(benchmark::State& state) {
    auto& b = rapportBenchBooks(static_cast<int>(state.range(0)));
    rapportBenchRun(state, [&] { benchmark::DoNotOptimize(b.rapports->getBalance(b.debut, b.fin)); });
}
BENCHMARK(BM_RapportGetBalance)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(30));

// Runs getBalance and then one pass over its rows, so the distance from the balance's figure is
// the cost of the headings.
void BM_RapportGetCompteResultat(benchmark::State& state) {
    auto& b = rapportBenchBooks(static_cast<int>(state.range(0)));
    rapportBenchRun(state, [&] { benchmark::DoNotOptimize(b.rapports->getCompteResultat(b.debut, b.fin)); });
}
BENCHMARK(BM_RapportGetCompteResultat)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(30));

// getBilan starts at 1 January of the date's year, which for b.fin is b.debut, so it covers the
// same period as the two reports above.
void BM_RapportGetBilan(benchmark::State& state) {
    auto& b = rapportBenchBooks(static_cast<int>(state.range(0)));
    rapportBenchRun(state, [&] { benchmark::DoNotOptimize(b.rapports->getBilan(b.fin)); });
}
BENCHMARK(BM_RapportGetBilan)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(30));

// Builds every line of the bank account's year with its running balance. The identifier must name
// that account or be borne by a posted line, else getGrandLivre throws.
void BM_RapportGetGrandLivreOf25kLines(benchmark::State& state) {
    auto& b = rapportBenchBooks(static_cast<int>(state.range(0)));
    rapportBenchRun(state, [&] {
        benchmark::DoNotOptimize(b.rapports->getGrandLivre("compte_512000", b.debut, b.fin));
    });
}
BENCHMARK(BM_RapportGetGrandLivreOf25kLines)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(30));

// What the ledger screen reads: a page of 500 lines with the period's
// totals, at the start, the middle and the end of the year's 25 000 lines
// (the whole read above is its baseline).
void BM_RapportGetGrandLivrePage(benchmark::State& state) {
    auto& b = rapportBenchBooks(static_cast<int>(state.range(0)));
    // A page of zero lines returns the totals alone, which gives the line count before timing
    // starts.
    const std::size_t total = b.rapports->getGrandLivrePage("compte_512000", b.debut, b.fin, 0, 0).totalLignes;
    // The second argument picks the place: for a total of 25 000, the values 0, 1 and 2 give 0, 12
    // 250 and 24 500, the last being the final full page. With 500 lines or fewer, all three start
    // at 0.
    const std::size_t premier = static_cast<std::size_t>(state.range(1)) * (total > 500 ? total - 500 : 0) / 2;
    rapportBenchRun(state, [&] {
        benchmark::DoNotOptimize(b.rapports->getGrandLivrePage("compte_512000", b.debut, b.fin, premier, 500));
    });
    state.counters["lignes"] = static_cast<double>(total);
}
BENCHMARK(BM_RapportGetGrandLivrePage)
    ->ArgsProduct({{1, 3}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(::tavrin::banc::tours(30));

// A client machine of the one-year books over real HTTP on 127.0.0.1: the
// server machine's LAN server and a client whose reports are one read route
// each, built once for the rows below.
struct RapportBenchSite {
    // Declared first because dir below is built from it; the client's folder lies inside the
    // books' directory and disappears with it. Asking for the books here also means their static
    // holder is complete before the site is, so it is destroyed after it.
    RapportBenchBooks& books = rapportBenchBooks(1);
    std::unique_ptr<EmbeddedCouchServer> server;
    std::filesystem::path dir = books.dir / "client";
    std::unique_ptr<Preferences> prefs;
    InMemorySecureKeyStore secrets;
    std::unique_ptr<DadudService> connection;
    std::unique_ptr<IsarDatabaseService> db;
    std::unique_ptr<DataRepositoryCore> core;
    DataRepositoryChannels channels;
    std::unique_ptr<DataRepository> repository;
    std::unique_ptr<RapportService> rapports;
    // Stays false when the server does not start, and the members built after that point stay
    // null.
    bool connected = false;

    RapportBenchSite() {
        // Registered before the server starts, so no request can come ahead of the operations.
        registerComptabiliteLanOperations(LanOperationRegistry::instance());
        // Port 0 lets the system choose a free one; the address for the client is then made from
        // server->port().
        server = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
            .service = books.db.get(), .preferences = books.prefs.get(), .bindAddress = "127.0.0.1", .port = 0});
        if (!server->start(false)) return;
        std::filesystem::create_directories(dir);
        prefs = std::make_unique<Preferences>(dir / "preferences.json");
        connection = std::make_unique<DadudService>(DadudService::Options{.preferences = prefs.get(), .secrets = &secrets});
        const auto [user, password] = server->localCredential();
        connected = connection->connect("http://127.0.0.1:" + std::to_string(server->port()), user, password);
        // Each object uses the one before it: the core takes the connection, the repository the
        // core, and the database service the repository. This service gets no directory and is set
        // to client mode, so its reports take the request path.
        core = std::make_unique<DataRepositoryCore>(DataRepositoryCore::Options{.connection = connection.get()});
        repository = std::make_unique<DataRepository>(*core, channels);
        db = std::make_unique<IsarDatabaseService>(
            IsarDatabaseService::Options{.preferences = prefs.get(), .repository = repository.get()});
        db->initializeClientMode();
        rapports = std::make_unique<RapportService>(*db);
    }
    // Takes the client apart in reverse order of building, then stops the server while the books
    // it serves still exist.
    ~RapportBenchSite() {
        rapports.reset();
        db.reset();
        repository.reset();
        core.reset();
        connection.reset();
        if (server) server->stop();
        server.reset();
    }
};

// The trial balance and a ledger page of the year as a client machine shows
// them (client = 1: one request, the server computing them from its
// summaries, the answer decoded), beside the server machine's own figure in
// the same run (client = 0).
void BM_RapportOnAClientMachine(benchmark::State& state) {
    // Built when the first row runs and reused by the others, outside the timed loop.
    static RapportBenchSite site;
    // Without a connection the client reports may be null, so the row ends here with an error
    // before r is bound.
    if (!site.connected) {
        state.SkipWithError("the server or the client did not start");
        return;
    }
    // Both choices read the same one-year books, so the difference between them is the request,
    // the transport and the decoding.
    RapportService& r = state.range(1) ? *site.rapports : *site.books.rapports;
    const DateTime debut = site.books.debut, fin = site.books.fin;
    if (state.range(0) == 0) {
        rapportBenchRun(state, [&] { benchmark::DoNotOptimize(r.getBalance(debut, fin)); });
        state.SetLabel(state.range(1) ? "trial balance, client machine" : "trial balance, server machine");
    } else {
        rapportBenchRun(state, [&] { benchmark::DoNotOptimize(r.getGrandLivrePage("compte_512000", debut, fin, 12000, 500)); });
        state.SetLabel(state.range(1) ? "ledger page, client machine" : "ledger page, server machine");
    }
}
// Runs the four pairs of report and machine; the names label the two arguments in each row.
BENCHMARK(BM_RapportOnAClientMachine)
    ->ArgNames({"report", "client"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(::tavrin::banc::tours(30));

}  // namespace
}  // namespace tavrin
