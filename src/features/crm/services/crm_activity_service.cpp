#include "features/crm/services/crm_activity_service.h"

#include <stdexcept>

#include "core/database/isar_database_service_native.h"
#include "core/database/record_patch.h"
#include "platform/timed_id.h"

namespace tavrin::crm {

CrmActivityService& CrmActivityService::instance() {
    static CrmActivityService* service = new CrmActivityService();
    return *service;
}

CrmActivityService::CrmActivityService() : CrmActivityService(Options{}) {}

CrmActivityService::CrmActivityService(Options options) : options_(options) {}

IsarDatabaseService& CrmActivityService::db() const {
    return options_.database ? *options_.database : IsarDatabaseService::instance();
}

void CrmActivityService::initialize() { db().initialize(); }

std::vector<CrmActivite> CrmActivityService::getAll() {
    std::vector<CrmActivite> out;
    for (const auto& a : db().getActivites()) out.push_back(crmActiviteFrom(a));
    return out;
}

std::string CrmActivityService::generateActivityId() { return timedId("act", DateTime::now()); }

CrmActivite CrmActivityService::create(const CrmActivite& activite) {
    const CrmActivite copie = activite.copyWith(activite.id.empty() ? generateActivityId() : activite.id);
    db().addActivite(activiteFromCrm(copie, TypeActivite::autre));
    return copie;
}

CrmActivite CrmActivityService::update(const CrmActivite& activite) {
    if (!db().getActiviteById(activite.id)) throw std::runtime_error("Activité non trouvée: " + activite.id);
    db().updateActivite(activiteFromCrm(activite, TypeActivite::autre));
    return activite;
}

Activite CrmActivityService::modifier(const Activite& ouverte, const Activite& editee, RecordPatchSession& session) {
    const auto ecrits = session.appliquer(
        db(), {session.vers(patch_collections::kActivites, ouverte.id, ouverte.toJson(), editee.toJson())});
    return ecrits.empty() || !ecrits.front().is_object() ? editee : Activite::fromJson(ecrits.front());
}

}  // namespace tavrin::crm
