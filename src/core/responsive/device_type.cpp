/*
 * Sorts a window's width into one of three layout types and translates those types to and from
 * text. The widget queries all go through deviceTypeOf, which hands the width to
 * deviceTypeForWidth, so the two limits are applied in one place. Nothing is cached, so each call
 * measures again.
 */
#include "core/responsive/device_type.h"

#include <QWidget>

#include <array>

namespace tavrin {

namespace {

constexpr double kDeviceTypeTabletFrom = 600;
constexpr double kDeviceTypeDesktopFrom = 1024;

struct DeviceTypeNameRow {
    DeviceType type;
    std::string_view name;
    std::string_view diagnostic;
};

// Rows must stand in the order of the enumerators, because the two name functions use the enum's
// integer value as the index: tablet is 1, so it has to be the second row.
constexpr std::array<DeviceTypeNameRow, 3> kDeviceTypeNames{{
    {DeviceType::mobile, "mobile", "DeviceType.mobile"},
    {DeviceType::tablet, "tablet", "DeviceType.tablet"},
    {DeviceType::desktop, "desktop", "DeviceType.desktop"},
}};

}  // namespace

std::string_view deviceTypeName(DeviceType t) { return kDeviceTypeNames[static_cast<int>(t)].name; }

std::string_view deviceTypeDiagnostic(DeviceType t) { return kDeviceTypeNames[static_cast<int>(t)].diagnostic; }

// The match is exact and case-sensitive: "tablet" is found, while "Tablet" and "DeviceType.tablet"
// give nullopt.
std::optional<DeviceType> deviceTypeFromName(std::string_view name) {
    for (const auto& row : kDeviceTypeNames)
        if (row.name == name) return row.type;
    return std::nullopt;
}

DeviceType deviceTypeForWidth(double logicalWidth) {
    if (logicalWidth < kDeviceTypeTabletFrom) return DeviceType::mobile;
    if (logicalWidth >= kDeviceTypeDesktopFrom) return DeviceType::desktop;
    return DeviceType::tablet;
}

DeviceType deviceTypeOf(const QWidget* widget) {
    if (!widget) return DeviceType::desktop;
    // Widget sizes are already in device-independent pixels.
    return deviceTypeForWidth(widget->window()->width());
}

bool isMobile(const QWidget* widget) { return deviceTypeOf(widget) == DeviceType::mobile; }
bool isTablet(const QWidget* widget) { return deviceTypeOf(widget) == DeviceType::tablet; }
bool isDesktop(const QWidget* widget) { return deviceTypeOf(widget) == DeviceType::desktop; }
bool isMobileOrTablet(const QWidget* widget) { return !isDesktop(widget); }

}  // namespace tavrin
