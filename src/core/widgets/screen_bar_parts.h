#pragma once

#include <QColor>
#include <QMargins>
#include <QString>

#include <string_view>

class QHBoxLayout;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace tavrin {

// Pieces the list and cash screens build their top band and body from.

// A band of one colour across the top of a screen, its labels white; it is
// added to root and its row returned for the band's contents.
QHBoxLayout* addColouredBand(QVBoxLayout* root, const char* objectName, QColor colour, QMargins margins);

// A flat, frameless icon button (of a band, a row or a dialog's head).
QPushButton* bandIconButton(const QString& objectName, std::string_view icon, QColor colour, const QString& toolTip = {},
                            int iconPx = 22);

// The page's own way back, "backButton": takes page off the page stack that
// holds it when it is the top page (on the stack's first page, the stack's
// exit action). Escape does the same while the page is on top, unless a text
// field being typed in has the focus.
QPushButton* bandBackButton(QWidget* page, QColor colour);
void leavePageOnEscape(QWidget* page);
// Escape leaves page from field too, even while it is typed in: a search
// field that takes the focus as its page opens holds nothing to lose.
void leavePageOnEscapeFrom(QWidget* page, QWidget* field);

// A page on the theme's page background, named objectName; its column, with
// those margins and that spacing, is handed back through column.
QWidget* pageBackgroundBody(const char* objectName, QMargins margins, int spacing, QVBoxLayout** column);

// The page shown while a screen loads: an endless bar ("loadingIndicator")
// in the middle; centred vertically with stretches when asked.
QWidget* loadingPage(bool stretched = false);

}  // namespace tavrin
