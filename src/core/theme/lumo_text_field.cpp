/*
 * Lays out a box with an optional icon, one editor and an optional suffix, above a message line.
 * The editor is a QPlainTextEdit or a QLineEdit, so just one of plain_ and line_ is set, and the
 * accessors choose by plain_. A text change runs textEdited, which refreshes the message and then
 * calls the caller's onChanged. The editor's focus changes come in through an event filter and
 * retarget the animated look, which paintEvent draws behind the transparent box.
 */
#include "core/theme/lumo_text_field.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "core/theme/lumo.h"
#include "core/widgets/number_field.h"

namespace tavrin {

namespace {

constexpr qreal kLumoFieldRadius = 8;
constexpr int kLumoFieldIconSize = 20;

LumoLook lumoFieldLook(bool focused) {
    return {.background = Qt::white,
            .border = QColor::fromRgba(focused ? Lumo::accent : 0xFFE5E5E5),
            .borderWidth = focused ? 2.0 : 1.0,
            .shadow = focused ? &Lumo::shadowSmall() : nullptr};
}

// The icon's font goes in its style sheet too: an application style sheet
// that names the text font would otherwise win over the label's own font.
QString lumoFieldIconStyle(bool focused) {
    return QStringLiteral("color: %1; background: transparent; border: none; font-family: \"%2\"; font-size: %3px;")
        .arg(QColor::fromRgba(focused ? Lumo::accent : 0xFF8A8A8A).name(), AppTheme::iconFontFamily())
        .arg(kLumoFieldIconSize);
}

}  // namespace

LumoTextField::LumoTextField(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
    look_ = new LumoLookAnimator(lumoFieldLook(false), [this] { update(); }, this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // A given keyboard type wins over maxLines: type text with maxLines 3 still makes a
    // single-line editor, while no type with maxLines 3 makes a multi-line one.
    const bool multiline = options_.keyboardType ? *options_.keyboardType == LumoKeyboardType::multiline
                                                 : options_.maxLines != 1;
    auto* outer = new QVBoxLayout(this);
    // The focused shadow's room around the box.
    outer->setContentsMargins(Lumo::shadowRoom(Lumo::shadowSmall()));
    outer->setSpacing(4);
    box_ = new QWidget(this);
    // The box draws no frame itself; paintEvent draws it on the field at the box's geometry, so an
    // opaque box would cover it.
    box_->setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(box_);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(12);
    if (!options_.prefixIcon.empty()) {
        prefix_ = new QLabel(AppTheme::iconText(options_.prefixIcon), box_);
        prefix_->setObjectName("prefixIcon");
        prefix_->setFont(AppTheme::iconFont(kLumoFieldIconSize));
        prefix_->setFixedSize(kLumoFieldIconSize, kLumoFieldIconSize);
        prefix_->setAlignment(Qt::AlignCenter);
        prefix_->setStyleSheet(lumoFieldIconStyle(false));
        row->addWidget(prefix_, 0, multiline ? Qt::AlignTop : Qt::AlignVCenter);
    }
    const QString editorStyle = QStringLiteral(
        "background: transparent; border: none; padding: 0; color: #1A1A1A; font-size: 14px;");
    QWidget* editor = nullptr;
    if (multiline) {
        plain_ = new QPlainTextEdit(box_);
        plain_->setPlainText(options_.text);
        plain_->setPlaceholderText(options_.hint);
        plain_->setStyleSheet("QPlainTextEdit {" + editorStyle + "}");
        plain_->document()->setDocumentMargin(0);
        plain_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        plain_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        const QFontMetrics fm(AppTheme::textFont(14));
        // With a line spacing of 17 and maxLines 3 this gives 17 * 3 + 4 = 55 px, and longer text
        // scrolls. The max keeps one line's height when maxLines is 0 or less.
        plain_->setFixedHeight(fm.lineSpacing() * std::max(1, options_.maxLines) + 4);
        // Connected after the initial text is set, so that setting it neither calls onChanged nor
        // reaches validate() while error_ is still null. The single-line branch keeps the same
        // order.
        connect(plain_, &QPlainTextEdit::textChanged, this, &LumoTextField::textEdited);
        editor = plain_;
    } else {
        // An absent keyboard type equals none of the values compared here and below, so it ends as
        // a plain QLineEdit without input hints.
        if (options_.keyboardType == LumoKeyboardType::number) {
            auto* number = new NumberField(options_.number.value_or(NumberField::money()), box_);
            // The message line under the box is the field's.
            number->setMessageShownElsewhere();
            number->setText(options_.text);
            line_ = number;
        } else {
            line_ = new QLineEdit(options_.text, box_);
        }
        line_->setPlaceholderText(options_.hint);
        line_->setStyleSheet("QLineEdit {" + editorStyle + "}");
        line_->setFrame(false);
        if (options_.keyboardType == LumoKeyboardType::number)
            line_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        else if (options_.keyboardType == LumoKeyboardType::phone)
            line_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
        else if (options_.keyboardType == LumoKeyboardType::email)
            line_->setInputMethodHints(Qt::ImhEmailCharactersOnly);
        connect(line_, &QLineEdit::textChanged, this, &LumoTextField::textEdited);
        editor = line_;
    }
    editor->setObjectName("editor");
    QPalette pal = editor->palette();
    pal.setColor(QPalette::PlaceholderText, QColor::fromRgba(0xFFB0B0B0));
    editor->setPalette(pal);
    editor->setFont(AppTheme::textFont(14));
    // Focus events go to the editor, not to this widget, so the filter is how the field learns of
    // them. The focus proxy works the other way: setFocus() on the field lands in the editor.
    editor->installEventFilter(this);
    setFocusProxy(editor);
    row->addWidget(editor, 1);
    if (!options_.suffixText.isEmpty()) {
        auto* suffix = new QLabel(options_.suffixText, box_);
        suffix->setObjectName("suffixText");
        suffix->setFont(AppTheme::textFont(14));
        suffix->setStyleSheet(QStringLiteral("color: #757575; background: transparent;"));
        row->addWidget(suffix, 0, multiline ? Qt::AlignTop : Qt::AlignVCenter);
    }
    outer->addWidget(box_);
    error_ = new QLabel(this);
    error_->setObjectName("errorText");
    error_->setStyleSheet("color: #C62828; font-size: 12px; background: transparent;");
    error_->setContentsMargins(12, 0, 0, 0);
    // A long refusal ("« 132.000 » est ambigu : …") wraps under the box and
    // is read whole, never cut at the field's width.
    error_->setWordWrap(true);
    if (options_.validator) {
        // The message's line is kept while there is none, so that the fields
        // below stay still as messages come and go under the typing.
        QFont small = error_->font();
        // The style sheet's 12 px is repeated on a copy of the font, so that the reserved height
        // is measured at the size the message is drawn in.
        small.setPixelSize(12);
        error_->setMinimumHeight(QFontMetrics(small).height() + 2);
        QSizePolicy keep = error_->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        error_->setSizePolicy(keep);
    }
    error_->hide();
    outer->addWidget(error_);
    // Comes last because it needs both the editor and error_. It shows the message for the initial
    // text without calling onChanged.
    validate();
}

QString LumoTextField::text() const { return plain_ ? plain_->toPlainText() : line_->text(); }

// A changed text goes through the editor's textChanged signal, so it is validated and reported to
// onChanged just as typing is. A handler that calls setText with a different text is therefore
// entered again.
void LumoTextField::setText(const QString& text) {
    if (plain_) plain_->setPlainText(text);
    else line_->setText(text);
}

// isHidden() tells whether the label itself was hidden, whereas isVisible() would also be false
// while the window is not shown yet. The message can thus be read before the first show.
QString LumoTextField::errorText() const { return error_->isHidden() ? QString() : error_->text(); }

QWidget* LumoTextField::editor() const { return plain_ ? static_cast<QWidget*>(plain_) : line_; }

QRect LumoTextField::boxRect() const { return box_->geometry(); }

void LumoTextField::textEdited() {
    const QString t = text();
    // Validated before the callback, so that errorText() already matches the new text when
    // onChanged reads it.
    validate();
    if (options_.onChanged) options_.onChanged(t);
}

// Gives null for a plain QLineEdit and also for a multi-line field, since qobject_cast accepts the
// null line_.
NumberField* LumoTextField::numberEditor() const { return qobject_cast<NumberField*>(line_); }

std::optional<double> LumoTextField::number() const {
    const NumberField* n = numberEditor();
    return n ? n->value() : std::nullopt;
}

void LumoTextField::validate() {
    std::optional<QString> message;
    // A number the editor refuses is reported with the editor's own message, and the validator is
    // not asked about that text.
    if (NumberField* n = numberEditor(); n && !n->error().isEmpty()) message = n->error();
    else if (options_.validator) message = options_.validator(text());
    if (message) {
        error_->setText(*message);
        error_->show();
    } else {
        error_->clear();
        error_->hide();
    }
}

void LumoTextField::setFocused(bool focused) {
    // A repeated focus state stops here, so the look's target and the icon's style sheet are set
    // only on a real change.
    if (focused == focused_) return;
    focused_ = focused;
    look_->setTarget(lumoFieldLook(focused));
    if (prefix_) prefix_->setStyleSheet(lumoFieldIconStyle(focused));
}

bool LumoTextField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == editor()) {
        if (event->type() == QEvent::FocusIn) setFocused(true);
        else if (event->type() == QEvent::FocusOut) setFocused(false);
    }
    // The event is only observed: it goes on to the base class, and the editor still handles its
    // own focus change.
    return QWidget::eventFilter(watched, event);
}

void LumoTextField::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show takes the focus; hiding and showing the field again leaves it where it
    // is. The timer below is tied to this object, so it does not fire once the field is destroyed.
    if (options_.autofocus && !autofocused_) {
        autofocused_ = true;
        // After the window has become active, or the focus would be lost.
        QTimer::singleShot(0, this, [this] { editor()->setFocus(Qt::OtherFocusReason); });
    }
}

void LumoTextField::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The shadow spills past the box into the outer layout's margins, which the constructor sized
    // for it.
    look_->paint(p, box_->geometry(), kLumoFieldRadius);
}

}  // namespace tavrin
