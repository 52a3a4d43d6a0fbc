#pragma once

#include <cstddef>
#include <cstdint>

#include <optional>
#include <string>
#include <vector>

#include "features/crm/models/prospect.h"
#include "features/crm/services/crm_rights.h"

namespace tavrin {
class IsarDatabaseService;
}

namespace tavrin::crm {

inline CrmRight crmRightCreerProspect() { return {"crm_prospects", "creer"}; }
inline CrmRight crmRightLeadCreer() { return {"crm_leads", "creer"}; }
inline CrmRight crmRightConvertirClient() { return {"crm_prospects", "convertir_client"}; }
inline CrmRight crmRightLeadChangerStatut() { return {"crm_leads", "changer_statut"}; }

// New prospects under the identifiers their dialog drew, which a client
// machine has the server machine store once: {"prospects": [...]}, answered
// {"ajoutes": how many were not stored yet}. A prospect already stored under
// its identifier (a first press that went through) stays as it is.
inline constexpr const char* kOpCreerProspects = "crm.creerProspects";
inline constexpr std::size_t kProspectsParLotMax = 20000;

// A list of prospects owned by one screen, dialog or service: each owner
// builds its own, and what it adds lands in its own list at once. Instances
// share only the database.
class ProspectService {
public:
    struct Options {
        IsarDatabaseService* database = nullptr;  // null: the process's one
        CrmCurrentUser currentUser{};             // empty: the logged-in user
    };

    ProspectService();
    explicit ProspectService(Options options);

    // Never fails: a failed read leaves an empty list.
    void loadProspects();
    // Stores, then appends at the end of the list; a failing store reaches
    // the caller and leaves the list untouched.
    void addProspect(const Prospect& p, const CrmRight& road = crmRightCreerProspect());
    // One transaction for the whole batch (the server's keyed operation on a
    // client machine); a prospect already stored under its identifier stays.
    void addProspects(const std::vector<Prospect>& list, const CrmRight& road = crmRightCreerProspect());
    // The prospect becomes a client of the same id, on the server machine
    // also when asked from a client machine; the owner reloads afterwards.
    void convertirEnClient(const Prospect& p, const CrmRight& road = crmRightConvertirClient());

    // The pieces of a load and a batch for owners that wait on a worker:
    // the right is checked and the list changed on the main thread, the
    // database read and written on the worker (the database is thread-safe).
    void checkRight(const CrmRight& road) const;
    std::vector<Prospect> fetchProspects() const;  // never throws
    void setProspects(std::vector<Prospect> list) { prospects_ = std::move(list); }
    void storeProspect(const Prospect& p) const;
    void storeProspects(const std::vector<Prospect>& list) const;
    void convertStored(const Prospect& p) const;
    void appendProspects(const std::vector<Prospect>& list);

    // The batch stored on this machine's database: what the server runs.
    static std::int64_t creerProspectsIci(IsarDatabaseService& db, const std::vector<Prospect>& list);

    // "pros_" + the machine clock's milliseconds + a random tail, so that the
    // rows of one import never share an identifier.
    std::string generateNewId() const;

    const std::vector<Prospect>& prospects() const { return prospects_; }

private:
    IsarDatabaseService& db() const;
    Options options_;
    std::vector<Prospect> prospects_;
};

}  // namespace tavrin::crm
