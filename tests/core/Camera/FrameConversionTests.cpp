#include "Camera/FrameConversion.h"

#include <gtest/gtest.h>
#include <linux/videodev2.h>

namespace vanto {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes pixelsOf(const PixelBuffer& buffer) {
    Bytes out;
    for (int y = 0; y < buffer.height; ++y) out.insert(out.end(), buffer.row(y), buffer.row(y) + buffer.width * 4);
    return out;
}

std::optional<PixelBuffer> convert(std::uint32_t format, int width, int height, const Bytes& bytes,
                                   std::size_t bytesPerLine = 0) {
    return convertToBGRA(VideoFrameView{{format, width, height, bytesPerLine}, bytes.data(), bytes.size()});
}

// Two pixels, red then white, in each format the camera may deliver (YUV: BT.601 limited range).
TEST(FrameConversionTest, ConvertsEachReadableFormatToBGRA) {
    const Bytes redThenWhite{0, 0, 255, 255, 255, 255, 255, 255};
    struct Case {
        const char* name;
        std::uint32_t format;
        Bytes input;
        Bytes expected;
    };
    const Case cases[] = {
        {"BGRA", V4L2_PIX_FMT_ABGR32, {0, 0, 255, 128, 255, 255, 255, 7}, {0, 0, 255, 128, 255, 255, 255, 7}},
        {"BGRX", V4L2_PIX_FMT_XBGR32, {0, 0, 255, 0, 255, 255, 255, 0}, redThenWhite},
        {"BGR4", V4L2_PIX_FMT_BGR32, {0, 0, 255, 9, 255, 255, 255, 9}, redThenWhite},
        {"BGR24", V4L2_PIX_FMT_BGR24, {0, 0, 255, 255, 255, 255}, redThenWhite},
        {"RGB24", V4L2_PIX_FMT_RGB24, {255, 0, 0, 255, 255, 255}, redThenWhite},
        // One pixel pair shares U and V: grey Y values give black and white.
        {"YUYV grey", V4L2_PIX_FMT_YUYV, {16, 128, 235, 128}, {0, 0, 0, 255, 255, 255, 255, 255}},
        {"UYVY grey", V4L2_PIX_FMT_UYVY, {128, 16, 128, 235}, {0, 0, 0, 255, 255, 255, 255, 255}},
        {"YUYV red", V4L2_PIX_FMT_YUYV, {81, 90, 81, 240}, {0, 0, 255, 255, 0, 0, 255, 255}},
        {"UYVY blue", V4L2_PIX_FMT_UYVY, {240, 41, 110, 41}, {255, 0, 0, 255, 255, 0, 0, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto frame = convert(c.format, 2, 1, c.input);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->width, 2);
        EXPECT_EQ(frame->bytesPerRow, 8u);
        const Bytes actual = pixelsOf(*frame);
        ASSERT_EQ(actual.size(), c.expected.size());
        for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], c.expected[i], 1) << "byte " << i;
    }
}

TEST(FrameConversionTest, HonoursRowPaddingAndOddWidths) {
    // Two rows of one BGR24 pixel, each row padded to 4 bytes.
    const auto padded = convert(V4L2_PIX_FMT_BGR24, 1, 2, {1, 2, 3, 99, 4, 5, 6, 99}, 4);
    ASSERT_TRUE(padded);
    EXPECT_EQ(pixelsOf(*padded), (Bytes{1, 2, 3, 255, 4, 5, 6, 255}));

    // A 3-pixel YUYV row carries two whole pairs.
    const auto odd = convert(V4L2_PIX_FMT_YUYV, 3, 1, {16, 128, 16, 128, 235, 128, 16, 128});
    ASSERT_TRUE(odd);
    EXPECT_EQ(pixelsOf(*odd), (Bytes{0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 255}));
}

TEST(FrameConversionTest, RejectsShortFramesAndUnknownFormats) {
    EXPECT_FALSE(convert(V4L2_PIX_FMT_BGR24, 2, 2, Bytes(11)));
    EXPECT_FALSE(convert(V4L2_PIX_FMT_BGR24, 2, 1, Bytes(6), 4));  // stride shorter than a row
    EXPECT_FALSE(convert(V4L2_PIX_FMT_MJPEG, 2, 1, Bytes(64)));
    EXPECT_FALSE(convert(V4L2_PIX_FMT_YUYV, 0, 1, Bytes(4)));
    // The last row needs no padding after it.
    EXPECT_TRUE(convert(V4L2_PIX_FMT_BGR24, 1, 2, Bytes(4 + 3), 4));
}

TEST(FrameConversionTest, ChoosesTheCaptureFormat) {
    constexpr auto YUYV = V4L2_PIX_FMT_YUYV, BGR24 = V4L2_PIX_FMT_BGR24, MJPG = V4L2_PIX_FMT_MJPEG;
    struct Case {
        const char* name;
        std::vector<VideoFormatOption> options;
        VideoFormatOption expected;
    };
    const Case cases[] = {
        {"720p wins over larger sizes",
         {{YUYV, 1920, 1080, 30, false}, {YUYV, 1280, 720, 10, false}, {YUYV, 640, 480, 30, false}},
         {YUYV, 1280, 720, 10, false}},
        {"else the largest size", {{YUYV, 640, 480, 30, false}, {YUYV, 1600, 1200, 5, false}}, {YUYV, 1600, 1200, 5, false}},
        {"at that size the fastest, even converted",
         {{YUYV, 1280, 720, 10, false}, {BGR24, 1280, 720, 30, true}}, {BGR24, 1280, 720, 30, true}},
        {"same rate: native first", {{BGR24, 1280, 720, 30, true}, {YUYV, 1280, 720, 30, false}},
         {YUYV, 1280, 720, 30, false}},
        {"unreadable formats do not count", {{MJPG, 1280, 720, 30, false}, {YUYV, 640, 480, 30, false}},
         {YUYV, 640, 480, 30, false}},
        {"nothing readable: 640x480", {{MJPG, 1280, 720, 30, false}}, {BGR24, 640, 480, 0, true}},
        {"nothing listed: 640x480", {}, {BGR24, 640, 480, 0, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto chosen = chooseCaptureFormat(c.options);
        EXPECT_EQ(chosen.pixelFormat, c.expected.pixelFormat);
        EXPECT_EQ(chosen.width, c.expected.width);
        EXPECT_EQ(chosen.height, c.expected.height);
    }
}

}  // namespace
}  // namespace vanto
