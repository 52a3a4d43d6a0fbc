#pragma once

#include <QColor>
#include <QRgb>

namespace tavrin::stocks::stock_palette {

// The colours that carry meaning on the stock screens.
inline constexpr QRgb accent = 0xFF006699;
inline constexpr QRgb rupture = 0xFFC0392B;    // out of stock, error messages
inline constexpr QRgb stockBas = 0xFFD83B01;   // low-stock filter
inline constexpr QRgb statutBas = 0xFFB86E00;  // low-stock status of a card
inline constexpr QRgb enStock = 0xFF1A8A5A;
inline constexpr QRgb nouveau = 0xFF0F7B0F;    // the desktop "Nouveau" button
inline constexpr QRgb greyText = 0xFF6B7280;
inline constexpr QRgb lightGrey = 0xFFD1D5DB;
inline constexpr QRgb tintedBackground = 0xFFF5F7FA;

// Series colours of the dashboard and of the board's columns, by index modulo 8.
inline QColor chartColor(int i) {
    static constexpr QRgb colours[8] = {0xFF006699, 0xFF1A8A5A, 0xFF0088BB, 0xFFB86E00,
                                        0xFF004D73, 0xFF2E7D8E, 0xFF5A6E7A, 0xFF83A0B0};
    return QColor::fromRgba(colours[(i < 0 ? 0 : i) % 8]);
}

inline QString css(QRgb c) { return QColor::fromRgba(c).name(); }

}  // namespace tavrin::stocks::stock_palette
