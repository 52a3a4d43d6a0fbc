#pragma once

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "core/database/isar_database_service_native.h"
#include "core/services/mongo_sync_service.h"
#include "features/stocks/models/emplacement.h"
#include "features/stocks/models/entrepot.h"
#include "features/stocks/services/stock_ecriture.h"
#include "platform/timed_id.h"

namespace tavrin::testing {

// A location the stock holds, in its warehouse: the road that enters goods
// takes them only at a stored location of a stored, active warehouse. The
// location is stored in entrepotId when absent; its warehouse (entrepotId,
// or the one an already stored location names) is stored active when absent,
// with the default location it brings. What is already stored stays as it is.
inline void stockerLieu(IsarDatabaseService& db, const std::string& lieu, const std::string& entrepotId = "W") {
    const auto lieux = db.getEmplacements();
    const auto stocke = std::find_if(lieux.begin(), lieux.end(), [&](const auto& e) { return e.id == lieu; });
    const std::string entrepot = stocke == lieux.end() ? entrepotId : stocke->entrepotId;
    const auto entrepots = db.getEntrepots();
    if (std::none_of(entrepots.begin(), entrepots.end(), [&](const auto& w) { return w.id == entrepot; }))
        db.addEntrepot(stocks::Entrepot{
            .id = entrepot, .nom = "Dépôt " + entrepot, .code = entrepot, .actif = true, .createdAt = DateTime::now()});
    if (stocke == lieux.end())
        db.addEmplacement(stocks::Emplacement{
            .id = lieu, .entrepotId = entrepotId, .code = lieu, .nom = "Rayon " + lieu, .createdAt = DateTime::now()});
}

// Goods the shop holds at a location (without one: on the owner's figure
// alone), typed in by the road every stock change takes: a movement valued
// at the goods' stored cost, its entry, and the row, in one transaction.
// Above zero the goods are the shop's opening stock (the owner's account);
// below, they leave as an exit at their cost (a sale made meanwhile, another
// machine's exit), which a row holding less refuses unless the shop allows
// negative stocks. Zero places the article there, holding nothing.
inline void entrerAuStock(IsarDatabaseService& db, const std::string& articleId, const std::optional<std::string>& lieu,
                          double quantite, const std::optional<std::string>& varianteId = std::nullopt) {
    const stocks::ChangementStock changement{
        .articleId = articleId, .varianteId = varianteId, .emplacementId = lieu, .quantite = quantite};
    // A variant's row whose variant names no article (one not stored yet) is its article's all the same.
    const auto nommer = [&] {
        if (!varianteId || !lieu) return;
        if (auto r = db.getStockEmplacementByVarianteAndEmplacement(*varianteId, *lieu); r && r->articleId.empty())
            stocks::nommerArticleDeLaLigne(db, *r, articleId);
    };
    if (quantite == 0) {
        db.runInWriteTransaction([&] {
            stocks::changerStock(db, nullptr, {changement}, stocks::PosteStock::mouvement);
            nommer();
        });
        return;
    }
    const bool entree = quantite > 0;
    const stocks::StockEmplacement ligne{.articleId = articleId, .varianteId = varianteId,
                                         .emplacementId = lieu.value_or("")};
    const auto m = stocks::mouvementSansTiers(
        db, entree ? stocks::TypeMouvement::entree : stocks::TypeMouvement::sortie,
        timedId("ESS", MongoSyncService::now(), "_" + articleId), entree ? stocks::kMotifStockInitial : "Sortie",
        ligne, std::abs(quantite), 0, std::nullopt, std::nullopt);
    db.runInWriteTransaction([&] {
        db.addMouvementStock(m);
        stocks::changerStock(db, nullptr, {changement},
                             entree ? stocks::PosteStock::entreeSansAchat : stocks::PosteStock::mouvement, &m);
        nommer();
    });
}

}  // namespace tavrin::testing
