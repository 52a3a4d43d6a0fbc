#pragma once

#include <QColor>
#include <QString>

#include <optional>

class QDialog;
class QHBoxLayout;
class QLabel;
class QLayout;
class QListView;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QWidget;

namespace tavrin::crm {

// The header row of the prospect dialogs: an icon on a tinted square, the
// title, and a close button that rejects the dialog.
QLayout* crmDialogHeader(QDialog* dialog, const char* icon, const char* tint, const char* color, const QString& title,
                         const char* closeName);

// What tells the card lists' bodies apart: their object names, the empty
// page's glyph and texts (an empty title is set later by the screen), and the
// list's own style sheet.
struct CrmListBodyLook {
    const char* loadingName;
    const char* emptyIcon;
    const char* emptyTitleName;
    QString emptyTitle;
    std::optional<QString> emptyHint;  // none: no hint line
    const char* emptyHintName = "";
    const char* listName = "";
    const char* listStyle = "QListView { background: #F4F6FA; }";
};

// The body of a card list: page 0 an endless bar while loading, 1 the empty
// page, 2 the list of cards (scrolled by pixel, never selected).
struct CrmListBody {
    QStackedWidget* stack = nullptr;
    QListView* list = nullptr;
    QLabel* emptyTitle = nullptr;
    QLabel* emptyHint = nullptr;  // null without a hint line
};
CrmListBody crmListBody(const CrmListBodyLook& look);

// A white glyph button of a screen's coloured header, added to its row.
QToolButton* crmHeaderTool(QHBoxLayout* row, const char* name, const char* icon, const QString& tip);

// A stat card's glyph: a 36 px rounded square of the tint, the glyph in colour.
QLabel* crmStatIcon(const char* icon, const QColor& colour, const QColor& tint);

// The floating button kept at the host's bottom right corner, above the list.
void crmPlaceFab(QPushButton* fab, const QWidget* host);

}  // namespace tavrin::crm
