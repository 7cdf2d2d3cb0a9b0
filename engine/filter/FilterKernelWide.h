#pragma once

// The filter kernel on 256-bit registers, for processors that have them (the build's
// baseline stays SSE2, so this runs only when the processor says it can). It performs
// the same single-precision operations as the baseline kernel, lane for lane, and gives
// the same bits.

#include <cstdint>

namespace filterkernel
{
    // Whether this processor (and its operating system) can run the wide kernel.
    bool wideKernelAvailable() noexcept;

    // runLanes for `width` lanes (8, 16 or 32) on the wide kernel: in, out and control
    // hold one pointer per lane; rows0 and rows1 the two stages' states as ten rows of
    // `width` floats, 32-byte aligned. type must be a filter type 0..8.
    void runLanesWide (int width, int type, const float* const* in, float* const* out, const std::uint32_t* const* control,
                       const float* coefficients, int head, int length, float* rows0, float* rows1) noexcept;
}
