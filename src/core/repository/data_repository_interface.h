#pragma once

#include <cstdint>
#include <string>

#include "core/repository/data_repository_administration.h"
#include "core/repository/data_repository_catalogue.h"
#include "core/repository/data_repository_clients.h"
#include "core/repository/data_repository_crm.h"
#include "core/repository/data_repository_facturation.h"
#include "core/repository/data_repository_personnel.h"
#include "core/repository/data_repository_stocks.h"
#include "core/repository/data_repository_ventes.h"
#include "platform/json.h"

namespace tavrin {

// Everything the local database service hands to the data repository on a
// client machine, where it holds no database of its own. The families are
// virtual bases so that an implementation may be put together from one part
// per family (a test's recording repository does so) or be one class.
class DataRepositoryInterface : public virtual DataRepositoryVentes,
                                public virtual DataRepositoryFacturation,
                                public virtual DataRepositoryCatalogue,
                                public virtual DataRepositoryStocks,
                                public virtual DataRepositoryClients,
                                public virtual DataRepositoryCrm,
                                public virtual DataRepositoryPersonnel,
                                public virtual DataRepositoryAdministration {
public:
    ~DataRepositoryInterface() override = default;

    // Draws the next number of a counter on the server machine ("facturation"
    // or "compta"). Raises when the number cannot be drawn: a number is never
    // made up on a client machine.
    virtual std::int64_t nextSequence(const std::string& counter, const std::string& key) = 0;
    // Draws `count` numbers of a counter in one request and returns the last
    // of the block. A repository without a server refuses it.
    virtual std::int64_t nextSequenceBlock(const std::string& counter, const std::string& key, std::int64_t count);

    // Runs a multi-document operation on the server machine, once for its
    // key (see DataRepositoryCore::runOperation). A repository without a
    // server refuses it.
    virtual Json runOperation(const std::string& name, const std::string& key, const Json& args);
};

}  // namespace tavrin
