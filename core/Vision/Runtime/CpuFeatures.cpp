#include "Vision/Runtime/CpuFeatures.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VANTO_ASK_CPUID 1
#include <cpuid.h>
#endif

namespace vanto::nn {

#if VANTO_ASK_CPUID
namespace {

/// The register state the system saves (XCR0): bits 1-2 SSE and AVX, 5-7 AVX-512.
constexpr unsigned kAvxState = 0x06;
constexpr unsigned kAvx512State = 0xe6;

/// Whether the system saves all of `state` on thread switches; instructions on registers
/// it does not save fault even where the processor has them.
bool systemSaves(unsigned state) {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx) || !(ecx & bit_OSXSAVE)) return false;
    unsigned low = 0, high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (low & state) == state;
}

}  // namespace
#endif

bool hasAvx2() {
#if VANTO_ASK_CPUID
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && systemSaves(kAvxState);
    }();
    return has;
#else
    return false;
#endif
}

bool hasAvxVnni() {
#if VANTO_ASK_CPUID
    static const bool has = [] {
        unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
        // Leaf 7, sub-leaf 1: EAX bit 4.
        return hasAvx2() && __get_cpuid_count(7, 1, &eax, &ebx, &ecx, &edx) && (eax & (1u << 4)) != 0;
    }();
    return has;
#else
    return false;
#endif
}

bool hasAvx512() {
#if VANTO_ASK_CPUID
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512vl") && systemSaves(kAvx512State);
    }();
    return has;
#else
    return false;
#endif
}

bool hasAvx512Vnni() {
#if VANTO_ASK_CPUID
    static const bool has = hasAvx512() && __builtin_cpu_supports("avx512vnni");
    return has;
#else
    return false;
#endif
}

}  // namespace vanto::nn
