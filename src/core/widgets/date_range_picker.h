#pragma once

#include <QColor>
#include <QDate>
#include <QDialog>

#include <functional>
#include <optional>

class QCalendarWidget;
class QLabel;
class QPushButton;

namespace tavrin {

// A period of whole days, both ends included.
struct DateRange {
    QDate start;
    QDate end;
    bool operator==(const DateRange&) const = default;
};

// The period picker the lists share: two calendars in French, the first
// day on the left and the last on the right, within the bounds the caller
// gives. The last day never precedes the first: moving the first day past
// it moves it along.
class DateRangePicker : public QDialog {
    Q_OBJECT
public:
    struct Options {
        QDate firstDate{};  // first selectable day
        QDate lastDate{};   // last selectable day
        std::optional<DateRange> initial{};  // none: the last day alone
        QString title = QStringLiteral("Choisir une période");
        // The colour of the summary, the selected days and the confirm
        // button; none keeps the theme's primary colour.
        std::optional<QColor> accent{};
    };

    explicit DateRangePicker(Options options, QWidget* parent = nullptr);

    void setBounds(QDate firstDate, QDate lastDate);
    QDate firstDate() const { return options_.firstDate; }
    QDate lastDate() const { return options_.lastDate; }
    // Kept within the bounds and in order.
    void setRange(const DateRange& range);
    DateRange range() const { return range_; }

    QCalendarWidget* startCalendar() const { return start_; }
    QCalendarWidget* endCalendar() const { return end_; }

    // Shows the picker and waits: the confirmed period, or none when cancelled.
    static std::optional<DateRange> pick(QWidget* parent, const Options& options);
    // Tests stand in for the user: pick() builds the picker and hands it to
    // the answer instead of showing it. An empty function restores the dialog.
    using Answer = std::function<std::optional<DateRange>(DateRangePicker&)>;
    static void setAnswerForTests(Answer answer);

private:
    void applyToCalendars();

    Options options_;
    DateRange range_;
    QCalendarWidget* start_;
    QCalendarWidget* end_;
    QLabel* summary_;
    QPushButton* confirm_;
};

}  // namespace tavrin
