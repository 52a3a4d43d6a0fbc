/*
 * Checks the theme by its visible results: the font Qt really picks, the glyphs behind icon names,
 * and pixels sampled from rendered buttons, drop-downs and a painted pattern. The widget tests put
 * the style sheet on a host, lay out and show the widgets, then read colours from a grabbed image.
 * The icon test also works on the list of unresolved names, which outlives a single call, so it
 * removes its own entry again.
 */
#include "core/theme/app_theme.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVariant>

#include <algorithm>

#include "core/theme/material_icons.h"
#include "core/theme/pattern_painter.h"

namespace tavrin {
namespace {

TEST(AppTheme, UsesTheBundledTextFont) {
    // QFontInfo reports the font that was matched, not the one requested, so a fallback to another
    // family fails here.
    EXPECT_EQ(QFontInfo(AppTheme::textFont(14)).family(), "DejaVu Sans");
    EXPECT_EQ(QFontInfo(AppTheme::textFont(14)).pixelSize(), 14);
}

TEST(AppTheme, IconTextIsTheGlyphOfTheName) {
    EXPECT_EQ(AppTheme::iconText("point_of_sale"), QString(QChar(0xf17e)));
    EXPECT_TRUE(AppTheme::iconText("no_such_icon").isEmpty());
    EXPECT_TRUE(AppTheme::icon("no_such_icon", Qt::black).isNull());
    // The miss is noted once, for the check that ends the test run, which
    // this deliberate one must not fail.
    const auto noted = unresolvedIconNames();
    // Both iconText and icon were asked for this name above, yet it may stand in the list only
    // once.
    EXPECT_EQ(std::count(noted.begin(), noted.end(), "no_such_icon"), 1);
    forgetUnresolvedIconName("no_such_icon");
    const auto after = unresolvedIconNames();
    EXPECT_EQ(std::count(after.begin(), after.end(), "no_such_icon"), 0);
    AppTheme::iconText("");
    EXPECT_EQ(unresolvedIconNames().size(), after.size()) << "no icon asked for is no miss";
    const QImage img = AppTheme::icon("home", Qt::black, 24).pixmap(24, 24).toImage();
    bool inked = false;
    for (int y = 0; y < img.height() && !inked; ++y)
        for (int x = 0; x < img.width() && !inked; ++x) inked = qAlpha(img.pixel(x, y)) > 128;
    EXPECT_TRUE(inked) << "the glyph draws nothing";
}

TEST(AppTheme, StyleSheetGivesButtonsTheirVariants) {
    QWidget host;
    host.setStyleSheet(AppTheme::styleSheet());
    host.setAutoFillBackground(true);
    QPalette pal = host.palette();
    pal.setColor(QPalette::Window, Qt::white);
    host.setPalette(pal);
    auto* layout = new QHBoxLayout(&host);
    auto* filled = new QPushButton("Valider");
    auto* outlined = new QPushButton("Annuler");
    // Set before the first show: once a widget is polished, Qt does not re-evaluate style sheet
    // rules on a property by itself.
    outlined->setProperty("variant", "outlined");
    auto* disabled = new QPushButton("Plus tard");
    disabled->setEnabled(false);
    layout->addWidget(filled);
    layout->addWidget(outlined);
    layout->addWidget(disabled);
    host.resize(600, 100);
    host.show();
    const QImage img = host.grab().toImage();
    // Samples 6 px in from the left edge at mid height, clear of the corners and the caption. The
    // geometry is relative to the host, as is the grabbed image.
    auto colourNearEdge = [&](QPushButton* b) {
        const QPoint p = b->geometry().topLeft() + QPoint(6, b->height() / 2);
        return QColor(img.pixel(p)).name().toUpper();
    };
    EXPECT_EQ(colourNearEdge(filled), "#006699");
    EXPECT_EQ(colourNearEdge(outlined), "#FFFFFF");
    EXPECT_EQ(colourNearEdge(disabled), "#F0F0F0");
}

// A drop-down draws its current item, whatever height its row gives it.
TEST(AppTheme, ADropDownDrawsItsCurrentItemAtEveryHeight) {
    // Height 0 stands for no fixed height: the layout then chooses, and that run alone compares
    // the combo with the line edit beside it.
    for (int height : {0, 32, 36, 40, 48}) {
        SCOPED_TRACE(height);
        QWidget host;
        host.setStyleSheet(AppTheme::styleSheet());
        auto* layout = new QHBoxLayout(&host);
        auto* combo = new QComboBox;
        combo->addItems({"Espèces", "Carte bancaire"});
        combo->setCurrentIndex(1);
        if (height > 0) combo->setFixedHeight(height);
        layout->addWidget(combo);
        auto* field = new QLineEdit("Montant");
        layout->addWidget(field);
        host.resize(300, 100);
        host.show();
        const QImage img = combo->grab().toImage();
        int dark = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width() - 30; ++x)
                if (QColor(img.pixel(x, y)).lightness() < 110) ++dark;
        EXPECT_GT(dark, 40) << "combo " << combo->width() << "x" << combo->height();
        if (height == 0) EXPECT_EQ(combo->height(), field->height()) << "as tall as a field beside it";
    }
}

TEST(PatternPainter, DrawsFaintDiscsAtTheirPlaces) {
    QImage img(400, 400, QImage::Format_RGB32);
    img.fill(Qt::black);
    {
        QPainter p(&img);
        PatternPainter::paint(p, img.size());
    }
    auto red = [&](int x, int y) { return qRed(img.pixel(x, y)); };
    // On black, the red channel shows the opacity directly: 255 * 0.05 rounds to 13, and two
    // stacked discs blend to about 25, within 2 of 26.
    const int one = qRound(255 * 0.05);
    EXPECT_NEAR(red(80, 40), one, 1);        // first disc of the left column
    EXPECT_NEAR(red(320, 120), one, 1);      // first disc of the right column
    EXPECT_NEAR(red(80, 160), 2 * one, 2);   // where two left discs overlap
    EXPECT_EQ(red(200, 5), 0);               // between the columns, at the top
    EXPECT_EQ(red(399, 399), 0);
}

}  // namespace
}  // namespace tavrin
