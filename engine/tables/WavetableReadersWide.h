#pragma once

// Eight wavetable readers at once on 256-bit registers, one reader per lane, for
// processors that have the 256-bit integer and float instructions (the build's baseline
// stays SSE2; WavetableOscillator::renderEight calls this only when available() says
// so). Each lane does the single-precision operations of WavetableOscillator's
// sample-by-sample read and phase step, in the same order, and gives the same bits.

#include <cstdint>

namespace tessel::WavetableReadersWide
{
bool available() noexcept;

// Lane l reads the 256-sample cycle at base + offsets[l] (followed by copies of its
// first four samples; offsets[l] + 259 below 2^32) from phases[l], stepping by
// increments[l], into outs[l]; phases[l] is left where the next sample starts.
// numSamples is a multiple of eight.
void renderEight (const float* base, const std::uint32_t* offsets, float* phases, const float* increments,
                  float* const* outs, int numSamples) noexcept;
}
