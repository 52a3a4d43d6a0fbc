// The collection documents: which file name is which collection, under
// which JSON key, read through which of the database service's domain reads
// (so that soft-deleted rows are never served).
//
// Reads are served for the documents listed below; writes are refused with
// a clear failure until each document's write path (one transaction, the
// revision check and its deletion pass) exists.

#include <functional>
#include <stdexcept>
#include <string_view>

#include "core/database/isar_database_service_native.h"
#include "core/database/isar_models/catalogue/article_isar.h"
#include "core/database/isar_models/clients/client_isar.h"
#include "core/database/isar_models/stocks/stock_emplacement_isar.h"
#include "core/database/isar_models/users/user_isar.h"
#include "core/database/isar_models/ventes/commande_isar.h"
#include "core/database/isar_models/ventes/session_caisse_isar.h"
#include "core/database/isar_models/ventes/vente_isar.h"
#include "core/services/embedded_couch_server_native.h"
#include "platform/json.h"

namespace tavrin {

namespace {

struct CouchBridgeDocument {
    std::string_view file;
    std::string_view key;
    const store::SchemaBase& (*schema)();
    Json (*read)(IsarDatabaseService&);
};

template <class Records>
Json couchBridgeArray(const Records& records) {
    Json out = Json::array();
    for (const auto& r : records) out.push_back(r.toJson());
    return out;
}

const std::vector<CouchBridgeDocument>& couchBridgeDocuments() {
    static const std::vector<CouchBridgeDocument> documents = {
        {"articles.json", "articles", []() -> const store::SchemaBase& { return ArticleIsar::schema(); },
         [](IsarDatabaseService& s) { return couchBridgeArray(s.getArticles()); }},
        {"ventes.json", "ventes", []() -> const store::SchemaBase& { return VenteIsar::schema(); },
         [](IsarDatabaseService& s) { return couchBridgeArray(s.getVentes()); }},
        {"clients.json", "clients", []() -> const store::SchemaBase& { return ClientIsar::schema(); },
         [](IsarDatabaseService& s) { return couchBridgeArray(s.getClientsModel()); }},
        {"users.json", "users", []() -> const store::SchemaBase& { return UserIsar::schema(); },
         [](IsarDatabaseService& s) { return couchBridgeArray(s.getUsers()); }},
        {"sessions_caisse.json", "sessions_caisse", []() -> const store::SchemaBase& { return SessionCaisseIsar::schema(); },
         [](IsarDatabaseService& s) { return couchBridgeArray(s.getSessionsCaisse()); }},
        {"commandes.json", "commandes", []() -> const store::SchemaBase& { return CommandeIsar::schema(); },
         [](IsarDatabaseService& s) { return couchBridgeArray(s.getCommandes()); }},
        {"stock_emplacements.json", "stock_emplacements",
         []() -> const store::SchemaBase& { return StockEmplacementIsar::schema(); },
         [](IsarDatabaseService& s) { return couchBridgeArray(s.getAllStocksEmplacement()); }},
    };
    return documents;
}

const CouchBridgeDocument& couchBridgeFind(const std::string& file) {
    for (const auto& d : couchBridgeDocuments())
        if (d.file == file) return d;
    throw std::runtime_error("Collection inconnue: " + file);
}

}  // namespace

Json EmbeddedCouchServer::readFromIsar(const std::string& file, std::int64_t& revision) {
    const CouchBridgeDocument& doc = couchBridgeFind(file);
    Json records;
    // The counter and the rows from one snapshot: a write between them
    // would pair old rows with a new revision.
    service_.isar().readTxn([&] {
        revision = service_.collectionRevision(doc.schema());
        records = doc.read(service_);
    });
    return Json{{std::string(doc.key), std::move(records)}};
}

void EmbeddedCouchServer::writeToIsar(const std::string& file, const Json&) {
    couchBridgeFind(file);
    throw std::runtime_error("Écriture de " + file + " non disponible sur ce serveur");
}

}  // namespace tavrin
