// The filter kernel compiled for 256-bit registers. Everything from the kernel header on
// is compiled with AVX enabled and lives in its own namespace, so none of it can merge
// with the baseline build of the same inline functions; only the entry points at the
// end are called from outside, and runLanesWide only after wideKernelLevel() allows it.

#include "engine/filter/FilterKernelWide.h"

#include "engine/isa/InstructionSet.h"

#include <algorithm>
#include <cstdint>

ZEN_BEGIN_INSTRUCTION_SET ("avx")

#define ZEN_FILTER_ISA wide
#define ZEN_FILTER_BLOCK_IO
#include "engine/filter/FilterKernel.h"
#include "engine/filter/FilterKernelWideBody.h"

ZEN_END_INSTRUCTION_SET()

namespace tessel::filterkernel
{
    namespace wide32
    {
        void runLanesWideImpl (int width, int type, const float* const* in, float* const* out, const std::uint32_t* const* control,
                               const float* coefficients, int head, int length, float* rows0, float* rows1) noexcept;
    }

    WideKernel wideKernelLevel() noexcept
    {
        static const WideKernel level = [] {
            __builtin_cpu_init();
            // Both checks include whether the system saves the registers.
            if (__builtin_cpu_supports ("avx512f") != 0 && __builtin_cpu_supports ("avx512vl") != 0)
                return WideKernel::registers32;
            if (__builtin_cpu_supports ("avx") != 0)
                return WideKernel::registers16;
            return WideKernel::none;
        }();
        return level;
    }

    void runLanesWide (WideKernel kernel, int width, int type, const float* const* in, float* const* out,
                       const std::uint32_t* const* control, const float* coefficients, int head, int length,
                       float* rows0, float* rows1) noexcept
    {
        if (kernel == WideKernel::registers32)
            wide32::runLanesWideImpl (width, type, in, out, control, coefficients, head, length, rows0, rows1);
        else if (kernel == WideKernel::registers16)
            wide::runLanesWideImpl (width, type, in, out, control, coefficients, head, length, rows0, rows1);
    }
}
