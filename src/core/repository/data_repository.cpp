/*
 * Joins the per-family LAN operations into one repository over a shared core. Sequence numbers and
 * named operations go straight to that core. Stock updates and sales by client depend on
 * openDatabase(): an open database answers the sales query itself and makes the article publish
 * unnecessary, otherwise the server's lists are read.
 */
#include "core/repository/data_repository.h"

#include "core/database/isar_database_service_native.h"

namespace tavrin {

DataRepository& DataRepository::instance() {
    static DataRepositoryChannels channels;
    // channels is declared first so that it is destroyed after the repository, which keeps a
    // reference to it.
    static DataRepository repository{DataRepositoryCore::instance(), channels};
    return repository;
}

// Bases are built before core_ and channels_, so they receive the parameters, not the members.
DataRepository::DataRepository(DataRepositoryCore& core, DataRepositoryChannels& channels)
    : LanVentesOperations(core),
      LanFacturationOperations(core),
      LanCatalogueOperations(core),
      LanStocksOperations(core),
      LanClientsOperations(core, &channels),
      LanCrmOperations(core),
      LanPersonnelOperations(core),
      LanAdministrationOperations(core, &channels),
      core_(core),
      channels_(channels) {}

std::string DataRepository::generateId(std::string_view prefix) { return DataRepositoryCore::generateId(prefix); }

std::int64_t DataRepository::nextSequence(const std::string& counter, const std::string& key) {
    return core_.nextSequence(counter, key);
}

std::int64_t DataRepository::nextSequenceBlock(const std::string& counter, const std::string& key, std::int64_t count) {
    return core_.nextSequence(counter, key, count);
}

Json DataRepository::runOperation(const std::string& name, const std::string& key, const Json& args) {
    return core_.runOperation(name, key, args);
}

void DataRepository::updateStock(const std::string& articleId, double quantite) {
    // The qualified name selects the family's version; an unqualified call would recurse. If it
    // throws, nothing is published.
    LanStocksOperations::updateStock(articleId, quantite);
    if (!core_.openDatabase()) channels_.articles.publish(getArticles());
}

std::vector<ventes::Vente> DataRepository::getVentesByClient(const std::string& clientId) {
    // The server machine reads its own file through the client index.
    if (IsarDatabaseService* db = core_.openDatabase()) return db->getVentesByClient(clientId);
    auto all = getVentes();
    // The empty optional is tested first, so clientId is dereferenced only when it holds a value.
    std::erase_if(all, [&](const ventes::Vente& v) { return !v.clientId || *v.clientId != clientId; });
    return all;
}

}  // namespace tavrin
