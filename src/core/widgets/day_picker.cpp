#include "core/widgets/day_picker.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tavrin {

namespace {

DayPicker::Answer& dayPickerAnswer() {
    static DayPicker::Answer answer;
    return answer;
}

}  // namespace

DayPicker::DayPicker(Options options, QWidget* parent) : QDialog(parent) {
    setObjectName("dayPicker");
    setWindowTitle(options.title);
    auto* col = new QVBoxLayout(this);
    calendar_ = new QCalendarWidget;
    calendar_->setObjectName("dayCalendar");
    calendar_->setLocale(QLocale(QLocale::French, QLocale::France));
    calendar_->setFirstDayOfWeek(Qt::Monday);
    calendar_->setGridVisible(false);
    calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    if (options.firstDate.isValid()) calendar_->setMinimumDate(options.firstDate);
    if (options.lastDate.isValid()) calendar_->setMaximumDate(options.lastDate);
    QDate jour = options.initial.isValid() ? options.initial : QDate::currentDate();
    if (options.firstDate.isValid()) jour = std::max(jour, options.firstDate);
    if (options.lastDate.isValid()) jour = std::min(jour, options.lastDate);
    calendar_->setSelectedDate(jour);
    col->addWidget(calendar_);
    auto* boutons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    boutons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    boutons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annuler"));
    connect(boutons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(boutons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(calendar_, &QCalendarWidget::activated, this, &QDialog::accept);
    col->addWidget(boutons);
}

QDate DayPicker::selectedDate() const { return calendar_->selectedDate(); }

std::optional<QDate> DayPicker::pick(QWidget* parent, const Options& options) {
    DayPicker picker(options, parent);
    if (dayPickerAnswer()) return dayPickerAnswer()(picker);
    if (picker.exec() != QDialog::Accepted) return std::nullopt;
    return picker.selectedDate();
}

void DayPicker::setAnswerForTests(Answer answer) { dayPickerAnswer() = std::move(answer); }

}  // namespace tavrin
