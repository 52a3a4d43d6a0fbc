#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>

#include "core/repository/data_repository_interface.h"
#include "recording_repository_administration.h"
#include "recording_repository_catalogue.h"
#include "recording_repository_clients.h"
#include "recording_repository_crm.h"
#include "recording_repository_facturation.h"
#include "recording_repository_personnel.h"
#include "recording_repository_stocks.h"
#include "recording_repository_ventes.h"

namespace tavrin::testing {

// A recording stand-in for the data repository of a client machine: the
// local database service's forwarded calls land here with their arguments.
// Numbers are drawn from an in-memory counter per (counter, key); set
// failNextSequence to see a failed draw.
class RecordingDataRepository final : public DataRepositoryInterface,
                                      public RecordingRepositoryVentes,
                                      public RecordingRepositoryFacturation,
                                      public RecordingRepositoryCatalogue,
                                      public RecordingRepositoryStocks,
                                      public RecordingRepositoryClients,
                                      public RecordingRepositoryCrm,
                                      public RecordingRepositoryPersonnel,
                                      public RecordingRepositoryAdministration {
public:
    std::int64_t nextSequence(const std::string& counter, const std::string& key) override {
        record("nextSequence", Json::array({counter, key}));
        if (failNextSequence) {
            failNextSequence = false;
            throw std::runtime_error("Erreur serveur: 500");
        }
        return ++sequences[counter + "|" + key];
    }
    // The operation's name and arguments (its key is drawn afresh each time);
    // answers what operationAnswers holds for the name, else an empty object.
    Json runOperation(const std::string& name, const std::string&, const Json& args) override {
        record("runOperation", Json::array({name, args}));
        const auto it = operationAnswers.find(name);
        return it == operationAnswers.end() ? Json::object() : it->second;
    }

    std::map<std::string, Json> operationAnswers;

    std::map<std::string, std::int64_t> sequences;
    bool failNextSequence = false;
};

}  // namespace tavrin::testing
