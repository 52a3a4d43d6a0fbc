#pragma once

#include <mutex>
#include <vector>

#include "features/personnel/models/personnel.h"

namespace tavrin {
class IsarDatabaseService;
}

namespace tavrin::personnel {

// The staff list as screens hold it: loaded from the local database on demand.
class PersonnelService {
public:
    PersonnelService(std::vector<Personnel> initial, IsarDatabaseService& db) : db_(db), personnel_(std::move(initial)) {}

    // Reads the staff again, keeps and returns them.
    std::vector<Personnel> loadPersonnel();
    std::vector<Personnel> personnel() const;

private:
    IsarDatabaseService& db_;
    mutable std::mutex mutex_;
    std::vector<Personnel> personnel_;
};

}  // namespace tavrin::personnel
