#pragma once

#include <string>
#include <vector>

#include "features/crm/services/crm_activite.h"

namespace tavrin {
class IsarDatabaseService;
class RecordPatchSession;
}

namespace tavrin::crm {

// A new calendar activity under the identifier its dialog drew, which a
// client machine has the server machine store once: {"activite"}, answered {}.
inline constexpr const char* kOpCreerActivite = "crm.creerActivite";

// The storage adapter of calendar activities: the flat form over the local
// database service's "activites" collection. No list in memory: every call
// reads the store again.
class CrmActivityService {
public:
    struct Options {
        IsarDatabaseService* database = nullptr;  // null: the process's one
    };

    static CrmActivityService& instance();
    CrmActivityService();
    explicit CrmActivityService(Options options);

    void initialize();
    // Store errors reach the caller.
    std::vector<CrmActivite> getAll();
    // An empty id gets a fresh "act_" identifier; stored under it (the
    // server's keyed operation on a client machine), the activity already
    // stored under it (a first press that went through) staying as it is.
    // Returns what was asked.
    CrmActivite create(const CrmActivite& activite);
    // The same on this machine's database: what the server's operation runs.
    static void creerIci(IsarDatabaseService& db, const Activite& activite);
    // An edit: only what changed from the activity as opened to the edited
    // one is applied, to the activity as stored now, in one write (on a
    // client machine through the server's keyed operation). A field changed
    // meanwhile and by the edit too throws RecordPatchConflict, kept in the
    // session so that the next save applies the edit over it. Returns the
    // activity as stored.
    Activite modifier(const Activite& ouverte, const Activite& editee, RecordPatchSession& session);

    static std::string generateActivityId();

private:
    IsarDatabaseService& db() const;
    Options options_;
};

}  // namespace tavrin::crm
