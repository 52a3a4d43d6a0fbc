#include "features/pointage/services/pointage_figure_sources.h"

#include <chrono>

#include "core/database/isar_database_service_native.h"
#include "features/home/screens/home_figures.h"
#include "features/pointage/services/pointage_service.h"

namespace tavrin::pointage {

void installTimeClockFigureSources(home::FigureSources& sources, std::function<IsarDatabaseService&()> database) {
    if (sources.timeClockDay) return;
    if (!database) database = []() -> IsarDatabaseService& { return IsarDatabaseService::instance(); };
    sources.timeClockDay = [database](const DateTime& moment) {
        // A record's day is that of its own zone: a day either side holds
        // every record that can fall on this one, and the figures keep those that do.
        const home::Period day = home::dayPeriod(moment);
        const Duration margin = std::chrono::hours(24);
        const auto records = database().getPointagesBetween(day.start - margin, day.end + margin);
        const auto s = PointageService::statistiquesJour(records, moment);
        return Json{{"presents", s.at("presents")}, {"absents", s.at("absents")}, {"enRetard", s.at("enRetard")}};
    };
}

}  // namespace tavrin::pointage
