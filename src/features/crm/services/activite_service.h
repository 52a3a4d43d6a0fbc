#pragma once

#include <utility>
#include <optional>
#include <string>
#include <vector>

#include "features/crm/models/activite.h"
#include "features/crm/services/crm_rights.h"

namespace tavrin {
class RecordPatchSession;
}

namespace tavrin::crm {

class CrmActivityService;

// The roads an activity is written by, each with the right it needs.
inline CrmRight crmRightCreerRdv() { return {"crm_calendrier", "creer_rdv"}; }
inline CrmRight crmRightModifierRdv() { return {"crm_calendrier", "modifier_rdv"}; }
inline CrmRight crmRightLeadModifier() { return {"crm_leads", "modifier"}; }

inline constexpr const char* kActiviteCreationPassee =
    "Impossible de créer une activité à une date antérieure à aujourd'hui";
inline constexpr const char* kActiviteModificationPassee =
    "Impossible de modifier une activité pour une date antérieure à aujourd'hui";

// The screens' entry to calendar activities: refuses activities that start
// before today and counts the calendar's figures. Every call reads the store
// again through the storage adapter.
class ActiviteService {
public:
    struct Options {
        CrmActivityService* storage = nullptr;  // null: the process's one
        CrmCurrentUser currentUser{};           // empty: the logged-in user
    };

    static ActiviteService& instance();
    ActiviteService();
    explicit ActiviteService(Options options);

    void initialize();
    // Latest start first on the server machine; any failure gives an empty list.
    std::vector<Activite> getActivites();
    // Checks the road's right (none from the client file), then the date;
    // returns the activity given.
    Activite ajouterActivite(const Activite& activite, const std::optional<CrmRight>& road = crmRightCreerRdv());
    // An edit form's save: the road's right and the date rule, then only what the form changed
    // from the activity it opened is written over the one stored now
    // (CrmActivityService::modifier). Returns the activity as stored.
    Activite modifierActivite(const Activite& ouverte, const Activite& editee, RecordPatchSession& session,
                              const std::optional<CrmRight>& road = crmRightModifierRdv());
    // The road's check alone, for a screen that checks on the main thread
    // before writing on a worker.
    void checkRight(const std::optional<CrmRight>& road) const { requireCrmRight(options_.currentUser, road); }
    // "total", "aujourdhui", "enRetard", "terminees", "planifiees".
    std::vector<std::pair<std::string, int>> getStatistiques();

private:
    CrmActivityService& storage() const;
    Options options_;
};

}  // namespace tavrin::crm
