#include "core/theme/material_icons.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QRawFont>
#include <QString>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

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

// The string literals of a C++ source, comments left out (each literal as written,
// escapes and all: what matters here is the characters beyond ASCII).
std::vector<std::string> sourceLiterals(const std::string& src) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < src.size(); ++i) {
        if (src.compare(i, 2, "//") == 0) {
            i = src.find('\n', i);
            if (i == std::string::npos) break;
        } else if (src.compare(i, 2, "/*") == 0) {
            i = src.find("*/", i + 2);
            if (i == std::string::npos) break;
            ++i;
        } else if (src[i] == '\'') {
            // A character literal ('"' among them) is skipped whole.
            for (++i; i < src.size() && src[i] != '\''; ++i)
                if (src[i] == '\\') ++i;
        } else if (src[i] == '"') {
            std::string lit;
            for (++i; i < src.size() && src[i] != '"'; ++i) {
                if (src[i] == '\\') lit += src[i++];
                lit += src[i];
            }
            out.push_back(std::move(lit));
        }
    }
    return out;
}

// Whether some installed face has a glyph for c: Qt draws a character the
// chosen face lacks from another face that has it, and only a character no
// face has shows as an empty box.
bool someFaceDraws(char32_t c) {
    static std::map<char32_t, bool> known;
    static const std::vector<QRawFont> faces = [] {
        std::vector<QRawFont> out;
        for (const QString& family : QFontDatabase::families()) {
            QFont f(family);
            f.setPixelSize(16);
            f.setStyleStrategy(QFont::NoFontMerging);
            out.push_back(QRawFont::fromFont(f));
        }
        return out;
    }();
    if (auto it = known.find(c); it != known.end()) return it->second;
    bool found = false;
    for (const QRawFont& face : faces) found = found || (face.isValid() && face.supportsCharacter(uint(c)));
    return known[c] = found;
}

TEST(ScreenTexts, EveryCharacterTheScreensWriteHasAGlyphInAnInstalledFace) {
    ASSERT_FALSE(AppTheme::textFontFamily().isEmpty());
    // This file's own place in the tree gives the sources it checks.
    const std::filesystem::path src = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
    ASSERT_TRUE(std::filesystem::exists(src / "features")) << src;
    std::vector<std::filesystem::path> folders{src / "core" / "screens", src / "core" / "widgets"};
    for (const auto& feature : std::filesystem::directory_iterator(src / "features"))
        for (const char* part : {"screens", "widgets"})
            if (std::filesystem::exists(feature.path() / part)) folders.push_back(feature.path() / part);

    std::set<std::string> boxes;
    int files = 0;
    for (const auto& folder : folders) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name.ends_with("_test.cpp") || !(name.ends_with(".cpp") || name.ends_with(".h"))) continue;
            ++files;
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            for (const std::string& lit : sourceLiterals(text.str())) {
                for (const char32_t c : QString::fromStdString(lit).toUcs4()) {
                    // Variation selectors and joiners draw nothing themselves.
                    if (c < 0x80 || c == 0xFE0F || c == 0x200D) continue;
                    if (!someFaceDraws(c))
                        boxes.insert(std::filesystem::relative(entry.path(), src).string() + ": \"" + lit + "\"");
                }
            }
        }
    }
    EXPECT_GT(files, 100);
    for (const std::string& b : boxes) ADD_FAILURE() << "drawn as an empty box: " << b;
}

}  // namespace
}  // namespace tavrin
