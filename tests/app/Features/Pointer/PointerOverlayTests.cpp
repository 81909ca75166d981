/*
 * Covers the on-screen pointer: the controller that places and hides a borderless panel around the
 * cursor, the view model holding the settings, the gesture, the pinch and the ripple, and the
 * static painter that draws each style and theme. Updates arrive once per camera frame, and only
 * real changes may emit signals or move the model. The panel is centred on the cursor through the
 * desktop geometry. Without translucency the pointer is drawn solid and the panel is masked to its
 * opaque pixels. Drawings are sampled at set points and saved as screenshots.
 */
#include <gtest/gtest.h>

#include <QPainter>

#include "Features/Common/Color.h"
#include "Features/Pointer/PointerOverlayController.h"
#include "Features/Pointer/PointerOverlayView.h"
#include "Features/Pointer/PointerViewModel.h"
#include "Platform/DesktopGeometry.h"
#include "app/WidgetTestSupport.h"

namespace vanto {
namespace {

class PointerOverlayTests : public ::testing::Test {
protected:
    // Makes sure a widget application exists before any widget is created.
    void SetUp() override { testing::widgetApplication(); }

    /// The pointer drawn on a grey backdrop at twice the resolution, centre at (side, side).
    static QImage draw(const PointerSettings& settings, double scale = 1.0, double rippleScale = 1.0,
                       double rippleOpacity = 0.0) {
        // The frame is the pointer size times kFrameRatio. The view test expects a 160 frame at
        // size 64, so the image is 320 pixels square with the centre at (160, 160).
        const int side = qRound(settings.size * PointerOverlayView::kFrameRatio);
        QImage image(side * 2, side * 2, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(128, 128, 128));
        QPainter painter(&image);
        // Painting at a 2x scale means each logical point maps to image pixels at twice its
        // coordinates.
        painter.scale(2, 2);
        PointerOverlayView::paintPointer(painter, QPointF(side / 2.0, side / 2.0), settings, scale, rippleScale,
                                         rippleOpacity);
        return image;
    }
};

// Hidden updates still move the panel where they must, but they never reach the model.
TEST_F(PointerOverlayTests, InactiveOrDisabledUpdatesHideThePanelAndLeaveTheModelAlone) {
    PointerOverlayController controller;
    PointerSettings settings;
    settings.theme = PointerTheme::obsidian;
    // (500, 300) puts the 160-pixel panel at (420, 220), its centre on the cursor.
    controller.update({500, 300}, gesture::Pointing{}, settings, true);
    ASSERT_TRUE(controller.panel()->isVisible());

    PointerSettings disabled = settings;
    disabled.isEnabled = false;
    disabled.size = 50;
    // Pointer switched off: the panel hides, even though the gesture and size differ.
    controller.update({10, 10}, gesture::PinchPending{}, disabled, true);
    EXPECT_FALSE(controller.panel()->isVisible());
    // The last argument false marks an inactive update, which also hides the panel.
    controller.update({600, 300}, gesture::Dragging{}, settings, false);
    EXPECT_FALSE(controller.panel()->isVisible());
    // Neither hidden update changed the settings, the gesture or the pinch.
    EXPECT_EQ(controller.model().settings(), settings);
    EXPECT_TRUE(is<gesture::Pointing>(controller.model().activeGesture()));
    EXPECT_FALSE(controller.model().isPinched());
    EXPECT_EQ(controller.panel()->pos(), QPoint(420, 220));  // hidden where it was

    controller.hide();  // hiding a hidden panel changes nothing
    EXPECT_FALSE(controller.panel()->isVisible());
}

// The only thing that changes from frame to frame here is the position.
TEST_F(PointerOverlayTests, FrameAfterFrameOnlyWhatChangedReachesTheDrawing) {
    // The panel is updated on every camera frame: the same look must not reshape or repaint it.
    PointerOverlayController controller;
    PointerSettings settings;
    controller.update({500, 300}, gesture::Pointing{}, settings, true);
    int looks = 0, gestures = 0, pinches = 0;
    QObject::connect(&controller.model(), &PointerViewModel::settingsChanged, [&] { ++looks; });
    QObject::connect(&controller.model(), &PointerViewModel::activeGestureChanged, [&] { ++gestures; });
    QObject::connect(&controller.model(), &PointerViewModel::isPinchedChanged, [&] { ++pinches; });
    for (int frame = 0; frame < 5; ++frame) {
        controller.update({500.0 + frame, 300}, gesture::Pointing{}, settings, true);
    }
    // The last frame is at x = 504, so the panel sits at 504 - 80 = 424.
    EXPECT_EQ(controller.panel()->pos(), QPoint(424, 220));
    EXPECT_EQ(looks + gestures + pinches, 0);

    // Changing the size and the gesture at once: the second, identical update must not signal
    // again.
    settings.size = 40;
    controller.update({500, 300}, gesture::PinchPending{}, settings, true);
    controller.update({500, 300}, gesture::PinchPending{}, settings, true);
    EXPECT_EQ(looks, 1);
    EXPECT_EQ(gestures, 1);
    EXPECT_EQ(pinches, 1);
    EXPECT_EQ(controller.model().settings(), settings);
    EXPECT_TRUE(controller.model().isPinched());
    controller.hide();
}

TEST_F(PointerOverlayTests, CentresThePanelOnTheCursorInTopLeftScreenCoordinates) {
    PointerOverlayController controller;
    EXPECT_FALSE(controller.panel()->isVisible());
    EXPECT_EQ(controller.panel()->size(), QSize(160, 160));
    // Input passes through to the windows below, and the panel stays above them.
    EXPECT_TRUE(controller.panel()->windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(controller.panel()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    controller.update({500, 300}, gesture::Pointing{}, PointerSettings{}, true);
    EXPECT_TRUE(controller.panel()->isVisible());
    EXPECT_EQ(controller.panel()->pos(), QPoint(420, 220));
    controller.update({40, 1000}, gesture::Pointing{}, PointerSettings{}, true);
    // (40, 1000) gives (-40, 920). The panel is not clamped to the screen.
    EXPECT_EQ(controller.panel()->pos(), QPoint(-40, 920));
    // The pointer drawing sits in the middle of the panel.
    const QRect pointer = controller.hostingView()->pointerView().geometry();
    EXPECT_EQ(pointer.center(), QRect(0, 0, 160, 160).center());
    controller.hide();
}

// The engine's points are in the primary output's units. (-300, 500) falls left of that output,
// onto the plain monitor at density 1, and maps to (1920 - 300, 500).
TEST_F(PointerOverlayTests, PlacesThePanelThroughTheDesktopGeometry) {
    // The primary output, at twice the density, right of a plain monitor: the engine's (500, 300)
    // is Qt's (1920 + 250, 150).
    PointerOverlayController controller([] {
        return DesktopGeometry({{QRect(0, 0, 1920, 1080), 1, false}, {QRect(1920, 0, 2560, 1440), 2, true}});
    });
    controller.update({500, 300}, gesture::Pointing{}, PointerSettings{}, true);
    // Panel position is the mapped point minus half the 160 panel.
    EXPECT_EQ(controller.panel()->pos(), QPoint(2170 - 80, 150 - 80));
    controller.update({-300, 500}, gesture::Pointing{}, PointerSettings{}, true);
    EXPECT_EQ(controller.panel()->pos(), QPoint(1620 - 80, 500 - 80));
    controller.hide();
}

TEST_F(PointerOverlayTests, WithoutTranslucencyThePointerIsSolidAndThePanelIsCutToIt) {
    // The probe answers whether the window shows translucency. When it says yes, there is no solid
    // drawing and no mask.
    PointerOverlayController translucent({}, [](QWidget&) { return true; });
    EXPECT_FALSE(translucent.drawsSolid());
    EXPECT_TRUE(translucent.panel()->mask().isEmpty());

    bool showsTranslucency = false;
    PointerOverlayController controller({}, [&](QWidget&) { return showsTranslucency; });
    ASSERT_TRUE(controller.drawsSolid());
    // Every pixel of the panel is opaque or empty, and the panel's shape is its opaque pixels.
    const auto expectCutToTheDrawing = [&](const std::string& name) {
        const QImage panel = controller.panel()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const QRegion shape = controller.panel()->mask();
        int opaque = 0;
        int stray = 0;
        for (int y = 0; y < panel.height(); ++y) {
            for (int x = 0; x < panel.width(); ++x) {
                const int alpha = qAlpha(panel.pixel(x, y));
                opaque += alpha == 255;
                stray += (alpha != 0 && alpha != 255) || ((alpha == 255) != shape.contains(QPoint(x, y)));
            }
        }
        // More than 20 opaque pixels, so an empty drawing cannot pass.
        EXPECT_GT(opaque, 20) << name;
        EXPECT_EQ(stray, 0) << name << ": pixels that are translucent or outside the shape";
        // Laid over blue so the cut-out shape shows in the screenshot.
        QImage picture(panel.size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(QColor(0x33, 0x66, 0xCC));
        QPainter(&picture).drawImage(0, 0, panel);
        testing::saveScreenshot(picture, "pointer/panel without compositor/" + name);
    };
    for (CustomPointerStyle style : kAllCustomPointerStyles) {
        PointerSettings settings;
        settings.style = style;
        controller.update({300, 300}, gesture::Pointing{}, settings, true);
        expectCutToTheDrawing(std::string(title(style)));
    }
    // The shape follows the ripple and the pinch as they move.
    controller.update({300, 300}, gesture::LeftClicked{}, PointerSettings{}, true);
    controller.model().rippleAnimation().setCurrentTime(160);
    expectCutToTheDrawing("ripple");
    // The pinch animation is caught at 80 ms, between its scales.
    controller.update({300, 300}, gesture::PinchPending{}, PointerSettings{}, true);
    controller.hostingView()->pointerView().pinchAnimation().setCurrentTime(80);
    expectCutToTheDrawing("pinching");

    // Shown again once a compositor runs: drawn translucent, the shape lifted.
    controller.hide();
    showsTranslucency = true;
    controller.update({300, 300}, gesture::Pointing{}, PointerSettings{}, true);
    EXPECT_FALSE(controller.drawsSolid());
    EXPECT_TRUE(controller.panel()->mask().isEmpty());
    QImage composited(160, 160, QImage::Format_ARGB32_Premultiplied);
    composited.fill(QColor(0x33, 0x66, 0xCC));
    QPainter(&composited).drawPixmap(0, 0, controller.panel()->grab());
    testing::saveScreenshot(composited, "pointer/panel with compositor");
    controller.hide();
}

// Pinching, dragging and zooming shrink the pointer. Only a left click ripples.
TEST_F(PointerOverlayTests, PinchesForPinchDragAndZoomAndRipplesOnlyOnALeftClick) {
    PointerOverlayController controller;
    PointerViewModel& model = controller.model();
    struct Case {
        RecognizedGestureState gesture;
        bool pinched;
        bool ripples;
    };
    const Case cases[] = {
        {gesture::Pointing{}, false, false},    {gesture::PinchPending{}, true, false},
        {gesture::Dragging{}, true, false},     {gesture::Zooming{}, true, false},
        {gesture::LeftClicked{}, false, true},  {gesture::DoubleClicked{}, false, false},
        {gesture::RightClicked{}, false, false}, {gesture::Scrolling{}, false, false},
    };
    for (const Case& c : cases) {
        model.rippleAnimation().stop();
        // The ripple is parked at its end before each case, so any opacity above zero comes from
        // this update.
        model.rippleAnimation().setCurrentTime(PointerViewModel::kRippleDurationMs);  // at rest: 2.4, 0
        ASSERT_DOUBLE_EQ(model.rippleOpacity(), 0);
        controller.update({100, 100}, c.gesture, PointerSettings{}, true);
        EXPECT_EQ(model.isPinched(), c.pinched) << caseName(c.gesture);
        EXPECT_EQ(model.activeGesture(), c.gesture);
        EXPECT_EQ(model.rippleOpacity() > 0, c.ripples) << caseName(c.gesture);
    }
    controller.hide();
}

// The ripple jumps straight to scale 1 and opacity 0.85, then grows to 2.4 and fades to 0 by 320
// ms.
TEST_F(PointerOverlayTests, RippleStartsAtOnceAndEasesOutToItsRestingState) {
    PointerViewModel model;
    EXPECT_DOUBLE_EQ(model.rippleScale(), 1.0);
    EXPECT_DOUBLE_EQ(model.rippleOpacity(), 0.0);
    model.triggerRipple();
    EXPECT_DOUBLE_EQ(model.rippleScale(), 1.0);
    EXPECT_DOUBLE_EQ(model.rippleOpacity(), 0.85);
    model.rippleAnimation().setCurrentTime(160);
    // The linear midpoint would be 1.7.
    EXPECT_GT(model.rippleScale(), 1.7);  // ease-out: more than half way at half time
    EXPECT_LT(model.rippleOpacity(), 0.85 / 2);
    model.rippleAnimation().setCurrentTime(320);
    EXPECT_DOUBLE_EQ(model.rippleScale(), 2.4);
    EXPECT_DOUBLE_EQ(model.rippleOpacity(), 0.0);
    // Restarting from rest returns to the start values immediately.
    model.triggerRipple();  // a new click starts it again
    EXPECT_DOUBLE_EQ(model.rippleScale(), 1.0);
    EXPECT_DOUBLE_EQ(model.rippleOpacity(), 0.85);
}

TEST_F(PointerOverlayTests, TheViewSizesItselfAndSpringsIntoThePinch) {
    PointerViewModel model;
    PointerOverlayView view(model);
    // The view takes the frame size: 70 at the default size, 160 at size 64.
    EXPECT_EQ(view.size(), QSize(70, 70));
    PointerSettings large;
    large.size = 64;
    model.setSettings(large);
    EXPECT_EQ(view.size(), QSize(160, 160));

    model.setIsPinched(true);
    view.pinchAnimation().setCurrentTime(60);
    // Partway through the spring, the scale has already dropped below 1.
    EXPECT_LT(view.displayedScale(), 1.0);
    view.pinchAnimation().setCurrentTime(view.pinchAnimation().duration());
    EXPECT_DOUBLE_EQ(view.displayedScale(), PointerOverlayView::kPinchedScale);
    model.setIsPinched(false);
    view.pinchAnimation().setCurrentTime(view.pinchAnimation().duration());
    EXPECT_DOUBLE_EQ(view.displayedScale(), 1.0);
}

TEST_F(PointerOverlayTests, DrawsEveryStyleInEveryTheme) {
    for (CustomPointerStyle style : kAllCustomPointerStyles) {
        for (PointerTheme theme : kAllPointerThemes) {
            PointerSettings settings;
            settings.style = style;
            settings.theme = theme;
            settings.opacity = 1.0;
            const std::string name = "pointer/" + std::string(title(style)) + " - " + std::string(title(theme));
            const QImage plain = draw(settings);
            testing::saveScreenshot(plain, name);
            // A second picture drawn pinched, with a ripple at scale 1.8 and half opacity.
            testing::saveScreenshot(draw(settings, PointerOverlayView::kPinchedScale, 1.8, 0.5), name + " pinched, ripple");
            // Every figure has the theme colour in its centre, except the ring's faint disc around its dot.
            const QColor centre = plain.pixelColor(plain.width() / 2, plain.height() / 2);
            // The crosshair's centre is not filled, so its centre is not compared.
            if (style != CustomPointerStyle::crosshair) {
                EXPECT_EQ(centre.rgb(), Color::hex(hexColor(theme)).rgb()) << name;
            }
        }
    }
}

TEST_F(PointerOverlayTests, DrawsTheFiguresAtTheirSizes) {
    PointerSettings settings;
    settings.opacity = 1.0;
    settings.theme = PointerTheme::obsidian;  // dark on the grey backdrop
    const QColor dark = Color::hex("171717");
    // Coordinates are logical and doubled for the 2x image. Red below 60 counts as dark against
    // the 128 grey backdrop.
    auto isDark = [&](const QImage& image, double x, double y) {
        const QColor pixel = image.pixelColor(qRound(x * 2), qRound(y * 2));
        return pixel.red() < 60;
    };
    // Default ring: diameter 28 around the centre (35, 35), dot of diameter 7.84.
    QImage ring = draw(settings);
    // Ring radius 14: (35, 21) is on it. The dot radius 3.92 covers x = 38.5 but not x = 43. y =
    // 17 lies outside the ring.
    EXPECT_TRUE(isDark(ring, 35, 35 - 14));
    EXPECT_TRUE(isDark(ring, 35 + 3.5, 35));
    EXPECT_FALSE(isDark(ring, 35 + 8, 35));
    EXPECT_FALSE(isDark(ring, 35, 35 - 18));

    // Crosshair at size 28: ring of diameter 21, bars 9.8 long centred 14 from the centre.
    settings.style = CustomPointerStyle::crosshair;
    QImage crosshair = draw(settings);
    // The bars span 14 ± 4.9 from the centre, so 18.5 is on a bar and 19.5 is past it.
    EXPECT_TRUE(isDark(crosshair, 35, 35 - 14 - 4.5));
    EXPECT_TRUE(isDark(crosshair, 35 + 14 + 4.5, 35));
    EXPECT_FALSE(isDark(crosshair, 35, 35 - 14 - 5.5));
    EXPECT_FALSE(isDark(crosshair, 35, 35));

    // Laser dot: its outline ring is black at 50 % whatever the theme.
    settings.style = CustomPointerStyle::laserDot;
    settings.theme = PointerTheme::pureWhite;
    QImage laser = draw(settings);
    // The outline lies at y = 35 - 28 × 0.65 / 2 = 25.9, which is pixel row 52. Black at 50 % over
    // the 128 grey gives about 64.
    const QColor outline = laser.pixelColor(70, qRound((35 - 28 * 0.65 / 2) * 2));
    EXPECT_NEAR(outline.red(), 64, 12);

    // The ripple ring shows only when the settings ask for it.
    settings.style = CustomPointerStyle::laserDot;
    settings.theme = PointerTheme::obsidian;
    // Ripple scale 2 puts the ring at radius 28, which is sampled at y = 35 - 28.
    const QImage withRipple = draw(settings, 1.0, 2.0, 0.85);
    settings.showClickRipple = false;
    const QImage withoutRipple = draw(settings, 1.0, 2.0, 0.85);
    EXPECT_TRUE(isDark(withRipple, 35, 35 - 28));
    EXPECT_FALSE(isDark(withoutRipple, 35, 35 - 28));
    (void)dark;
}

}  // namespace
}  // namespace vanto
