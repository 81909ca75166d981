/*
 * Encodes a BGR pixel buffer into an in-memory JPEG with libjpeg, overriding the default sampling
 * to give 4:2:2, and copies the library's output buffer into a vector.
 */
#pragma once

#include <jpeglib.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace vanto::testing {

/// A baseline JPEG of `width` × `height` BGR pixels, 4:2:2 like most cameras' MJPEG frames, with
/// the standard Huffman tables.
inline std::vector<std::uint8_t> encodeJpeg(int width, int height, const std::vector<std::uint8_t>& bgr, int quality) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    // The BGR input colour space is a libjpeg-turbo extension.
    info.in_color_space = JCS_EXT_BGR;
    // Defaults are derived from in_color_space, so the colour space must be set first and the
    // sampling must be overridden afterwards.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    // Luma 2×1 with chroma left at 1×1 gives 4:2:2.
    info.comp_info[0].h_samp_factor = 2;
    info.comp_info[0].v_samp_factor = 1;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // Each row is width × 3 bytes, so bgr must hold at least width × height × 3. libjpeg takes
        // a non-const row but only reads it.
        auto* row = const_cast<JSAMPROW>(bgr.data() + static_cast<std::size_t>(info.next_scanline) * width * 3);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<std::uint8_t> jpeg(buffer, buffer + size);
    // jpeg_mem_dest allocated the buffer with malloc, so it is freed once its bytes have been
    // copied.
    std::free(buffer);
    return jpeg;
}

}  // namespace vanto::testing
