/*
 * Installs a staff figure source that, on each call, loads members and leaves afresh and answers
 * the active members first, then the leaves in progress.
 */
#include "features/personnel/services/staff_figure_sources.h"

#include "core/database/isar_database_service_native.h"
#include "features/home/screens/home_figures.h"
#include "features/personnel/services/conge_service.h"
#include "features/personnel/services/personnel_service.h"

namespace tavrin::personnel {

void installStaffFigureSources(home::FigureSources& sources, std::function<IsarDatabaseService&()> database) {
    if (sources.staff) return;
    if (!database) database = []() -> IsarDatabaseService& { return IsarDatabaseService::instance(); };
    // The accessor is captured by value and called at each load, so the database is looked up then
    // and not at installation.
    sources.staff = [database] {
        IsarDatabaseService& db = database();
        PersonnelService staff({}, db, PersonnelService::Accounts{});
        staff.loadPersonnel();
        CongeService conges({}, db);
        conges.loadConges();
        return std::pair<std::int64_t, std::int64_t>{staff.activeCount(), conges.congesEnCours()};
    };
}

}  // namespace tavrin::personnel
