/*
 * Checks the width limits and names of the device types, then the widget that swaps its content by
 * them. The width and name tests need no widgets. The others resize a real top-level window and
 * look at what its child reports or shows. For the swap, a probe counts the builder calls, so a
 * needless rebuild is caught even when the visible text is right.
 */
#include "core/responsive/device_type.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include "core/responsive/responsive_builder.h"

namespace tavrin {
namespace {

TEST(DeviceType, FromTheLogicalWidth) {
    struct Case {
        double width;
        DeviceType expected;
    };
    // The cases sit on both sides of each limit, with fractions such as 599.9 and 1023.5 to catch
    // rounding up.
    const Case cases[] = {
        {0, DeviceType::mobile},       {599, DeviceType::mobile},     {599.9, DeviceType::mobile},
        {600, DeviceType::tablet},     {1023, DeviceType::tablet},    {1023.5, DeviceType::tablet},
        {1024, DeviceType::desktop},   {2560, DeviceType::desktop},
    };
    for (const auto& c : cases)
        EXPECT_EQ(deviceTypeForWidth(c.width), c.expected) << c.width;
}

TEST(DeviceType, NamesRoundTrip) {
    for (auto t : {DeviceType::mobile, DeviceType::tablet, DeviceType::desktop}) {
        EXPECT_EQ(deviceTypeFromName(deviceTypeName(t)), t);
        EXPECT_EQ(deviceTypeDiagnostic(t), "DeviceType." + std::string(deviceTypeName(t)));
    }
    EXPECT_EQ(deviceTypeFromName("phablet"), std::nullopt);
}

TEST(DeviceType, AWidgetReadsItsWindowsWidth) {
    QWidget window;
    auto* child = new QWidget(&window);
    // At 100 pixels the child alone would count as mobile, so the tablet answer below proves that
    // the window is what gets measured.
    child->resize(100, 100);
    window.resize(1023, 700);
    EXPECT_EQ(deviceTypeOf(child), DeviceType::tablet);
    EXPECT_TRUE(isTablet(child));
    EXPECT_TRUE(isMobileOrTablet(child));
    window.resize(1024, 700);
    EXPECT_TRUE(isDesktop(child));
    EXPECT_FALSE(isMobileOrTablet(child));
    window.resize(599, 700);
    EXPECT_TRUE(isMobile(&window));
}

// The builders capture this, so a probe must outlive the widget that holds them; the test declares
// it before the window for that reason.
struct ResponsiveBuilderProbe {
    int desktopBuilds = 0;
    int mobileBuilds = 0;
    ResponsiveBuilder::Builder desktop() {
        return [this] {
            ++desktopBuilds;
            return new QLabel("desktop");
        };
    }
    ResponsiveBuilder::Builder mobile() {
        return [this] {
            ++mobileBuilds;
            return new QLabel("mobile");
        };
    }
};

QString responsiveBuilderShown(const ResponsiveBuilder& b) {
    auto* label = qobject_cast<QLabel*>(b.content());
    return label ? label->text() : QString();
}

TEST(ResponsiveBuilder, FollowsTheWindowAcrossTheDesktopWidth) {
    ResponsiveBuilderProbe probe;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* builder = new ResponsiveBuilder(probe.desktop(), probe.mobile());
    layout->addWidget(builder);
    window.resize(1280, 800);
    window.show();
    EXPECT_EQ(responsiveBuilderShown(*builder), "desktop");

    window.resize(800, 800);  // tablet: the mobile content
    EXPECT_EQ(responsiveBuilderShown(*builder), "mobile");
    // 800 and 500 both lie below 1024, so the builder call made at 800 stays the only mobile one.
    window.resize(500, 800);  // still narrow: nothing rebuilt
    EXPECT_EQ(probe.mobileBuilds, 1);

    window.resize(1024, 800);  // back: a fresh desktop content
    EXPECT_EQ(responsiveBuilderShown(*builder), "desktop");
    EXPECT_EQ(probe.desktopBuilds, 2);
    // No event loop runs here, so contents given to deleteLater would still be children without
    // this flush.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(builder->findChildren<QLabel*>(Qt::FindDirectChildrenOnly).size(), 1) << "the old contents are gone";
}

}  // namespace
}  // namespace tavrin
