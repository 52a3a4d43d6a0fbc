/*
 * Checks that copying a tile replaces the texts given and keeps the rest.
 */
#include "core/models/module_item.h"

#include <gtest/gtest.h>

namespace tavrin {
namespace {

TEST(ModuleItemTest, CopyReplacesOnlyTitleAndDescription) {
    const ModuleItem m{.title = "Point de Vente", .description = "Caisse", .icon = "point_of_sale",
                       .color = 0xFFD6145F, .bgColor = 0xFFFFFFFF, .screenId = "pos", .moduleCode = "pos",
                       .category = "Ventes"};
    // Only the title is given, so the description must stay "Caisse".
    const auto renamed = m.copyWith({.title = "Comptoir"});
    EXPECT_EQ(renamed.title, "Comptoir");
    EXPECT_EQ(renamed.description, "Caisse");
    EXPECT_EQ(renamed.screenId, "pos");
    EXPECT_EQ(m.copyWith({.description = "Encaissement"}).description, "Encaissement");
    // Comparing whole values here would show any field lost in the copy.
    EXPECT_EQ(m.copyWith({}), m);
}

}  // namespace
}  // namespace tavrin
