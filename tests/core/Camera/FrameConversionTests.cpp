#include "Camera/FrameConversion.h"

#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <algorithm>
#include <random>

#include "Camera/YuvConversion.h"
#include "support/JpegEncoding.h"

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
    EXPECT_FALSE(convert(V4L2_PIX_FMT_H264, 2, 1, Bytes(64)));
    EXPECT_FALSE(convert(V4L2_PIX_FMT_YUYV, 0, 1, Bytes(4)));
    // The last row needs no padding after it.
    EXPECT_TRUE(convert(V4L2_PIX_FMT_BGR24, 1, 2, Bytes(4 + 3), 4));
}

Bytes randomBytes(std::size_t count, unsigned seed) {
    std::mt19937 generator(seed);
    Bytes bytes(count);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(generator());
    return bytes;
}

// The AVX2 converter writes the portable converter's bytes, clamping included, for any width:
// whole blocks of eight pixels, a tail of single pairs and an odd last pixel.
TEST(FrameConversionTest, FastYuvConverterMatchesThePortableOneByteForByte) {
    if (!yuv::hasAvx2()) GTEST_SKIP() << "this processor has no AVX2";
    for (const int width : {1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 33, 64, 639, 1279, 1280}) {
        for (const bool lumaFirst : {true, false}) {
            SCOPED_TRACE(std::to_string(width) + (lumaFirst ? " YUYV" : " UYVY"));
            const Bytes in = randomBytes(static_cast<std::size_t>(width + 1) / 2 * 4, static_cast<unsigned>(width));
            Bytes portable(static_cast<std::size_t>(width) * 4 + 8, 0xAB), fast = portable;
            yuv::convertRowPortable(in.data(), portable.data(), width, lumaFirst);
            yuv::convertRowAvx2(in.data(), fast.data(), width, lumaFirst);
            ASSERT_EQ(fast, portable);  // the bytes past the row are untouched by both
        }
    }
}

// A whole frame (odd width, padded rows) is converted row by row with the converter the
// processor runs, and a frame's pixels are never rewritten while someone still holds them.
TEST(FrameConversionTest, ConvertsWholeYuvFramesIntoStorageNobodyElseHolds) {
    const int width = 37, height = 5;
    const std::size_t stride = 80;
    const Bytes first = randomBytes(stride * height, 1);
    const auto held = convert(V4L2_PIX_FMT_YUYV, width, height, first, stride);
    ASSERT_TRUE(held);
    Bytes expected(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        yuv::convertRowPortable(first.data() + stride * y, expected.data() + width * 4 * y, width, true);
    }
    EXPECT_EQ(pixelsOf(*held), expected);

    // Later frames of the same size while the first is held, and after the rest are released.
    for (unsigned seed = 2; seed < 6; ++seed) {
        const Bytes other = randomBytes(stride * height, seed);
        const auto frame = convert(V4L2_PIX_FMT_UYVY, width, height, other, stride);
        ASSERT_TRUE(frame);
        EXPECT_NE(frame->pixels, held->pixels);
        Bytes row(static_cast<std::size_t>(width) * 4);
        yuv::convertRowPortable(other.data() + stride * 4, row.data(), width, false);
        EXPECT_TRUE(std::equal(row.begin(), row.end(), frame->row(4)));
    }
    EXPECT_EQ(pixelsOf(*held), expected);
}

/// The JPEG without its Huffman tables, as MJPEG cameras send their frames.
Bytes withoutHuffmanTables(Bytes jpeg) {
    for (std::size_t i = 2; i + 4 <= jpeg.size() && jpeg[i] == 0xFF && jpeg[i + 1] != 0xDA;) {
        const std::size_t length = 2 + (jpeg[i + 2] << 8 | jpeg[i + 3]);
        if (jpeg[i + 1] == 0xC4) jpeg.erase(jpeg.begin() + static_cast<long>(i), jpeg.begin() + static_cast<long>(i + length));
        else i += length;
    }
    return jpeg;
}

// MJPEG frames are decoded straight to opaque BGRA, the right way up and at the picture's size,
// with or without their Huffman tables; a frame that is no JPEG is dropped.
TEST(FrameConversionTest, DecodesMjpegFramesStraightToBGRA) {
    // Four flat quadrants: red, green on top; blue, white below.
    const int width = 64, height = 48;
    const std::array<std::array<std::uint8_t, 3>, 4> quadrants{{{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {255, 255, 255}}};
    Bytes bgr;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto& colour = quadrants[(y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1)];
            bgr.insert(bgr.end(), colour.begin(), colour.end());
        }
    }
    const Bytes jpeg = testing::encodeJpeg(width, height, bgr, 95);
    const Bytes mjpeg = withoutHuffmanTables(jpeg);
    ASSERT_LT(mjpeg.size(), jpeg.size());
    for (const Bytes* frameBytes : {&jpeg, &mjpeg}) {
        // The format's size is what the device said; the picture's own size wins.
        const auto frame = convert(V4L2_PIX_FMT_MJPEG, 640, 480, *frameBytes);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->width, width);
        EXPECT_EQ(frame->height, height);
        EXPECT_EQ(frame->bytesPerRow, static_cast<std::size_t>(width) * 4);
        for (int q = 0; q < 4; ++q) {
            const int x = (q % 2) * width / 2 + width / 4, y = (q / 2) * height / 2 + height / 4;
            const std::uint8_t* pixel = frame->row(y) + x * 4;
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(pixel[c], quadrants[q][c], 4) << "quadrant " << q << " byte " << c;
            EXPECT_EQ(pixel[3], 255);
        }
    }
    EXPECT_EQ(pixelsOf(*convert(V4L2_PIX_FMT_MJPEG, width, height, mjpeg)),
              pixelsOf(*convert(V4L2_PIX_FMT_JPEG, width, height, jpeg)));

    EXPECT_FALSE(convert(V4L2_PIX_FMT_MJPEG, width, height, Bytes(jpeg.begin(), jpeg.begin() + 20)));
    EXPECT_FALSE(convert(V4L2_PIX_FMT_MJPEG, width, height, randomBytes(4096, 7)));
    // A frame cut short in its picture data decodes as far as it goes, as cameras' torn frames do.
    const Bytes startOfScan{0xFF, 0xDA};
    const auto scan = std::search(jpeg.begin(), jpeg.end(), startOfScan.begin(), startOfScan.end());
    ASSERT_NE(scan, jpeg.end());
    EXPECT_TRUE(convert(V4L2_PIX_FMT_MJPEG, width, height, Bytes(jpeg.begin(), scan + (jpeg.end() - scan) / 2)));
}

TEST(FrameConversionTest, ChoosesTheCaptureFormat) {
    constexpr auto YUYV = V4L2_PIX_FMT_YUYV, BGR24 = V4L2_PIX_FMT_BGR24, MJPG = V4L2_PIX_FMT_MJPEG,
                   H264 = V4L2_PIX_FMT_H264;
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
        // An MJPEG camera: decoding its frames here beats libv4l2's conversion of them.
        {"MJPEG itself before libv4l2's BGR24 of it",
         {{YUYV, 1280, 720, 10, false}, {BGR24, 1280, 720, 30, true}, {MJPG, 1280, 720, 30, false}},
         {MJPG, 1280, 720, 30, false}},
        {"unreadable formats do not count", {{H264, 1280, 720, 30, false}, {YUYV, 640, 480, 30, false}},
         {YUYV, 640, 480, 30, false}},
        {"nothing readable: 640x480", {{H264, 1280, 720, 30, false}}, {BGR24, 640, 480, 0, true}},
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
