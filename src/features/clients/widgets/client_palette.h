#pragma once

#include <QColor>
#include <QRgb>

namespace tavrin::clients::client_palette {

// The colours that carry meaning in the client directory.
inline constexpr QRgb accent = 0xFF006699;
inline constexpr QRgb success = 0xFF10B981;
inline constexpr QRgb danger = 0xFFEF4444;
inline constexpr QRgb background = 0xFFF3F3F3;
inline constexpr QRgb headerBackground = 0xFFFAFAFA;
inline constexpr QRgb rowRule = 0xFFEBEBEB;
inline constexpr QRgb border = 0xFFE5E5E5;
inline constexpr QRgb hoverBorder = 0xFFCFCFCF;
inline constexpr QRgb dash = 0xFFBDBDBD;      // "-" of an empty field
inline constexpr QRgb fieldText = 0xFF616161;
inline constexpr QRgb greyText = 0xFF6B7280;
inline constexpr QRgb darkText = 0xFF1F2937;
inline constexpr QRgb gift = 0xFFEAB308;
inline constexpr QRgb giftBackground = 0xFFFEF3C7;
inline constexpr QRgb heart = 0xFFE53935;
inline constexpr QRgb darkBlue = 0xFF004466;  // the top band shades to it
inline constexpr QRgb deposit = 0xFF16A34A;

// Grid card accents by the card's position modulo 6 (the first two equal).
inline QColor cardAccent(int position) {
    static constexpr QRgb colours[6] = {0xFF006699, 0xFF006699, 0xFF00A09D, 0xFFE7A33E, 0xFF40A11E, 0xFFEA6E1B};
    return QColor::fromRgba(colours[(position < 0 ? 0 : position) % 6]);
}

inline QColor withAlpha(QRgb c, double opacity) {
    QColor q = QColor::fromRgba(c);
    q.setAlphaF(opacity);
    return q;
}

inline QString css(QRgb c) { return QColor::fromRgba(c).name(); }

}  // namespace tavrin::clients::client_palette
