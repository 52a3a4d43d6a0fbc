// A server machine in a process of its own, over its own data folder
// (XDG_DATA_HOME), whose clock runs a given number of milliseconds off,
// driven line by line on its standard input with JSON commands, each
// answered by one JSON line. One site of the two-site cloud sync scenarios
// (the sync's periods do not run: the test drives each cycle, a pull then a
// push, itself), or the server of client machines joined over the LAN
// ("lanServe" and the commands after it).
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>

#include <httplib.h>

#include "core/database/isar_database_service_native.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/services/lan_operations.h"
#include "core/services/mongo_sync_service.h"
#include "features/clients/models/message.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/facturation/services/facturation_service.h"
#include "features/lan_operations_registration.h"
#include "features/tresorerie/models/compte_tresorerie.h"
#include "features/users/models/user.h"
#include "features/ventes/models/session_caisse.h"
#include "features/ventes/models/vente.h"
#include "platform/clock.h"
#include "platform/password_hash.h"

namespace {

using namespace tavrin;

class SiteClock final : public Clock {
public:
    explicit SiteClock(std::int64_t skewUs) : skewUs_(skewUs) {}
    std::int64_t nowMicrosecondsUtc() const override { return system_.nowMicrosecondsUtc() + skewUs_; }
    Subscription startTimer(Duration, bool, std::function<void()>) override { return Subscription(); }

private:
    SystemClock system_;
    std::int64_t skewUs_;
};

std::string siteText(const Json& doc, const char* key) { return doc.value(key, std::string()); }

ventes::Vente siteVente(const Json& cmd) {
    const DateTime at = MongoSyncService::now().add(std::chrono::milliseconds(cmd.value("recordDateOffsetMs", 0)));
    return ventes::Vente{.id = siteText(cmd, "id"), .reference = siteText(cmd, "reference"), .date = at,
                         .createdAt = at, .updatedAt = at};
}

// A record written as a client machine of the LAN still writes its CRM
// messages: the collection read from this site's own LAN server over HTTP,
// the record added, the list put back at the revision read, with the
// loopback credential.
Json putThroughLan(EmbeddedCouchServer& lan, const std::string& file, const std::string& key, const Json& record) {
    httplib::Client client("127.0.0.1", lan.port());
    client.set_read_timeout(10, 0);
    const auto [user, password] = lan.localCredential();
    client.set_basic_auth(user, password);
    const std::string path = "/tavrin_erp/col:" + file;
    const auto read = client.Get(path);
    if (!read || read->status != 200) return Json{{"error", "lecture LAN impossible"}};
    Json body = Json::parse(read->body);
    body[key].push_back(record);
    const auto written = client.Put(path, body.dump(), "application/json");
    if (!written) return Json{{"error", "écriture LAN impossible"}};
    return Json{{"status", written->status}};
}

// The shop a till sells in: the accounts its sales post to, and one article
// at 1 180 (VAT 18) stocked at E1.
void siteOpenShop(IsarDatabaseService& db) {
    comptabilite::ComptabiliteService compta(db);
    compta.initialize();
    facturation::FacturationService fs({.database = &db, .compta = &compta});
    fs.initialize();
    db.runInWriteTransaction([&] {
        for (const auto& [id, type] :
             {std::pair{"BQ", tresorerie::TypeCompte::banque}, std::pair{"CA", tresorerie::TypeCompte::caisse}}) {
            tresorerie::CompteTresorerie compte;
            compte.id = id;
            compte.numero = std::string(id) + "-001";
            compte.nom = std::string("Compte ") + id;
            compte.type = type;
            db.addCompteTresorerie(compte);
        }
        catalogue::Article a{.id = "a0", .code = "C0", .nom = "Article 0"};
        a.tva = 18;
        a.prixVente = 1180;
        db.addArticle(a);
        db.updateStockForEmplacement(a.id, "E1", 1000);
    });
}

// The server's answers to its joined machines' questions, read from what
// it stores.
Json siteStoredSales(IsarDatabaseService& db) {
    Json sales = Json::array();
    for (const auto& v : db.getVentes())
        sales.push_back(Json{{"id", v.id},
                             {"validatedBy", v.validatedBy.value_or("")},
                             {"sessionCaisseId", v.sessionCaisseId.value_or("")},
                             {"remiseGlobale", v.remiseGlobale}});
    Json sessions = Json::array();
    for (const auto& c : db.getSessionsCaisse())
        sessions.push_back(Json{{"id", c.id},
                                {"caissierId", c.caissierId},
                                {"fermeParId", c.fermeParId.value_or("")},
                                {"ouverte", c.statut == ventes::StatutCaisse::ouverte}});
    return Json{{"ventes", sales}, {"sessions", sessions}, {"operations", AppliedOperations::count(db)}};
}

}  // namespace

int main(int argc, char** argv) {
    const std::int64_t skewMs = argc > 1 ? std::stoll(argv[1]) : 0;
    const bool seed = argc > 2 && std::string(argv[2]) == "seed";
    Clock::setInstance(std::make_shared<SiteClock>(skewMs * 1000));
    auto& db = IsarDatabaseService::instance();
    db.initialize(true, seed);
    auto& sync = MongoSyncService::instance();

    std::mutex logMutex;
    std::vector<std::string> lines;
    auto listener = sync.logsNotifier.addListener([&](const std::vector<SyncLogEntry>& logs) {
        std::lock_guard lock(logMutex);
        if (!logs.empty()) lines.push_back(logs.front().message);
    });

    std::unique_ptr<EmbeddedCouchServer> lan;  // started by the first LAN command
    const auto startLan = [&] {
        if (lan) return;
        const char* data = std::getenv("XDG_DATA_HOME");
        lan = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
            .service = &db, .bindAddress = "127.0.0.1", .port = 0,
            .imagesDirectory = std::filesystem::path(data ? data : ".") / "images"});
        if (!lan->start(false)) throw std::runtime_error(lan->lastError().value_or("serveur LAN"));
    };
    std::string line;
    while (std::getline(std::cin, line)) {
        Json reply = Json::object();
        try {
            const Json cmd = Json::parse(line);
            const std::string op = siteText(cmd, "op");
            if (op == "start") {
                MongoSyncConfig config{.host = "127.0.0.1", .port = cmd.value("port", 27017),
                                       .database = siteText(cmd, "database"), .enabled = true};
                sync.start(config).get();
                reply["connected"] = sync.isConnected();
            } else if (op == "stop") {
                sync.stop().get();
            } else if (op == "cycle") {
                sync.syncNow().get();
            } else if (op == "addArticle" || op == "updateArticle") {
                catalogue::Article a{.id = siteText(cmd, "id"), .categorieId = "cat", .code = siteText(cmd, "id"),
                                     .nom = siteText(cmd, "nom"), .stockActuel = cmd.value("stockActuel", 0.0)};
                if (op == "addArticle")
                    db.addArticle(a);
                else
                    db.updateArticle(a);
            } else if (op == "addVente") {
                db.addVente(siteVente(cmd));
            } else if (op == "updateVente") {
                db.updateVente(siteVente(cmd));
            } else if (op == "lanServe") {
                // As the application starts its server: every operation registered.
                registerApplicationLanOperations(LanOperationRegistry::instance());
                siteOpenShop(db);
                startLan();
                reply["port"] = lan->port();
            } else if (op == "addUser") {
                db.addUser(users::User{.id = siteText(cmd, "id"),
                                       .username = siteText(cmd, "username"),
                                       .passwordHash = hashPassword(siteText(cmd, "password")),
                                       .firstName = siteText(cmd, "firstName"),
                                       .lastName = "Diop",
                                       .directPermissions = users::PermissionMap::fromJsonMember(cmd, "rights"),
                                       .createdAt = DateTime::now()});
            } else if (op == "deactivateUser") {
                for (auto u : db.getUsers())
                    if (u.id == siteText(cmd, "id")) {
                        u.isActive = false;
                        db.updateUser(u);
                    }
            } else if (op == "stored") {
                reply = siteStoredSales(db);
            } else if (op == "machines") {
                Json list = Json::array();
                for (const auto& m : lan->credentials().machines()) list.push_back(Json{{"id", m.id}, {"name", m.name}});
                reply["machines"] = list;
            } else if (op == "removeMachine") {
                reply["removed"] = lan->credentials().removeMachine(siteText(cmd, "id"));
            } else if (op == "lanMessage") {
                startLan();
                const DateTime at =
                    MongoSyncService::now().add(std::chrono::milliseconds(cmd.value("recordDateOffsetMs", 0)));
                const clients::Message m{.id = siteText(cmd, "id"), .clientId = "cli1",
                                         .contenu = siteText(cmd, "contenu"), .dateEnvoi = at};
                reply = putThroughLan(*lan, "messages.json", "messages", m.toJson());
            } else if (op == "deleteVente") {
                db.deleteVente(siteText(cmd, "id"));
            } else if (op == "addClient") {
                db.addClientModel(clients::Client{.id = siteText(cmd, "id"), .code = siteText(cmd, "id"),
                                                  .nom = siteText(cmd, "nom")});
            } else if (op == "deleteClient") {
                db.deleteClient(siteText(cmd, "id"));
            } else if (op == "addVentes") {
                // Many sales, each in its own transaction, answered once all are stored.
                const std::string prefix = siteText(cmd, "prefix");
                const int n = cmd.value("count", 0);
                for (int i = 0; i < n; ++i) {
                    Json one{{"id", prefix + std::to_string(i)}, {"reference", prefix}};
                    db.addVente(siteVente(one));
                }
                reply["count"] = n;
            } else if (op == "renameUser") {
                for (auto u : db.getUsers())
                    if (u.id == siteText(cmd, "id")) {
                        u.firstName = siteText(cmd, "firstName");
                        db.updateUser(u);
                    }
            } else if (op == "moveStock") {
                // A sale or a reception: the article's own figure, or a location's row when one is named.
                const double q = cmd.value("quantite", 0.0);
                if (cmd.contains("emplacementId"))
                    db.updateStockForEmplacement(siteText(cmd, "id"), siteText(cmd, "emplacementId"), q);
                else
                    db.updateStock(siteText(cmd, "id"), q);
            } else if (op == "deleteArticle") {
                db.deleteArticle(siteText(cmd, "id"));
            } else if (op == "lines") {
                // How many lines of the log have been written since the start.
                std::lock_guard lock(logMutex);
                reply["count"] = lines.size();
                Json tail = Json::array();
                for (std::size_t i = cmd.value("from", std::size_t{0}); i < lines.size(); ++i) tail.push_back(lines[i]);
                reply["lines"] = tail;
            } else if (op == "get") {
                auto doc = db.getDocumentAsMap(siteText(cmd, "collection"), siteText(cmd, "id"));
                reply["doc"] = doc ? *doc : Json();
            } else if (op == "logCount") {
                std::lock_guard lock(logMutex);
                int n = 0;
                for (const auto& l : lines)
                    if (l.find(siteText(cmd, "text")) != std::string::npos) {
                        ++n;
                        reply["last"] = l;
                    }
                reply["count"] = n;
            } else {
                reply["error"] = "commande inconnue: " + op;
            }
        } catch (const std::exception& e) {
            reply["error"] = e.what();
        }
        std::cout << reply.dump() << std::endl;
    }
    if (lan) lan->stop();
    // As the application ends: the sync's worker joined while the log
    // listener, its lines and the database are still there.
    sync.shutdown();
    listener.reset();
    return 0;
}
