#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "platform/number_format.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace tavrin {

class NumberField;

class LumoLookAnimator;


enum class LumoKeyboardType { text, multiline, number, phone, email };
// What a LumoTextField takes from its caller; every field is optional.
struct LumoTextFieldOptions {
    QString text{};  // initial text
    QString hint{};
    std::string prefixIcon{};  // Material icon name
    QString suffixText{};      // the unit after the text ("FCFA", "%")
    std::function<void(const QString&)> onChanged{};
    // Absent: single-line text when maxLines is 1, else multi-line.
    std::optional<LumoKeyboardType> keyboardType{};
    int maxLines = 1;
    std::function<std::optional<QString>(const QString&)> validator{};
    bool autofocus = false;
    // A number field (keyboardType number): what it reads, money when absent.
    std::optional<NumberRule> number{};
};

// The theme's text field: white, rounded 8 px; a 2 px accent border, a small
// shadow and an accent prefix icon while focused. A validator's message is
// shown under the field whenever the text is (re)read, before any edit too.
class LumoTextField : public QWidget {
    Q_OBJECT
public:
    using Options = LumoTextFieldOptions;

    explicit LumoTextField(Options options = {}, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    bool isMultiline() const { return plain_ != nullptr; }
    bool isFocused() const { return focused_; }
    // The validator's current message; empty when valid or without one. A
    // number field's refusal of its text comes first.
    QString errorText() const;
    // A number field's editor, and the number it reads (none when empty
    // or refused); null and none for a text field.
    NumberField* numberEditor() const;
    std::optional<double> number() const;
    // Asks the validator again, for when what it checks against changed
    // elsewhere (a second password field, a chosen type).
    void revalidate() { validate(); }
    // The editor inside: a QLineEdit or, multi-line, a QPlainTextEdit.
    QWidget* editor() const;
    QRect boxRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void textEdited();
    void validate();
    void setFocused(bool focused);

    Options options_;
    QLineEdit* line_ = nullptr;
    QPlainTextEdit* plain_ = nullptr;
    QLabel* prefix_ = nullptr;
    QLabel* error_ = nullptr;
    QWidget* box_ = nullptr;
    LumoLookAnimator* look_;
    bool focused_ = false;
    bool autofocused_ = false;
};

}  // namespace tavrin
