/*
 * Decides once per process whether the AVX2 kernels can run, and holds a switch that starts at
 * that answer. EnableWideKernels can turn the switch off, but never on where the kernels are
 * unsupported.
 */
#include "WideKernels.h"

#include <atomic>

namespace tavrel::detail {
namespace {

bool ProcessorHasAvx2() {
#if TAVREL_WIDE_KERNELS
    // Also checks that the system saves the wide registers.
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

std::atomic<bool>& Enabled() {
    static std::atomic<bool> enabled{WideKernelsSupported()};
    return enabled;
}

}  // namespace

bool WideKernelsSupported() {
    static const bool supported = ProcessorHasAvx2();
    return supported;
}

bool WideKernelsEnabled() { return Enabled().load(std::memory_order_relaxed); }

void EnableWideKernels(bool on) {
    Enabled().store(on && WideKernelsSupported(), std::memory_order_relaxed);
}

}  // namespace tavrel::detail
