// The homes' staff figures: active staff by the staff rule, leaves in progress.
#include "features/personnel/services/staff_figure_sources.h"

#include <gtest/gtest.h>

#include "database_service_fixture.h"
#include "features/home/screens/home_figures.h"

namespace tavrin::personnel {
namespace {

class StaffFigureSourcesTest : public tavrin::testing::DatabaseServiceTest {};

TEST_F(StaffFigureSourcesTest, TheHomesCountActiveStaffAndLeavesInProgress) {
    // Two of the four count as active: " actif " passes despite its blanks and lower case, Inactif
    // and Suspension do not.
    const char* statuts[] = {"Actif", " actif ", "Inactif", "Suspension"};
    std::int64_t id = 0;
    for (const char* statut : statuts) {
        Personnel p;
        p.id = ++id;
        p.nom = "N";
        p.prenom = "P";
        p.email = "n@site.test";
        p.statut = statut;
        service->addPersonnel(p);
    }
    const DateTime now = DateTime::now();
    const Duration day = std::chrono::hours(24);
    // Leave 1 spans now and counts. Leave 2 starts in ten days, and leave 3 spans now but is
    // cancelled, which leaves one in progress.
    service->addConge(Conge{.id = 1, .personnelId = 1, .dateDebut = now - day, .dateFin = now + 3 * day});
    service->addConge(Conge{.id = 2, .personnelId = 2, .dateDebut = now + 10 * day, .dateFin = now + 12 * day});
    service->addConge(Conge{.id = 3,
                            .personnelId = 2,
                            .dateDebut = now - day,
                            .dateFin = now + day,
                            .statut = StatutConge::annule});

    home::FigureSources sources;
    installStaffFigureSources(sources, [this]() -> IsarDatabaseService& { return *service; });
    home::FigureRequest request;
    request.flags.personnel = true;
    request.now = now;
    const auto figures = home::loadFigures(*service, sources, request);
    // Asserted rather than expected, because the next two lines dereference it.
    ASSERT_TRUE(figures.modules.personnel);
    EXPECT_EQ(figures.modules.personnel->actifs, 2);
    EXPECT_EQ(figures.modules.personnel->conges, 1);

    // A source already plugged in stays.
    home::FigureSources set;
    // Seven matches neither figure above, so reading it back shows that the installation returned
    // at its first check. No accessor is passed either: the default one would be set only after
    // that check.
    set.staff = [] { return std::pair<std::int64_t, std::int64_t>{7, 7}; };
    installStaffFigureSources(set);
    EXPECT_EQ(set.staff().first, 7);
}

}  // namespace
}  // namespace tavrin::personnel
