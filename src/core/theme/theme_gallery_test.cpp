// All theme components side by side on one page, as the screens show them.
// With TAVRIN_SCREENSHOT_DIR set (run under Xvfb with the xcb platform), the
// page is saved there as theme_components.png for a look by eye.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include "core/theme/app_theme.h"
#include "core/theme/lumo_badge.h"
#include "core/theme/lumo_button.h"
#include "core/theme/lumo_card.h"
#include "core/theme/lumo_text_field.h"
#include "core/theme/pattern_painter.h"
#include "core/widgets/message_bar.h"

namespace tavrin {
namespace {

// Painted by hand with no style sheet of its own, so what the test later samples in the brand row
// comes from paintEvent alone.
class ThemeGalleryBrandPanel : public QWidget {
protected:
    // The order matters: the opaque fill covers the whole widget, the pattern goes over it and the
    // name comes last, so a later step is never hidden by an earlier one.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor::fromRgba(AppTheme::primary));
        PatternPainter::paint(p, size());
        p.setPen(Qt::white);
        p.setFont(AppTheme::textFont(28, QFont::Bold));
        p.drawText(rect(), Qt::AlignCenter, "TavrinERP");
    }
};

TEST(ThemeGallery, RendersEveryComponent) {
    QWidget page;
    // This name has to match the id selector in the next statement. The selector keeps the grey to
    // the page itself, while the rest of the sheet, set on the page, reaches all its descendants.
    page.setObjectName("themeGallery");
    page.setStyleSheet(AppTheme::styleSheet() + "QWidget#themeGallery { background: #F4F6FA; }");
    auto* grid = new QGridLayout(&page);
    grid->setContentsMargins(24, 24, 24, 24);
    grid->setSpacing(16);

    auto* bar = new QWidget;
    bar->setProperty("appBar", true);
    // Makes the plain container paint a background given by a style sheet. The bar starts at the
    // grid's margin (24, 24), so the pixel read later at (40, 30) lies 16 pixels right of and 6
    // below its corner.
    bar->setAttribute(Qt::WA_StyledBackground);
    auto* barLayout = new QHBoxLayout(bar);
    auto* title = new QLabel("Catalogue");
    title->setProperty("appBarTitle", true);
    barLayout->addWidget(title);
    grid->addWidget(bar, 0, 0, 1, 3);

    auto* cardBody = new QLabel("Carte interactive\nsurvol et appui");
    grid->addWidget(new LumoCard(cardBody, {.onTap = [] {}}), 1, 0);
    auto* hovered = new LumoCard(new QLabel("Carte survolée"), {});
    // Kept in a variable because this card is sent an enter event once the page is on screen.
    grid->addWidget(hovered, 1, 1);
    grid->addWidget(new settings::LumoCard(new QLabel("Carte des paramètres")), 1, 2);

    auto* buttons = new QWidget;
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->addWidget(new LumoButton("Enregistrer", {.icon = "save", .onPressed = [] {}, .isPrimary = true}));
    buttonRow->addWidget(new LumoButton("Annuler", {.onPressed = [] {}}));
    // The one button of the page built without an onPressed, beside others that all have one.
    buttonRow->addWidget(new LumoButton("Indisponible", {.isPrimary = true}));
    buttonRow->addWidget(new LumoButton("Compact", {.icon = "add", .onPressed = [] {}, .compact = true}));
    grid->addWidget(buttons, 2, 0, 1, 3);
    grid->addWidget(new LumoButton("Pleine largeur", {.onPressed = [] {}, .isPrimary = true, .fullWidth = true}),
                    3, 0, 1, 3);

    auto* focused = new LumoTextField({.hint = "Rechercher un article", .prefixIcon = "search"});
    grid->addWidget(focused, 4, 0);
    grid->addWidget(new LumoTextField({.hint = "Nom du client",
                                       .prefixIcon = "person_outlined",
                                       .validator = [](const QString& t) -> std::optional<QString> {
                                           // The validator returns a message for an empty text and
                                           // nullopt for an accepted one: "" gives the message,
                                           // "Awa" gives nullopt.
                                           if (t.isEmpty()) return QString("Le nom est obligatoire");
                                           return std::nullopt;
                                       }}),
                    4, 1);
    grid->addWidget(new LumoTextField({.text = "Deux lignes\nde notes", .maxLines = 2}), 4, 2);

    auto* badges = new QWidget;
    auto* badgeRow = new QHBoxLayout(badges);
    badgeRow->addWidget(new LumoBadge("Actif"));
    badgeRow->addWidget(new LumoBadge("Payée", {.color = QColor::fromRgba(AppTheme::success), .icon = "check_circle"}));
    badgeRow->addWidget(new LumoBadge("Rupture", {.color = QColor::fromRgba(AppTheme::failure), .icon = "warning"}));
    badgeRow->addStretch();
    grid->addWidget(badges, 5, 0, 1, 2);

    auto* plain = new QWidget;
    auto* plainRow = new QHBoxLayout(plain);
    plainRow->addWidget(new QLineEdit("Champ standard"));
    auto* outlined = new QPushButton("Contour");
    outlined->setProperty("variant", "outlined");
    plainRow->addWidget(outlined);
    auto* check = new QCheckBox("Case à cocher");
    check->setChecked(true);
    plainRow->addWidget(check);
    grid->addWidget(plain, 5, 2);

    auto* brand = new ThemeGalleryBrandPanel;
    // The panel has no layout and no size hint to claim space with, so this minimum is what
    // guarantees its row 220 pixels.
    brand->setMinimumHeight(220);
    grid->addWidget(brand, 6, 0, 1, 3);

    // The size the image is checked against below. A grab is scaled by the device pixel ratio, so
    // the test expects a ratio of 1: at 2 the image would be 2560 by 1600.
    page.resize(1280, 800);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // No real pointer is moved: the event is delivered straight to the card. sendEvent is
    // synchronous and takes no ownership, so an event on the stack is enough.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QApplication::sendEvent(hovered, &enter);
    focused->editor()->setFocus();
    showMessage(&page, "Erreur: Stock insuffisant", MessageKind::failure);
    // Runs the event loop for 300 ms, so that repaints queued by the hover, the focus and the
    // message are handled before the grab.
    QTest::qWait(300);

    const QImage shot = page.grab().toImage();
    // Stops the test here on a mismatch, since the pixel positions below only mean something at
    // this size.
    ASSERT_EQ(shot.size(), QSize(1280, 800));
    // Something of each kind: the app bar's accent at the top, the brand panel below.
    EXPECT_EQ(QColor(shot.pixel(40, 30)).name().toUpper(), "#006699");
    // Samples the middle of the panel: 640 is half of 1280, and the panel's geometry is in page
    // coordinates because it is the page's direct child. QColor::name() gives lower case, hence
    // the lower-case literal.
    EXPECT_NE(QColor(shot.pixel(640, brand->geometry().center().y())).name(), "#f4f6fa");

    // An unset variable and an empty one both give an empty array, and then nothing is written to
    // disk.
    const QByteArray dir = qgetenv("TAVRIN_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(dir));
        ASSERT_TRUE(shot.save(QString::fromLocal8Bit(dir) + "/theme_components.png"));
    }
}

}  // namespace
}  // namespace tavrin
