/*
 * Keeps two calendars, a summary line and one stored period in step inside a dialog. A click on
 * either calendar, a call from outside and a change of bounds lead to setRange(), which clamps and
 * orders the period, stores it in range_ and lets applyToCalendars() write it back to the widgets
 * with their signals blocked. pick() runs the dialog and returns the period once confirmed, unless
 * a function held in a static shared by the whole process answers in its place.
 */
#include "core/widgets/date_range_picker.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

#include "core/theme/app_theme.h"

namespace tavrin {

namespace {

// Returns a reference to a static built on the first call, so setAnswerForTests() writes the same
// object that pick() reads.
DateRangePicker::Answer& rangePickerAnswer() {
    static DateRangePicker::Answer answer;
    return answer;
}

QCalendarWidget* frenchCalendar(const char* name) {
    auto* c = new QCalendarWidget;
    c->setObjectName(name);
    c->setLocale(QLocale(QLocale::French, QLocale::France));
    c->setFirstDayOfWeek(Qt::Monday);
    c->setGridVisible(false);
    c->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    return c;
}

QString rangeDayText(QDate d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

}  // namespace

DateRangePicker::DateRangePicker(Options options, QWidget* parent) : QDialog(parent), options_(std::move(options)) {
    setObjectName("DateRangePicker");
    setWindowTitle(options_.title);
    if (!options_.firstDate.isValid()) options_.firstDate = QDate(2000, 1, 1);
    if (!options_.lastDate.isValid()) options_.lastDate = QDate::currentDate();
    // setRange() hands these bounds to std::clamp, which requires the lower one not to exceed the
    // upper. Bounds of 10/06 and 01/06 therefore become the single day 10/06.
    if (options_.lastDate < options_.firstDate) options_.lastDate = options_.firstDate;

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(20, 16, 20, 16);
    root->setSpacing(12);
    auto* title = new QLabel(options_.title);
    title->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: bold;"));
    root->addWidget(title);
    summary_ = new QLabel;
    summary_->setObjectName("rangeSummary");
    const QColor accent = options_.accent.value_or(QColor(AppTheme::primary));
    summary_->setStyleSheet(QStringLiteral("font-size: 14px; color: %1;").arg(accent.name()));
    root->addWidget(summary_);

    auto* calendars = new QHBoxLayout;
    calendars->setSpacing(16);
    start_ = frenchCalendar("startCalendar");
    end_ = frenchCalendar("endCalendar");
    for (auto [calendar, label] : {std::pair{start_, "Du"}, std::pair{end_, "Au"}}) {
        auto* column = new QVBoxLayout;
        auto* l = new QLabel(QString::fromUtf8(label));
        l->setStyleSheet(QStringLiteral("font-weight: 600;"));
        column->addWidget(l);
        column->addWidget(calendar);
        calendars->addLayout(column);
    }
    root->addLayout(calendars);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Annuler"));
    cancel->setObjectName("cancelButton");
    cancel->setProperty("variant", "text");
    confirm_ = new QPushButton(QStringLiteral("Valider"));
    confirm_->setObjectName("confirmButton");
    confirm_->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm_);
    root->addLayout(buttons);
    // Without an accent the button and the selected days get no style sheet here; the summary
    // alone is coloured, with the theme's primary colour.
    if (options_.accent) {
        confirm_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; }").arg(accent.name()));
        for (QCalendarWidget* c : {start_, end_})
            c->setStyleSheet(QStringLiteral("QCalendarWidget QAbstractItemView { selection-background-color: %1; }")
                                 .arg(accent.name()));
    }
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm_, &QPushButton::clicked, this, &QDialog::accept);

    // The later of the new first day and the old last day becomes the end. With 17/11 to 17/12,
    // moving the first day to 01/12 keeps 17/12, while moving it to 18/12 gives 18/12 for both.
    connect(start_, &QCalendarWidget::selectionChanged, this,
            [this] { setRange({start_->selectedDate(), std::max(start_->selectedDate(), range_.end)}); });
    connect(end_, &QCalendarWidget::selectionChanged, this, [this] { setRange({range_.start, end_->selectedDate()}); });

    // Goes through setRange() like a later change, so an initial period outside the bounds is
    // clamped and the widgets get their first dates and text.
    const DateRange initial = options_.initial.value_or(DateRange{options_.lastDate, options_.lastDate});
    setRange(initial);
}

void DateRangePicker::setBounds(QDate firstDate, QDate lastDate) {
    options_.firstDate = firstDate;
    // Reversed bounds collapse to firstDate, and setRange() then fits the current period into the
    // new limits.
    options_.lastDate = std::max(firstDate, lastDate);
    setRange(range_);
}

void DateRangePicker::setRange(const DateRange& range) {
    const auto clampDay = [this](QDate d) {
        // An invalid day becomes the last selectable day, whichever end it stands for.
        if (!d.isValid()) return options_.lastDate;
        return std::clamp(d, options_.firstDate, options_.lastDate);
    };
    DateRange r{clampDay(range.start), clampDay(range.end)};
    // Reversed ends are not swapped: 10/03 to 05/03 becomes 10/03 alone.
    if (r.end < r.start) r.end = r.start;
    range_ = r;
    applyToCalendars();
}

void DateRangePicker::applyToCalendars() {
    // Changing a calendar's limits or its selection can emit selectionChanged, which would
    // re-enter setRange() with one calendar updated and the other not. The blockers last until the
    // end of the method.
    const QSignalBlocker a(start_);
    const QSignalBlocker b(end_);
    start_->setDateRange(options_.firstDate, options_.lastDate);
    // The right calendar starts at the chosen first day, so an earlier last day can't be clicked.
    // The limits are set before the selections, which must fall within them.
    end_->setDateRange(range_.start, options_.lastDate);
    start_->setSelectedDate(range_.start);
    end_->setSelectedDate(range_.end);
    summary_->setText(rangeDayText(range_.start) + QStringLiteral(" – ") + rangeDayText(range_.end));
}

std::optional<DateRange> DateRangePicker::pick(QWidget* parent, const Options& options) {
    DateRangePicker picker(options, parent);
    if (rangePickerAnswer()) return rangePickerAnswer()(picker);
    if (picker.exec() != QDialog::Accepted) return std::nullopt;
    return picker.range();
}

void DateRangePicker::setAnswerForTests(Answer answer) { rangePickerAnswer() = std::move(answer); }

}  // namespace tavrin
