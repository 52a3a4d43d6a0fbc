/*
 * Provides the labelled controls that settings sections are built from, and the helpers that turn
 * numbers into text and back. A control shows the value its section gives it and reports the
 * user's actions through the callbacks in its options. The switch and the drop-down do not adopt a
 * choice themselves: the section accepts it by calling setValue(). The text input reports each
 * edit through onChanged and the end of editing through onCommit, which hangs on the loss of
 * focus. An application-wide event filter forces that loss when the mouse is pressed elsewhere.
 */
#include "features/parametres/widgets/param_controls.h"
#include "core/currency/app_constants.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <charconv>
#include <cmath>

#include "core/theme/app_theme.h"
#include "core/widgets/number_field.h"

namespace tavrin::parametres {

namespace {

QColor paramAccent() { return QColor::fromRgb(AppTheme::primary); }
QColor paramMuted() { return QColor::fromRgb(AppTheme::mutedText); }

// Qt style sheets take an integer alpha from 0 to 255, so 28 gives a background tint of about 11 %
// behind an icon in the full colour.
QString paramTileStyle(const QColor& fg) {
    QColor bg = fg;
    bg.setAlpha(28);
    return QStringLiteral("QLabel { background: rgba(%1,%2,%3,%4); color: %5; border-radius: 8px; }")
        .arg(bg.red())
        .arg(bg.green())
        .arg(bg.blue())
        .arg(bg.alpha())
        .arg(fg.name());
}

QLabel* paramIconTile(std::string_view icon, const QColor& fg, QWidget* parent) {
    auto* tile = new QLabel(AppTheme::iconText(icon), parent);
    tile->setFont(AppTheme::iconFont(18));
    tile->setAlignment(Qt::AlignCenter);
    tile->setFixedSize(34, 34);
    tile->setStyleSheet(paramTileStyle(fg));
    return tile;
}

// Commits the ParamTextInput being edited when the mouse goes down anywhere
// outside it, before the press reaches its target: a click on a sidebar row
// or a menu (which take no focus) must save the field first.
class ParamCommitOnPressFilter : public QObject {
public:
    // Every text input calls this, but one filter serves the whole application. It is a child of
    // qApp and dies with it; the QPointer then turns null, so a later application object gets a
    // new filter.
    static void ensureInstalled() {
        static QPointer<ParamCommitOnPressFilter> filter;
        if (filter || !qApp) return;
        filter = new ParamCommitOnPressFilter(qApp);
        qApp->installEventFilter(filter);
    }

protected:
    // Sees every event of the application, hence the cheap type test first. It returns false on
    // all paths, so the press still reaches its target.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonPress) return false;
        QWidget* focused = QApplication::focusWidget();
        // ParamTextInput sets this property on its editors; other focused widgets are left alone.
        if (!focused || !focused->property("paramTextInputEditor").toBool()) return false;
        auto* target = qobject_cast<QWidget*>(watched);
        if (!target) return false;
        // The press reaches the window first, then its children: only the
        // innermost widget under the mouse decides.
        if (target == focused || focused->isAncestorOf(target)) return false;
        // A press delivered to the window itself says nothing yet about the child that was hit.
        // The position is relative to that window, so childAt() finds the child, and a press
        // inside the editor does not end the editing.
        if (auto* w = target->window(); w && target == w) {
            const auto* me = static_cast<QMouseEvent*>(event);
            QWidget* under = w->childAt(me->position().toPoint());
            if (under && (under == focused || focused->isAncestorOf(under))) return false;
        }
        // The focus-out event is delivered during this call, so ParamTextInput::eventFilter() has
        // run onCommit before the pressed widget reacts.
        focused->clearFocus();
        return false;
    }

private:
    using QObject::QObject;
};

}  // namespace

QString settingsDecimalText(double value, int decimals) {
    return QString::fromStdString(MontantFormat{.decimals = decimals}.format(value));
}

std::optional<double> parseSettingsDecimal(const QString& text) {
    // The same rule as the numeric ParamTextInput uses, so the field and this function agree on
    // what can be read.
    return readTypedNumber(text.toStdString(), NumberRule{.decimals = 15, .negative = true}).value;
}

std::optional<long long> parseSettingsInteger(const QString& text) {
    const auto v = readTypedNumber(text.toStdString(), NumberRule{.decimals = 0, .negative = true}).value;
    // The bound stays under the largest long long, about 9.22e18, because casting a double beyond
    // it is undefined. A typed 10000000000000000000 (1e19) therefore gives no value.
    if (!v || std::fabs(*v) > 9e18) return std::nullopt;
    return static_cast<long long>(*v);
}

// --- headings ----------------------------------------------------------------------

SectionHeader::SectionHeader(const QString& title, const QString& subtitle, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(4);
    auto* t = new QLabel(title, this);
    t->setObjectName("sectionTitle");
    t->setFont(AppTheme::textFont(24, QFont::Bold));
    auto* s = new QLabel(subtitle, this);
    s->setObjectName("sectionSubtitle");
    s->setFont(AppTheme::textFont(13));
    s->setStyleSheet(QStringLiteral("color: %1;").arg(paramMuted().name()));
    s->setWordWrap(true);
    layout->addWidget(t);
    layout->addWidget(s);
}

ParamCardTitle::ParamCardTitle(const QString& title, std::string_view icon, QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(10);
    layout->addWidget(paramIconTile(icon, paramAccent(), this));
    auto* t = new QLabel(title, this);
    t->setObjectName("cardTitle");
    t->setFont(AppTheme::textFont(16, QFont::DemiBold));
    layout->addWidget(t, 1);
}

// --- switch -----------------------------------------------------------------------------

ParamSwitchToggle::ParamSwitchToggle(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

// Changes the drawing only and calls no callback, so a section may set values freely while it
// redraws. on_ is separate from the button's own checked state, which is why a click alone does
// not move the knob.
void ParamSwitchToggle::setValue(bool on) {
    if (on_ == on) return;
    on_ = on;
    update();
}

QSize ParamSwitchToggle::sizeHint() const { return {44, 24}; }

void ParamSwitchToggle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // At the hinted 44 by 24 size the track is 42 by 18 starting at (1, 3), and the knob is 14
    // wide. Its left edge is then at 3 when off and at 43 - 14 - 2 = 27 when on, a margin of 2 on
    // either side.
    const QRectF track = QRectF(rect()).adjusted(1, 3, -1, -3);
    QColor trackColor = on_ ? paramAccent() : QColor::fromRgb(AppTheme::fieldBorder);
    if (!isEnabled()) trackColor.setAlpha(110);
    p.setPen(Qt::NoPen);
    p.setBrush(trackColor);
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const qreal d = track.height() - 4;
    const qreal x = on_ ? track.right() - d - 2 : track.left() + 2;
    p.setBrush(QColor::fromRgb(AppTheme::surface));
    p.drawEllipse(QRectF(x, track.top() + 2, d, d));
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(paramAccent(), 1));
        // The half-pixel inset centres the one-pixel pen on the outermost pixels, so the focus
        // ring is not cut off at the widget's edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
}

ParamSwitch::ParamSwitch(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(12);
    if (!options_.icon.empty()) {
        iconTile_ = paramIconTile(options_.icon, paramAccent(), this);
        layout->addWidget(iconTile_);
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* label = new QLabel(options_.label, this);
    label->setObjectName("switchLabel");
    label->setFont(AppTheme::textFont(14, QFont::Medium));
    label->setWordWrap(true);
    texts->addWidget(label);
    if (!options_.description.isEmpty()) {
        auto* d = new QLabel(options_.description, this);
        d->setObjectName("switchDescription");
        d->setFont(AppTheme::textFont(12));
        d->setStyleSheet(QStringLiteral("color: %1;").arg(paramMuted().name()));
        d->setWordWrap(true);
        texts->addWidget(d);
    }
    layout->addLayout(texts, 1);
    toggle_ = new ParamSwitchToggle(this);
    toggle_->setObjectName("switchToggle");
    toggle_->setAccessibleName(options_.label);
    toggle_->setValue(options_.value);
    // A switch without a callback is read-only: it shows its value but cannot be clicked.
    toggle_->setEnabled(static_cast<bool>(options_.onChanged));
    connect(toggle_, &QAbstractButton::clicked, this, [this] {
        // Passes on the wanted state, not the present one. If the section does not answer with
        // setValue(), the switch stays as it was.
        if (options_.onChanged) options_.onChanged(!toggle_->value());
    });
    layout->addWidget(toggle_);
    updateIconTile();
}

void ParamSwitch::setValue(bool on) {
    // Stored here as well as in the toggle, because updateIconTile() takes the tile's colour from
    // options_.
    options_.value = on;
    toggle_->setValue(on);
    updateIconTile();
}

bool ParamSwitch::value() const { return toggle_->value(); }

void ParamSwitch::updateIconTile() {
    if (iconTile_) iconTile_->setStyleSheet(paramTileStyle(options_.value ? paramAccent() : paramMuted()));
}

// --- text input ----------------------------------------------------------------------------

ParamTextInput::ParamTextInput(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), shown_(options_.value) {
    ParamCommitOnPressFilter::ensureInstalled();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(6);
    auto* label = new QLabel(options_.label, this);
    label->setObjectName("inputLabel");
    label->setFont(AppTheme::textFont(13, QFont::Medium));
    layout->addWidget(label);

    // An explicit keyboard wins over the line count: lines = 3 alone gives a multi-line editor,
    // but lines = 3 with the number keyboard still gives a single line.
    const bool multi = options_.keyboard == Keyboard::multiline || (!options_.keyboard && options_.lines > 1);
    // A disabled field sits on a darker grey fill.
    const QString fill = options_.enabled ? QColor::fromRgb(AppTheme::surface).name()
                                          : QColor::fromRgb(AppTheme::divider).darker(110).name();
    const QString style = QStringLiteral("border: 1px solid %1; border-radius: 8px; padding: 6px; background: %2;")
                              .arg(QColor::fromRgb(AppTheme::fieldBorder).name(), fill);
    QWidget* editor = nullptr;
    if (multi) {
        plain_ = new QPlainTextEdit(this);
        plain_->setPlainText(options_.value);
        // Tab moves on and so commits the text, instead of inserting a tab character.
        plain_->setTabChangesFocus(true);
        // Three lines give 3 * 20 + 18 = 78 pixels; a count of zero or less is treated as one
        // line, 38 pixels.
        plain_->setFixedHeight(qMax(1, options_.lines) * 20 + 18);
        plain_->setStyleSheet(QStringLiteral("QPlainTextEdit { %1 }").arg(style));
        connect(plain_, &QPlainTextEdit::textChanged, this, [this] {
            // textChanged also fires when the program sets the text. settingText_ filters that
            // out, so only the user's edits reach onChanged.
            if (!settingText_ && options_.onChanged) options_.onChanged(plain_->toPlainText());
        });
        editor = plain_;
    } else {
        if (options_.keyboard == Keyboard::number) {
            // Settings hold rates and counts alike: the field says what it cannot read.
            line_ = new NumberField(NumberRule{.decimals = 15, .negative = true}, this);
            line_->setText(options_.value);
        } else {
            line_ = new QLineEdit(options_.value, this);
        }
        line_->setStyleSheet(QStringLiteral("QLineEdit { %1 }").arg(style));
        if (options_.keyboard == Keyboard::number) line_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        if (options_.keyboard == Keyboard::email) line_->setInputMethodHints(Qt::ImhEmailCharactersOnly);
        // textEdited, unlike textChanged, is silent on setText(), so this branch needs no
        // settingText_ test.
        connect(line_, &QLineEdit::textEdited, this, [this](const QString& t) {
            if (options_.onChanged) options_.onChanged(t);
        });
        // Enter ends the editing: the focus goes, which commits.
        connect(line_, &QLineEdit::returnPressed, line_, [this] { line_->clearFocus(); });
        editor = line_;
    }
    editor->setObjectName("inputEditor");
    // The mark by which ParamCommitOnPressFilter recognises an editor; without it, a click on a
    // widget that takes no focus would not commit the text.
    editor->setProperty("paramTextInputEditor", true);
    editor->setAccessibleName(options_.label);
    editor->setEnabled(options_.enabled);
    if (!options_.enabled) editor->setFocusPolicy(Qt::NoFocus);
    editor->installEventFilter(this);
    layout->addWidget(editor);
}

// The constructor creates exactly one of line_ and plain_, so the other is null here and in
// text().
QWidget* ParamTextInput::editor() const { return line_ ? static_cast<QWidget*>(line_) : plain_; }

QString ParamTextInput::text() const { return line_ ? line_->text() : plain_->toPlainText(); }

void ParamTextInput::setEditorText(const QString& text) {
    settingText_ = true;
    if (line_)
        line_->setText(text);
    else
        plain_->setPlainText(text);
    settingText_ = false;
}

// shown_ is the last value the section gave, not the text in the editor. While the user types 57
// over 5, a redraw with 57 updates shown_ but leaves the editor and its cursor alone.
void ParamTextInput::setValue(const QString& value) {
    if (value == shown_) return;
    shown_ = value;
    if (editor()->hasFocus()) return;  // the text being typed wins
    setEditorText(value);
}

// Cuts the input off from its section: later edits or a loss of focus call nothing. It serves when
// the widget may outlive what its callbacks captured.
void ParamTextInput::detach() {
    editor()->removeEventFilter(this);
    options_.onCommit = nullptr;
    options_.onChanged = nullptr;
}

bool ParamTextInput::eventFilter(QObject* watched, QEvent* event) {
    // Runs on every loss of focus, even if the text is unchanged or the whole window was merely
    // deactivated, so onCommit must bear being repeated. The event is passed on, since the editor
    // needs it too.
    if (watched == editor() && event->type() == QEvent::FocusOut && options_.onCommit) options_.onCommit();
    return QWidget::eventFilter(watched, event);
}

// --- drop-down ---------------------------------------------------------------------------------

ParamDropdown::ParamDropdown(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(4);
    auto* label = new QLabel(options_.label, this);
    label->setObjectName("dropdownLabel");
    label->setFont(AppTheme::textFont(13, QFont::Medium));
    layout->addWidget(label);
    if (!options_.description.isEmpty()) {
        auto* d = new QLabel(options_.description, this);
        d->setFont(AppTheme::textFont(12));
        d->setStyleSheet(QStringLiteral("color: %1;").arg(paramMuted().name()));
        d->setWordWrap(true);
        layout->addWidget(d);
    }
    combo_ = new QComboBox(this);
    combo_->setObjectName("dropdownCombo");
    combo_->setAccessibleName(options_.label);
    layout->addWidget(combo_);
    fill();
    // activated comes only from the user's choice, never from setCurrentIndex(), so the setValue()
    // below cannot start this again.
    connect(combo_, &QComboBox::activated, this, [this](int index) {
        if (index < 0 || index >= options_.choices.size() || !options_.onChanged) return;
        // A copy, because the callback may call setChoices() and replace the list this text comes
        // from.
        const QString chosen = options_.choices.at(index);
        // The list shows the section's value until it redraws.
        setValue(options_.value);
        options_.onChanged(chosen);
    });
}

void ParamDropdown::fill() {
    const QSignalBlocker block(combo_);
    combo_->clear();
    for (const QString& c : options_.choices) combo_->addItem(options_.choiceLabel ? options_.choiceLabel(c) : c);
    // Needed after the loop, since a combo box selects the first item added to it when empty. A
    // value missing from the choices gives index -1, which shows no selection rather than a wrong
    // one.
    combo_->setCurrentIndex(static_cast<int>(options_.choices.indexOf(options_.value)));
}

void ParamDropdown::setValue(const QString& value) {
    options_.value = value;
    const QSignalBlocker block(combo_);
    combo_->setCurrentIndex(static_cast<int>(options_.choices.indexOf(value)));
}

// The current value is kept even if the new list lacks it; nothing is selected then, and it shows
// again once a later list contains it.
void ParamDropdown::setChoices(const QStringList& choices) {
    options_.choices = choices;
    fill();
}

}  // namespace tavrin::parametres
