#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/repository/data_repository_administration_lan.h"
#include "core/repository/data_repository_catalogue_lan.h"
#include "core/repository/data_repository_channels.h"
#include "core/repository/data_repository_clients_lan.h"
#include "core/repository/data_repository_core.h"
#include "core/repository/data_repository_crm_lan.h"
#include "core/repository/data_repository_facturation_lan.h"
#include "core/repository/data_repository_interface.h"
#include "core/repository/data_repository_personnel_lan.h"
#include "core/repository/data_repository_stocks_lan.h"
#include "core/repository/data_repository_ventes_lan.h"

namespace tavrin {

// The one entry point through which screens and services read and write
// records: every typed operation, put together from the families, over one
// repository core (its connection, cache and revisions). Operations with a
// local branch take the local database when it is open; the rest go to the
// LAN server's documents. Blocking and safe from any thread.
class DataRepository final : public DataRepositoryInterface,
                             public LanVentesOperations,
                             public LanFacturationOperations,
                             public LanCatalogueOperations,
                             public LanStocksOperations,
                             public LanClientsOperations,
                             public LanCrmOperations,
                             public LanPersonnelOperations,
                             public LanAdministrationOperations {
public:
    // The process-wide repository, over the process-wide core and channels.
    static DataRepository& instance();
    // The writes publish on channels, which the change feed's checks feed too.
    DataRepository(DataRepositoryCore& core, DataRepositoryChannels& channels);
    DataRepository(const DataRepository&) = delete;
    DataRepository& operator=(const DataRepository&) = delete;

    static std::string generateId(std::string_view prefix);

    DataRepositoryCore& core() const { return core_; }
    bool isConnected() const { return core_.isConnected(); }

    std::int64_t nextSequence(const std::string& counter, const std::string& key) override;
    std::int64_t nextSequenceBlock(const std::string& counter, const std::string& key, std::int64_t count) override;
    Json runOperation(const std::string& name, const std::string& key, const Json& args) override;

    // The sales of one client; sales without a client are skipped. The server
    // machine reads them through its clientId index (newest first), a client
    // machine filters the server's list (in the order getVentes gives).
    std::vector<ventes::Vente> getVentesByClient(const std::string& clientId);

    // Over the LAN the changed article list also goes to the article channel.
    void updateStock(const std::string& articleId, double quantite) override;

    // --- list channels ---------------------------------------------------------
    // Every list channel, for the change feed's checks that feed them too.
    DataRepositoryChannels& channels() { return channels_; }
    ListChannel<catalogue::Famille>& famillesStream() { return channels_.familles; }
    ListChannel<catalogue::Categorie>& categoriesStream() { return channels_.categories; }
    ListChannel<catalogue::Article>& articlesStream() { return channels_.articles; }
    ListChannel<clients::Client>& clientsStream() { return channels_.clients; }
    ListChannel<clients::Groupe>& groupesStream() { return channels_.groupes; }
    ListChannel<clients::ChampPersonnalise>& champsPersonnalisesStream() { return channels_.champsPersonnalises; }

private:
    DataRepositoryCore& core_;
    DataRepositoryChannels& channels_;
};

}  // namespace tavrin
