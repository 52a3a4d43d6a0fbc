#pragma once

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "core/repository/posted_value_notifier.h"
#include "core/widgets/message_bar.h"
#include "features/comptabilite/services/controle_des_livres.h"
#include "features/stocks/screens/stock_screen.h"
#include "features/stocks/services/stock_service_test_fixture.h"
#include "features/ventes/screens/cash_screen_support.h"

namespace tavrin::stocks::stockscreen_testing {

// The stock screens over a real SQLite file: warehouses W1 (active) and W0
// (inactive), locations E1 and E2 in W1 (E2 inactive) and E0 in W0.
class StockScreensTest : public tavrin::testing::StockServiceTest {
protected:
    void SetUp() override {
        StockServiceTest::SetUp();
        const DateTime t = DateTime::now();
        service->addEntrepot(Entrepot{.id = "W1", .nom = "Principal", .code = "P", .actif = true, .createdAt = t});
        service->addEntrepot(Entrepot{.id = "W0", .nom = "Ancien", .code = "A", .actif = false, .createdAt = t});
        service->addEmplacement(Emplacement{.id = "E1", .entrepotId = "W1", .code = "R1", .nom = "Rayon 1", .createdAt = t});
        service->addEmplacement(
            Emplacement{.id = "E2", .entrepotId = "W1", .code = "R2", .nom = "Rayon 2", .actif = false, .createdAt = t});
        service->addEmplacement(Emplacement{.id = "E0", .entrepotId = "W0", .code = "R0", .nom = "Vieux", .createdAt = t});
    }
    void TearDown() override {
        ventes::LatestLoad::waitForTests();
        for (QWidget* w : QApplication::topLevelWidgets()) delete w;
        StockServiceTest::TearDown();
    }
    // An article of the catalogue holding no goods yet: its rows bring them.
    catalogue::Article good(const std::string& id, const std::string& nom, double prixAchat = 1000,
                            const std::string& categorie = "", double minimum = 0) {
        catalogue::Article a = article(id, catalogue::TypeArticle::bien, 0);
        a.nom = nom;
        a.prixAchat = prixAchat;
        a.prixVente = prixAchat * 2;
        a.stockMinimum = minimum;
        a.categorieId = categorie;
        service->updateArticle(a);
        return a;
    }
    // Goods at a location, entered with their entry; the row keeps the threshold given.
    void row(const std::string& articleId, const std::string& emp, double q,
             std::optional<std::string> varianteId = std::nullopt, std::optional<double> seuil = std::nullopt) {
        entrer(articleId, emp, q, varianteId);
        if (!seuil) return;
        const auto r = varianteId ? service->getStockEmplacementByVarianteAndEmplacement(*varianteId, emp)
                                  : service->getStockEmplacementByArticleAndEmplacement(articleId, emp);
        auto avecSeuil = *r;
        avecSeuil.seuilAlerte = seuil;
        service->updateStockEmplacement(avecSeuil);
    }
    // Goods left in the inactive warehouse W0, as an earlier release let them
    // be: entered while it was active, which it is no longer (its screen
    // refuses to switch off a warehouse holding goods). They count nowhere
    // while the books still hold them.
    void rowInTheInactiveWarehouse(const std::string& articleId, double q) {
        const auto w0 = [&](bool actif) {
            service->updateEntrepot(Entrepot{.id = "W0", .nom = "Ancien", .code = "A", .actif = actif,
                                             .createdAt = DateTime::now()});
        };
        w0(true);
        row(articleId, "E0", q);
        const comptabilite::LivresRompusAttendus entrepotPleinDesactive;
        w0(false);
    }
    StockScreenServices screenServices() {
        return {.database = service.get(),
                .stock = stockService.get(),
                .validation = {.database = service.get(), .stock = stockService.get(), .refreshCounter = &refresh},
                .currentUser = [this] { return std::optional<users::User>(magasinier); },
                .gestionEntrepots = [this] { return std::optional<bool>(entrepotsOn); },
                .gestionFamilles = [this] { return familles; },
                .refreshCounter = &refresh,
                .stockCounter = &stockCounter};
    }
    // A screen shown at the given size, its first load ended.
    std::unique_ptr<StockScreen> openScreen(int width = 1280, int height = 800) {
        auto s = std::make_unique<StockScreen>(screenServices());
        s->resize(width, height);
        s->show();
        settle();
        return s;
    }
    void settle() {
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            ventes::LatestLoad::waitForTests();
            dispatcher->drain();
        }
    }
    static QString toastOf(QWidget* w) { return MessageBar::of(w)->text(); }

    PostedValueNotifier<int> refresh{0};
    ValueNotifier<std::int64_t> stockCounter{0};
    bool entrepotsOn = true;
    std::optional<bool> familles = true;
};

}  // namespace tavrin::stocks::stockscreen_testing
