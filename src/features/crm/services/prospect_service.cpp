#include "features/crm/services/prospect_service.h"

#include "core/database/isar_database_service_native.h"
#include "platform/timed_id.h"

namespace tavrin::crm {

ProspectService::ProspectService() : ProspectService(Options{}) {}

ProspectService::ProspectService(Options options) : options_(std::move(options)) {
    if (!options_.currentUser) options_.currentUser = crmLoggedInUser();
}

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

void ProspectService::storeProspect(const Prospect& p) const { db().addProspect(p); }

void ProspectService::convertStored(const Prospect& p) const { db().convertProspectToClient(p); }

void ProspectService::storeProspects(const std::vector<Prospect>& list) const {
    if (!list.empty()) db().addProspects(list);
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
