// The purchasing desk's load on the server machine: 2 000 requisitions and
// 100 000 invoices, 2 000 of them supplier invoices of those requisitions.
// The desk counts each requisition's invoices on the origin index without
// reading an invoice; the baseline is the same load reading and decoding
// every invoice to count them.
#include <benchmark/benchmark.h>

#include "bench_essai.h"

#include <filesystem>
#include <memory>
#include <string>

#include "core/database/isar_database_service_native.h"
#include "core/services/sync_change_log_service.h"
#include "features/achats/services/achat_actions_service.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/expression_besoin/services/expression_besoin_service.h"
#include "features/facturation/services/facturation_service.h"
#include "platform/preferences.h"

namespace tavrin {
namespace {

// The seed gives invoice i to requisition i for as long as i is below this number, so the invoice
// count below has to stay at least as large. With fewer invoices some requisitions would have
// none, and the baseline's map would come out smaller than its check expects.
const int kAchatBenchExpressions = ::tavrin::banc::echelle<int>(2000);
const int kAchatBenchFactures = ::tavrin::banc::echelle<int>(100000);

// One store shared by both benchmarks, built once.
struct AchatBenchStore {
    AchatBenchStore() {
        // Clears what an interrupted run may have left, so ids such as "eb0" and "f0" go into an
        // empty store.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        // The options keep addresses of prefs and changeLog, which is why both are declared before
        // db: they are built earlier and destroyed later.
        db = std::make_unique<IsarDatabaseService>(
            IsarDatabaseService::Options{.directory = dir, .preferences = &prefs, .changeLog = &changeLog});
        db->initialize(true, false);
        compta = std::make_unique<comptabilite::ComptabiliteService>(*db);
        fs = std::make_unique<facturation::FacturationService>(
            facturation::FacturationService::Options{.database = db.get(), .compta = compta.get()});
        admin = [] { return std::optional<users::User>(users::User{.id = "admin", .isAdmin = true}); };
        expressions = std::make_unique<expression_besoin::ExpressionBesoinService>(*db, admin);
        actions = std::make_unique<achats::AchatActionsService>(achats::AchatActionsService::Options{
            .db = db.get(), .expressions = expressions.get(), .facturation = fs.get(), .utilisateur = admin});
        const DateTime now = DateTime::now();
        // Both loops run inside one write transaction, so the whole seed goes in as a single unit.
        // The lambda's references to now and this hold because it is used within this call.
        db->runInWriteTransaction([&] {
            for (int i = 0; i < kAchatBenchExpressions; ++i) {
                const std::string n = std::to_string(i);
                expression_besoin::ExpressionBesoin e{.id = "eb" + n, .numero = "EB-" + n, .dateCreation = now,
                                                      .statut = expression_besoin::StatutExpressionBesoin::livree,
                                                      .createdAt = now, .updatedAt = now};
                for (int l = 0; l < 3; ++l)
                    e.lignes.push_back({.articleId = "a" + std::to_string(l), .articleNom = "Article", .unite = "u",
                                        .quantite = 2, .prixUnitaire = 100});
                db->addExpressionBesoin(e);
            }
            for (int i = 0; i < kAchatBenchFactures; ++i) {
                const std::string n = std::to_string(i);
                // Invoice 5 becomes a purchase from "eb5", while invoice 2000 at full scale
                // becomes a sale from "v2000". Each requisition therefore has exactly one invoice,
                // and the rest are there to be passed over.
                const bool achat = i < kAchatBenchExpressions;
                facturation::Facture f{.id = "f" + n, .numero = "F-" + n,
                                       .origine = achat ? facturation::OrigineFacture::achat
                                                        : facturation::OrigineFacture::vente,
                                       .origineId = (achat ? "eb" : "v") + n, .clientNom = "Client", .dateFacture = now,
                                       .dateEcheance = now, .createdAt = now, .updatedAt = now};
                // Three lines per invoice give the baseline real content to decode: 300 000 lines
                // at full scale.
                for (int l = 0; l < 3; ++l)
                    f.lignes.push_back({.id = "l" + std::to_string(l), .articleId = "a", .description = "Article",
                                        .quantite = 1, .prixUnitaireHT = 1000});
                db->addFacture(f);
            }
        });
    }
    // Runs at program exit, since the store is a static. The actions go first because they were
    // given raw pointers to the services and the database; the folder is deleted last, once the
    // database has left its server mode.
    ~AchatBenchStore() {
        actions.reset();
        db->switchToClientMode();
        std::filesystem::remove_all(dir);
    }
    // Declared first because the initializer of prefs below reads it, and members are initialized
    // in declaration order.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "tavrin-bench-achats";
    Preferences prefs{dir / "preferences.json"};
    SyncChangeLogService changeLog;
    std::unique_ptr<IsarDatabaseService> db;
    std::unique_ptr<comptabilite::ComptabiliteService> compta;
    std::unique_ptr<facturation::FacturationService> fs;
    std::function<std::optional<users::User>()> admin;
    std::unique_ptr<expression_besoin::ExpressionBesoinService> expressions;
    std::unique_ptr<achats::AchatActionsService> actions;
};

// The first call builds and fills the store. Both benchmarks call it before their timed loop, so
// seeding is not measured whichever of them runs first.
AchatBenchStore& achatBenchStore() {
    static AchatBenchStore store;
    return store;
}

void BM_AchatDeskLoad_2kRequisitions_100kInvoices(benchmark::State& state) {
    auto& s = achatBenchStore();
    for (auto _ : state) {
        const auto liste = s.actions->expressionsDuBureau();
        const auto comptes = s.actions->compterFactures(liste);
        // One entry per requisition is expected. Any other size marks the run as failed, so a fast
        // but wrong count can't pass as a result.
        if (comptes.size() != static_cast<std::size_t>(kAchatBenchExpressions)) state.SkipWithError("wrong counts");
        benchmark::DoNotOptimize(comptes);
    }
}
// The iteration count is fixed here instead of being left to the library's own estimate.
BENCHMARK(BM_AchatDeskLoad_2kRequisitions_100kInvoices)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(5));

void BM_AchatDeskLoadDecodingEveryInvoice_Baseline(benchmark::State& state) {
    auto& s = achatBenchStore();
    for (auto _ : state) {
        const auto liste = s.actions->expressionsDuBureau();
        std::map<std::string, std::int64_t> comptes;
        // The origin test drops the sales, and origineId is checked before it is dereferenced. At
        // full scale 100 000 invoices reduce to 2 000 keys, each counted once.
        for (const auto& f : s.fs->getFactures())
            if (f.origine == facturation::OrigineFacture::achat && f.origineId) ++comptes[*f.origineId];
        if (comptes.size() != static_cast<std::size_t>(kAchatBenchExpressions)) state.SkipWithError("wrong counts");
        benchmark::DoNotOptimize(comptes);
    }
}
BENCHMARK(BM_AchatDeskLoadDecodingEveryInvoice_Baseline)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(3));

}  // namespace
}  // namespace tavrin
