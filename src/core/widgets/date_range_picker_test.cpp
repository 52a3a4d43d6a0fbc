#include "core/widgets/date_range_picker.h"

#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/widgets/amount_validator.h"

namespace tavrin {
namespace {

TEST(DateRangePicker, KeepsThePeriodWithinTheBoundsAndInOrder) {
    DateRangePicker picker({.firstDate = QDate(2025, 1, 1), .lastDate = QDate(2026, 12, 18),
                            .initial = DateRange{QDate(2026, 11, 17), QDate(2026, 12, 17)}});
    EXPECT_EQ(picker.startCalendar()->locale().language(), QLocale::French);
    EXPECT_EQ(picker.startCalendar()->minimumDate(), QDate(2025, 1, 1));
    EXPECT_EQ(picker.endCalendar()->maximumDate(), QDate(2026, 12, 18));
    EXPECT_EQ(picker.findChild<QLabel*>("rangeSummary")->text(), QString::fromUtf8("17/11/2026 – 17/12/2026"));

    // Moving the first day past the last carries the last day along.
    picker.startCalendar()->setSelectedDate(QDate(2026, 12, 18));
    EXPECT_EQ(picker.range(), (DateRange{QDate(2026, 12, 18), QDate(2026, 12, 18)}));
    // The last day is still 18/12 after this move, so the end calendar accepts 05/12 in the next
    // step: its minimum is now 01/12.
    picker.startCalendar()->setSelectedDate(QDate(2026, 12, 1));
    picker.endCalendar()->setSelectedDate(QDate(2026, 12, 5));
    EXPECT_EQ(picker.range(), (DateRange{QDate(2026, 12, 1), QDate(2026, 12, 5)}));
    EXPECT_EQ(picker.endCalendar()->minimumDate(), QDate(2026, 12, 1)) << "the last day cannot precede the first";

    // Both ends lie outside the bounds, so each is clamped to the nearer one.
    picker.setRange({QDate(2019, 5, 1), QDate(2030, 1, 1)});
    EXPECT_EQ(picker.range(), (DateRange{QDate(2025, 1, 1), QDate(2026, 12, 18)}));
    // Widening the lower bound does not bring back the 2019 day asked for earlier, because only
    // the clamped period is stored. The end is cut from 18/12 to 01/12.
    picker.setBounds(QDate(2020, 1, 1), QDate(2026, 12, 1));
    EXPECT_EQ(picker.range(), (DateRange{QDate(2025, 1, 1), QDate(2026, 12, 1)}));
}

TEST(DateRangePicker, ConfirmGivesThePeriodAndCancelGivesNone) {
    const DateRangePicker::Options options{.firstDate = QDate(2020, 1, 1), .lastDate = QDate(2026, 12, 18)};
    QDate seenFirst;
    DateRangePicker::setAnswerForTests([&](DateRangePicker& p) -> std::optional<DateRange> {
        seenFirst = p.firstDate();
        EXPECT_EQ(p.range(), (DateRange{QDate(2026, 12, 18), QDate(2026, 12, 18)})) << "no initial: the last day";
        p.setRange({QDate(2026, 3, 2), QDate(2026, 3, 8)});
        // click() runs the connected accept() before it returns, so result() can be read on the
        // next line although exec() never ran.
        p.findChild<QPushButton*>("confirmButton")->click();
        return p.result() == QDialog::Accepted ? std::optional(p.range()) : std::nullopt;
    });
    EXPECT_EQ(DateRangePicker::pick(nullptr, options), (DateRange{QDate(2026, 3, 2), QDate(2026, 3, 8)}));
    EXPECT_EQ(seenFirst, QDate(2020, 1, 1));
    // Each pick() builds a new picker, so the period set by the first answer does not carry over.
    DateRangePicker::setAnswerForTests([](DateRangePicker& p) -> std::optional<DateRange> {
        p.findChild<QPushButton*>("cancelButton")->click();
        return p.result() == QDialog::Accepted ? std::optional(p.range()) : std::nullopt;
    });
    EXPECT_EQ(DateRangePicker::pick(nullptr, options), std::nullopt);
    // Clearing the static matters because a later pick() in this process would otherwise still
    // call this answer.
    DateRangePicker::setAnswerForTests({});
}

}  // namespace
}  // namespace tavrin
