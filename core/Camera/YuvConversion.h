#pragma once

#include <cstdint>

namespace vanto::yuv {

/// Converts one row of packed 4:2:2 YUV to BGRA (BT.601, limited range): YUYV when `lumaFirst`,
/// else UYVY. `width` pixels are written; for an odd width the last pair is half used.
using RowConverter = void (*)(const std::uint8_t* in, std::uint8_t* out, int width, bool lumaFirst);

/// The portable conversion, one pixel pair at a time in fixed point.
void convertRowPortable(const std::uint8_t* in, std::uint8_t* out, int width, bool lumaFirst);
/// The same bytes with AVX2, eight pixels at a time; call only where `hasAvx2()`.
void convertRowAvx2(const std::uint8_t* in, std::uint8_t* out, int width, bool lumaFirst);
/// Whether the processor runs AVX2 (and this build has the AVX2 converter).
bool hasAvx2();
/// The fastest converter this processor runs, chosen once.
RowConverter fastestRowConverter();

}  // namespace vanto::yuv
