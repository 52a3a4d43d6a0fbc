#pragma once

#include <QAbstractButton>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <string_view>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace tavrin::parametres {

// Numbers typed in the settings: the C form with "." as the only decimal
// mark, the whole text, finite. "19,5", "3x", "" and "inf" give none, so the
// caller keeps its previous value.
// The settings' number fields read and write French numbers: "19,25",
// "50 000", and read the point form too ("19.25"). Anything else gives none.
std::optional<double> parseSettingsDecimal(const QString& text);
std::optional<long long> parseSettingsInteger(const QString& text);
// A decimal setting as its field shows it: grouped thousands, a decimal comma.
QString settingsDecimalText(double value, int decimals);

// The title of a section with its one-line subtitle.
class SectionHeader : public QWidget {
    Q_OBJECT
public:
    SectionHeader(const QString& title, const QString& subtitle, QWidget* parent = nullptr);
};

// The title of a card, after its icon in a small tinted tile.
class ParamCardTitle : public QWidget {
    Q_OBJECT
public:
    ParamCardTitle(const QString& title, std::string_view icon, QWidget* parent = nullptr);
};

// The on/off control of a ParamSwitch: it shows the value it is given and
// asks for the other one when clicked; it does not move by itself.
class ParamSwitchToggle : public QAbstractButton {
    Q_OBJECT
public:
    explicit ParamSwitchToggle(QWidget* parent = nullptr);
    void setValue(bool on);
    bool value() const { return on_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool on_ = false;
};

// A labelled switch row. Without a change action it shows its value and
// cannot be operated.
class ParamSwitch : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString label;
        bool value = false;
        std::function<void(bool)> onChanged{};
        QString description{};
        std::string_view icon{};
    };
    explicit ParamSwitch(Options options, QWidget* parent = nullptr);
    // Redraws with the section's value.
    void setValue(bool on);
    bool value() const;
    ParamSwitchToggle* toggle() const { return toggle_; }

private:
    void updateIconTile();

    Options options_;
    ParamSwitchToggle* toggle_;
    QLabel* iconTile_ = nullptr;
};

// A labelled text field. Every edit reports the whole text; losing the
// keyboard focus commits (Tab, Enter in a single-line field, or a mouse
// press anywhere outside it, which commits before the click acts). A redraw
// with a new value never replaces the text being typed.
class ParamTextInput : public QWidget {
    Q_OBJECT
public:
    enum class Keyboard { text, number, email, multiline };
    struct Options {
        QString label;
        QString value{};
        std::function<void(const QString&)> onChanged{};
        std::function<void()> onCommit{};
        std::optional<Keyboard> keyboard{};
        int lines = 1;
        bool enabled = true;
    };
    explicit ParamTextInput(Options options, QWidget* parent = nullptr);

    void setValue(const QString& value);
    QString text() const;
    // The widget that takes the keyboard: a line edit, or a plain-text edit
    // for several lines.
    QWidget* editor() const;
    bool isMultiLine() const { return plain_ != nullptr; }
    // Stops reporting: a section going away never commits what was typed.
    void detach();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setEditorText(const QString& text);

    Options options_;
    QString shown_;
    QLineEdit* line_ = nullptr;
    QPlainTextEdit* plain_ = nullptr;
    bool settingText_ = false;
};

// A labelled drop-down list of values shown through a label function.
class ParamDropdown : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString label;
        QString description{};
        QString value{};
        QStringList choices{};
        std::function<void(const QString&)> onChanged{};
        std::function<QString(const QString&)> choiceLabel{};
    };
    explicit ParamDropdown(Options options, QWidget* parent = nullptr);
    void setValue(const QString& value);
    void setChoices(const QStringList& choices);
    QComboBox* combo() const { return combo_; }

private:
    void fill();

    Options options_;
    QComboBox* combo_;
};

}  // namespace tavrin::parametres
