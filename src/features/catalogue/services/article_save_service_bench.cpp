// The article form's save of an edit on a client machine through the LAN
// server on 127.0.0.1: the patch of what changed (one generic keyed
// operation), beside the whole-record write it replaces (the article with
// its variants and prices sent whole), taking turns in the same run on one
// store of 20 000 articles. Reports each one's median.
#include <benchmark/benchmark.h>

#include "bench_essai.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/database/isar_database_service_native.h"
#include "core/database/record_patch.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/lan_operations.h"
#include "core/services/sync_change_log_service.h"
#include "features/catalogue/services/article_save_service.h"
#include "features/stocks/services/article_entrepot_service.h"
#include "features/users/services/record_patch_lan_operation.h"
#include "platform/clock.h"
#include "platform/preferences.h"
#include "bench_kit.h"

namespace tavrin {
namespace {

// The seeding loop below takes its number of articles from this constant. The timed loop
// dereferences the article it looks up without testing it, so the scaled figure must leave at
// least one article in the store.
const int kArticlesBenchEdition = ::tavrin::banc::echelle<int>(20000);

void BM_EnregistrerArticleEditePosteClient(benchmark::State& state) {
    using namespace catalogue;
    const auto dir = std::filesystem::temp_directory_path() / "tavrin-bench-edition-article";
    // The path is the same from one run to the next, so the rows of an interrupted run would still
    // be there and mix with the articles seeded below.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "poste");
    Clock::setInstance(std::make_shared<ManualClock>(DateTime::nowUtc()));
    {
        // The database keeps pointers to the preferences and the change log, so both are declared
        // before it and outlive it. The enclosing braces close all of this before the directory is
        // deleted at the end.
        Preferences prefs(dir / "preferences.json");
        SyncChangeLogService changeLog;
        IsarDatabaseService db({.directory = dir, .preferences = &prefs, .changeLog = &changeLog});
        db.initialize(true, false);
        // One transaction holds the whole seeding, which spares a commit per article.
        db.runInWriteTransaction([&] {
            for (int i = 0; i < kArticlesBenchEdition; ++i) {
                Article a;
                a.id = "a" + std::to_string(i);
                a.categorieId = "cat1";
                a.code = "C" + std::to_string(i);
                a.nom = "Article " + std::to_string(i);
                a.prixVente = 1000;
                a.stockActuel = 50;
                // Four variants go to a0 and a1 alone, so a whole-record write of one of them has
                // variants to carry. The other articles are there to fill the store.
                if (i < 2)
                    for (int v = 0; v < 4; ++v)
                        a.variantes.push_back(ArticleVariante{.id = a.id + "_v" + std::to_string(v), .articleId = a.id,
                                                              .varianteId = "V" + std::to_string(v), .prixVente = 1000});
                db.addArticle(a);
            }
        });
        // Both ways of saving reach the server as named operations, so their handlers are
        // registered before the client machine is set up.
        registerArticleSaveLanOperations(LanOperationRegistry::instance());
        users::registerRecordPatchLanOperation(LanOperationRegistry::instance());
        banc::PosteClientBanc machine(db, prefs, dir / "poste");
        if (!machine.pret()) {
            state.SkipWithError("serveur LAN non démarré");
            return;
        }
        IsarDatabaseService& poste = machine.poste();
        stocks::ArticleEntrepotService prix(poste);
        ArticleSaveService saver({.db = poste, .prixEntrepot = prix});
        const users::User admin{.id = "admin", .username = "admin", .isAdmin = true};

        // The form's state on the article as opened, its name edited.
        const auto etat = [&](const Article& a, int k) {
            ArticleFormState s;
            s.article = a;
            s.nom = "Article édité " + std::to_string(k);
            s.categorieId = a.categorieId;
            s.prixAchat = std::to_string(a.prixAchat);
            s.prixVente = std::to_string(a.prixVente);
            s.tva = std::to_string(a.tva);
            s.hasVariantes = !a.variantes.empty();
            s.variantes = a.variantes;
            // The edited list and the list as opened are the same, so the variants show no
            // difference and the changed name is what the patch has to carry.
            s.variantesOuvertes = a.variantes;
            return s;
        };
        std::vector<double> msPatch, msEntier;
        int k = 0;
        for (auto _ : state) {
            const std::string id = "a" + std::to_string(k % 2);
            // The article is read from the server's own database before the timer starts, which
            // keeps the cost of opening the form out of the figure.
            const Article ouvert = *db.getArticleById(id);
            auto t0 = std::chrono::steady_clock::now();
            std::optional<ArticleIdentite> identite;
            benchmark::DoNotOptimize(saver.enregistrer(etat(ouvert, k++), admin, identite));
            // The library's time for an iteration covers both saves and the reads between them, so
            // the two durations are kept in separate lists.
            msPatch.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());

            // The write this save replaced: the whole article, variants and prices, applied over the stored ones.
            const Article ouvert2 = *db.getArticleById(id);
            t0 = std::chrono::steady_clock::now();
            Article a = ouvert2;
            a.nom = "Article édité " + std::to_string(k++);
            a.updatedAt = DateTime::nowUtc();
            ArticleEcriture e = saver.preparer(etat(ouvert2, k), a);
            e.creation = false;
            // A fresh key is drawn for each write, since an operation sent again under a key
            // already used is not applied a second time.
            benchmark::DoNotOptimize(poste.repository().runOperation(
                kOpEnregistrerArticle, newLanOperationKey(), Json{{"ecriture", e.toJson()}}));
            msEntier.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
        state.counters["patch_p50_ms"] = banc::centile(msPatch, 50);
        state.counters["entier_p50_ms"] = banc::centile(msEntier, 50);
        // Below 1 the patch is the faster: medians of 2 ms and 8 ms give 0.25. The floor of 1e-9
        // keeps the divisor above zero.
        state.counters["rapport_p50"] = banc::centile(msPatch, 50) / std::max(1e-9, banc::centile(msEntier, 50));
        machine.arreter();
        db.switchToClientMode();
    }
    // The clock instance is global to the process, so it is reset once the services that may read
    // it are gone.
    Clock::setInstance(nullptr);
    std::filesystem::remove_all(dir);
}
// The number of iterations is fixed, so the medians rest on a known number of samples instead of
// one the library picks from elapsed time.
BENCHMARK(BM_EnregistrerArticleEditePosteClient)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(200));

}  // namespace
}  // namespace tavrin
