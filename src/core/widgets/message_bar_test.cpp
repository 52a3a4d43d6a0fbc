/*
 * Checks the bar on real windows: where it sits, its colour, its lifetime and its action button.
 * Messages go through the free functions or the bar itself, and the bar is then read through of().
 * Lifetimes run on real timers, so that test waits in the event loop, while positions are checked
 * right after the call that sets them.
 */
#include "core/widgets/message_bar.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <stdexcept>

namespace tavrin {
namespace {

using namespace std::chrono_literals;

TEST(MessageBar, OneBarPerWindowFloatingAtTheBottom) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* deep = new QLabel("contenu");
    layout->addWidget(deep);
    window.resize(1000, 700);
    window.show();
    MessageBar* bar = MessageBar::of(deep);
    // A nested label and the window itself lead to the same bar, because the lookup climbs to the
    // top-level window first.
    EXPECT_EQ(MessageBar::of(&window), bar);
    EXPECT_EQ(bar->parentWidget(), &window);

    showMessage(deep, "Article enregistré", MessageKind::success);
    ASSERT_TRUE(bar->isShowing());
    EXPECT_EQ(bar->text(), "Article enregistré");
    EXPECT_EQ(bar->geometry().bottom(), 700 - 16 - 1);
    // The bar is 640 wide in a 1000 wide window, so it spans 180 to 819 and QRect's integer centre
    // is 499.
    EXPECT_EQ(bar->geometry().center().x(), 500 - 1);

    window.resize(500, 400);
    EXPECT_EQ(bar->geometry().bottom(), 400 - 16 - 1) << "the bar follows the window";
    // At 500 wide the window leaves 500 - 2 * 16 = 468, below the 640 limit, so the bar shrinks.
    EXPECT_LE(bar->width(), 500 - 32);
}

TEST(MessageBar, EachOutcomeHasItsColour) {
    QWidget window;
    window.resize(800, 600);
    window.show();
    struct Case {
        MessageKind kind;
        const char* colour;
    };
    const Case cases[] = {{MessageKind::info, "#1A1A1A"},
                          {MessageKind::success, "#2E7D32"},
                          {MessageKind::failure, "#C62828"},
                          {MessageKind::warning, "#EF6C00"}};
    for (const auto& c : cases) {
        showMessage(&window, "Message", c.kind);
        MessageBar* bar = MessageBar::of(&window);
        const QImage img = bar->grab().toImage();
        // Six pixels from the right edge at mid-height falls within the 16 pixel margin, clear of
        // the text and below the rounded corner, so the pixel is pure background.
        EXPECT_EQ(QColor(img.pixel(img.width() - 6, img.height() / 2)).name().toUpper(), c.colour);
    }
}

TEST(MessageBar, ErrorsReadErreurAndTheMessage) {
    QWidget window;
    window.resize(800, 600);
    window.show();
    // The exception overload prefixes what() and delegates to the string one, so both give the
    // same form and kind.
    showError(&window, std::runtime_error("Stock insuffisant"));
    EXPECT_EQ(MessageBar::of(&window)->text(), "Erreur: Stock insuffisant");
    EXPECT_EQ(MessageBar::of(&window)->kind(), MessageKind::failure);
    showError(&window, QString("Accès refusé"));
    EXPECT_EQ(MessageBar::of(&window)->text(), "Erreur: Accès refusé");
}

TEST(MessageBar, GoesAwayAfterItsDurationAndANewMessageRestartsIt) {
    QWidget window;
    window.resize(800, 600);
    window.show();
    MessageBar* bar = MessageBar::of(&window);
    bar->showMessage("Premier", MessageKind::info, 150ms);
    QTest::qWait(100);
    bar->showMessage("Second", MessageKind::warning, 150ms);
    // This wait ends about 200 ms after the first message, past its 150 ms, but 100 ms into the
    // second. A timer that was not restarted would have hidden the bar by now.
    QTest::qWait(100);
    EXPECT_TRUE(bar->isShowing()) << "the second message has its own duration";
    EXPECT_EQ(bar->text(), "Second");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !bar->isShowing(); }, 1000));
}

TEST(MessageBar, AnActionButtonRunsOnceAndLeavesWithItsMessage) {
    QWidget window;
    window.resize(800, 600);
    window.show();
    MessageBar* bar = MessageBar::of(&window);
    EXPECT_EQ(bar->actionButton(), nullptr);
    int runs = 0;
    // An hour rules out the timer: the click is what takes this message away.
    showMessage(&window, "Facture FAC-2026-00002 créée avec succès", MessageKind::success, std::chrono::hours(1),
                MessageAction{"Voir", [&] {
                                  ++runs;
                                  // The action may show a message of its own.
                                  showMessage(&window, "Ouverture", MessageKind::info);
                              }});
    QPushButton* voir = bar->actionButton();
    ASSERT_NE(voir, nullptr);
    EXPECT_EQ(voir->text(), "Voir");
    EXPECT_TRUE(voir->isVisibleTo(bar));
    QTest::mouseClick(voir, Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(bar->text(), "Ouverture");
    EXPECT_EQ(bar->actionButton(), nullptr) << "a plain message carries no stale action";

    showMessage(&window, "Avec action", MessageKind::success, 1s, MessageAction{"Voir", [&] { ++runs; }});
    // Replacing a message drops its action without running it, so the count stays at 1.
    showMessage(&window, "Sans action");
    EXPECT_EQ(bar->actionButton(), nullptr);
    EXPECT_EQ(runs, 1);
}

// Widgets marked as actions the user needs while a message shows are never
// covered: the bar moves beside them when the width allows, else above them;
// unmarked content is floated over as before.
TEST(MessageBar, StaysClearOfMarkedActions) {
    struct Case {
        const char* what;
        int windowWidth;
        QRect action;  // in the window
        bool marked;
        int left, bottom;  // where the bar lands
    };
    // The bar is 640 wide and its default bottom is 800 - 16 - 1 = 783. On the right, the action
    // ends at x = 409, so the bar starts at 409 + 16 + 1 = 426. In the 800 wide window neither
    // side has room, so the bottom moves to 740 - 16 - 1 = 723. An unmarked or distant action
    // leaves the bar centred at (1280 - 640) / 2 = 320.
    const Case cases[] = {
        {"beside, on the left", 1280, {912, 708, 350, 80}, true, 256, 783},
        {"beside, on the right", 1280, {10, 708, 400, 80}, true, 426, 783},
        {"above when too narrow", 800, {300, 740, 200, 44}, true, 80, 723},
        {"not marked: floated over", 1280, {912, 708, 350, 80}, false, 320, 783},
        {"marked but apart", 1280, {0, 0, 100, 40}, true, 320, 783},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        window.resize(c.windowWidth, 800);
        auto* action = new QPushButton("Encaisser", &window);
        action->setGeometry(c.action);
        action->setProperty("keepClearOfMessages", c.marked);
        // Shown before the message, because placing skips marked widgets that are not visible.
        window.show();
        MessageBar* bar = MessageBar::of(&window);
        bar->showMessage("Veuillez ouvrir la caisse", MessageKind::warning);
        EXPECT_EQ(bar->geometry().left(), c.left);
        EXPECT_EQ(bar->geometry().bottom(), c.bottom);
        EXPECT_EQ(bar->width(), 640);
        // The bar overlaps the action in the unmarked case alone; the marked ones, moved around or
        // apart, stay clear.
        EXPECT_EQ(bar->geometry().intersects(c.action), !c.marked);
    }
}

}  // namespace
}  // namespace tavrin
