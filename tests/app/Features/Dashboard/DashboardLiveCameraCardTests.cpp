/*
 * Checks the dashboard's live camera card. Its static helpers are tested directly: placing
 * normalized joints on the mirrored, aspect-filled picture, building skeleton segments, colouring
 * joints by confidence and choosing the pose pill text. The fixture tests then combine tracking
 * settings, camera permission, published frames and a FakeCamera frame source. They check which
 * parts the card shows, how frames with a hand pace the picture, that nothing is read while the
 * card is hidden, the reticle's colour and the standby button. The card is built lazily, only
 * after the state for a case has been set up.
 */
#include <gtest/gtest.h>

#include <QLabel>

#include "Features/Common/Color.h"
#include "Features/Common/PlainButton.h"
#include "Features/Dashboard/DashboardLiveCameraCard.h"
#include "app/ScriptedStateFixture.h"
#include "support/SyntheticHand.h"

namespace vanto {
namespace {

using testing::SyntheticHand;
using J = HandJointName;

constexpr double kWide = 16.0 / 9.0;

// Only the position and confidence matter to the helpers tested here, so every test joint is a
// wrist.
HandJoint jointAt(double x, double y, float confidence = 0.9f) { return HandJoint{J::wrist, x, y, confidence}; }

/// A camera frame of the given size, dark grey, whose newest copy the card's picture reads.
struct FakeCamera {
    std::optional<PreviewFrame> frame;
    int reads = 0;
    void deliver(int width, int height) {
        // Each delivery replaces the frame with a new dark grey buffer and raises its sequence,
        // starting at 1, so the card can tell a new frame from one it has already drawn.
        frame = PreviewFrame{PixelBuffer::filled(width, height, 40, 40, 40), frame ? frame->sequence + 1 : 1};
    }
    CameraVideoFeedView::FrameSource source() {
        // The source captures this object, so the camera must outlive any card using it; camera_
        // is declared before card_ so the card is destroyed first.
        return [this] {
            // Reads are counted so a test can check that the card does not pull frames while
            // hidden.
            ++reads;
            return frame;
        };
    }
};

TEST(DashboardLiveCameraCardMappingTests, PlacesJointsOnTheMirroredAspectFilledPicture) {
    struct Case {
        QSizeF stack;
        double aspect;
        QPointF expected;
    };
    // With a 640 × 360 stack and joint (0.25, 0.25), both axes are flipped: x = 640 − 160 = 480
    // and y = 360 − 90 = 270. For 1.5 × 0.5 the stack's ratio is taken as 1.5, which is below
    // 16:9, so the picture is 0.5 high and 0.889 wide, with its right edge at 1.194, giving x =
    // 1.194 − 0.222 = 0.972.
    const Case cases[] = {
        {{640, 360}, kWide, {480, 270}},            // the stack has the picture's shape
        {{400, 400}, kWide, {377.7777777777778, 300}},  // narrower: cut left and right
        {{800, 300}, kWide, {600, 262.5}},          // wider: cut top and bottom
        {{1.5, 0.5}, kWide, {0.9722222222222222, 0.375}},  // under 1 high: the ratio is the width alone
        {{640, 360}, 4.0 / 3.0, {480, 300}},        // a 4:3 camera in a 16:9 stack
        {{640, 360}, 0.75, {480, 393.3333333333333}},  // a portrait camera
    };
    for (const Case& c : cases) {
        const QPointF p = DashboardLiveCameraCard::point(jointAt(0.25, 0.25), c.stack, c.aspect);
        EXPECT_NEAR(p.x(), c.expected.x(), 1e-6) << c.stack.width() << "x" << c.stack.height() << " a " << c.aspect;
        EXPECT_NEAR(p.y(), c.expected.y(), 1e-6) << c.stack.width() << "x" << c.stack.height() << " a " << c.aspect;
    }

    // Whatever the camera's shape, a joint lands where the picture shows that image point.
    for (const QSizeF frame : {QSizeF(1280, 720), QSizeF(640, 480), QSizeF(480, 640)}) {
        for (const QSizeF stack : {QSizeF(640, 360), QSizeF(400, 400), QSizeF(800, 300)}) {
            const QRectF picture = CameraVideoFeedView::aspectFillRect(frame, stack);
            for (const QPointF joint : {QPointF(0.25, 0.25), QPointF(0.9, 0.6), QPointF(0.5, 0.05)}) {
                // Mirrored: the image's left edge is drawn on the right.
                const QPointF shown(picture.right() - joint.x() * picture.width(),
                                    picture.bottom() - joint.y() * picture.height());
                const QPointF p = DashboardLiveCameraCard::point(jointAt(joint.x(), joint.y()), stack,
                                                                 frame.width() / frame.height());
                EXPECT_NEAR(p.x(), shown.x(), 1e-6);
                EXPECT_NEAR(p.y(), shown.y(), 1e-6);
            }
        }
    }
}

TEST(DashboardLiveCameraCardMappingTests, DrawsChainsAcrossMissingJointsAndColoursDotsByConfidence) {
    const HandSkeleton full = SyntheticHand().openPalm().build();
    // A full open palm gives 23 segments.
    EXPECT_EQ(DashboardLiveCameraCard::skeletonSegments(full, {640, 360}, kWide).size(), 23u);

    // A hand with only five joints shows how chains bridge missing joints: each joint links to the
    // nearest joint present before it in its chain.
    HandSkeleton hand;
    hand.joints.insert({J::wrist, 0.1, 0.1, 0.9f});
    hand.joints.insert({J::indexMCP, 0.2, 0.2, 0.9f});
    hand.joints.insert({J::indexDIP, 0.3, 0.3, 0.9f});
    hand.joints.insert({J::indexTip, 0.4, 0.4, 0.9f});
    hand.joints.insert({J::ringTip, 0.5, 0.5, 0.9f});
    const QSizeF stack(640, 360);
    auto at = [&](J name) { return DashboardLiveCameraCard::point(*hand[name], stack, kWide); };
    const auto segments = DashboardLiveCameraCard::skeletonSegments(hand, stack, kWide);
    // The index chain skips its PIP joint; the ring chain reaches its tip from the wrist.
    const std::vector<QLineF> expected = {{at(J::wrist), at(J::indexMCP)},
                                          {at(J::indexMCP), at(J::indexDIP)},
                                          {at(J::indexDIP), at(J::indexTip)},
                                          {at(J::wrist), at(J::ringTip)}};
    EXPECT_EQ(segments, expected);

    EXPECT_EQ(DashboardLiveCameraCard::jointColor(jointAt(0, 0, 0.65f)), Color::systemOrange());
    // The confidence threshold lies between 0.65 (orange) and 0.66 (green).
    EXPECT_EQ(DashboardLiveCameraCard::jointColor(jointAt(0, 0, 0.66f)), Color::systemGreen());
}

TEST(DashboardLiveCameraCardMappingTests, PosePillPrefersDraggingThenZoomThenTheFingerCount) {
    const HandSkeleton zooming = SyntheticHand().fist().thumbMiddlePinchFromRingSide(0.2).build();
    ASSERT_TRUE(zooming.isThumbMiddleZooming());
    // A dragging gesture wins over a thumb-middle zoom.
    EXPECT_EQ(DashboardLiveCameraCard::poseText(zooming, gesture::Dragging{}), "\u270A Dragging");
    // A zoom wins over the finger count, even when the gesture is pointing.
    EXPECT_EQ(DashboardLiveCameraCard::poseText(zooming, gesture::Pointing{}), "\U0001F50D Thumb-Middle Zoom");
    struct Case {
        SyntheticHand hand;
        const char* text;
    };
    const Case cases[] = {
        {SyntheticHand().fist(), "Fist (Idle)"},
        {SyntheticHand().pointing(), "1 Finger (Pointer)"},
        {SyntheticHand().twoFingers(), "2 Fingers (Scroll)"},
        {SyntheticHand().threeFingers(), "3 Fingers (Spaces)"},
        {SyntheticHand().extended({Finger::index, Finger::middle, Finger::ring, Finger::little}), "4 Fingers (Open Palm)"},
    };
    // With an idle gesture the text comes from the number of extended fingers alone.
    for (const Case& c : cases) EXPECT_EQ(DashboardLiveCameraCard::poseText(c.hand.build(), gesture::Idle{}), c.text);
}

class DashboardLiveCameraCardTests : public ::testing::Test, protected testing::ScriptedStateFixture {
protected:
    // An hour-long timeout keeps frames with a hand from expiring while a test runs; one test
    // lowers it to 0 on purpose.
    static constexpr int kHourMs = 3'600'000;

    DashboardLiveCameraCard& card() {
        // The card is built only when first asked for, so each case sets up the settings,
        // permissions and frames it starts from before building it.
        if (!card_) {
            card_ = std::make_unique<DashboardLiveCameraCard>(appState(), camera_.source());
            card_->setHandFrameTimeout(kHourMs);
            // Built at 700 px wide and shown, and pending events are handled, so stackRect and the
            // feed's size are final before anything is measured.
            card_->resize(700, card_->heightForWidth(700));
            card_->show();
            QCoreApplication::processEvents();
        }
        return *card_;
    }

    /// Tracking on with camera access, a camera delivering frames of that size and this hand in them.
    DashboardLiveCameraCard& showTrackedHand(const HandSkeleton& hand, int frameWidth, int frameHeight) {
        // The state is prepared first and the card is built last, from the delivered frame and the
        // published hand.
        appState().editSettings([](VantoSettings& settings) { settings.isTrackingEnabled = true; });
        setPermissionAnswers(true, true);
        camera_.deliver(frameWidth, frameHeight);
        publishFrame(hand, TrackingState::tracking);
        return card();
    }

    /// The card's colour at a point of its feed area's stack.
    QColor colourInStack(const QImage& image, QPointF point) {
        // A point in the stack is offset by the stack's origin, mapped from the feed area into the
        // card, and then doubled to index the rendered image.
        const QPointF inCard = card().feedArea()->mapTo(&card(), (point + card().stackRect().topLeft()).toPoint());
        return image.pixelColor(qRound(inCard.x() * 2), qRound(inCard.y() * 2));
    }

    FakeCamera camera_;
    std::unique_ptr<DashboardLiveCameraCard> card_;
};

TEST_F(DashboardLiveCameraCardTests, ShowsTheFeedStandbyOverlaysAndPillsAsTrackingCameraAndHandSay) {
    struct Case {
        bool tracking, camera, hand;
        const char* title;
        const char* status;  // empty: not shown
        bool picture, skeleton;
        int pills;
        const char* screenshot;
    };
    const Case cases[] = {
        {false, true, true, "Camera Stream Offline", "", false, false, 0, "live-card-offline"},
        {true, false, false, "Live Camera & Gesture Feed", "Searching for Hand...", false, false, 1, "live-card-no-camera"},
        {true, true, false, "Live Camera & Gesture Feed", "Searching for Hand...", true, false, 1, "live-card-searching"},
        {true, true, true, "Live Camera & Gesture Feed", "Hand Locked", true, true, 2, "live-card-hand"},
        {true, false, true, "Live Camera & Gesture Feed", "Hand Locked", false, true, 2, "live-card-no-camera-hand"},
    };
    // One 1280 × 720 frame is delivered once, and every case's card reads it.
    camera_.deliver(1280, 720);
    for (const Case& c : cases) {
        // The previous card is dropped so that the next card() call builds a new one from this
        // case's state.
        card_.reset();
        appState().editSettings([&](VantoSettings& settings) { settings.isTrackingEnabled = c.tracking; });
        setPermissionAnswers(c.camera, true);
        // A frame (also starting the session, which reads camera access) with or without a hand.
        publishFrame(c.hand ? std::optional(SyntheticHand().pointing().at(0.5, 0.3).build()) : std::nullopt,
                     c.hand ? TrackingState::tracking : TrackingState::noHandDetected);
        DashboardLiveCameraCard& view = card();
        EXPECT_EQ(view.headerTitle()->text(), c.title);
        EXPECT_EQ(*view.headerTitle()->look().dot, c.tracking ? Color::systemGreen() : Color::systemOrange());
        // An empty status string means the status label must be hidden.
        EXPECT_EQ(view.handStatus()->isVisible(), *c.status != '\0') << c.screenshot;
        if (*c.status) {
            EXPECT_EQ(view.handStatus()->text(), c.status);
        }
        EXPECT_EQ(view.feed()->isVisible(), c.picture) << c.screenshot;
        EXPECT_EQ(view.standbyPanel()->isVisible(), !c.picture) << c.screenshot;
        EXPECT_EQ(view.showsSkeleton(), c.skeleton) << c.screenshot;
        EXPECT_EQ(view.latencyPillText().has_value(), c.pills >= 1) << c.screenshot;
        EXPECT_EQ(view.posePillText().has_value(), c.pills == 2) << c.screenshot;
        const QImage image = testing::renderWidget(view, std::string("dashboard/") + c.screenshot);
        if (c.skeleton) {
            // The wrist's dot sits where the wrist is mapped.
            const QPointF wrist = DashboardLiveCameraCard::point(*(*appState().primaryHand())[J::wrist],
                                                                 view.stackRect().size(), view.frameAspect());
            // The wrist's dot is drawn green at the point the mapping gives, which ties the
            // drawing to the mapping tested above.
            EXPECT_EQ(colourInStack(image, wrist), Color::systemGreen()) << c.screenshot;
        }
        // Each case ends the tracking session, so the next case starts a new one that reads its
        // own camera answer.
        endSession();
    }
}

TEST_F(DashboardLiveCameraCardTests, SkeletonFollowsTheCameraShapeSoA43CameraPutsJointsOnTheHand) {
    const HandSkeleton hand = SyntheticHand().pointing().at(0.5, 0.1).build();
    DashboardLiveCameraCard& view = showTrackedHand(hand, 640, 480);
    // The aspect comes from the delivered 640 × 480 frame, not from the stack's shape.
    EXPECT_DOUBLE_EQ(view.frameAspect(), 4.0 / 3.0);
    const QRectF picture = CameraVideoFeedView::aspectFillRect({640, 480}, view.stackRect().size());
    const HandJoint tip = *hand[J::indexTip];
    const QPointF shown(picture.right() - tip.x * picture.width(), picture.bottom() - tip.y * picture.height());
    const QPointF drawn = DashboardLiveCameraCard::point(tip, view.stackRect().size(), view.frameAspect());
    EXPECT_NEAR(drawn.x(), shown.x(), 1e-6);
    EXPECT_NEAR(drawn.y(), shown.y(), 1e-6);

    // Frames with a hand set the picture's pace (one drawing per frame); without a hand the
    // picture refreshes by itself.
    EXPECT_FALSE(view.feed()->autoRefresh());
    camera_.deliver(800, 600);
    publishFrame(hand, TrackingState::tracking);
    // A frame with a hand makes the feed take the newest camera frame, here 800 × 600.
    EXPECT_EQ(view.feed()->frameSize(), QSize(800, 600));
    publishFrame(std::nullopt, TrackingState::noHandDetected);
    // A frame without a hand gives control of refreshing back to the picture itself.
    EXPECT_TRUE(view.feed()->autoRefresh());
    // Frames with a hand that stop coming hand the pace back to the picture.
    publishFrame(hand, TrackingState::tracking);
    EXPECT_FALSE(view.feed()->autoRefresh());
    view.setHandFrameTimeout(0);
    publishFrame(hand, TrackingState::tracking);
    // With a zero timeout, the timer that fires once events are handled turns auto refresh back
    // on.
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.feed()->autoRefresh());

    // The picture is 16:9 until the camera's first frame has arrived.
    camera_.frame.reset();
    DashboardLiveCameraCard fresh(appState(), camera_.source());
    // A card built before any camera frame exists assumes 16:9.
    EXPECT_DOUBLE_EQ(fresh.frameAspect(), kWide);
}

TEST_F(DashboardLiveCameraCardTests, DoesNoWorkForFramesWhileNotOnScreenAndCatchesUpWhenShown) {
    const HandSkeleton hand = SyntheticHand().pointing().at(0.5, 0.2).build();
    DashboardLiveCameraCard& view = showTrackedHand(hand, 1280, 720);
    EXPECT_EQ(view.feed()->frameSize(), QSize(1280, 720));

    // The window closed (or minimized): frames with and without a hand come and go unseen.
    view.hide();
    // The read count is recorded after the card is hidden, so any later read shows that work was
    // done off screen.
    const int reads = camera_.reads;
    camera_.deliver(640, 480);
    publishFrame(hand, TrackingState::tracking);
    publishFrame(std::nullopt, TrackingState::noHandDetected);
    publishFrame(hand, TrackingState::tracking);
    EXPECT_EQ(camera_.reads, reads);
    EXPECT_EQ(view.feed()->frameSize(), QSize(1280, 720));
    // While hidden, the feed keeps its old frame size and refresh mode, so nothing was processed.
    EXPECT_FALSE(view.feed()->autoRefresh());

    // Shown again, it takes the newest frame and the hand at once.
    view.show();
    // Showing the card again reads the newest frame and applies the latest hand at once, without
    // waiting for another frame.
    EXPECT_EQ(view.feed()->frameSize(), QSize(640, 480));
    EXPECT_EQ(view.handStatus()->text(), "Hand Locked");
    EXPECT_TRUE(view.showsSkeleton());
}

TEST_F(DashboardLiveCameraCardTests, ReticleTakesThePointerThemeAndNeedsTheIndexTip) {
    const HandSkeleton hand = SyntheticHand().pointing().at(0.5, 0.2).build();
    DashboardLiveCameraCard& view = showTrackedHand(hand, 1280, 720);
    // The camera frame is 1280 × 720, so 16:9 is the right aspect for the tip's position.
    const QPointF tip = DashboardLiveCameraCard::point(*hand[J::indexTip], view.stackRect().size(), kWide);
    for (PointerTheme theme : {PointerTheme::electricCyan, PointerTheme::sunsetOrange}) {
        appState().editSettings([&](VantoSettings& settings) { settings.pointer.theme = theme; });
        // The pixel at the index tip takes each theme's colour, so the reticle is redrawn when the
        // setting changes.
        EXPECT_EQ(colourInStack(testing::renderWidget(view), tip), Color::hex(hexColor(theme)));
    }
    EXPECT_TRUE(view.showsReticle());
    // Without an index tip the skeleton is still drawn, but the reticle is not.
    publishFrame(SyntheticHand().pointing().without({J::indexTip}).build(), TrackingState::tracking);
    EXPECT_TRUE(view.showsSkeleton());
    EXPECT_FALSE(view.showsReticle());
}

TEST_F(DashboardLiveCameraCardTests, StandbyButtonStartsTrackingOrRetriesCameraAccess) {
    // Tracking off: the button switches it on (and saves).
    DashboardLiveCameraCard& view = card();
    setPermissionAnswers(true, true);
    // With tracking off, the standby button switches tracking on and saves the setting.
    view.standbyButton()->click();
    settle();
    EXPECT_TRUE(appState().settings().isTrackingEnabled);
    EXPECT_TRUE(savedSettings().isTrackingEnabled);
    EXPECT_FALSE(view.standbyPanel()->isVisible());
    // Tracking is switched off again so the next part can switch it on without camera access.
    appState().toggleTracking();
    settle();

    // Tracking on without camera access: the button starts the session, which asks for access
    // again, and tracking stays on.
    setPermissionAnswers(false, true);
    appState().toggleTracking();
    settle();
    // The request count is recorded so exactly one more request can be checked after the retry.
    const int requests = cameraRequests();
    ASSERT_TRUE(view.standbyPanel()->isVisible());
    view.standbyButton()->click();
    settle();
    EXPECT_TRUE(appState().settings().isTrackingEnabled);
    EXPECT_EQ(cameraRequests(), requests + 1);
    // Access is still denied, so the session reports permissionRequired while tracking stays
    // enabled.
    EXPECT_EQ(appState().trackingState(), TrackingState::permissionRequired);
    testing::renderWidget(view, "dashboard/live-card-no-camera-retry");

    setPermissionAnswers(true, true);
    // Once access is granted, the same button starts tracking and the picture replaces the standby
    // panel.
    view.standbyButton()->click();
    settle();
    EXPECT_TRUE(appState().settings().isTrackingEnabled);
    EXPECT_EQ(appState().trackingState(), TrackingState::tracking);
    EXPECT_TRUE(view.feed()->isVisible());
}

}  // namespace
}  // namespace vanto
