#pragma once

#include <memory>
#include <string>

#include "core/database/isar_database_service_native.h"
#include "features/expression_besoin/services/expression_besoin_service.h"
#include "features/stocks/services/stock_service.h"
#include "features/ventes/services/ventes_services_test_fixture.h"
#include "platform/dispatcher.h"
#include "platform/sqlite.h"
#include "stock_entered.h"

namespace tavrin::testing {

// The stock service over a real SQLite file and a fixed clock, acting for a
// keeper whose rights each test sets, with the sales service for the
// decisions' sale steps and a queued main dispatcher for the counters.
class StockServiceTest : public VentesServicesTest {
protected:
    void SetUp() override {
        Dispatcher::setMain(dispatcher);
        VentesServicesTest::SetUp();
        expressions = std::make_unique<expression_besoin::ExpressionBesoinService>(*service);
        stockService = std::make_unique<stocks::StockService>(
            *service, *expressions, *session, [this] { return magasinier; },
            stocks::StockService::Aval{.ventes = ventesService.get()});
        magasinier.id = "mag";
        magasinier.firstName = "Kofi";
        magasinier.isAdmin = true;
    }
    void TearDown() override {
        dispatcher->drain();
        stockService.reset();
        expressions.reset();
        VentesServicesTest::TearDown();
        Dispatcher::setMain(nullptr);
    }

    static stocks::ArticleSelectionne choix(const std::string& articleId, double quantite, double prix = 1000,
                                            double disponible = 0,
                                            std::optional<std::string> varianteId = std::nullopt) {
        return stocks::ArticleSelectionne{.articleId = articleId,
                                          .nom = "Article " + articleId,
                                          .code = "C" + articleId,
                                          .prixAchat = prix,
                                          .stockDisponible = disponible,
                                          .quantite = quantite,
                                          .varianteId = varianteId,
                                          .varianteNom = varianteId ? std::optional<std::string>("Taille " + *varianteId)
                                                                    : std::nullopt};
    }
    // The purchase price stored for an article the test made.
    void prixAchatStocke(catalogue::Article a, double prix) {
        a.prixAchat = prix;
        service->updateArticle(a);
    }
    // Goods typed in through the stock's road (see entrerAuStock), at a
    // location stored in its active warehouse, as a user enters them.
    void entrer(const std::string& articleId, const std::optional<std::string>& lieu, double quantite,
                const std::optional<std::string>& varianteId = std::nullopt) {
        if (lieu) stockerLieu(*service, *lieu);
        entrerAuStock(*service, articleId, lieu, quantite, varianteId);
    }
    void travaillerA(const std::string& emplacementId) {
        session->setEmplacementActif("mag", stocks::Emplacement{.id = emplacementId, .nom = "Rayon " + emplacementId});
    }
    double stockActuel(const std::string& articleId) { return service->getArticleById(articleId)->stockActuel; }
    std::optional<double> rang(const std::string& rowId) {
        for (const auto& r : service->getAllStocksEmplacement())
            if (r.id == rowId) return r.quantite;
        return std::nullopt;
    }
    // A trigger of another connection on the file refusing every write of
    // the table whose name matches motif, as a full disk would.
    void refuserEcrituresDe(const std::string& motif, const char* quand = "INSERT") {
        SqliteConnection c((dir.path() / "tavrin_erp.sqlite").string(), SqliteConnection::Mode::readWrite);
        auto& st = c.prepare("SELECT name FROM sqlite_master WHERE type='table' AND name LIKE '" + motif + "'");
        ASSERT_TRUE(st.step()) << motif;
        const std::string table = st.columnText(0);
        st.reset();
        c.exec(std::string("CREATE TRIGGER refus_") + quand + " BEFORE " + quand + " ON \"" + table +
               "\" BEGIN SELECT RAISE(ABORT, 'disque plein'); END;");
    }
    std::int64_t changements() {
        dispatcher->drain();
        return stocks::StockService::stockChangeNotifier().value();
    }

    std::shared_ptr<ManualDispatcher> dispatcher = std::make_shared<ManualDispatcher>();
    users::User magasinier;
    std::unique_ptr<expression_besoin::ExpressionBesoinService> expressions;
    std::unique_ptr<stocks::StockService> stockService;
};

}  // namespace tavrin::testing
