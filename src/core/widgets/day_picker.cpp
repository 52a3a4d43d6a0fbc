/*
 * Shows one calendar with confirm and cancel buttons, and returns the chosen day or none. The
 * calendar itself holds the selection, so selected() reads it from there and no copy has to be
 * kept in step. pick() runs the dialog, unless a function stored in a process-wide static answers
 * first with the built picker.
 */
#include "core/widgets/day_picker.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrin {

namespace {
DayPicker::Answer& dayPickerAnswer() {
    static DayPicker::Answer answer;
    return answer;
}
}  // namespace

DayPicker::DayPicker(Options options, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dayPicker"));
    setWindowTitle(options.title);
    setModal(true);
    auto* col = new QVBoxLayout(this);
    calendar_ = new QCalendarWidget(this);
    calendar_->setObjectName(QStringLiteral("dayPickerCalendar"));
    calendar_->setLocale(QLocale(QLocale::French, QLocale::France));
    calendar_->setFirstDayOfWeek(Qt::Monday);
    calendar_->setGridVisible(false);
    // An invalid bound is skipped, which leaves the calendar's own limit on that side. Both limits
    // come before the selection, so the initial day is set against the final range.
    if (options.firstDate.isValid()) calendar_->setMinimumDate(options.firstDate);
    if (options.lastDate.isValid()) calendar_->setMaximumDate(options.lastDate);
    calendar_->setSelectedDate(options.initial.isValid() ? options.initial : QDate::currentDate());
    col->addWidget(calendar_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Valider"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annuler"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Double-clicking a day or pressing Enter on it confirms at once, without the button.
    connect(calendar_, &QCalendarWidget::activated, this, &QDialog::accept);
    col->addWidget(buttons);
}

QDate DayPicker::selected() const { return calendar_->selectedDate(); }

std::optional<QDate> DayPicker::pick(QWidget* parent, const Options& options) {
    DayPicker picker(options, parent);
    // An empty std::function tests false, so the dialog is then shown as usual.
    if (const Answer& answer = dayPickerAnswer()) return answer(picker);
    if (picker.exec() != QDialog::Accepted) return std::nullopt;
    return picker.selected();
}

void DayPicker::setAnswerForTests(Answer answer) { dayPickerAnswer() = std::move(answer); }

}  // namespace tavrin
