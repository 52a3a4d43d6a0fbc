#pragma once

#include <vector>

#include "features/facturation/models/devis.h"

namespace tavrin {
class IsarDatabaseService;
}

namespace tavrin::facturation {

// The invoicing module's read-only view of its copy of the quotes.
class DevisService {
public:
    static DevisService& instance();
    explicit DevisService(IsarDatabaseService& db) : db_(db) {}
    // Newest dateDevis first.
    std::vector<facturation::Devis> getDevis();

private:
    IsarDatabaseService& db_;
};

}  // namespace tavrin::facturation
