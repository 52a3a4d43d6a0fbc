/*
 * Turns stored colour text into colours and builds the style sheet strings for icon fonts and
 * translucent colours.
 */
#include "features/parametres/widgets/parametres_palette.h"

#include <QWidget>

#include "core/theme/app_theme.h"

namespace tavrin::parametres {

QColor parametresStoredColor(std::string_view stored) {
    // QColor would also accept colour names and other lengths such as "#RGB", so the form is
    // checked before it sees the text.
    if (stored.size() != 7 || stored[0] != '#') return QColor::fromRgb(palette::grey);
    for (std::size_t i = 1; i < stored.size(); ++i) {
        const char c = stored[i];
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) return QColor::fromRgb(palette::grey);
    }
    // The length is passed because a string_view need not end in a null character.
    QColor c(QString::fromLatin1(stored.data(), static_cast<int>(stored.size())));
    c.setAlpha(255);
    return c;
}

void parametresIconFont(QWidget* widget, int pixelSize, const QString& css) {
    widget->setFont(AppTheme::iconFont(pixelSize));
    // "color: red;" simply follows the font declarations, while "QLabel { ... }" comes after a
    // separate "* { ... }" rule.
    const QString font =
        QStringLiteral("font-family: \"%1\"; font-size: %2px;").arg(AppTheme::iconFontFamily()).arg(pixelSize);
    // Plain declarations take the font beside them; rules get a rule of their own.
    widget->setStyleSheet(css.contains('{') ? QStringLiteral("* { %1 } ").arg(font) + css : font + " " + css);
}

QString parametresRgba(QColor color, int alpha) {
    // The colour's own alpha is ignored.
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(alpha);
}

}  // namespace tavrin::parametres
