#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tavrin {

struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct ScreenInfo {
    std::string name;
    ScreenRect geometry;           // the whole display, in device-independent pixels
    ScreenRect availableGeometry;  // without panels and docks
    double devicePixelRatio = 1.0;
    bool primary = false;
};

// Sizes and positions of the displays, for placing the window.
class ScreenMetrics {
public:
    virtual ~ScreenMetrics() = default;
    virtual std::vector<ScreenInfo> screens() const = 0;
    std::optional<ScreenInfo> primaryScreen() const;
};

class QtScreenMetrics : public ScreenMetrics {
public:
    std::vector<ScreenInfo> screens() const override;
};

}  // namespace tavrin
