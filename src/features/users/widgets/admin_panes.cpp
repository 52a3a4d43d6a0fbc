/*
 * Assembles the panes of the administration screens and the frame of their form dialogs from plain
 * Qt widgets and the shared scaffold. The pane functions return stacks and scroll areas that the
 * caller places and switches; replaceAdminDetail swaps the content of such an area. A dialog is
 * put together by calling formDialogColumn first, then the title bar, the body and the footer,
 * since each of them appends to the same column and the order of the calls is the order on screen.
 */
#include "features/users/widgets/admin_panes.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "features/users/widgets/admin_list_scaffold.h"

namespace tavrin::users {

// Returned without a parent, like the other widgets made here: the layout or stack it is put into
// takes ownership.
QLineEdit* adminSearchField(const QString& placeholder) {
    auto* search = new QLineEdit;
    search->setObjectName("searchController");
    search->setPlaceholderText(placeholder);
    search->setClearButtonEnabled(true);
    search->addAction(AppTheme::icon("search", QColor(AppTheme::mutedText)), QLineEdit::LeadingPosition);
    return search;
}

QStackedWidget* adminListStack(AdminListView* list, StatePanel* empty) {
    auto* stack = new QStackedWidget;
    // The page numbers follow from the order of these calls, and the first page added is the one
    // shown until the caller switches. Swapping the calls would swap the pages for callers that
    // select them by index.
    stack->addWidget(list);
    stack->addWidget(empty);
    return stack;
}

QScrollArea* adminDetailScroll(const char* objectName) {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(objectName);
    // The content is resized to the width of the area, so wrapped values in the cards reflow when
    // the pane changes size.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet("QScrollArea { background: transparent; } QScrollArea > QWidget > QWidget { background: transparent; }"
                          " QScrollBar:vertical { width: 8px; background: transparent; margin: 0; }"
                          " QScrollBar::handle:vertical { background: #C9CED4; border-radius: 4px; min-height: 32px; }"
                          " QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }");
    return scroll;
}

QStackedWidget* adminDetailStack(StatePanel* prompt, QScrollArea* detail) {
    auto* stack = new QStackedWidget;
    stack->addWidget(prompt);
    stack->addWidget(detail);
    return stack;
}

void replaceAdminDetail(QScrollArea* detail, QWidget* content) {
    // Read before the old content is taken out, because an area without content has nothing to
    // scroll.
    const int scroll = detail->verticalScrollBar() ? detail->verticalScrollBar()->value() : 0;
    // takeWidget hands ownership back, so the old content must be deleted here. Deleting it later
    // lets a button in the old content trigger its own replacement, whereas setWidget would
    // destroy it on the spot.
    if (QWidget* old = detail->takeWidget()) old->deleteLater();
    if (!content) return;
    detail->setWidget(content);
    // The bar limits the value to its current range: with an old position of 300 and a new maximum
    // of 120, it ends at 120.
    detail->verticalScrollBar()->setValue(scroll);
}

QVBoxLayout* formDialogColumn(QDialog* dialog) {
    auto* column = new QVBoxLayout(dialog);
    // Without margins or spacing the coloured title band and the footer reach the edges of the
    // dialog; the body brings its own margins.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

QHBoxLayout* addFormTitleBar(QVBoxLayout* column, const char* icon, const QString& title, QMargins margins) {
    auto* titleBar = new QWidget;
    titleBar->setObjectName("titleBar");
    titleBar->setAttribute(Qt::WA_StyledBackground);
    titleBar->setStyleSheet(QString("#titleBar { background: %1; }").arg(QColor(AppTheme::primary).name()));
    auto* row = new QHBoxLayout(titleBar);
    row->setContentsMargins(margins);
    row->addWidget(iconLabel(icon, Qt::white, 22));
    auto* label = textLabel(title, 17, QFont::Bold, Qt::white);
    label->setObjectName("title");
    // The title takes the spare width, so buttons that a caller adds to the returned row sit at
    // the right end.
    row->addWidget(label, 1);
    column->addWidget(titleBar);
    return row;
}

QVBoxLayout* addFormBody(QVBoxLayout* column) {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* form = new QWidget;
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->setSpacing(8);
    // The form already has its layout at this point, as QScrollArea requires: a layout added to it
    // after setWidget needs extra care before the form shows up.
    scroll->setWidget(form);
    // The stretch gives the form all the height left by title and footer, which therefore stay in
    // view while the form scrolls.
    column->addWidget(scroll, 1);
    return layout;
}

void addFormFooter(QDialog* dialog, QVBoxLayout* column, const QString& submitLabel, std::function<void()> submit) {
    auto* footer = new QWidget;
    footer->setObjectName("footer");
    footer->setAttribute(Qt::WA_StyledBackground);
    footer->setStyleSheet("#footer { background: #FAFBFC; border-top: 1px solid #EBEBEB; }");
    auto* buttons = new QHBoxLayout(footer);
    buttons->setContentsMargins(20, 10, 20, 10);
    buttons->addStretch();
    auto* cancel = new QPushButton("Annuler");
    cancel->setObjectName("cancelButton");
    cancel->setProperty("variant", "text");
    auto* ok = new QPushButton(submitLabel);
    ok->setObjectName("submitButton");
    // As the dialog's default button it also answers to Enter, for instance from a line edit of
    // the form.
    ok->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    column->addWidget(footer);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // The dialog is the context object, so the connection ends with it and submit can capture the
    // dialog. Nothing here closes the dialog on success; submit has to do that.
    QObject::connect(ok, &QPushButton::clicked, dialog, std::move(submit));
}

}  // namespace tavrin::users
