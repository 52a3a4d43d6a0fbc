#pragma once

#include <QRgb>

namespace tavrin::home {

// The colours of the shells' own parts beyond the theme's, by what they mean.
struct ShellPalette {
    // Side bar: a vertical gradient of the primary colour.
    static constexpr QRgb sidebarTop = 0xFF006699;
    static constexpr QRgb sidebarBottom = 0xFF004466;
    static constexpr QRgb sidebarText = 0xFFCBD5E1;  // light blue-grey, white when hovered or open
    static constexpr QRgb flyoutBorder = 0xFFE5E7EB;
    static constexpr QRgb flyoutTitle = 0xFF111827;
    static constexpr QRgb flyoutDescription = 0xFF6B7280;
    // Status badge.
    static constexpr QRgb statusGreen = 0xFF10B981;
    static constexpr QRgb statusRed = 0xFFDC2626;
    static constexpr QRgb statusGrey = 0xFF9CA3AF;
    static constexpr QRgb statusBlue = 0xFF3B82F6;
    // Top bar and dialogs.
    static constexpr QRgb searchIdle = 0xFFF3F4F6;
    static constexpr QRgb greyIcon = 0xFF6B7280;
    static constexpr QRgb logoutRed = 0xFFDC2626;
    static constexpr QRgb logoutTint = 0xFFFEE2E2;
    static constexpr QRgb topbarLine = 0xFFE5E7EB;
    static constexpr QRgb overlayCard = 0xFFFFFFFF;
    static constexpr QRgb drawerHeading = 0xFF9CA3AF;
};

}  // namespace tavrin::home
