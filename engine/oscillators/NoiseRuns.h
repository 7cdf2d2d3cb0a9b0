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

void whiteRunScalar (float* out, int count, std::uint32_t& state) noexcept;
void whiteRunVector (float* out, int count, std::uint32_t& state) noexcept;

void pinkRunScalar (float* out, int count, std::uint32_t& state, PinkFilter& filter) noexcept;
void pinkRunVector (float* out, int count, std::uint32_t& state, PinkFilter& filter) noexcept;
}
