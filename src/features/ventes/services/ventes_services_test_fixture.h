/*
 * Builds, for each test, a set of sales services that all work on the one database service
 * supplied by the base fixture, and offers helpers that put articles, variants, stock and settings
 * into it. SetUp creates the session and reservation services first because the sales and order
 * services are constructed from them, and TearDown releases them in the opposite order. Tests
 * usually seed data through the helpers, call a service, then read quantities back with stockAt.
 */
#pragma once

#include <memory>

#include "core/database/isar_database_service_native.h"
#include "database_service_fixture.h"
#include "stock_entered.h"
#include "features/stocks/services/emplacement_session_service.h"
#include "features/ventes/services/commandes_service.h"
#include "features/ventes/services/stock_reservation_service.h"
#include "features/ventes/services/ventes_service.h"
#include "platform/clock.h"

namespace tavrin::testing {

// The sales services over a real SQLite file, a fixed application clock and
// the settings stored in that file.
class VentesServicesTest : public DatabaseServiceTest {
protected:
    void SetUp() override {
        // The clock is installed before the base SetUp, so any time read from Clock during
        // database setup already comes from the manual clock.
        Clock::setInstance(clock);
        DatabaseServiceTest::SetUp();
        session = std::make_unique<EmplacementSessionService>(*service);
        reservation = std::make_unique<ventes::StockReservationService>(*service, ventes::parametresStockes(*service));
        ventesService = std::make_unique<ventes::VentesService>(*service, ventes::parametresStockes(*service),
                                                                *session, *reservation);
        // The lambda captures the fixture and copies acteur at the time of each call. That is why
        // acteur can be filled in below, after construction, and why a test can change it midway
        // and have later calls see the new user.
        commandes = std::make_unique<ventes::CommandesService>(*service, *reservation,
                                                               ventes::parametresStockes(*service),
                                                               [this] { return acteur; });
        acteur.isAdmin = true;
        acteur.id = "admin";
    }
    void TearDown() override {
        commandes.reset();
        ventesService.reset();
        reservation.reset();
        session.reset();
        DatabaseServiceTest::TearDown();
        // Uninstalled last, so the base TearDown still runs under the manual clock and the next
        // test does not inherit this one.
        Clock::setInstance(nullptr);
    }

    // Each call starts again from the defaults, so nothing carries over from an earlier call:
    // settings(true, false, true) followed by settings(true, true) leaves clientObligatoire false.
    void settings(bool gestion, bool negatifs, bool clientObligatoire = false) {
        auto p = parametres::ParametresGeneraux::defaut();
        p.stocks.gestionStocks = gestion;
        p.stocks.stocksNegatifs = negatifs;
        p.ventes.clientObligatoire = clientObligatoire;
        service->saveParametres(p);
    }
    // Its figure is stock held without any location row; a test that gives it
    // rows starts it at 0, the rows then bringing their own figure.
    catalogue::Article article(const std::string& id, catalogue::TypeArticle type = catalogue::TypeArticle::bien,
                               double stockActuel = 100) {
        catalogue::Article a;
        a.id = id;
        a.code = "C" + id;
        a.nom = "Article " + id;
        a.typeArticle = type;
        a.tva = 18;
        a.stockActuel = stockActuel;
        service->addArticle(a);
        // The returned object is a separate value; later stock changes in the database do not show
        // in it.
        return a;
    }
    catalogue::ArticleVariante variante(const std::string& id, const std::string& articleId, bool liee,
                                        double part = 1, double stockActuel = 50) {
        catalogue::ArticleVariante v;
        v.id = id;
        v.articleId = articleId;
        // Kept different from the row's own id, so "v1" gets "shared-v1" and a mix-up of the two
        // ids can show in a test.
        v.varianteId = "shared-" + id;
        v.varianteNom = "Taille " + id;
        v.stockLieAuProduit = liee;
        v.pourcentageStock = part;
        v.stockActuel = stockActuel;
        service->addArticleVariante(v);
        return v;
    }
    void stock(const std::string& articleId, const std::string& emp, double q) {
        stockerLieu(*service, emp);
        service->updateStockForEmplacement(articleId, emp, q);
    }
    // A missing row and a row holding zero both give 0, so this cannot prove that a row exists.
    double stockAt(const std::string& articleId, const std::string& emp) {
        auto r = service->getStockEmplacementByArticleAndEmplacement(articleId, emp);
        return r ? r->quantite : 0;
    }
    static ventes::LigneVente ligne(const std::string& articleId, double q, std::optional<std::string> emp,
                                    std::optional<std::string> varianteId = std::nullopt) {
        ventes::LigneVente l;
        // std::to_string prints six decimals, so article "a" with quantity 2 gives "l-a-2.000000".
        // Location and variant are not part of the id: two lines with the same article and
        // quantity share it, and a test needing both must change one.
        l.id = "l-" + articleId + "-" + std::to_string(q);
        l.articleId = articleId;
        l.articleNom = "Article " + articleId;
        l.quantite = q;
        l.prixUnitaireHT = 1000;
        l.emplacementId = std::move(emp);
        l.varianteId = std::move(varianteId);
        return l;
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(DateTime::utc(2026, 3, 5, 8, 7));
    users::User acteur;
    std::unique_ptr<EmplacementSessionService> session;
    std::unique_ptr<ventes::StockReservationService> reservation;
    std::unique_ptr<ventes::VentesService> ventesService;
    std::unique_ptr<ventes::CommandesService> commandes;
};

}  // namespace tavrin::testing
