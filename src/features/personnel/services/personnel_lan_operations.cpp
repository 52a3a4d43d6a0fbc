#include "features/personnel/services/personnel_lan_operations.h"

#include "core/database/isar_database_service_native.h"
#include "core/services/lan_operations.h"

namespace tavrin::personnel {

void registerPersonnelLanOperations(LanOperationRegistry& registry) {
    registry.add(kSeedDepartmentsOperation, LanOperationRight::feature("personnel", "creer_departement"),
                 [](IsarDatabaseService& db, const LanOperationCaller&, const Json& args) {
        std::vector<Department> defaults;
        for (const auto& d : args.at("departments")) defaults.push_back(Department::fromJson(d));
        return Json{{"seeded", db.seedDepartmentsIfEmpty(defaults)}};
    });
    registry.add(kSeedCompetencesOperation, LanOperationRight::feature("personnel", "creer_personnel"),
                 [](IsarDatabaseService& db, const LanOperationCaller&, const Json& args) {
        std::vector<Competence> defaults;
        for (const auto& c : args.at("competences")) defaults.push_back(Competence::fromJson(c));
        return Json{{"seeded", db.seedCompetencesIfEmpty(defaults)}};
    });
}

}  // namespace tavrin::personnel
