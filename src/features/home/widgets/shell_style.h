#pragma once

#include <QColor>
#include <QString>

#include "core/theme/app_theme.h"

namespace tavrin::home {

// The icon font in a label's own style sheet: a style sheet on a widget
// brings the theme's text font back over setFont, so the glyph's family
// and size go into the sheet itself.
inline QString glyphCss(int pixelSize) {
    return QStringLiteral("font-family: \"%1\"; font-size: %2px;").arg(AppTheme::iconFontFamily()).arg(pixelSize);
}

// A button text shown as is: "&" would otherwise mark a shortcut letter.
inline QString plainButtonText(const QString& text) {
    QString out = text;
    return out.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// A 4 px scroll bar with a rounded handle and no arrows.
inline QString thinScrollBarCss(const QColor& handle) {
    return QStringLiteral("QScrollBar:vertical { width: 4px; background: transparent; margin: 0; }"
                          "QScrollBar::handle:vertical { background: %1; border-radius: 2px; min-height: 24px; }"
                          "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                          "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
        .arg(handle.name(QColor::HexArgb));
}

}  // namespace tavrin::home
