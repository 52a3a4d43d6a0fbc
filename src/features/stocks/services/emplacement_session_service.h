#pragma once

#include <optional>
#include <string>
#include <vector>

#include "features/stocks/models/emplacement.h"
#include "features/stocks/models/entrepot.h"

namespace tavrin {

class IsarDatabaseService;

// The working location (point of sale) of the logged-in user, chosen at
// login. It lives in memory only; the stored copy is for the next login.
class EmplacementSessionService {
public:
    explicit EmplacementSessionService(IsarDatabaseService& db) : db_(db) {}
    static EmplacementSessionService& instance();

    const std::optional<stocks::Emplacement>& emplacementActif() const { return emplacementActif_; }
    // Takes effect at once, before the store call returns.
    void setEmplacementActif(const std::string& userId, const stocks::Emplacement& emplacement);
    // Logging out leaves no location behind for the next user.
    void clear() { emplacementActif_.reset(); }

    // Every active warehouse for an administrator or a user bound to none,
    // otherwise those of the list, in the order read.
    std::vector<stocks::Entrepot> getEntrepotsAccessibles(const std::vector<std::string>& entrepotIds, bool isAdmin);

private:
    IsarDatabaseService& db_;
    std::optional<stocks::Emplacement> emplacementActif_{};
};

}  // namespace tavrin
