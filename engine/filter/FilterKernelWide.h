#pragma once

// The filter kernel on 256-bit registers, for processors that have them (the build's
// baseline stays SSE2, so this runs only when the processor says it can). It performs
// the same single-precision operations as the baseline kernel, lane for lane, and gives
// the same bits. It comes in two builds: one for the sixteen registers of the first
// 256-bit processors, one for processors with thirty-two.

#include <cstdint>

namespace tessel::filterkernel
{
    enum class WideKernel { none, registers16, registers32 };

    // The best wide kernel this processor (and its operating system) can run.
    WideKernel wideKernelLevel() noexcept;

    // runLanes for `width` lanes (8, 16 or 32) on the given wide kernel: in, out and control
    // hold one pointer per lane; rows0 and rows1 the two stages' states as ten rows of
    // `width` floats, 32-byte aligned. type must be a filter type 0..8.
    void runLanesWide (WideKernel kernel, int width, int type, const float* const* in, float* const* out, const std::uint32_t* const* control,
                       const float* coefficients, int head, int length, float* rows0, float* rows1) noexcept;
}
