#pragma once
// The summaries' tests: a server machine's file read in Paris time (the
// nights the clocks change are among their cases), every summary rebuilt and
// ready before the test writes, and the check that each one still equals its
// recomputation from the documents.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/database/isar_database_summaries.h"
#include "database_service_fixture.h"
#include "scoped_time_zone.h"

namespace tavrin::analytiques {

class SummariesTest : public tavrin::testing::DatabaseServiceTest {
protected:
    void SetUp() override {
        DatabaseServiceTest::SetUp();
        summaries::rebuild(db(), true);
        ASSERT_TRUE(summaries::allReady(db()));
    }
    void expectExact(const std::string& step) {
        EXPECT_EQ(summaries::differingFromDocuments(db()), std::vector<std::string>{}) << step;
    }

    // Periods of every shape over the generated years 2025 and 2026: they
    // begin and end inside days and months, and across the clock changes.
    struct Period {
        const char* name;
        DateTime debut, fin;
    };
    static std::vector<Period> periodsOfEveryShape() {
        return {
            {"une année", DateTime::local(2025, 1, 1), DateTime::local(2025, 12, 31, 23, 59, 59)},
            {"un mois", DateTime::local(2026, 3, 1), DateTime::local(2026, 3, 31, 23, 59, 59)},
            {"mi-mois à mi-mois", DateTime::local(2025, 2, 14, 13, 7), DateTime::local(2025, 11, 3, 8, 45)},
            {"quelques heures", DateTime::local(2026, 10, 25, 1), DateTime::local(2026, 10, 25, 4)},
            {"deux ans", DateTime::local(2025, 1, 1), DateTime::local(2026, 12, 31, 23, 59, 59)},
            {"d'un matin à un soir", DateTime::local(2025, 2, 3, 3), DateTime::local(2025, 9, 25, 20)},
        };
    }

    tavrin::testing::ScopedTimeZone tz{"Europe/Paris"};
    const DateTime springForward = DateTime::local(2026, 3, 29, 1, 30);  // the night the clocks go forward
    const DateTime fallBack = DateTime::local(2026, 10, 25, 2, 30);      // and back
};

}  // namespace tavrin::analytiques
