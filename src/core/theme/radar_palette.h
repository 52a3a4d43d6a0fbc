#pragma once

#include <QColor>

namespace tavrin {

// The dark panel of the network discovery: a night-blue surface, a light
// accent for the radar's rings and a signal green for what it finds.
struct RadarPalette {
    static constexpr QRgb barrier = 0xBF000000;  // black at 75 %
    static constexpr QRgb panel = 0xFF0F1B2D;
    static constexpr QRgb panelBorder = 0xFF1E3350;
    static constexpr QRgb accent = 0xFF3BA7E8;
    static constexpr QRgb signal = 0xFF2ED47A;
    static constexpr QRgb text = 0xFFF2F6FB;
    static constexpr QRgb dimText = 0xFF8CA3BF;
    static constexpr QRgb searching = 0xFF6F9DC8;
    static constexpr QRgb card = 0xFF15253B;
    static constexpr QRgb white = 0xFFFFFFFF;
};

}  // namespace tavrin
