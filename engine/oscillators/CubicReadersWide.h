#pragma once

// The mip-map oscillators' inner loops on 256-bit registers (eight reads at a time), for
// processors that have the 256-bit integer and float instructions; the build's baseline
// stays SSE2, so the bank calls these only when wideReadersAvailable() says so. They do
// the same single-precision operations as CubicReaders::readScalar and pulseScalar,
// lane for lane, and give the same bits.

#include "engine/oscillators/NoiseRuns.h"

#include <cstdint>

namespace tessel::CubicReaders
{
bool wideReadersAvailable() noexcept;

// As read and pulse in CubicReaders.h: 64 samples, q one table sample behind the point.
// With a pink run, the loop renders that run beside its reads (four of its samples per
// eight reads), the same bits as pinkRunVector, so the run's chain of filter steps
// overlaps the reads instead of following them.
void readWide (float* out, const float* table, std::uint32_t q, std::uint32_t step, std::uint32_t mask,
               const zen3::noise::PinkRun* pinkAlong = nullptr) noexcept;
void pulseWide (float* out, const float* table, std::uint32_t q, std::uint32_t step, std::uint32_t mask,
                std::uint32_t offset, const zen3::noise::PinkRun* pinkAlong = nullptr) noexcept;
}
