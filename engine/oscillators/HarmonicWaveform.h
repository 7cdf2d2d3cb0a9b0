#pragma once

// The 8-bit additive builder: 24 harmonic levels into the first half (128 steps) of a
// 256-step cycle. Used to rebuild the user waves of old patches; the wave mip-map keeps
// one per oscillator as data. Integer arithmetic only, exact.

#include "engine/oscillators/SineTable.h"

class HarmonicWaveform
{
public:
    // out[i] = clamp (sum over h of ((S (h * i mod 256) * L_h) >> 8), -128, 127), i < 128.
    void render (signed char* out) const noexcept;
    // The same clamped sum for one phase byte.
    int renderSample (int phase) const noexcept;

    zen2::Harmonics& getHarmonics() noexcept { return harmonics; }
    const zen2::Harmonics& getHarmonics() const noexcept { return harmonics; }
    void setLevel (int harmonic, int level) noexcept { harmonics.levels[harmonic - 1] = (std::uint8_t) level; }
    int getLevel (int harmonic) const noexcept { return harmonics.levels[harmonic - 1]; }

private:
    SineTable sine;
    zen2::Harmonics harmonics;
};
