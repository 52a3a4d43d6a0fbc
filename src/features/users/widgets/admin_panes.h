#pragma once

#include <QMargins>
#include <QString>
#include <functional>

class QDialog;
class QHBoxLayout;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

namespace tavrin::users {

class AdminListView;
class StatePanel;

// The two panes of the users and groups screens, and the frame of their
// form dialogs.

// The search field at the top of a left pane ("searchController").
QLineEdit* adminSearchField(const QString& placeholder);
// The left pane's list over its empty state: page 0 the list, page 1 the state.
QStackedWidget* adminListStack(AdminListView* list, StatePanel* empty);
// The transparent scrolling area of a detail pane, with its thin bar.
QScrollArea* adminDetailScroll(const char* objectName);
// The detail pane: page 0 the prompt, page 1 the scrolling detail.
QStackedWidget* adminDetailStack(StatePanel* prompt, QScrollArea* detail);
// Puts content in the detail where the previous one was scrolled to (content
// null: the detail is emptied).
void replaceAdminDetail(QScrollArea* detail, QWidget* content);

// A form dialog's column: the primary title band (icon and the title,
// "title"), the scrolling form and the footer follow in it.
QVBoxLayout* formDialogColumn(QDialog* dialog);
// The title band; its row is returned for more buttons.
QHBoxLayout* addFormTitleBar(QVBoxLayout* column, const char* icon, const QString& title, QMargins margins);
// The scrolling form; its layout is returned.
QVBoxLayout* addFormBody(QVBoxLayout* column);
// Annuler ("cancelButton") rejects; the default button ("submitButton") runs submit.
void addFormFooter(QDialog* dialog, QVBoxLayout* column, const QString& submitLabel, std::function<void()> submit);

}  // namespace tavrin::users
