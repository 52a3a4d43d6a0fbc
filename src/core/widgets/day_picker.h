#pragma once

#include <QDate>
#include <QDialog>

#include <functional>
#include <optional>

class QCalendarWidget;

namespace tavrin {

// One day chosen on a French calendar within the caller's bounds. A held
// day outside them opens on the nearest bound.
class DayPicker : public QDialog {
    Q_OBJECT
public:
    struct Options {
        QDate firstDate{};  // first selectable day
        QDate lastDate{};   // last selectable day
        QDate initial{};    // invalid: today
        QString title = QStringLiteral("Choisir une date");
    };

    explicit DayPicker(Options options, QWidget* parent = nullptr);
    QCalendarWidget* calendar() const { return calendar_; }
    QDate selectedDate() const;

    // Shows the picker and waits: the chosen day, or none when cancelled.
    static std::optional<QDate> pick(QWidget* parent, const Options& options);
    // Tests stand in for the user: pick() builds the picker and hands it to
    // the answer instead of showing it. An empty function restores the dialog.
    using Answer = std::function<std::optional<QDate>(DayPicker&)>;
    static void setAnswerForTests(Answer answer);

private:
    QCalendarWidget* calendar_;
};

}  // namespace tavrin
