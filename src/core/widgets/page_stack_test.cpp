/*
 * Drives a real, shown PageStack and checks its return values, its depth and the notices its pages
 * get. Probe pages write each notice to one shared log, so the tests compare order as well as
 * content, and a counter stands for the exit action. Deletions are deferred, so a test delivers
 * the pending DeferredDelete events itself before it looks at a QPointer.
 */
#include "core/widgets/page_stack.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QTest>

namespace tavrin {
namespace {

// A page that records what the stack told it.
class PageStackProbePage : public QLabel, public PageStackAware {
public:
    PageStackProbePage(const QString& name, QStringList* log) : QLabel(name), log_(log) {}
    void pageCovered() override { *log_ << text() + " covered"; }
    void pageShownAgain() override { *log_ << text() + " shown"; }

private:
    QStringList* log_;
};

struct PageStackFixture : ::testing::Test {
    QStringList log;
    int exits = 0;
    // Declared after log and exits, which its page and its exit action use: the stack is built
    // after them and destroyed before them.
    PageStack stack{new PageStackProbePage("home", &log), [this] { ++exits; }};
    QWidget* page(const char* name) { return new PageStackProbePage(name, &log); }
    void SetUp() override {
        stack.resize(800, 600);
        // isVisible() is true only when every ancestor is shown, so the checks on it need the
        // stack itself on screen.
        stack.show();
    }
};

TEST_F(PageStackFixture, TheFirstPageRefusesThePopAndRunsTheExitAction) {
    EXPECT_FALSE(stack.canGoBack());
    EXPECT_FALSE(stack.pop());
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(stack.depth(), 1);
    EXPECT_TRUE(stack.top()->isVisible());
}

TEST_F(PageStackFixture, PagesAreToldWhenCoveredAndShownAgain) {
    stack.push(page("list"));
    stack.push(page("detail"));
    // Each push tells only the page directly below: "home" gets no second notice when "detail"
    // covers "list".
    EXPECT_EQ(log, QStringList({"home covered", "list covered"}));
    EXPECT_TRUE(stack.canGoBack());
    QPointer<QWidget> detail = stack.top();
    ASSERT_TRUE(stack.pop());
    EXPECT_EQ(log.back(), "list shown");
    EXPECT_TRUE(stack.top()->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(detail.isNull()) << "a popped page is deleted";
    ASSERT_TRUE(stack.pop());
    EXPECT_EQ(log.back(), "home shown");
    EXPECT_FALSE(stack.pop());
    EXPECT_EQ(exits, 1);
}

TEST_F(PageStackFixture, ReplaceSwapsTheTopWithoutNoticesAndTheNewFirstPageStaysFirst) {
    stack.push(page("login"));
    // Drops the "home covered" entry left by the push, so an empty log proves that replace was
    // silent.
    log.clear();
    stack.replace(page("shell"));
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(stack.depth(), 2);
    EXPECT_EQ(static_cast<QLabel*>(stack.top())->text(), "shell");

    // Plain labels are not PageStackAware, so the cast in the notices gives null and only the
    // signals go out. This stack counts into the same exits, still 0 here.
    PageStack root(new QLabel("init"), [this] { ++exits; });
    root.replace(new QLabel("login"));
    EXPECT_EQ(root.depth(), 1);
    EXPECT_FALSE(root.pop());
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(static_cast<QLabel*>(root.top())->text(), "login");
}

TEST_F(PageStackFixture, DialogsOpenAboveEveryPageAndCloseFirst) {
    stack.push(page("list"));
    log.clear();
    auto* dialog = new QDialog;
    QPointer<QDialog> guard = dialog;
    int rejected = 0;
    QObject::connect(dialog, &QDialog::rejected, [&] { ++rejected; });
    stack.openDialog(dialog);
    ASSERT_TRUE(dialog->isVisible());
    // The stack has no parent, so window() is the stack itself.
    EXPECT_EQ(dialog->parentWidget(), stack.window());
    EXPECT_TRUE(dialog->isModal() || dialog->windowModality() != Qt::NonModal);
    EXPECT_EQ(stack.topDialog(), dialog);
    EXPECT_TRUE(log.isEmpty()) << "the page stays on display under a dialog";

    ASSERT_TRUE(stack.pop());
    EXPECT_EQ(rejected, 1);
    EXPECT_EQ(stack.depth(), 2) << "the dialog closed, not the page";
    // True before the deferred delete has run: reject() hides the dialog and takes it off the list
    // at once.
    EXPECT_EQ(stack.topDialog(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

}  // namespace
}  // namespace tavrin
