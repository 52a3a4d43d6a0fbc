#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "features/analytiques/screens/parts/analytiques_export_mixin.h"

namespace tavrin::analytiques {
namespace {

TEST(AnalytiquesExportDialog, TicksCounterAndButtonFollowTheSelection) {
    ExportSectionsDialog d("csv", "Ce mois");
    EXPECT_EQ(d.counter()->text(), "11 / 11");
    EXPECT_EQ(d.selectAllRow()->text(), QString::fromUtf8("Tout désélectionner"));
    EXPECT_EQ(d.exportButton()->text(), "Exporter (11)");
    EXPECT_TRUE(d.exportButton()->isEnabled());

    QTest::mouseClick(d.selectAllRow(), Qt::LeftButton);
    EXPECT_EQ(d.counter()->text(), "0 / 11");
    EXPECT_EQ(d.selectAllRow()->text(), QString::fromUtf8("Tout sélectionner"));
    EXPECT_EQ(d.exportButton()->text(), "Exporter (0)");
    EXPECT_FALSE(d.exportButton()->isEnabled());
    EXPECT_TRUE(d.chosenKeys().empty());

    // Only the suppliers: exactly one key.
    QTest::mouseClick(d.sectionRow(7), Qt::LeftButton);
    EXPECT_EQ(d.chosenKeys(), std::vector<std::string>{"fournisseurs"});

    // Ten of eleven ticked: the select-all row ticks all, never clears.
    d.toggleAll();
    d.toggle(3);
    EXPECT_EQ(d.tickedCount(), 10);
    d.toggleAll();
    EXPECT_EQ(d.tickedCount(), 11);
    const auto keys = d.chosenKeys();
    ASSERT_EQ(keys.size(), 11u);
    EXPECT_EQ(keys.front(), "resume");
    EXPECT_EQ(keys.back(), "tickets");

    // A new dialog starts with everything ticked again.
    ExportSectionsDialog again("excel", "Ce mois");
    EXPECT_EQ(again.tickedCount(), 11);
}

TEST(AnalytiquesExportDialog, RightsAndSuggestedName) {
    EXPECT_FALSE(mayExport(std::nullopt));
    EXPECT_FALSE(mayExport(users::User{.id = "u", .directPermissions = {{"analytiques", {"consulter"}}}}));
    EXPECT_TRUE(mayExport(users::User{.id = "u", .directPermissions = {{"analytiques", {"exporter"}}}}));
    EXPECT_EQ(exportSuggestedName("Ce mois", 1700000000000, ".csv"), "analytiques_Ce_mois_1700000000000.csv");
    EXPECT_EQ(exportSuggestedName(QString::fromUtf8("01/06 – 15/06"), 5, ".xlsx"),
              QString::fromUtf8("analytiques_01-06_–_15-06_5.xlsx"));
}

}  // namespace
}  // namespace tavrin::analytiques
