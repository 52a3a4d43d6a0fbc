#include "core/theme/material_icons.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QRawFont>

#include "core/theme/app_theme.h"
#include "features/users/models/app_module.h"

namespace tavrin {
namespace {

TEST(MaterialIcons, NamesResolveWithStyleSuffixesFallingBackToTheBaseGlyph) {
    struct Case {
        const char* name;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {"point_of_sale", 0xf17e},
        {"inventory_2_outlined", 0xe1a1},   // the font has only the base style
        {"home_rounded", materialIconCodePoint("home")},
        {"delete_sharp", materialIconCodePoint("delete")},
        {"mail_outline", 0xe0e1},           // a glyph of its own, not "mail"
        {"mail_outline_rounded", 0xe0e1},
        {"123", 0xeb8d},                     // names may start with a digit
        {"no_such_icon", 0},
        {"no_such_icon_outlined", 0},
        {"_outlined", 0},
        {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(materialIconCodePoint(c.name), c.expected) << c.name;
    EXPECT_NE(materialIconCodePoint("home"), 0u);
    EXPECT_NE(materialIconCodePoint("home"), materialIconCodePoint("mail"));
}

TEST(MaterialIcons, ModuleIconsResolveThroughTheSharedTable) {
    for (const char* code : {"pos", "tiers_payants", "stocks", "crm_leads", "utilisateurs", "inconnu"}) {
        users::AppModule m{.code = code, .icon = std::string(users::AppModule::iconFor(code))};
        EXPECT_NE(m.iconCodePoint(), 0u) << code << " " << m.icon;
        EXPECT_EQ(m.iconCodePoint(), materialIconCodePoint(m.icon));
    }
}

TEST(MaterialIcons, EveryTableEntryIsAGlyphOfTheIconFont) {
    ASSERT_FALSE(AppTheme::iconFontFamily().isEmpty()) << "icon font not installed";
    const QRawFont raw = QRawFont::fromFont(AppTheme::iconFont(24));
    ASSERT_TRUE(raw.isValid());
    ASSERT_GT(materialIconTable().size(), 2000u);
    int missing = 0;
    for (const auto& e : materialIconTable()) {
        if (!raw.supportsCharacter(static_cast<uint>(e.codePoint))) {
            if (++missing <= 5) ADD_FAILURE() << "no glyph for " << e.name;
        }
    }
    EXPECT_EQ(missing, 0);
}

}  // namespace
}  // namespace tavrin
