#pragma once

// A server machine and its client machines for the stock operations' LAN
// tests: a real file with one article stocked at E1 and a requisition
// awaiting delivery, served on loopback behind the lossy proxy.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/database/isar_database_service_native.h"
#include "core/repository/dadud_service.h"
#include "core/repository/data_repository.h"
#include "core/repository/data_repository_core.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/services/sync_change_log_service.h"
#include "features/expression_besoin/services/expression_besoin_service.h"
#include "features/stocks/services/emplacement_session_service.h"
#include "features/stocks/services/stock_service.h"
#include "features/ventes/services/ventes_service.h"
#include "lan_lossy_proxy.h"
#include "platform/plugins/secure_key_store.h"
#include "platform/preferences.h"
#include "platform/sqlite.h"
#include "recording_data_repository.h"
#include "temp_dir.h"
#include "lan_site_machines.h"

namespace tavrin::testing::stock_lan {

using expression_besoin::ExpressionBesoin;
using expression_besoin::StatutExpressionBesoin;

inline std::optional<users::User> stockAdmin() { return users::User{.id = "admin", .username = "admin", .isAdmin = true}; }

// The server machine: a real file with one article stocked at E1 and a
// requisition awaiting delivery, and its LAN server behind the lossy proxy.
struct DepotServeur : LanSiteServer {
    DepotServeur() : LanSiteServer(StartLater{}) {
        start([&] {
            catalogue::Article a;
            a.id = "a1";
            a.code = "Ca1";
            a.nom = "Article a1";
            db.addArticle(a);
            // E1 is a shelf of the site's warehouse, stored with its default location.
            db.addEntrepot(stocks::Entrepot{.id = "W1", .nom = "Principal", .code = "W1"});
            db.addEmplacement(stocks::Emplacement{.id = "E1", .entrepotId = "W1", .nom = "Rayon"});
            db.updateStockForEmplacement("a1", "E1", 500);  // the row brings the article's figure
            ExpressionBesoin e;
            e.id = "eb1";
            e.numero = "EB-1";
            e.dateCreation = e.createdAt = e.updatedAt = DateTime::now();
            e.statut = StatutExpressionBesoin::enAttenteLivraison;
            e.emplacementId = "E1";
            e.lignes = {{.articleId = "a1", .articleCode = "Ca1", .articleNom = "Article a1", .quantite = 10}};
            db.addExpressionBesoin(e);
        });
        proxy = std::make_unique<LanLossyProxy>(server->port());
    }
    ~DepotServeur() {
        proxy.reset();
        stop();
    }
    // The places the transfer tests move goods between, stored as every
    // transfer's places must be: E1 to E3 in W1, E9 in W9.
    void stockerLieuxDeTransfert() {
        db.addEntrepot(stocks::Entrepot{.id = "W9", .nom = "Annexe", .code = "W9"});
        for (const char* id : {"E2", "E3"}) db.addEmplacement(stocks::Emplacement{.id = id, .entrepotId = "W1", .nom = id});
        db.addEmplacement(stocks::Emplacement{.id = "E9", .entrepotId = "W9", .nom = "Quai"});
    }
    double rang(const std::string& article, const std::string& lieu) {
        const auto r = db.getStockEmplacementByArticleAndEmplacement(article, lieu);
        return r ? r->quantite : -999;
    }

    std::unique_ptr<LanLossyProxy> proxy;
};

// A client machine over the real data repository, working at E1.
struct PosteClient : tavrin::testing::LanClientMachineInTempDir<> {
    PosteClient(const std::string& url, const std::pair<std::string, std::string>& credential)
        : LanClientMachineInTempDir(url, credential, tavrin::testing::lanClientShortTimeouts()) {
        session.setEmplacementActif("admin", stocks::Emplacement{.id = "E1", .nom = "Rayon"});
        ventes.setActingUser(stockAdmin);
    }
    EmplacementSessionService session{db};
    ventes::StockReservationService reservation{db, ventes::parametresStockes(db)};
    ventes::VentesService ventes{db, ventes::parametresStockes(db), session, reservation};
    expression_besoin::ExpressionBesoinService expressions{db};
    stocks::StockService stock{db, expressions, session, stockAdmin, stocks::StockService::Aval{.ventes = &ventes}};
};

}  // namespace tavrin::testing::stock_lan
