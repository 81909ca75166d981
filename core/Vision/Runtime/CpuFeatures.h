#pragma once

// The vector instructions this processor has beyond those every build may use; the files
// built for them are only called after asking here.

namespace vanto::nn {

/// AVX-512 with byte and word lanes and the shorter vector forms (F, BW, VL).
bool hasAvx512();
/// hasAvx512() with the 8-bit dot products (VNNI).
bool hasAvx512Vnni();

}  // namespace vanto::nn
