#pragma once

// The vector instructions this processor has beyond those every build may use; the files
// built for them are only called after asking here. Each answer includes the system's
// support: it must save the wider registers when it switches threads.

namespace vanto::nn {

/// AVX2 with fused multiply-adds (256-bit integer and single-precision vectors).
bool hasAvx2();
/// hasAvx2() with the 256-bit 8-bit dot products (AVX-VNNI, VEX-encoded).
bool hasAvxVnni();
/// AVX-512 with byte and word lanes and the shorter vector forms (F, BW, VL).
bool hasAvx512();
/// hasAvx512() with the 8-bit dot products (VNNI).
bool hasAvx512Vnni();

}  // namespace vanto::nn
