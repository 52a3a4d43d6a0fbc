#pragma once

// The site's server machine over a real SQLite file with its LAN server on
// loopback (its own client connected to it, as in production), and client
// machines over the real data repository. Suppliers live in the server's
// document on both.

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "off_gui_thread.h"
#include "core/database/isar_database_service_native.h"
#include "core/repository/dadud_service.h"
#include "core/repository/data_repository.h"
#include "core/repository/data_repository_core.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/services/journal_operation_service.h"
#include "core/services/lan_operations.h"
#include "core/services/mongo_sync_service.h"
#include "core/services/sync_change_log_service.h"
#include "features/fournisseurs/services/categorie_fournisseur_service.h"
#include "features/fournisseurs/services/fournisseur_service.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/expression_besoin/services/expression_besoin_service.h"
#include "features/fournisseurs/services/fournisseurs_lan_operations.h"
#include "features/stocks/models/mouvement_stock.h"
#include "features/stocks/services/emplacement_session_service.h"
#include "features/stocks/services/stock_service.h"
#include "platform/clock.h"
#include "features/users/services/record_patch_lan_operation.h"
#include "platform/plugins/secure_key_store.h"
#include "platform/preferences.h"
#include "recording_data_repository.h"
#include "temp_dir.h"
#include "lan_lossy_proxy.h"
#include "lan_site_machines.h"

namespace tavrin::testing::fournisseurs_lan {

inline users::User fournAdmin() { return users::User{.id = "u_admin", .username = "admin", .firstName = "Ada", .lastName = "Admin", .isAdmin = true}; }

// One machine's way to the server: its connection, repository and the two
// services. Without a database of its own given, a client machine: a
// client-mode database service that forwards to this repository.
struct FournPoste {
    FournPoste(IsarDatabaseService* database, const std::string& url,
               const std::pair<std::string, std::string>& credential)
        : core({.connection = &connection,
                .readTimeout = std::chrono::milliseconds(3000),
                .writeTimeout = std::chrono::milliseconds(5000),
                .database = database ? database : &ownDb}),
          repository(core, channels),
          journal(dir.file("journal.json")) {
        if (!database) ownDb.initializeClientMode();
        db = database ? database : &ownDb;
        // A machine may join while the test's screens are shown: off their thread.
        connected = offGuiThread([&] { return connection.connect(url, credential.first, credential.second); });
        categories = std::make_unique<fournisseurs::CategorieFournisseurService>(
            *db, [this] { return repository.isConnected(); });
        fournisseurs = std::make_unique<fournisseurs::FournisseurService>(fournisseurs::FournisseurService::Services{
            .repository = &repository,
            .database = db,
            .categories = categories.get(),
            .journal = &journal,
            .acteur = [this] { return user; },
            .horloge = [this] { return horloge; },
            .connecte = [this] { return repository.isConnected(); }});
    }
    TempDir dir;
    Preferences prefs{dir.file("preferences.json")};
    InMemorySecureKeyStore secrets;
    DadudService connection{{.preferences = &prefs, .secrets = &secrets}};
    bool connected = false;
    IsarDatabaseService ownDb{{.directory = dir.path(), .preferences = &prefs, .repository = &repository}};
    IsarDatabaseService* db = nullptr;
    DataRepositoryCore core;
    DataRepositoryChannels channels;
    DataRepository repository;
    JournalOperationService journal;
    std::optional<users::User> user = fournAdmin();
    DateTime horloge = DateTime::utc(2025, 3, 4, 10, 0, 0);
    std::unique_ptr<fournisseurs::CategorieFournisseurService> categories;
    std::unique_ptr<fournisseurs::FournisseurService> fournisseurs;
};

class FournisseursLanTest : public ::testing::Test, public LanSiteServer {
protected:
    FournisseursLanTest() : LanSiteServer(StartLater{}) {}
    void SetUp() override {
        // Category writes are patches, applied by the server's operation;
        // a client machine's creations and deletions are the server's operations.
        users::registerRecordPatchLanOperation(LanOperationRegistry::instance());
        fournisseurs::registerFournisseursLanOperations(LanOperationRegistry::instance());
        start();
        serveur = std::make_unique<FournPoste>(&db, url(), server->localCredential());
        ASSERT_TRUE(serveur->connected);
    }
    void TearDown() override {
        client.reset();
        proxy.reset();
        livraisons_.reset();
        serveur.reset();
        stop();
    }
    FournPoste& clientMachine() {
        if (!client) client = std::make_unique<FournPoste>(nullptr, url(), server->localCredential());
        return *client;
    }
    // The client machine reaching the server through a proxy that loses the
    // answers a test asks it to.
    FournPoste& clientMachineBehindProxy() {
        if (!proxy) proxy = std::make_unique<LanLossyProxy>(server->port());
        if (!client) client = std::make_unique<FournPoste>(nullptr, proxy->url(), server->localCredential());
        return *client;
    }
    // What the change feed does on the server machine when another machine
    // wrote: its copy of the document is dropped.
    void serveurVoitLeFlux() { serveur->core.clearCache(); }
    static fournisseurs::Fournisseur fourn(const std::string& id, const std::string& nom, const std::string& cat = "autre",
                                           bool actif = true, double achats = 0) {
        fournisseurs::Fournisseur f;
        f.id = id;
        f.code = nom + "@x.cg_-_tavrin_ERP";
        f.nom = nom;
        f.categorieId = cat;
        f.actif = actif;
        f.totalAchats = achats;
        f.createdAt = f.updatedAt = DateTime::local(2025, 1, 1);
        return f;
    }
    // A delivered entry of goods from the supplier of this code, worth ttc:
    // what its "Total Achats" is read from.
    void achat(const std::string& fournisseurCode, double ttc, const std::string& id = {}) {
        const std::string mid = id.empty() ? "ach_" + fournisseurCode + "_" + std::to_string(++achats_) : id;
        recevoir(fournisseurCode, mid, {{.article = "art_" + mid, .commandee = 1, .recue = 1, .prix = ttc}});
    }
    struct Recue {
        std::string article;
        std::string nom;  // the article's id when empty
        double commandee = 1;
        double recue = 1;
        double prix = 0;
    };
    // Goods of the supplier of this code received by the server's reception
    // road: a requisition waiting for them, then a delivery of what each line
    // says came in, which stores the entry movement (id) with the goods and
    // the entry owed to the supplier. Short of a line, the movement is partly
    // delivered. Dated at the application clock, or at quand when given.
    stocks::MouvementStock recevoir(const std::string& fournisseurCode, const std::string& id,
                                    const std::vector<Recue>& lignes, std::optional<DateTime> quand = std::nullopt) {
        // The application clock held at that time for the reception alone
        // (the books' year opened at the first one).
        struct Horloge {
            explicit Horloge(std::shared_ptr<ManualClock> c) : actif(c != nullptr) {
                if (actif) Clock::setInstance(std::move(c));
            }
            ~Horloge() {
                if (actif) Clock::setInstance(nullptr);
            }
            bool actif;
        } horloge(quand ? horlogeReception_ = std::make_shared<ManualClock>(*quand) : nullptr);
        if (!livraisons_) livraisons_ = std::make_unique<Livraisons>(db);
        expression_besoin::ExpressionBesoin eb;
        eb.id = "eb_" + id;
        eb.numero = "EB-" + id;
        eb.dateCreation = eb.createdAt = eb.updatedAt = MongoSyncService::now();
        eb.statut = expression_besoin::StatutExpressionBesoin::enAttenteLivraison;
        // With no stored supplier of that id, the reception names the supplier by it.
        eb.fournisseurId = fournisseurCode;
        std::map<std::string, double> recues;
        const auto nom = [](const Recue& l) { return l.nom.empty() ? l.article : l.nom; };
        for (const auto& l : lignes) {
            if (!db.getArticleById(l.article))
                db.addArticle(catalogue::Article{.id = l.article, .code = l.article, .nom = nom(l), .prixAchat = l.prix});
            eb.lignes.push_back({.articleId = l.article, .articleCode = l.article, .articleNom = nom(l),
                                 .quantite = l.commandee, .prixUnitaire = l.prix});
            recues[l.article + "_"] = l.recue;
        }
        livraisons_->expressions.create(eb);
        return livraisons_->stock.enregistrerReceptionEB(recues, eb.id, std::nullopt, false, {}, {},
                                                         DateTime::utc(2030, 1, 1), id);
    }
    static fournisseurs::CategorieFournisseurModel cat(const std::string& id, const std::string& nom, int ordre = 1,
                                                        bool systeme = false) {
        return {.id = id, .nom = nom, .ordre = ordre, .estSysteme = systeme, .createdAt = DateTime::local(2025, 1, 1)};
    }

    // The books and the stock road the receptions go through, on the server's file.
    struct Livraisons {
        explicit Livraisons(IsarDatabaseService& db) : base(db), compta(db), expressions(db), session(db) {
            compta.initialize();
        }
        IsarDatabaseService& base;
        comptabilite::ComptabiliteService compta;
        expression_besoin::ExpressionBesoinService expressions;
        EmplacementSessionService session;
        stocks::StockService stock{base, expressions, session,
                                   [] { return std::optional<users::User>(fournAdmin()); },
                                   stocks::StockService::Aval{.comptabilite = &compta}};
    };
    std::unique_ptr<Livraisons> livraisons_;
    std::shared_ptr<ManualClock> horlogeReception_;
    int achats_ = 0;
    std::unique_ptr<FournPoste> serveur;
    std::unique_ptr<LanLossyProxy> proxy;
    std::unique_ptr<FournPoste> client;
};

}  // namespace tavrin::testing::fournisseurs_lan
