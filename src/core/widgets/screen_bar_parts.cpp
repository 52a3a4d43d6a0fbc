/*
 * Builds the parts that screens share (coloured bands, flat icon buttons, a page background, a
 * loading page) and wires how a page is left. The back button and the Escape key both end in
 * leavePage, which looks for the nearest PageStack above the page and pops it only if that page is
 * on top with no dialog open. Escape is a shortcut limited to the page's own widgets, so the page
 * also takes the focus when it shows; a single field can get a filter that leaves even while it
 * holds text.
 */
#include "core/widgets/screen_bar_parts.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QShortcut>
#include <QTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include "core/theme/app_theme.h"
#include "core/widgets/page_stack.h"

namespace tavrin {

// Returns the row inside the band, for the caller to fill; the band itself goes to the end of
// root.
QHBoxLayout* addColouredBand(QVBoxLayout* root, const char* objectName, QColor colour, QMargins margins) {
    auto* band = new QWidget;
    band->setObjectName(objectName);
    band->setAttribute(Qt::WA_StyledBackground);
    // The object name keeps the background to the band itself, while the second rule turns the
    // labels inside it white. arg() replaces both uses of %1.
    band->setStyleSheet(QString("#%1 { background: %2; } #%1 QLabel { color: white; }")
                            .arg(QString::fromLatin1(objectName), colour.name()));
    auto* row = new QHBoxLayout(band);
    row->setContentsMargins(margins);
    root->addWidget(band);
    return row;
}

QPushButton* bandIconButton(const QString& objectName, std::string_view icon, QColor colour, const QString& toolTip,
                            int iconPx) {
    auto* b = new QPushButton;
    b->setObjectName(objectName);
    b->setIcon(AppTheme::icon(icon, colour, iconPx));
    b->setFlat(true);
    b->setStyleSheet("QPushButton { background: transparent; border: none; }");
    if (!toolTip.isEmpty()) b->setToolTip(toolTip);
    return b;
}

// column must not be null: the new layout is returned through it. The page has no parent until the
// caller places it.
QWidget* pageBackgroundBody(const char* objectName, QMargins margins, int spacing, QVBoxLayout** column) {
    auto* page = new QWidget;
    page->setObjectName(objectName);
    page->setStyleSheet(QString("#%1 { background: %2; }")
                            .arg(QString::fromLatin1(objectName), QColor(AppTheme::pageBackground).name()));
    *column = new QVBoxLayout(page);
    (*column)->setContentsMargins(margins);
    (*column)->setSpacing(spacing);
    return page;
}

QWidget* loadingPage(bool stretched) {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* bar = new QProgressBar;
    bar->setObjectName("loadingIndicator");
    // An equal minimum and maximum of 0 makes the bar a busy indicator with no percentage.
    bar->setRange(0, 0);
    bar->setMaximumWidth(200);
    if (stretched) v->addStretch();
    v->addWidget(bar, 0, Qt::AlignCenter);
    if (stretched) v->addStretch();
    return page;
}

namespace {

void leavePage(QWidget* page) {
    for (QWidget* w = page->parentWidget(); w; w = w->parentWidget())
        if (auto* stack = qobject_cast<PageStack*>(w)) {
            // A popped page stays a child of the stack until its deferred delete, so a second
            // click or key can still get here; it is no longer on top then, and nothing more is
            // popped. On the first page, pop runs the exit action.
            if (stack->top() == page && !stack->topDialog()) stack->pop();
            // Stops at the nearest stack even when nothing was popped, so a stack further out is
            // left alone.
            return;
        }
}

bool typingInText() {
    QWidget* f = QApplication::focusWidget();
    // An empty or read-only line does not count as typing, so Escape leaves from it; the
    // multi-line editors below count even when empty. With no focus widget each cast gives null
    // and the answer is false.
    if (auto* line = qobject_cast<QLineEdit*>(f)) return !line->isReadOnly() && !line->text().isEmpty();
    if (auto* text = qobject_cast<QTextEdit*>(f)) return !text->isReadOnly();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(f)) return !plain->isReadOnly();
    return qobject_cast<QAbstractSpinBox*>(f) != nullptr;
}

}  // namespace

QPushButton* bandBackButton(QWidget* page, QColor colour) {
    auto* back = bandIconButton(QStringLiteral("backButton"), "arrow_back", colour, QStringLiteral("Retour"));
    QObject::connect(back, &QPushButton::clicked, page, [page] { leavePage(page); });
    // Every page with this button also leaves on Escape.
    leavePageOnEscape(page);
    return back;
}

namespace {
class EscapeLeaves : public QObject {
public:
    // Owned by the field it filters; the page is held by a QPointer because it may be destroyed
    // first.
    EscapeLeaves(QWidget* page, QWidget* field) : QObject(field), page_(page) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto type = event->type();
        if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier) return QObject::eventFilter(watched, event);
        // Taken here rather than by the page's shortcut: the key reaches the field, which leaves.
        event->accept();
        // One press can arrive twice, first as ShortcutOverride and then as KeyPress. Leaving only
        // on the second pops a single page.
        if (type == QEvent::KeyPress && page_) leavePage(page_);
        return true;
    }

private:
    QPointer<QWidget> page_;
};

// A page that shows while the focus is outside it (it stays on the screen
// that opened it) takes it: its Escape works from the moment it opens.
class FocusOnShow : public QObject {
public:
    explicit FocusOnShow(QWidget* page) : QObject(page), page_(page) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == page_ && event->type() == QEvent::Show) {
            QWidget* focus = QApplication::focusWidget();
            // A focus already inside the page, such as a field the page chose itself, is kept.
            if (!focus || !page_->isAncestorOf(focus)) {
                if (page_->focusPolicy() == Qt::NoFocus) page_->setFocusPolicy(Qt::ClickFocus);
                page_->setFocus(Qt::OtherFocusReason);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* page_;
};
}  // namespace

// Unlike the page's shortcut, the filter does not ask typingInText, so Escape in this field leaves
// even when it holds text.
void leavePageOnEscapeFrom(QWidget* page, QWidget* field) {
    leavePageOnEscape(page);
    field->installEventFilter(new EscapeLeaves(page, field));
}

void leavePageOnEscape(QWidget* page) {
    // bandBackButton and leavePageOnEscapeFrom both call this, so one page may come here more than
    // once. A second shortcut on the same key would make Escape ambiguous, and Qt then emits
    // activatedAmbiguously instead of activated.
    if (page->property("leavesOnEscape").toBool()) return;
    page->setProperty("leavesOnEscape", true);
    page->installEventFilter(new FocusOnShow(page));
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), page);
    // Active only while the focus is on the page or a child of it, which is why FocusOnShow is
    // installed above.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(escape, &QShortcut::activated, page, [page] {
        if (!typingInText()) leavePage(page);
    });
}

}  // namespace tavrin
