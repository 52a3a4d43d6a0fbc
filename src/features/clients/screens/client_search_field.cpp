/*
 * Draws the search box and turns typing, clearing and arrow clicks into signals; the searching
 * itself is left to whoever listens. Four flags hold the state: text present, focus, filter panel
 * open and filters active. Setters and handlers change a flag and then call refresh(), which
 * derives the whole look from the four.
 */
#include "features/clients/screens/client_search_field.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "core/theme/app_theme.h"
#include "features/clients/widgets/client_palette.h"

namespace tavrin::clients {

namespace pal = client_palette;

ClientsSearchField::ClientsSearchField(QWidget* parent) : QFrame(parent) {
    setObjectName("searchField");
    setMinimumHeight(44);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(12, 2, 6, 2);
    h->setSpacing(6);
    icon_ = new QLabel;
    edit_ = new QLineEdit;
    edit_->setObjectName("searchController");
    edit_->setFrame(false);
    edit_->setStyleSheet("QLineEdit { background: transparent; border: none; font-size: 14px; }");
    // Focus events go to the inner line edit, not to this frame, so the frame watches them through
    // a filter.
    edit_->installEventFilter(this);
    clear_ = new QToolButton;
    clear_->setObjectName("searchClear");
    clear_->setIcon(AppTheme::icon("close", QColor::fromRgba(pal::greyText), 16));
    clear_->setAutoRaise(true);
    clear_->setCursor(Qt::PointingHandCursor);
    separator_ = new QFrame;
    separator_->setFrameShape(QFrame::VLine);
    separator_->setFixedHeight(22);
    separator_->setStyleSheet(QString("color: %1;").arg(pal::css(pal::border)));
    arrow_ = new QToolButton;
    arrow_->setObjectName("filterArrow");
    arrow_->setAutoRaise(true);
    arrow_->setCursor(Qt::PointingHandCursor);
    arrow_->setToolTip("Filtres");
    h->addWidget(icon_);
    h->addWidget(edit_, 1);
    h->addWidget(clear_);
    h->addWidget(separator_);
    h->addWidget(arrow_);
    // textEdited fires for the user's edits only, so setText() does not come back as `changed`.
    // The look is rebuilt only when the field turns empty or non-empty: typing "a" and then "ab"
    // refreshes once.
    connect(edit_, &QLineEdit::textEdited, this, [this](const QString& t) {
        emit changed(t);
        const bool has = !t.isEmpty();
        if (has != hasText_) {
            hasText_ = has;
            refresh();
        }
    });
    connect(clear_, &QToolButton::clicked, this, [this] { clearField(); });
    connect(arrow_, &QToolButton::clicked, this, [this] { emit filterTapped(); });
    // Must come last, since it touches the children created above. It gives the icons, the
    // placeholder and the clear button their first state.
    refresh();
}

QString ClientsSearchField::text() const { return edit_->text(); }

void ClientsSearchField::setText(const QString& text) {
    // QLineEdit::setText moves the cursor to the end and drops the undo history, so an equal text
    // is left alone. The flag is set by hand because textEdited does not fire here.
    if (edit_->text() != text) edit_->setText(text);
    hasText_ = !text.isEmpty();
    refresh();
}

void ClientsSearchField::setFilterOpen(bool open) {
    filterOpen_ = open;
    refresh();
}

void ClientsSearchField::setHasActiveFilters(bool active) {
    hasActiveFilters_ = active;
    refresh();
}

void ClientsSearchField::clearField() {
    // The line edit's text is not touched here: emptying it falls to the receiver of `cleared`,
    // through setText(). The flag is set after the signal, so it ends false whatever a directly
    // connected slot did.
    emit cleared();
    hasText_ = false;
    if (!edit_->hasFocus()) edit_->setFocus(Qt::OtherFocusReason);
    refresh();
}

bool ClientsSearchField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        isFocused_ = event->type() == QEvent::FocusIn;
        refresh();
    }
    // The event is only observed. Passing on the base's answer lets the line edit still handle its
    // own focus change.
    return QFrame::eventFilter(watched, event);
}

void ClientsSearchField::refresh() {
    // Active filters count like text: the clear button shows for them even when the field is
    // empty.
    const bool emphasised = hasText_ || hasActiveFilters_;
    const QColor accent = QColor::fromRgba(pal::accent);
    QString border;
    // An open panel wins over the emphasis, so a field with text and an open panel gets the 2 px
    // border.
    if (filterOpen_)
        border = QString("2px solid %1").arg(accent.name());
    else if (emphasised)
        border = QString("1px solid rgba(0,102,153,128)");
    else
        border = QString("1px solid %1").arg(pal::css(pal::border));
    // The id selector keeps the border on this frame; a bare rule would also apply to the child
    // widgets.
    setStyleSheet(QString("#searchField { background: white; border: %1; border-radius: 10px; }").arg(border));
    icon_->setPixmap(AppTheme::icon("search", emphasised ? accent : QColor::fromRgba(pal::greyText), 20).pixmap(20, 20));
    edit_->setPlaceholderText(isFocused_ ? QString::fromUtf8("Nom, téléphone, email...") : QString("Rechercher..."));
    clear_->setVisible(emphasised);
    arrow_->setIcon(AppTheme::icon(filterOpen_ ? "keyboard_arrow_up" : "keyboard_arrow_down",
                                   filterOpen_ ? accent : QColor::fromRgba(pal::greyText), 22));
    arrow_->setChecked(filterOpen_);
}

}  // namespace tavrin::clients
