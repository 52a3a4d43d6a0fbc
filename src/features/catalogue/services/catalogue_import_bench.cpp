// The catalogue's imports and exports on a real database file of 100 000
// articles (synchronous=FULL, the service's own indexes):
// - a CSV file and a workbook of 100 000 rows imported, beside the database
//   service writing the same 100 000 articles in a loop, in transactions of
//   as many rows as the import puts in one (the baseline);
// - the CSV and workbook exports of the 100 000 articles.
// Each reports rows per second.
#include <benchmark/benchmark.h>

#include "bench_essai.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/database/isar_database_service_native.h"
#include "core/services/sync_change_log_service.h"
#include "features/catalogue/services/catalogue_csv_service.h"
#include "features/catalogue/services/catalogue_export_xlsx_service.h"
#include "features/catalogue/services/catalogue_xlsx_import_service.h"
#include "platform/csv.h"
#include "platform/preferences.h"
#include "platform/spreadsheet.h"

namespace tavrin {
namespace {

// The count passes through the bench helper, so it is whatever that returns for 100000. Everything
// below reads this constant, the expected import counts included.
const int kCatalogueBenchRows = ::tavrin::banc::echelle<int>(100000);

// A database in a temporary folder of its own, seeded with one family and twenty categories.
// service is declared last and so destroyed first, while the preferences and the change log it was
// given pointers to still exist.
struct CatalogueBenchFile {
    std::filesystem::path dir;
    std::unique_ptr<Preferences> prefs;
    SyncChangeLogService changeLog;
    std::unique_ptr<IsarDatabaseService> service;

    // A folder left by an earlier run under the same name is removed first, so each file starts
    // with the seeded records alone.
    explicit CatalogueBenchFile(const char* name) : dir(std::filesystem::temp_directory_path() / name) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        prefs = std::make_unique<Preferences>(dir / "preferences.json");
        service = std::make_unique<IsarDatabaseService>(
            IsarDatabaseService::Options{.directory = dir, .preferences = prefs.get(), .changeLog = &changeLog});
        service->initialize(true, false);
        catalogue::Famille f;
        f.id = "F1";
        f.nom = "Boissons";
        service->addFamille(f);
        // The names "Categorie 0" to "Categorie 19" are those catalogueBenchRows writes, so the
        // imports find their category and create none.
        for (int c = 0; c < 20; ++c) {
            catalogue::Categorie k;
            k.id = "C" + std::to_string(c);
            k.nom = "Categorie " + std::to_string(c);
            k.familleId = "F1";
            service->addCategorie(k);
        }
    }
    // The body runs before the members are destroyed: the service still exists when its folder is
    // deleted, and has been switched to client mode by then.
    ~CatalogueBenchFile() {
        service->switchToClientMode();
        std::filesystem::remove_all(dir);
    }
};

std::string catalogueBenchNom(int i) { return "Article " + std::to_string(i); }

// Maps import field keys to the header texts of catalogueBenchRows; a header renamed there has to
// be renamed here, or its column is no longer found.
const ImportColumnMapping& catalogueBenchMapping() {
    static const ImportColumnMapping m = {
        {"nom", "nom"}, {"categorie", "categorie"}, {"prix_vente", "prix"}, {"stock_actuel", "stock"}};
    return m;
}

// The header comes first, then the data. Row i = 905 reads "Article 905", "Categorie 5", price 505
// (500 + 905 % 900) and stock 5.
std::vector<std::vector<std::string>> catalogueBenchRows() {
    std::vector<std::vector<std::string>> rows{{"nom", "categorie", "prix", "stock"}};
    for (int i = 0; i < kCatalogueBenchRows; ++i)
        rows.push_back({catalogueBenchNom(i), "Categorie " + std::to_string(i % 20), std::to_string(500 + i % 900),
                        std::to_string(i % 50)});
    return rows;
}

// kIsRate divides the count by the measured time: 100000 rows in 4 seconds report 25000 rows per
// second.
void catalogueBenchRate(benchmark::State& state, int rows) {
    state.counters["rows_per_s"] = benchmark::Counter(rows, benchmark::Counter::kIsRate);
}

void BM_CatalogueImportBaselineLoop(benchmark::State& state) {
    for (auto _ : state) {
        // The database and the articles are made while the clock is stopped, so the cost of
        // seeding is kept out of the figure.
        state.PauseTiming();
        CatalogueBenchFile f("tavrin_bench_catalogue_base");
        std::vector<catalogue::Article> articles;
        const DateTime now = DateTime::now();
        for (int i = 0; i < kCatalogueBenchRows; ++i) {
            catalogue::Article a;
            a.id = IsarDatabaseService::generateId("art");
            char code[16];
            // The same code form as the CSV import gives: i = 0 makes PDT000001. Nine characters
            // and the terminator fit the sixteen bytes.
            std::snprintf(code, sizeof code, "PDT%06d", i + 1);
            a.code = code;
            a.nom = catalogueBenchNom(i);
            a.categorieId = "C" + std::to_string(i % 20);
            a.prixVente = 500 + i % 900;
            a.stockActuel = i % 50;
            a.unite = "piece";
            a.createdAt = now;
            a.updatedAt = now;
            articles.push_back(std::move(a));
        }
        state.ResumeTiming();
        auto& db = *f.service;
        for (int d = 0; d < kCatalogueBenchRows; d += catalogue::CatalogueImportRun::kLignesParTransaction) {
            // The last batch is cut to the rows left. With 250 rows and 100 per transaction the
            // batches would be 0-99, 100-199 and 200-249.
            const int fin = std::min(kCatalogueBenchRows, d + catalogue::CatalogueImportRun::kLignesParTransaction);
            db.runBatchedSyncEvents([&] {
                // One savepoint per article inside the batch is the nesting the import uses
                // through parLots and ecrire, so the two differ by the import's own work and not
                // by their transactions.
                for (int i = d; i < fin; ++i) db.runBatchedSyncEventsAsSavepoint([&] { db.addArticle(articles[i]); });
            });
        }
    }
    catalogueBenchRate(state, kCatalogueBenchRows);
}

void BM_CatalogueImportCsv(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        CatalogueBenchFile f("tavrin_bench_catalogue_csv");
        const auto chemin = f.dir / "import.csv";
        // The file is written while the clock is stopped; reading and parsing it belong to the
        // measured import.
        csv::writeFileBytes(chemin, csv::write(catalogueBenchRows(), ';', "\n"));
        state.ResumeTiming();
        const Json r = catalogue::CatalogueCsvService(*f.service)
                           .importCatalogueFromPath(chemin, catalogueBenchMapping(), {}, std::nullopt, {});
        // A run that did not import every row as new is marked as failed, with the start of the
        // result as its message, since its rate would not compare with the others. An absent count
        // reads as 0.
        if (r.value("imported", 0) != kCatalogueBenchRows) state.SkipWithError(r.dump().substr(0, 200).c_str());
    }
    catalogueBenchRate(state, kCatalogueBenchRows);
}

void BM_CatalogueImportXlsx(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        CatalogueBenchFile f("tavrin_bench_catalogue_xlsx");
        xlsx::SheetToWrite sheet{.name = "Sheet1"};
        for (const auto& row : catalogueBenchRows()) {
            // The cells are built from strings, so prices and stocks reach the writer as text.
            std::vector<xlsx::Cell> cells(row.begin(), row.end());
            sheet.rows.push_back(std::move(cells));
        }
        const auto chemin = f.dir / "import.xlsx";
        xlsx::writeFile(chemin, {sheet});
        state.ResumeTiming();
        const Json r = catalogue::CatalogueXlsxImportService(*f.service)
                           .importCatalogueFromXlsxPath(chemin, catalogueBenchMapping(), {}, std::nullopt, {});
        if (r.value("imported", 0) != kCatalogueBenchRows) state.SkipWithError(r.dump().substr(0, 200).c_str());
    }
    catalogueBenchRate(state, kCatalogueBenchRows);
}

// One file of 100 000 imported articles for both exports.
CatalogueBenchFile& catalogueBenchExportFile() {
    // Built by the first export benchmark that asks for it and kept until the process ends, so the
    // second one reads the same articles without importing them again.
    static CatalogueBenchFile* f = [] {
        auto* file = new CatalogueBenchFile("tavrin_bench_catalogue_export");
        const auto chemin = file->dir / "import.csv";
        csv::writeFileBytes(chemin, csv::write(catalogueBenchRows(), ';', "\n"));
        catalogue::CatalogueCsvService(*file->service)
            .importCatalogueFromPath(chemin, catalogueBenchMapping(), {}, std::nullopt, {});
        return file;
    }();
    return *f;
}

void BM_CatalogueExportCsv(benchmark::State& state) {
    // Fetched before the loop, which keeps the import that fills the file out of the measured
    // time.
    auto& f = catalogueBenchExportFile();
    for (auto _ : state) benchmark::DoNotOptimize(catalogue::CatalogueCsvService(*f.service).buildCsvContent());
    catalogueBenchRate(state, kCatalogueBenchRows);
}

void BM_CatalogueExportXlsx(benchmark::State& state) {
    auto& f = catalogueBenchExportFile();
    // DoNotOptimize keeps the compiler from dropping a workbook that nothing reads.
    for (auto _ : state) benchmark::DoNotOptimize(catalogue::CatalogueExportXlsxService(*f.service).buildXlsxBytes());
    catalogueBenchRate(state, kCatalogueBenchRows);
}

// The number of passes is fixed through the helper instead of being chosen by the library, as each
// import pass needs a new database. Real time is used so that waiting for the disk counts, which
// processor time would leave out.
BENCHMARK(BM_CatalogueImportBaselineLoop)->Iterations(::tavrin::banc::tours(1))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CatalogueImportCsv)->Iterations(::tavrin::banc::tours(1))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CatalogueImportXlsx)->Iterations(::tavrin::banc::tours(1))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CatalogueExportCsv)->Iterations(::tavrin::banc::tours(1))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CatalogueExportXlsx)->Iterations(::tavrin::banc::tours(1))->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tavrin
