/*
 * Keeps one owner's list of prospects beside the shared database. An add checks the right, stores,
 * then appends, in that order, so a refusal or a failed store leaves the list as it was. Storing
 * takes one of two paths: directly when this machine has the database, otherwise as an operation
 * sent to the server machine. A conversion touches the database only, and the list shows it after
 * the next load.
 */
#include "features/crm/services/prospect_service.h"

#include <set>
#include <stdexcept>

#include "core/database/isar_database_service_native.h"
#include "core/repository/data_repository_interface.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/lan_operations.h"
#include "platform/timed_id.h"

namespace tavrin::crm {

ProspectService::ProspectService() : ProspectService(Options{}) {}

ProspectService::ProspectService(Options options) : options_(std::move(options)) {
    if (!options_.currentUser) options_.currentUser = crmLoggedInUser();
}

// Resolved at each call rather than in the constructor, so a service may be built before the
// process's database is used.
IsarDatabaseService& ProspectService::db() const {
    return options_.database ? *options_.database : IsarDatabaseService::instance();
}

std::vector<Prospect> ProspectService::fetchProspects() const {
    try {
        return db().getProspects();
    } catch (...) {
        return {};
    }
}

void ProspectService::loadProspects() { prospects_ = fetchProspects(); }

void ProspectService::checkRight(const CrmRight& road) const { requireCrmRight(options_.currentUser, road); }

void ProspectService::storeProspect(const Prospect& p) const { storeProspects({p}); }

void ProspectService::convertStored(const Prospect& p) const { db().convertProspectToClient(p); }

std::int64_t ProspectService::creerProspectsIci(IsarDatabaseService& db, const std::vector<Prospect>& list) {
    // Both checks run before anything is read or written, so one bad identifier refuses the whole
    // batch. A batch of 20000 passes, one of 20001 does not.
    if (list.size() > kProspectsParLotMax) throw std::runtime_error("Trop de prospects en un seul import");
    for (const auto& p : list)
        if (p.id.empty() || p.id.size() > 100) throw std::runtime_error("Identifiant de création invalide");
    return db.runBatchedSyncEvents([&] {
        std::set<std::string> stockes;
        for (const auto& p : db.getProspects()) stockes.insert(p.id);
        std::vector<Prospect> nouveaux;
        // The set starts with the stored identifiers and takes in each new one, so a repeat inside
        // the batch is dropped too: with "a" stored, the list a, b, b adds one prospect and
        // returns 1.
        for (const auto& p : list)
            if (stockes.insert(p.id).second) nouveaux.push_back(p);
        if (!nouveaux.empty()) db.addProspects(nouveaux);
        return static_cast<std::int64_t>(nouveaux.size());
    });
}

void ProspectService::storeProspects(const std::vector<Prospect>& list) const {
    if (list.empty()) return;
    if (db().hasDatabase()) {
        creerProspectsIci(db(), list);
        return;
    }
    Json lot = Json::array();
    for (const auto& p : list) lot.push_back(p.toJson());
    try {
        db().repository().runOperation(kOpCreerProspects, lanOperationKey(kOpCreerProspects), Json{{"prospects", lot}});
    } catch (const LanOperationRefused& e) {
        // The refusal is rethrown as a plain runtime_error with the same text, so callers handle
        // it like a local one. Other exceptions pass through unchanged.
        throw std::runtime_error(e.what());
    }
}

void ProspectService::appendProspects(const std::vector<Prospect>& list) {
    prospects_.insert(prospects_.end(), list.begin(), list.end());
}

void ProspectService::addProspect(const Prospect& p, const CrmRight& road) {
    checkRight(road);
    storeProspect(p);
    prospects_.push_back(p);
}

void ProspectService::addProspects(const std::vector<Prospect>& list, const CrmRight& road) {
    checkRight(road);
    storeProspects(list);
    appendProspects(list);
}

void ProspectService::convertirEnClient(const Prospect& p, const CrmRight& road) {
    checkRight(road);
    convertStored(p);
}

std::string ProspectService::generateNewId() const { return timedId("pros", DateTime::now()); }

}  // namespace tavrin::crm
