/*
 * Exercises the number parsing and formatting as plain functions, then drives the text field,
 * switch and drop-down as live widgets through simulated keys and clicks. Values go in through
 * setValue and come back through callbacks, and the tests hold the two directions apart: a redraw
 * must not report, and a click on the switch must not change its value. The text field fixture
 * lets callbacks append to shared vectors, so comparing a whole vector checks the number and the
 * order of commits and clicks at once.
 */
#include "features/parametres/widgets/param_controls.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tavrin::parametres {
namespace {

// The settings' fields read a number as a French user types it (grouped
// thousands, a decimal comma) and the point form; one decimal mark at most.
TEST(ParamNumbers, FrenchAndPointFormsRead) {
    // Both parsers run on the same text because their answers differ: "19.5" is a decimal but no
    // integer, while "50 000,00" written with a narrow space is 50000 for both. An empty optional
    // means the text must be refused.
    struct Case {
        const char* text;
        std::optional<double> decimal;
        std::optional<long long> integer;
    };
    // A plain, a no-break and a narrow no-break space all pass as group marks. "132.000" must be
    // refused outright, read neither as 132 nor as 132000, and "1e400" lies beyond the range of a
    // double.
    const Case cases[] = {
        {"19.5", 19.5, std::nullopt}, {"19,25", 19.25, std::nullopt}, {"3x", std::nullopt, std::nullopt},
        {"3", 3.0, 3},                {"-4", -4.0, -4},                {"", std::nullopt, std::nullopt},
        {"inf", std::nullopt, std::nullopt}, {"nan", std::nullopt, std::nullopt}, {"1e400", std::nullopt, std::nullopt},
        {" 3", 3.0, 3},               {"0", 0.0, 0},                   {"50 000", 50000.0, 50000},
        {"50\u202F000,00", 50000.0, 50000}, {"1\u00A0234", 1234.0, 1234}, {"132.000", std::nullopt, std::nullopt},
        {"1.234,5", std::nullopt, std::nullopt}, {"1,2,3", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseSettingsDecimal(QString::fromUtf8(c.text)), c.decimal) << c.text;
        EXPECT_EQ(parseSettingsInteger(QString::fromUtf8(c.text)), c.integer) << c.text;
    }
    const QString g = QString::fromUtf8("\u202F");
    EXPECT_EQ(settingsDecimalText(19.25, 2), "19,25");
    EXPECT_EQ(settingsDecimalText(50000, 2), "50" + g + "000,00");
    EXPECT_EQ(settingsDecimalText(0, 2), "0,00");
    // The three decimals asked for match the value's own three, so the text loses nothing and an
    // exact comparison can hold.
    EXPECT_EQ(parseSettingsDecimal(settingsDecimalText(1234567.891, 3)), 1234567.891) << "what a field shows reads back";
}

// A window with a field and a plain label that takes no focus, like a
// sidebar row, recording what happens in order.
class ParamTextInputTest : public ::testing::Test {
protected:
    // A QLabel has no focus policy by default, so pressing it does not move the keyboard focus.
    // Any commit logged before its "click" therefore comes from the field noticing the press.
    class PressRecorder : public QLabel {
    public:
        PressRecorder(std::vector<std::string>& log) : QLabel("ligne"), log_(log) {}

    protected:
        void mousePressEvent(QMouseEvent*) override { log_.push_back("click"); }

    private:
        // Held by reference, so that label and fields write into one log and their relative order
        // can be read from it.
        std::vector<std::string>& log_;
    };

    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        input = new ParamTextInput({.label = "Délai",
                                    .value = "15",
                                    .onChanged = [this](const QString& t) { changes.push_back(t.toStdString()); },
                                    .onCommit = [this] { log.push_back("commit"); }});
        // No onChanged here: reporting edits is optional. Asking for 3 lines makes editor() a
        // QPlainTextEdit.
        multi = new ParamTextInput({.label = "Adresse", .value = "", .onCommit = [this] { log.push_back("commit multi"); },
                                    .lines = 3});
        other = new PressRecorder(log);
        // Adding a widget to the layout makes it a child of window, which then deletes it; the raw
        // pointers of the fixture own nothing.
        layout->addWidget(input);
        layout->addWidget(multi);
        layout->addWidget(other);
        window.resize(400, 300);
        window.show();
        window.activateWindow();
        // Qt gives the keyboard focus only inside an active window. Without this wait, setFocus
        // might send no focus events and the commit checks would mean nothing; a failure here
        // skips the test body.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // The cast holds because input is built with the default of one line; multi needs a cast to
    // QPlainTextEdit instead.
    QLineEdit* line() const { return static_cast<QLineEdit*>(input->editor()); }
    void focusAndType(const char* text) {
        // setFocus without a reason selects nothing, so the keys are added after the existing
        // text: typing "0" after "15" gives "150".
        line()->setFocus();
        QTest::keyClicks(line(), text);
    }

    // The logs outlive the window, whose end may still move the focus.
    std::vector<std::string> changes;
    std::vector<std::string> log;
    // Members are destroyed in reverse order, so window and its child widgets go first, while both
    // vectors can still take what the callbacks push.
    QWidget window;
    ParamTextInput* input = nullptr;
    ParamTextInput* multi = nullptr;
    QLabel* other = nullptr;
};

TEST_F(ParamTextInputTest, ARedrawNeverReplacesTextBeingTyped) {
    focusAndType("0");
    EXPECT_EQ(changes, (std::vector<std::string>{"150"})) << "each edit reports the whole text";
    // The refused "99" still counts as the last value given. That is why the second "99", sent
    // once the focus is gone, leaves "150" in place, and only a different value such as "42"
    // replaces it.
    input->setValue("99");
    EXPECT_EQ(line()->text(), "150");
    line()->clearFocus();
    input->setValue("99");
    EXPECT_EQ(line()->text(), "150") << "the same value again changes nothing";
    input->setValue("42");
    EXPECT_EQ(line()->text(), "42");
    EXPECT_EQ(changes.size(), 1u) << "a redraw is no edit";
}

TEST_F(ParamTextInputTest, EnterCommitsASingleLineFieldOnly) {
    focusAndType("5");
    QTest::keyClick(line(), Qt::Key_Return);
    EXPECT_EQ(log, (std::vector<std::string>{"commit"}));
    // Enter also gives up the focus, which is itself a reason to commit. The log above must still
    // hold a single "commit", not one for the key and one for the focus.
    EXPECT_FALSE(line()->hasFocus());

    auto* plain = static_cast<QPlainTextEdit*>(multi->editor());
    plain->setFocus();
    QTest::keyClicks(plain, "a");
    QTest::keyClick(plain, Qt::Key_Return);
    QTest::keyClicks(plain, "b");
    EXPECT_EQ(plain->toPlainText(), "a\nb");
    EXPECT_EQ(log, (std::vector<std::string>{"commit"})) << "Enter adds a line";
    // A QPlainTextEdit inserts a tab character by default; here Tab has to leave the field and so
    // commit.
    QTest::keyClick(plain, Qt::Key_Tab);
    EXPECT_EQ(log, (std::vector<std::string>{"commit", "commit multi"}));
}

TEST_F(ParamTextInputTest, APressOutsideCommitsBeforeTheClickActs) {
    focusAndType("7");
    QTest::mouseClick(other, Qt::LeftButton);
    EXPECT_EQ(log, (std::vector<std::string>{"commit", "click"}));
    // The first press already took the focus from the field, so this one adds a "click" alone.
    QTest::mouseClick(other, Qt::LeftButton);
    EXPECT_EQ(log, (std::vector<std::string>{"commit", "click", "click"})) << "nothing left to commit";

    // A press inside the field keeps it editing.
    line()->setFocus();
    QTest::mouseClick(line(), Qt::LeftButton);
    EXPECT_TRUE(line()->hasFocus());
}

TEST(ParamTextInputDisabled, CanNeitherTakeTheFocusNorCommit) {
    // Declared before window because the commit callback refers to it and the widgets must be gone
    // first.
    int commits = 0;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* input = new ParamTextInput({.label = "Fixe", .value = "x", .onCommit = [&] { ++commits; }, .enabled = false});
    layout->addWidget(input);
    window.show();
    // Qt gives no focus to a disabled widget, so there is no later focus loss that could commit
    // either.
    input->editor()->setFocus();
    QTest::keyClicks(input->editor(), "abc");
    EXPECT_EQ(input->text(), "x");
    EXPECT_EQ(commits, 0);
}

TEST(ParamSwitchAndDropdown, ShowTheSectionsValueAndAskForChanges) {
    std::vector<bool> asked;
    ParamSwitch operable({.label = "Verrouillage", .value = true, .onChanged = [&](bool v) { asked.push_back(v); }});
    // The value is true, so the click asks for false, and value() stays true until setValue is
    // called.
    QTest::mouseClick(operable.toggle(), Qt::LeftButton);
    EXPECT_EQ(asked, std::vector<bool>{false});
    EXPECT_TRUE(operable.value()) << "it moves when the section redraws it";
    operable.setValue(false);
    EXPECT_FALSE(operable.value());

    // Without onChanged the toggle is disabled but still shows its value.
    ParamSwitch inert({.label = "Lecture seule", .value = true});
    EXPECT_FALSE(inert.toggle()->isEnabled());
    EXPECT_TRUE(inert.value());

    std::vector<std::string> picked;
    ParamDropdown list({.label = "Imprimante",
                        .value = "b",
                        .choices = {"a", "b"},
                        .onChanged = [&](const QString& v) { picked.push_back(v.toStdString()); },
                        .choiceLabel = [](const QString& v) { return "Imprimante " + v.toUpper(); }});
    EXPECT_EQ(list.combo()->currentText(), "Imprimante B");
    // QComboBox emits activated when a user picks an entry. Emitting it by hand stands for that
    // pick without opening the list and does not move the current entry. Index 0 must report the
    // raw value "a", not its label.
    emit list.combo()->activated(0);
    EXPECT_EQ(picked, std::vector<std::string>{"a"});
    list.setValue("a");
    EXPECT_EQ(list.combo()->currentText(), "Imprimante A");
}

}  // namespace
}  // namespace tavrin::parametres
