/*
 * Checks, against a real X server, where the pointer overlay's panel window lands and what it
 * paints while Qt runs at a scale factor of two. The fixture opens its own X connection beside
 * Qt's, so it reads window geometry and root-window pixels as the server holds them, in device
 * pixels. showAt drives the controller and pumps Qt's event loop until the panel is exposed. XSync
 * then flushes pending requests before panelOnScreen or XGetImage reads anything back. Each test
 * ends by hiding the controller, and the second also destroys its backdrop window.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include "Features/Pointer/PointerOverlayController.h"
#include "app/WidgetTestSupport.h"

#include "app/X11TestSupport.h"

#include <X11/Xutil.h>

namespace vanto {
namespace {

// Qt scales this program's windows by 2 (set before the application starts), as on a screen of
// twice the density: the engine's points stay device pixels.
const bool kScaledByTwo = qputenv("QT_SCALE_FACTOR", "2");

// Polls the condition while letting Qt process events, because the panel's mapping and painting
// happen on the event loop. It gives up with false after three seconds, so a window that never
// appears fails the assertion instead of hanging the test.
bool waitFor(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class PointerPanelX11Tests : public ::testing::Test {
protected:
    void SetUp() override {
        // Stops early if the scale-factor variable could not be set, since every expected
        // rectangle below assumes the factor of two.
        ASSERT_TRUE(kScaledByTwo);
        testing::widgetApplication();
        display_ = XOpenDisplay(nullptr);
        ASSERT_NE(display_, nullptr) << "needs the X server of scripts/test";
    }
    void TearDown() override {
        if (display_) XCloseDisplay(display_);
    }

    /// Shows the panel at the engine's point and waits until it is on screen and painted.
    void showAt(PointerOverlayController& controller, ScreenPoint point, const PointerSettings& settings = {}) {
        controller.update(point, gesture::Pointing{}, settings, true);
        QWidget& panel = *controller.panel();
        ASSERT_TRUE(waitFor([&] { return panel.windowHandle() && panel.windowHandle()->isExposed(); }));
        // Exposure can come before painting is finished, so ten more event-loop passes give the
        // panel time to paint before its pixels are read.
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // XSync waits until the server has handled every request sent so far, so the geometry and
        // pixels read next are current.
        XSync(display_, False);
    }

    /// Where the panel's window is, in device pixels.
    QRect panelOnScreen(PointerOverlayController& controller) {
        // winId gives the native X window. Its attributes give the size, and XTranslateCoordinates
        // maps its origin to root coordinates, which are device pixels whatever Qt's scale factor
        // is.
        const Window window = static_cast<Window>(controller.panel()->winId());
        XWindowAttributes attributes{};
        XGetWindowAttributes(display_, window, &attributes);
        Window child = 0;
        int x = 0;
        int y = 0;
        XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
        return {x, y, attributes.width, attributes.height};
    }

    Display* display_ = nullptr;
};

TEST_F(PointerPanelX11Tests, ThePanelIsCentredOnTheCursorsDevicePixelsAtAScaleFactorOfTwo) {
    ASSERT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), 2);
    PointerOverlayController controller;
    showAt(controller, {500, 300});
    // A 320-pixel panel centred on (500, 300) starts at (340, 140). Comparing the whole rectangle
    // checks both the size and the position in device pixels rather than in Qt's logical pixels.
    EXPECT_EQ(panelOnScreen(controller), QRect(500 - 160, 300 - 160, 320, 320));
    showAt(controller, {1200, 900});
    // The move to a new point can take several event-loop passes, so the centre is polled. The
    // panel then spans 1040 to 1359, and QRect's centre rounds down to 1199, hence the minus one
    // on each axis.
    EXPECT_TRUE(waitFor([&] { return panelOnScreen(controller).center() == QPoint(1200 - 1, 900 - 1); }))
        << "centre of a 320-pixel square around (1200, 900)";
    controller.hide();
}

TEST_F(PointerPanelX11Tests, WithoutACompositorThePointerShowsNoDarkHalo) {
    // A blue window under the pointer; the X server of the tests has no compositor.
    const Window backdrop = testing::createPlainWindow(display_, 100, 100, 800, 600, 0x3366CC);

    PointerOverlayController controller;
    // The test server runs no compositor, so the controller is expected to report solid drawing
    // before any style is checked.
    EXPECT_TRUE(controller.drawsSolid());
    for (CustomPointerStyle style : kAllCustomPointerStyles) {
        PointerSettings settings;
        settings.style = style;
        settings.theme = PointerTheme::pureWhite;
        showAt(controller, {500, 400}, settings);
        const QRect area = panelOnScreen(controller);
        XImage* image = XGetImage(display_, DefaultRootWindow(display_), area.x(), area.y(), area.width(),
                                  area.height(), AllPlanes, ZPixmap);
        ASSERT_NE(image, nullptr);
        QImage picture(area.size(), QImage::Format_RGB32);
        int white = 0;
        int other = 0;
        for (int y = 0; y < image->height; ++y) {
            for (int x = 0; x < image->width; ++x) {
                // Masking to 24 bits drops whatever the server keeps in the top byte, so pixels
                // compare as plain RGB values.
                const unsigned long pixel = XGetPixel(image, x, y) & 0xFFFFFF;
                picture.setPixel(x, y, static_cast<QRgb>(0xFF000000 | pixel));
                white += pixel == 0xFFFFFF;
                // The laser dot's outline ring is black by design: black counts as its own colour there.
                const bool outline = style == CustomPointerStyle::laserDot && pixel == 0;
                // Any pixel that is neither pure white nor the backdrop colour passed to
                // createPlainWindow counts as foreign, for example a dark edge left where nothing
                // blends the panel with what lies below.
                other += pixel != 0xFFFFFF && pixel != 0x3366CC && !outline;
            }
        }
        XDestroyImage(image);
        const std::string name(title(style));
        testing::saveScreenshot(picture, "pointer/on screen without compositor/" + name);
        EXPECT_GT(white, 20) << name << ": the pointer is drawn";
        EXPECT_EQ(other, 0) << name << ": pixels neither the pointer's nor the window's below";
    }
    controller.hide();
    XDestroyWindow(display_, backdrop);
    XSync(display_, False);
}

}  // namespace
}  // namespace vanto
