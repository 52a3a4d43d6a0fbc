#pragma once

#include <optional>
#include <string_view>

class QWidget;

namespace tavrin {

// The three layouts the screens choose between, by the window's width.
enum class DeviceType { mobile, tablet, desktop };

std::string_view deviceTypeName(DeviceType t);        // "tablet"
std::string_view deviceTypeDiagnostic(DeviceType t);  // "DeviceType.tablet"
std::optional<DeviceType> deviceTypeFromName(std::string_view name);

// Below 600 logical pixels: mobile; from 1024: desktop; tablet between.
DeviceType deviceTypeForWidth(double logicalWidth);

// The type of the window that holds the widget (the widget itself when it is
// a window), read from its current logical width, so the answer follows a
// resize. A null widget reads as desktop, the application's home layout.
DeviceType deviceTypeOf(const QWidget* widget);
bool isMobile(const QWidget* widget);
bool isTablet(const QWidget* widget);
bool isDesktop(const QWidget* widget);
bool isMobileOrTablet(const QWidget* widget);

}  // namespace tavrin
