#pragma once

#include <QColor>
#include <QString>

#include <string_view>

class QWidget;

namespace tavrin::parametres {

// The accent colours the settings editors draw tags, chips and states in,
// by the names the screens use for them.
namespace palette {
inline constexpr QRgb blue = 0xFF2196F3;
inline constexpr QRgb lightBlue = 0xFFE3F2FD;
inline constexpr QRgb green = 0xFF4CAF50;
inline constexpr QRgb lightGreen = 0xFFE8F5E9;
inline constexpr QRgb deepOrange = 0xFFFF5722;
inline constexpr QRgb orange = 0xFFFF9800;
inline constexpr QRgb lightOrange = 0xFFFFF3E0;
inline constexpr QRgb purple = 0xFF9C27B0;
inline constexpr QRgb teal = 0xFF009688;
inline constexpr QRgb red = 0xFFF44336;
inline constexpr QRgb lightRed = 0xFFFFEBEE;
inline constexpr QRgb amber = 0xFFFFC107;
inline constexpr QRgb slateGrey = 0xFF90A4AE;
inline constexpr QRgb grey = 0xFF9E9E9E;
inline constexpr QRgb lightGrey = 0xFFEEEEEE;
inline constexpr QRgb darkText = 0xFF212121;
inline constexpr QRgb darkPanel = 0xFF1E1E2E;
}  // namespace palette

// A colour stored as "#RRGGBB", drawn fully opaque; any other text draws grey.
QColor parametresStoredColor(std::string_view stored);

// Gives a widget the icon font at a pixel size, with css after it: the
// application's style sheet names the text font for every widget, so an icon
// glyph needs the icon font in its own style sheet too.
void parametresIconFont(QWidget* widget, int pixelSize, const QString& css = {});

// rgba() of a colour at an alpha of 0 to 255, for style sheets.
QString parametresRgba(QColor color, int alpha);

}  // namespace tavrin::parametres
