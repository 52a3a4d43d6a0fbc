#pragma once

#include <QDate>
#include <QDialog>

#include <functional>
#include <optional>

class QCalendarWidget;

namespace tavrin {

// One day picked on a French calendar, within the bounds the caller gives.
class DayPicker : public QDialog {
    Q_OBJECT
public:
    struct Options {
        QDate initial{};    // none: today
        QDate firstDate{};  // first selectable day
        QDate lastDate{};   // last selectable day
        QString title = QStringLiteral("Choisir une date");
    };
    explicit DayPicker(Options options, QWidget* parent = nullptr);

    QCalendarWidget* calendar() const { return calendar_; }
    QDate selected() const;

    // Shows the picker and waits: the confirmed day, or none when cancelled.
    static std::optional<QDate> pick(QWidget* parent, const Options& options);
    // Tests stand in for the user: pick() hands the built picker to the
    // answer instead of showing it. An empty function restores the dialog.
    using Answer = std::function<std::optional<QDate>(DayPicker&)>;
    static void setAnswerForTests(Answer answer);

private:
    QCalendarWidget* calendar_;
};

}  // namespace tavrin
