#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>

#include <string_view>

class QApplication;

namespace tavrin {

// The light theme every screen shares: its colours by the names the screens
// use, the one style sheet built from them, the bundled text font and the
// icon font.
class AppTheme {
public:
    static constexpr QRgb primary = 0xFF006699;
    static constexpr QRgb onPrimary = 0xFFFFFFFF;
    static constexpr QRgb surface = 0xFFFFFFFF;
    static constexpr QRgb onSurface = 0xFF1A1A1A;
    static constexpr QRgb pageBackground = 0xFFF3F3F3;
    // The page background of the sign-in, shell and home screens.
    static constexpr QRgb shellPageBackground = 0xFFF4F6FA;
    static constexpr QRgb cardBorder = 0xFFF0F0F0;
    static constexpr QRgb fieldBorder = 0xFFE5E5E5;
    static constexpr QRgb hint = 0xFFB0B0B0;
    static constexpr QRgb mutedText = 0xFF8A8A8A;
    static constexpr QRgb divider = 0xFFEBEBEB;
    static constexpr QRgb messageBarBackground = 0xFF1A1A1A;
    static constexpr int messageBarRadius = 8;
    // Outcome colours of the transient message bar.
    static constexpr QRgb success = 0xFF2E7D32;
    static constexpr QRgb failure = 0xFFC62828;
    static constexpr QRgb warning = 0xFFEF6C00;
    // Outcome colours of a remote payment's result.
    static constexpr QRgb paymentConfirmed = 0xFF0F7B0F;
    static constexpr QRgb paymentFailed = 0xFFC42B1C;

    // The style sheet of the light theme, built anew at each call from the
    // values above. Widgets opt into the variants with dynamic properties:
    // "appBar" / "appBarTitle" (true) for the app bar, "card" (true) for a
    // framed card, "variant" ("outlined" or "text") on a QPushButton,
    // "divider" (true) on a QFrame line.
    static QString styleSheet();

    // The bundled text font and the icon font, registered with Qt on first
    // use. The family of the icon font is empty when its file is missing.
    static QString textFontFamily();
    static QString iconFontFamily();
    static QFont textFont(int pixelSize, QFont::Weight weight = QFont::Normal);
    static QFont iconFont(int pixelSize);

    // The glyph of a Material icon name as text of the icon font; empty for
    // a name that does not resolve.
    static QString iconText(std::string_view name);
    // The named icon drawn in one colour, for buttons and actions.
    static QIcon icon(std::string_view name, QColor color, int pixelSize = 24);
    // The drop-downs' arrow as an image file, for style sheets.
    static QString dropDownArrowFile();

    // Sets the application's font, palette and style sheet.
    static void apply(QApplication& app);
};

}  // namespace tavrin
