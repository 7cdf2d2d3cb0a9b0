#pragma once

// The ten base waveforms of oscillators 1 and 2: single cycles of 256 signed bytes
// that the wave mip-map band-limits. Types follow the waveform choice: 0 Triangle,
// 1 Sawtooth, 2 Square, 3 Pulse, 4 PWM (3 and 4 are played as a difference of two
// sawtooths, so their base is the sawtooth), 5 Full Organ, 6 Harpsichord, 7 Strong Lead,
// 8 Double Pulse, 9 Gritty; 10 (Wavetable) and above have no base waveform.

#include <cstdint>

namespace tessel::BaseWaveforms
{
constexpr int numTypes = 10;
constexpr int wavetableType = 10;

// The Gritty cycle: fixed, irregular, without the mirror symmetry of the others.
extern const std::int8_t gritty[256];

// Writes the bytes of a type 0..9 and returns true; other types leave out unchanged and
// return false.
bool generate (int type, std::int8_t* out) noexcept;
}
