#include "Platform/DesktopGeometry.h"

#include <gtest/gtest.h>

namespace vanto {
namespace {

TEST(DesktopGeometryTests, EnginePointsLandOnTheirScreenInQtsCoordinates) {
    // A 1920 × 1080 monitor on the left; the primary output, 2560 × 1440, right of it.
    const DesktopGeometry sideBySide({{QRect(0, 0, 1920, 1080), 1, false}, {QRect(1920, 0, 2560, 1440), 1, true}});
    // The same with the primary output at twice the density.
    const DesktopGeometry denserPrimary({{QRect(0, 0, 1920, 1080), 1, false}, {QRect(1920, 0, 2560, 1440), 2, true}});
    // One 3840 × 2160 screen at a scale factor of 2.
    const DesktopGeometry scaled({{QRect(0, 0, 3840, 2160), 2, true}});
    // The primary output below another one, and one that is not first in the list.
    const DesktopGeometry stacked({{QRect(0, 0, 1280, 1024), 1, false}, {QRect(0, 1024, 1920, 1080), 1, true}});
    struct Case {
        const char* name;
        const DesktopGeometry& geometry;
        ScreenPoint engine;
        QPointF global;
    };
    const Case cases[] = {
        {"primary's top left", sideBySide, {0, 0}, {1920, 0}},
        {"inside the primary", sideBySide, {500, 300}, {2420, 300}},
        {"left of the primary: the other monitor", sideBySide, {-100, 40}, {1820, 40}},
        {"beyond every screen: the nearest", sideBySide, {3000, 100}, {4920, 100}},
        {"denser primary", denserPrimary, {500, 300}, {2170, 150}},
        {"denser primary, point on the plain monitor", denserPrimary, {-20, 10}, {1900, 10}},
        {"scale factor 2", scaled, {1000, 500}, {500, 250}},
        {"scale factor 2, far corner", scaled, {3839, 2159}, {1919.5, 1079.5}},
        {"primary below another", stacked, {10, 20}, {10, 1044}},
        {"above the primary", stacked, {10, -24}, {10, 1000}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.geometry.toGlobal(c.engine), c.global) << c.name;
    }
    EXPECT_EQ(DesktopGeometry({}).toGlobal({12, 34}), QPointF(12, 34)) << "no screens: unchanged";
}

}  // namespace
}  // namespace vanto
