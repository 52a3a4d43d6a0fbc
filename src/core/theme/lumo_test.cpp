/*
 * Tests the shared shadow painting and the components built on it by rendering them into images
 * and reading single pixels. A typical component test shows a widget, sends it hover, mouse or key
 * events, lets the animations settle, then renders and compares colours. The settling matters: a
 * render made earlier catches a blended colour that matches neither state. Flags, signals and
 * texts change at once and are checked without waiting. Sample points are taken from boxRect, as
 * the shadow's room moves the visible box inwards.
 */
#include "core/theme/lumo.h"

#include <gtest/gtest.h>

#include <QAbstractAnimation>
#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include "core/theme/lumo_badge.h"
#include "core/theme/lumo_button.h"
#include "core/theme/lumo_card.h"
#include "core/theme/lumo_text_field.h"

namespace tavrin {
namespace {

// The components' state changes animate; let them settle.
// The animations advance on the event loop's timers: on a loaded machine the
// last frame can come after their nominal length, so the wait goes on until
// none is running.
void lumoSettle() {
    QTest::qWait(Lumo::kAnimationMs + 60);
    // The polling adds up to 250 * 20 ms = 5 s. After that it returns anyway, and the checks that
    // follow see whatever state was reached.
    for (int i = 0; i < 250; ++i) {
        bool running = false;
        for (QWidget* w : QApplication::allWidgets())
            for (auto* a : w->findChildren<QAbstractAnimation*>())
                running = running || a->state() == QAbstractAnimation::Running;
        if (!running) return;
        QTest::qWait(20);
    }
}

// Sends the enter event straight to the widget, so the result does not depend on where the real
// pointer is.
void lumoHover(QWidget* w) {
    QEnterEvent enter(QPointF(w->width() / 2.0, w->height() / 2.0), w->mapToGlobal(QPointF(w->width() / 2.0, 1)),
                      w->mapToGlobal(QPointF(w->width() / 2.0, 1)));
    QApplication::sendEvent(w, &enter);
}

// Renders a widget over white, as a screen would show it.
QImage lumoRender(QWidget* w) {
    QImage img(w->size(), QImage::Format_RGB32);
    img.fill(Qt::white);
    // DrawChildren without DrawWindowBackground keeps the widget's own window background out, so
    // the white fill shows wherever nothing is painted.
    w->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
}

// Gives the colour as "#RRGGBB" in capitals, so that a failed comparison prints readable values.
QString lumoPixel(const QImage& img, QPoint p) { return QColor(img.pixel(p)).name().toUpper(); }

TEST(Lumo, PaintsBothShadowsOfAStyle) {
    // Two hard shadows far apart, so that each one's trace can be told apart.
    const LumoShadowStyle style{LumoShadow{.color = QColor(0, 0, 0, 128), .offset = QPointF(0, 0), .blur = 0},
                                LumoShadow{.color = QColor(0, 0, 0, 128), .offset = QPointF(0, 40), .blur = 0}};
    QImage img(100, 100, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        // The box spans y 10 to 40, so the first shadow lies there and the second at 50 to 80. The
        // box itself is not painted, which leaves the first shadow visible.
        Lumo::paintShadows(p, QRectF(20, 10, 60, 30), 0, style);
    }
    EXPECT_LT(qRed(img.pixel(50, 20)), 200);  // under the box: the first
    EXPECT_LT(qRed(img.pixel(50, 60)), 200);  // below it: only the second
    EXPECT_EQ(qRed(img.pixel(50, 95)), 255);
}

TEST(Lumo, ShadowsFallOffAcrossTheirBlur) {
    const LumoShadow s{.color = QColor(0, 0, 0, 200), .offset = QPointF(0, 0), .blur = 16};
    QImage img(120, 120, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        Lumo::paintShadow(p, QRectF(30, 30, 60, 60), 0, s);
    }
    // Blur 16 makes 8 layers, grown by -7 to 7. All 8 cover the centre, 4 cover the first row of
    // the box and 2 the row 4 px above it, so the three samples must get lighter in this order.
    const int inside = qRed(img.pixel(60, 60));
    const int edge = qRed(img.pixel(60, 30));
    const int out = qRed(img.pixel(60, 26));
    EXPECT_LT(inside, edge);
    EXPECT_LT(edge, out);
    // The outermost layer begins at y 23, so this row stays untouched.
    EXPECT_EQ(qRed(img.pixel(60, 10)), 255);
    EXPECT_EQ(Lumo::shadowReach(s), QMargins(8, 8, 8, 8));
    // Before the cap the sides would be 12, 4, 12 and 20.
    EXPECT_EQ(Lumo::shadowRoom(Lumo::shadowAccent()), QMargins(8, 4, 8, 8));  // capped
}

TEST(LumoCard, HoverAndPressShadeWithoutATapAction) {
    QWidget host;
    auto* card = new LumoCard(new QLabel("Contenu"), {}, &host);
    card->resize(200, 120);
    host.resize(240, 160);
    host.show();
    // Far enough in to clear the border and the 12 px corner curve, yet still in the padding,
    // where the label draws nothing.
    const QPoint inside = card->boxRect().topLeft() + QPoint(6, 6);
    // The medium shadow's wide half reaches 12 px below the box and the small one's 4, so this row
    // tells them apart. It still lies within the 8 px of room under the box.
    const QPoint below = QPoint(card->boxRect().center().x(), card->boxRect().bottom() + 6);
    QImage rest = lumoRender(card);
    EXPECT_EQ(lumoPixel(rest, inside), "#FFFFFF");
    EXPECT_EQ(lumoPixel(rest, below), "#FFFFFF") << "the small shadow does not reach 6 px";

    lumoHover(card);
    lumoSettle();
    QImage hovered = lumoRender(card);
    EXPECT_TRUE(card->isHovered());
    EXPECT_EQ(lumoPixel(hovered, inside), "#F5F5F5");
    EXPECT_LT(qRed(hovered.pixel(below)), 255) << "the medium shadow reaches further";

    QTest::mousePress(card, Qt::LeftButton, {}, card->boxRect().center());
    lumoSettle();
    EXPECT_TRUE(card->isPressed());
    EXPECT_EQ(lumoPixel(lumoRender(card), inside), "#EBEBEB");
    QTest::mouseRelease(card, Qt::LeftButton, {}, card->boxRect().center());
    // The flag drops in the release handler itself, so no settling is needed, unlike for the
    // colours.
    EXPECT_FALSE(card->isPressed());
}

TEST(LumoCard, TapRunsOnACompletedClickOnly) {
    int taps = 0;
    LumoCard card(new QLabel("x"), {.margin = QMargins(10, 10, 10, 10), .onTap = [&] { ++taps; }});
    card.resize(200, 100);
    card.show();
    QTest::mouseClick(&card, Qt::LeftButton, {}, card.boxRect().center());
    EXPECT_EQ(taps, 1);
    // A press in the box that is released outside it must not count as a tap.
    QTest::mousePress(&card, Qt::LeftButton, {}, card.boxRect().center());
    QTest::mouseRelease(&card, Qt::LeftButton, {}, QPoint(2, 2));  // in the margin
    EXPECT_EQ(taps, 1);
    // The margin of 10 is larger than the shadow's room of 8, so it decides where the box begins.
    EXPECT_GE(card.boxRect().left(), 10) << "the margin lies outside the border";
    card.setFocus();
    QTest::keyClick(&card, Qt::Key_Return);
    EXPECT_EQ(taps, 2) << "the keyboard taps it too";
}

TEST(LumoButton, DisabledKeepsItsGreyLookAndIgnoresClicks) {
    struct Case {
        const char* name;
        bool primary;
    };
    for (const Case& c : {Case{"plain", false}, Case{"primary", true}}) {
        QWidget host;
        // No onPressed is given, which is what disables the button.
        auto* b = new LumoButton("Enregistrer", {.isPrimary = c.primary}, &host);
        b->resize(b->sizeHint());
        host.resize(300, 100);
        host.show();
        // Hover and click come before the render, so that a wrong reaction to either would show in
        // the colours.
        lumoHover(b);
        QTest::mouseClick(b, Qt::LeftButton, {}, b->boxRect().center());
        lumoSettle();
        const QImage img = lumoRender(b);
        EXPECT_EQ(lumoPixel(img, b->boxRect().topLeft() + QPoint(4, 4)), "#F0F0F0") << c.name;
        EXPECT_EQ(b->foreground().name().toUpper(), "#8A8A8A") << c.name;
        // No accent shadow: nothing under the box.
        EXPECT_EQ(lumoPixel(img, QPoint(b->boxRect().center().x(), b->boxRect().bottom() + 4)), "#FFFFFF")
            << c.name;
    }
}

TEST(LumoButton, PrimaryShowsItsStatesAndTheAccentShadow) {
    int presses = 0;
    LumoButton b("Valider", {.icon = "check", .onPressed = [&] { ++presses; }, .isPrimary = true});
    b.resize(b.sizeHint());
    b.show();
    // In the left padding at mid height, before the icon begins, so only the surface colour is
    // read.
    const QPoint inBox = b.boxRect().topLeft() + QPoint(4, b.boxRect().height() / 2);
    EXPECT_EQ(lumoPixel(lumoRender(&b), inBox), "#006699");
    const QPoint below(b.boxRect().center().x(), b.boxRect().bottom() + 4);
    // The accent has no red but some blue, so over white its shadow takes more from red than from
    // blue.
    const QColor shadow(lumoRender(&b).pixel(below));
    EXPECT_GT(shadow.blue(), shadow.red()) << "an accent-tinted shadow under the button";

    lumoHover(&b);
    lumoSettle();
    EXPECT_EQ(lumoPixel(lumoRender(&b), inBox), "#007AAA");
    // The hover is still on, so both flags hold while the pressed shade is checked.
    QTest::mousePress(&b, Qt::LeftButton, {}, b.boxRect().center());
    lumoSettle();
    EXPECT_EQ(lumoPixel(lumoRender(&b), inBox), "#005577") << "pressed wins over hovered";
    QTest::mouseRelease(&b, Qt::LeftButton, {}, b.boxRect().center());
    EXPECT_EQ(presses, 1);
    b.setFocus();
    QTest::keyClick(&b, Qt::Key_Space);
    EXPECT_EQ(presses, 2) << "the keyboard presses it too";
}

TEST(LumoButton, CompactAndFullWidthSizes) {
    LumoButton normal("Exporter", {.onPressed = [] {}});
    LumoButton compact("Exporter", {.onPressed = [] {}, .compact = true});
    // The padding per side drops from 24 to 16 across and from 12 to 8 down: 2 * 8 = 16 and 2 * 4
    // = 8.
    EXPECT_EQ(normal.sizeHint().width() - compact.sizeHint().width(), 16);
    EXPECT_EQ(normal.sizeHint().height() - compact.sizeHint().height(), 8);
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    auto* full = new LumoButton("Exporter", {.onPressed = [] {}, .fullWidth = true});
    auto* narrow = new LumoButton("Exporter", {.onPressed = [] {}});
    layout->addWidget(full);
    layout->addWidget(narrow);
    host.resize(500, 200);
    host.show();
    // The expanding policy takes the host's 500 px less the layout margins, while the fixed one
    // stays at its size hint.
    EXPECT_GT(full->width(), 400);
    EXPECT_EQ(narrow->width(), narrow->sizeHint().width());
}

TEST(LumoTextField, LineBreaksOnlyInAMultiLineField) {
    struct Case {
        int maxLines;
        std::optional<LumoKeyboardType> type;
        bool multiline;
    };
    // A given keyboard type decides by itself, whatever maxLines says; without one, more than one
    // line makes the field multi-line. The last case has 3 lines but the text type, and stays
    // single-line.
    const Case cases[] = {{1, std::nullopt, false}, {2, std::nullopt, true}, {1, LumoKeyboardType::multiline, true},
                          {3, LumoKeyboardType::text, false}};
    for (const auto& c : cases) {
        LumoTextField f({.keyboardType = c.type, .maxLines = c.maxLines});
        f.show();
        f.editor()->setFocus();
        QTest::keyClicks(f.editor(), "ab");
        QTest::keyClick(f.editor(), Qt::Key_Return);
        QTest::keyClicks(f.editor(), "c");
        // A single-line field must drop the Return and keep taking keys, hence "abc" rather than
        // "ab".
        EXPECT_EQ(f.text(), c.multiline ? "ab\nc" : "abc") << c.maxLines;
        EXPECT_EQ(f.isMultiline(), c.multiline);
    }
}

TEST(LumoTextField, ValidatorIsAskedAgainWhenWhatItChecksAgainstChanges) {
    QString password = "secret";
    LumoTextField confirm({.text = "secret", .validator = [&](const QString& t) -> std::optional<QString> {
                               if (t != password) return QString("Les mots de passe diffèrent");
                               return std::nullopt;
                           }});
    EXPECT_EQ(confirm.errorText(), "");
    // The validator holds this variable by reference and the field cannot notice the change, so
    // the message stays as it was until revalidate asks again.
    password = "autre";
    confirm.revalidate();
    EXPECT_EQ(confirm.errorText(), "Les mots de passe diffèrent");
}

TEST(LumoTextField, ValidatorShowsItsMessageAtOnceAndOnEveryEdit) {
    QStringList seen;
    LumoTextField f({.hint = "Nom",
                     .onChanged = [&](const QString& t) { seen << t; },
                     .validator = [](const QString& t) -> std::optional<QString> {
                         if (t.isEmpty()) return QString("Champ requis");
                         return std::nullopt;
                     }});
    f.show();
    // The empty text is judged before any edit, so the message is there from the start.
    EXPECT_EQ(f.errorText(), "Champ requis");
    QTest::keyClicks(f.editor(), "Al");
    EXPECT_EQ(f.errorText(), "");
    // One call for each key, and none for the initial text.
    EXPECT_EQ(seen, QStringList({"A", "Al"}));
}

TEST(LumoTextField, FocusBringsTheAccentBorder) {
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    auto* f = new LumoTextField({.prefixIcon = "search", .autofocus = true});
    auto* other = new QLineEdit;
    layout->addWidget(f);
    layout->addWidget(other);
    host.show();
    host.activateWindow();
    // Keyboard focus needs an active window. The test stops here without one, as the focus checks
    // below would fail for an unrelated reason.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    QTest::qWait(20);
    EXPECT_TRUE(f->isFocused()) << "autofocus";
    lumoSettle();
    const QRect box = f->boxRect();
    // The second pixel row of the box: the focused border must cover it fully to give the pure
    // accent.
    const QPoint onBorder(box.center().x(), box.top() + 1);
    EXPECT_EQ(lumoPixel(lumoRender(f), onBorder), "#006699");
    other->setFocus();
    lumoSettle();
    EXPECT_FALSE(f->isFocused());
    EXPECT_NE(lumoPixel(lumoRender(f), onBorder), "#006699");
}

TEST(LumoBadge, DefaultsToTheAccentOnAFaintTint) {
    LumoBadge badge("Actif");
    badge.resize(badge.sizeHint());
    EXPECT_EQ(badge.color().name().toUpper(), "#006699");
    // Column 3 lies in the 10 px of left padding, past the 4 px corner at mid height, so only the
    // tint is read.
    const QColor c(lumoRender(&badge).pixel(3, badge.height() / 2));
    // 12 % of the accent over white.
    EXPECT_NEAR(c.red(), 255 - qRound(0.12 * (255 - 0x00)), 2);
    // 0.12 * 153 rounds to 18, so 237 is expected; the tolerance of 2 takes up rounding in the
    // blend.
    EXPECT_NEAR(c.green(), 255 - qRound(0.12 * (255 - 0x66)), 2);
    LumoBadge withIcon("Actif", {.color = QColor("#C62828"), .icon = "check"});
    // The icon's 14 px and its gap of 6.
    EXPECT_EQ(withIcon.sizeHint().width() - badge.sizeHint().width(), 20);
}

TEST(SettingsLumoCard, OneShadowWhoseStrengthTheCallerSets) {
    settings::LumoCard plain(new QLabel("Section"));
    settings::LumoCard strong(new QLabel("Section"), 40.0);
    for (auto* c : {&plain, &strong}) {
        c->resize(300, 150);
        c->show();
    }
    // Reads 3 px below the last row of the box, inside the room both cards keep there: 6 px for
    // the plain one, 8 for the strong one.
    auto under = [](settings::LumoCard& c) {
        return qRed(lumoRender(&c).pixel(c.boxRect().center().x(), c.boxRect().bottom() + 3));
    };
    // The plain card's shadow is black at 3 %, the strong one's at 40 %, so the strong one must be
    // darker at the same distance.
    EXPECT_GT(under(plain), under(strong));
    EXPECT_LT(under(strong), 250);
    EXPECT_EQ(lumoPixel(lumoRender(&plain), plain.boxRect().center()), "#FFFFFF");
}

}  // namespace
}  // namespace tavrin
