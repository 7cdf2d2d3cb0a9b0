/*
 * Adds scaled sine harmonics in integers for each step of half a cycle, clamping the sum to a
 * signed byte.
 */
#include "engine/oscillators/HarmonicWaveform.h"

int HarmonicWaveform::renderSample (int phase) const noexcept
{
    int sum = 0;
    // The mask wraps the phase: harmonic 3 at step 100 reads entry 300 & 255 = 44.
    for (int h = 1; h <= zen2::Harmonics::numHarmonics; ++h)
        sum += (sine.lookup ((h * phase) & 255) * (int) harmonics.levels[h - 1]) >> 8;

    return sum < -128 ? -128 : (sum > 127 ? 127 : sum);
}

void HarmonicWaveform::render (signed char* out) const noexcept
{
    for (int i = 0; i < 128; ++i)
        out[i] = (signed char) renderSample (i);
}
