#include "core/widgets/number_field.h"

#include <QBoxLayout>
#include <QFormLayout>
#include <QLabel>
#include <QStyle>

namespace tavrin {

namespace {

// The layout that holds w directly, searched from the parent's top layout.
QLayout* layoutHolding(QLayout* layout, QWidget* w) {
    if (!layout) return nullptr;
    if (layout->indexOf(w) >= 0) return layout;
    for (int i = 0; i < layout->count(); ++i)
        if (QLayout* found = layoutHolding(layout->itemAt(i)->layout(), w)) return found;
    return nullptr;
}

}  // namespace

NumberField::NumberField(NumberRule rule, QWidget* parent) : QLineEdit(parent), rule_(rule) {
    // What is typed stays as typed until the user leaves the field: the
    // message then says what is wrong, and goes as soon as the text reads.
    connect(this, &QLineEdit::editingFinished, this, [this] {
        // Focus also leaves a field whose window is being hidden or torn
        // down: nothing is said there, and its layout is no place to grow.
        if (beingHidden()) return;
        if (!text().trimmed().isEmpty() || !shownMessage().isEmpty()) check();
    });
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!shownMessage().isEmpty() && error().isEmpty()) showMessage({});
    });
}

NumberField::NumberField(std::optional<double> start, NumberRule rule, QWidget* parent) : NumberField(rule, parent) {
    setValue(start);
}

bool NumberField::beingHidden() const {
    // While its window hides, the window is marked hidden before its
    // children stop being visible, and focus leaves the field meanwhile.
    return testAttribute(Qt::WA_WState_Created) && (!isVisible() || window()->testAttribute(Qt::WA_WState_Hidden));
}

void NumberField::setRule(const NumberRule& rule) {
    rule_ = rule;
    if (!shownMessage().isEmpty()) check();
}

void NumberField::setRequired(const QString& whenEmpty) { whenEmpty_ = whenEmpty; }

TypedNumber NumberField::reading() const { return readTypedNumber(text().toStdString(), rule_); }

std::optional<double> NumberField::value() const { return reading().value; }

QString NumberField::error() const {
    const TypedNumber r = reading();
    if (r.empty()) return whenEmpty_;
    return QString::fromStdString(r.error);
}

bool NumberField::check() {
    const QString e = error();
    showMessage(e);
    return e.isEmpty();
}

QString NumberField::textOf(std::optional<double> v, const NumberRule& rule) {
    QString t = v ? QString::fromStdString(formatInput(*v, rule.decimals)) : QString();
    if (rule.cents && t.indexOf(',') >= 0 && t.indexOf(',') == t.size() - 2) t += '0';
    return t;
}

void NumberField::setValue(std::optional<double> v) {
    setText(textOf(v, rule_));
    showMessage({});
}

void NumberField::setMessageLabel(QLabel* label) {
    if (ownLabel_ && message_) message_->deleteLater();
    message_ = label;
    ownLabel_ = false;
    // The sentence is read whole, wrapped under the field, never cut at its width.
    if (label) label->setWordWrap(true);
}

QString NumberField::shownMessage() const { return property("numberRefused").toBool() ? toolTip() : QString(); }

void NumberField::showMessage(const QString& message) {
    const bool refused = !message.isEmpty();
    if (property("numberRefused").toBool() != refused) {
        setProperty("numberRefused", refused);
        style()->unpolish(this);
        style()->polish(this);
    }
    setToolTip(message);
    if (!message_ && refused && !elsewhere_ && !beingHidden()) {
        // Under the field in its own column, where the user looks.
        QLayout* holder = layoutHolding(parentWidget() ? parentWidget()->layout() : nullptr, this);
        // A field in a row (with its unit, its buttons) has its message under
        // the row, in the column that holds it.
        QLayoutItem* under = nullptr;
        for (auto* row = qobject_cast<QBoxLayout*>(holder);
             row && (row->direction() == QBoxLayout::LeftToRight || row->direction() == QBoxLayout::RightToLeft);
             row = qobject_cast<QBoxLayout*>(holder)) {
            auto* column = qobject_cast<QLayout*>(row->parent());
            under = row;
            holder = column;
        }
        if (auto* row = qobject_cast<QBoxLayout*>(holder); row && row->direction() != QBoxLayout::TopToBottom &&
                                                          row->direction() != QBoxLayout::BottomToTop)
            holder = nullptr;
        if (holder) {
            auto* label = new QLabel;
            label->setObjectName(objectName().isEmpty() ? QStringLiteral("numberFieldMessage")
                                                        : objectName() + QStringLiteral("Message"));
            label->setWordWrap(true);
            label->setStyleSheet(QStringLiteral("color: #D32F2F; font-size: 12px; border: none; background: transparent;"));
            if (auto* box = qobject_cast<QBoxLayout*>(holder)) {
                box->insertWidget((under ? box->indexOf(under) : box->indexOf(this)) + 1, label);
            } else if (auto* form = qobject_cast<QFormLayout*>(holder)) {
                int row = -1;
                QFormLayout::ItemRole role{};
                if (under) form->getLayoutPosition(static_cast<QLayout*>(under), &row, &role);
                else form->getWidgetPosition(this, &row, &role);
                form->insertRow(row + 1, QString(), label);
            } else {
                delete label;
                label = nullptr;
            }
            message_ = label;
            ownLabel_ = label != nullptr;
        }
    }
    if (message_) {
        message_->setText(message);
        if (ownLabel_) message_->setVisible(refused);
        else if (refused) message_->setVisible(true);
    }
}

}  // namespace tavrin
