/*
 * Reads, creates and edits calendar activities, choosing for a creation between the local database
 * and an operation run by the server machine. Creation settles the identifier first, then converts
 * the flat form and stores it; edits work on the typed activity and go through the patch session.
 */
#include "features/crm/services/crm_activity_service.h"

#include <stdexcept>

#include "core/database/isar_database_service_native.h"
#include "core/database/record_patch.h"
#include "core/repository/data_repository_interface.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/lan_operations.h"
#include "platform/timed_id.h"

namespace tavrin::crm {

CrmActivityService& CrmActivityService::instance() {
    // Allocated once and never deleted, so it stays usable by code that runs during process exit.
    static CrmActivityService* service = new CrmActivityService();
    return *service;
}

CrmActivityService::CrmActivityService() : CrmActivityService(Options{}) {}

CrmActivityService::CrmActivityService(Options options) : options_(options) {}

// Resolved at each call; a database given in the options is not owned and must outlive the
// service.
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

void CrmActivityService::creerIci(IsarDatabaseService& db, const Activite& activite) {
    if (activite.id.empty() || activite.id.size() > 100) throw std::runtime_error("Identifiant de création invalide");
    db.runBatchedSyncEvents([&] {
        // The lookup comes before the add so that a repeated creation leaves the stored activity,
        // and any edits made to it since, untouched.
        if (!db.getActiviteById(activite.id)) db.addActivite(activite);
    });
}

CrmActivite CrmActivityService::create(const CrmActivite& activite) {
    const CrmActivite copie = activite.copyWith(activite.id.empty() ? generateActivityId() : activite.id);
    // An unknown type code is stored as autre, while the returned copy keeps the caller's text.
    const Activite a = activiteFromCrm(copie, TypeActivite::autre);
    if (db().hasDatabase()) {
        creerIci(db(), a);
        return copie;
    }
    try {
        db().repository().runOperation(kOpCreerActivite, lanOperationKey(kOpCreerActivite), Json{{"activite", a.toJson()}});
    } catch (const LanOperationRefused& e) {
        throw std::runtime_error(e.what());
    }
    return copie;
}

Activite CrmActivityService::modifier(const Activite& ouverte, const Activite& editee, RecordPatchSession& session) {
    const auto ecrits = session.appliquer(
        db(), {session.vers(patch_collections::kActivites, ouverte.id, ouverte.toJson(), editee.toJson())});
    // Without a written record to read back, the edited activity itself is the answer.
    return ecrits.empty() || !ecrits.front().is_object() ? editee : Activite::fromJson(ecrits.front());
}

}  // namespace tavrin::crm
