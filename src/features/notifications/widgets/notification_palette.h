#pragma once

#include <QColor>

namespace tavrin::notifications {

// The colours of the bell, the centre and the internal chat.
struct NotificationPalette {
    static constexpr QRgb amber = 0xFFF59E0B;
    static constexpr QRgb pink = 0xFFEC4899;
    static constexpr QRgb cyan = 0xFF06B6D4;
    static constexpr QRgb blue = 0xFF3B82F6;
    static constexpr QRgb violet = 0xFF8B5CF6;
    static constexpr QRgb teal = 0xFF0D9488;
    static constexpr QRgb badgeRed = 0xFFEF4444;
    static constexpr QRgb swipeRed = 0xFFEF4444;
    static constexpr QRgb title = 0xFF1F2937;
    static constexpr QRgb message = 0xFF6B7280;
    static constexpr QRgb time = 0xFF9CA3AF;
    static constexpr QRgb emptyIcon = 0xFFD1D5DB;
    static constexpr QRgb divider = 0xFFF3F4F6;
    static constexpr QRgb panelBorder = 0xFFE5E7EB;
    static constexpr QRgb shadow = 0x33000000;
    // The two top bars' bell icons.
    static constexpr QRgb dashboardBell = 0xFF9CA3AF;
    static constexpr QRgb erpBell = 0xFF4B5563;
    // The chat.
    static constexpr QRgb accent = 0xFF006699;
    static constexpr QRgb otherBubble = 0xFFF1F3F5;
    static constexpr QRgb dark = 0xFF1F2937;
    static constexpr QRgb grey = 0xFF6B7280;
    static constexpr QRgb lightAccent = 0x14006699;  // the accent at 8 %
};

}  // namespace tavrin::notifications
