#pragma once

#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "core/database/isar_database_service_native.h"
#include "core/services/sync_change_log_service.h"
#include "features/catalogue/services/approvisionnement_service.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/facturation/services/facturation_service.h"
#include "features/stocks/models/emplacement.h"
#include "features/stocks/models/entrepot.h"
#include "features/users/services/user_service.h"
#include "platform/preferences.h"
#include "platform/sqlite.h"
#include "recording_data_repository.h"
#include "scoped_time_zone.h"
#include "stock_entered.h"
#include "temp_dir.h"

namespace tavrin::catalogue::appro_testing {

// A shop on a real database file: warehouse W1 with a shelf E1 (12 of the
// article A1 and 12 of its variant AV1 "Rouge"), a bay E2 whose only child
// E2a is inactive, an aisle ZA with two active leaves ZA1 and ZA2, and a
// second warehouse W2 with the single location F1; the supplier Sodis.
class ApproTest : public ::testing::Test {
protected:
    void SetUp() override {
        db = std::make_unique<IsarDatabaseService>(IsarDatabaseService::Options{
            .directory = dir.path(),
            .preferences = &prefs,
            .repository = &repo,
            .changeLog = &changeLog,
            .relaxedDurabilityForTests = true,
        });
        db->initialize(true, false);
        compta = std::make_unique<comptabilite::ComptabiliteService>(*db);
        compta->initialize();
        users = std::make_unique<users::UserService>(users::UserService::Options{.database = db.get()});
        users->setCurrentUser(users::User{.id = "u1", .username = "awa", .firstName = "Awa",
                                          .lastName = "Diallo", .isAdmin = true});
        fs = std::make_unique<facturation::FacturationService>(facturation::FacturationService::Options{
            .database = db.get(), .compta = compta.get(), .users = users.get()});
        fs->initialize();
        seed();
    }
    void TearDown() override {
        fs.reset();
        users.reset();
        compta.reset();
        if (db) db->switchToClientMode();
    }

    void seed() {
        db->addEntrepot(stocks::Entrepot{.id = "W1", .nom = "Dépôt central", .code = "W1"});
        db->addEntrepot(stocks::Entrepot{.id = "W2", .nom = "Boutique", .code = "W2"});
        // Only the locations below: not the default one each new warehouse gets.
        for (const char* w : {"W1", "W2"}) db->deleteEmplacement(stocks::Emplacement::defaultIdFor(w));
        const auto loc = [&](const char* id, const char* w, const char* nom, std::optional<std::string> parent,
                             bool actif = true) {
            db->addEmplacement(stocks::Emplacement{.id = id, .entrepotId = w, .code = id, .nom = nom,
                                                   .parentEmplacementId = std::move(parent), .actif = actif});
        };
        loc("E1", "W1", "Étagère 1", std::nullopt);
        loc("E2", "W1", "Baie 2", std::nullopt);
        loc("E2a", "W1", "Baie 2a", "E2", false);
        loc("ZA", "W1", "Allée A", std::nullopt);
        loc("ZA1", "W1", "Rayon 1", "ZA");
        loc("ZA2", "W1", "Rayon 2", "ZA");
        loc("F1", "W2", "Comptoir", std::nullopt);
        article = Article{.id = "A1", .categorieId = "c", .code = "PDT000001", .nom = "Jus", .prixAchat = 1500,
                          .prixVente = 2500};
        variante = ArticleVariante{.id = "AV1", .articleId = "A1", .varianteId = "V1", .varianteNom = "Rouge",
                                   .prixAchat = 900, .prixVente = 1800};
        article.variantes = {variante};
        db->addArticle(article);
        // 12 of each at the shelf, the shop's opening stock: the rows bring
        // the article's and the variant's figures, their entries the books'.
        tavrin::testing::entrerAuStock(*db, "A1", "E1", 12);
        tavrin::testing::entrerAuStock(*db, "A1", "E1", 12, "AV1");
        for (const auto& m : db->getMouvementsStock()) ouverture.insert(m.id);
        fournisseur = fournisseurs::Fournisseur{.id = "frn_1", .code = "FRN001", .nom = "Sodis",
                                                .email = "achats@sodis.test"};
    }

    // A supply of q at the location as the dialog makes it.
    Approvisionnement appro(SaveurApprovisionnement saveur, double q, bool livre, const std::string& emplacementId = "E1",
                            bool avecFournisseur = true) const {
        Approvisionnement a{.saveur = saveur, .article = article};
        if (saveur != SaveurApprovisionnement::ficheArticle) a.variante = variante;
        if (avecFournisseur) a.fournisseur = fournisseur;
        a.emplacementId = emplacementId;
        a.emplacementNom = "Étagère 1";
        a.quantite = q;
        a.prixUnitaire = 1000;
        a.livre = livre;
        a.userId = "u1";
        a.userNom = "Awa Diallo";
        return ApprovisionnementService::preparer(a);
    }

    double ligne(const std::string& rowId) {
        for (const auto& r : db->getAllStocksEmplacement())
            if (r.id == rowId) return r.quantite;
        return -1;  // no row
    }
    double stockActuel() { return db->getArticleById("A1")->stockActuel; }
    // The movements made since the opening stock.
    std::vector<stocks::MouvementStock> mouvements() {
        std::vector<stocks::MouvementStock> out;
        for (auto& m : db->getMouvementsStock())
            if (!ouverture.contains(m.id)) out.push_back(std::move(m));
        return out;
    }

    // A connection of its own on the database file, as another process would open it.
    void sql(const std::string& statement) {
        SqliteConnection((dir.path() / "tavrin_erp.sqlite").string(), SqliteConnection::Mode::readWrite)
            .exec(statement);
    }
    std::string table(const std::string& motif) {
        SqliteConnection c((dir.path() / "tavrin_erp.sqlite").string(), SqliteConnection::Mode::readWrite);
        auto& st = c.prepare("SELECT name FROM sqlite_master WHERE type='table' AND name LIKE '" + motif + "'");
        return st.step() ? st.columnText(0) : "";
    }

    tavrin::testing::ScopedTimeZone tz{"Africa/Abidjan"};
    tavrin::testing::TempDir dir;
    Preferences prefs{dir.file("preferences.json")};
    tavrin::testing::RecordingDataRepository repo;
    SyncChangeLogService changeLog;
    std::unique_ptr<IsarDatabaseService> db;
    std::unique_ptr<comptabilite::ComptabiliteService> compta;
    std::unique_ptr<users::UserService> users;
    std::unique_ptr<facturation::FacturationService> fs;
    std::set<std::string> ouverture;
    Article article;
    ArticleVariante variante;
    fournisseurs::Fournisseur fournisseur;
};

}  // namespace tavrin::catalogue::appro_testing
