#pragma once

// The noise source's arithmetic, one voice's run of samples at a time.
//
// White noise: a 32-bit generator (state = state x 1234567 + 890123, modulo 2^32) whose
// bits become a float of magnitude 0.5..1 (sign from bit 31, mantissa from bits 8..22).
// Pink noise: that white noise through three one-pole filters, s = g x + p s, summed as
// (s2 + s1) + s3; the filter states are shared, so runs chain from voice to voice.
//
// Each run exists twice: the scalar reference, one sample after another, and the vector
// form (four generator steps at once; the three filters side by side in one register).
// They perform the same single-precision operations on the same values and give the
// same bits. count is a multiple of four.
//
// Pink noise cannot run across voices in vector lanes: voice v's first filter step
// starts from the state voice v - 1 left, so all voices' samples form one chain of
// s = g x + p s, each step rounded before the next; any split of that chain (lanes per
// voice, or a closed form over several steps) rounds differently.

#include <cstdint>

namespace zen3::noise
{
// The pink filter: gains, pole coefficients and states of the three one-pole filters.
struct PinkFilter
{
    float g[3] {};
    float p[3] {};
    float s[3] {};
};

// A pink run that an oscillator loop renders beside its own reads, so the filter's chain
// of dependent steps overlaps independent work: `samples` samples into out, from the
// generator state and the shared filter given; both are left where the run ends, as
// pinkRunVector leaves them.
struct PinkRun
{
    static constexpr int samples = 32;   // half a sub-block: four per eight reads

    float* out;
    std::uint32_t* state;
    PinkFilter* filter;
};

void whiteRunScalar (float* out, int count, std::uint32_t& state) noexcept;
void whiteRunVector (float* out, int count, std::uint32_t& state) noexcept;

void pinkRunScalar (float* out, int count, std::uint32_t& state, PinkFilter& filter) noexcept;
void pinkRunVector (float* out, int count, std::uint32_t& state, PinkFilter& filter) noexcept;
}
