// The 256-bit filter kernel again, for processors with 32 vector registers (the 512-bit
// extensions with their 256-bit forms): the same operations on the same lanes, but the
// two stages' state of a sixteen-voice group stays in registers through the sample loop,
// which sixteen registers cannot hold. Reached only through runLanesWide, and only when
// wideKernelLevel() reports the registers.

#include "engine/filter/FilterKernelWide.h"

#include "engine/isa/InstructionSet.h"

#include <algorithm>
#include <cstdint>

ZEN_BEGIN_INSTRUCTION_SET ("avx,avx2,avx512f,avx512vl")

#define ZEN_FILTER_ISA wide32
#define ZEN_FILTER_BLOCK_IO
#include "engine/filter/FilterKernel.h"
#include "engine/filter/FilterKernelWideBody.h"

ZEN_END_INSTRUCTION_SET()
