#pragma once

// Two small lookups of the 8-bit harmonic builder (and of the LFOs that come with the
// engine): an 8-bit sine from a quarter-wave table, and the 24 harmonic levels.

#include <cstdint>

class SineTable
{
public:
    // Quarter of a sine cycle in 64 steps, 3..255.
    static constexpr std::uint8_t quarterWave[64] = {
        3, 9, 16, 22, 28, 34, 41, 46, 53, 59, 65, 71, 77, 83, 89, 95,
        100, 106, 112, 117, 123, 128, 133, 139, 144, 149, 154, 159, 164, 169, 174, 178,
        182, 187, 191, 195, 199, 203, 207, 210, 214, 217, 220, 223, 226, 229, 232, 234,
        237, 239, 241, 243, 245, 247, 248, 249, 251, 252, 253, 253, 254, 255, 255, 255
    };

    // Phase byte 0..255 (one cycle) to -255..255: bit 6 mirrors the quarter, bit 7
    // negates the half.
    static int lookup (int phaseByte) noexcept
    {
        const int index = (phaseByte & 0x40) != 0 ? (phaseByte ^ 63) : phaseByte;
        const int value = quarterWave[index & 63];
        return (phaseByte & 0x80) != 0 ? -value : value;
    }
};

namespace zen2
{
// The 24 harmonic levels (0..255) of one harmonic waveform, harmonic h at index h - 1.
// Callers (the engine's harmonic-level events, the conversion of old patches) write
// them directly before rendering.
class Harmonics
{
public:
    static constexpr int numHarmonics = 24;

    std::uint8_t levels[numHarmonics] {};

    void clear() noexcept
    {
        for (auto& level : levels)
            level = 0;
    }
};
}
