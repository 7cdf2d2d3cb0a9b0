#pragma once

// Small records that the voice engine shares between its note slots and voice slots:
// the 128-bit voice sets, the fixed-capacity voice lists and free-voice stack, the glide,
// velocity and modulation block (with the modulation matrix and the pan state), the aux
// modulation block and the filter-knob smoothing state.
//
// All of it is plain data written by the engine's control pass on the audio thread (and
// at construction); nothing here allocates.

#include <cstdint>

class VoiceSlot;

namespace tessel
{
// 128 voices as two 64-bit words: voice v is bit (v & 63) of word v >> 6.
struct VoiceBitSet
{
    std::uint64_t words[2] {};

    void set (int v) noexcept { words[v >> 6] |= std::uint64_t { 1 } << (v & 63); }
    void clear (int v) noexcept { words[v >> 6] &= ~(std::uint64_t { 1 } << (v & 63)); }
    bool test (int v) const noexcept { return ((words[v >> 6] >> (v & 63)) & 1u) != 0; }
    bool any() const noexcept { return (words[0] | words[1]) != 0; }
    void fill() noexcept { words[0] = words[1] = ~std::uint64_t { 0 }; }
    void reset() noexcept { words[0] = words[1] = 0; }
};

// A note slot's voices, in dealing order. Appends beyond the capacity are dropped.
struct VoiceList
{
    static constexpr int capacity = 16;

    VoiceSlot* items[capacity] {};
    int count = 0;

    bool append (VoiceSlot* v) noexcept
    {
        if (count >= capacity)
            return false;
        items[count++] = v;
        return true;
    }
};

// The voices no note slot owns. Taken from and returned to the top.
struct FreeVoiceStack
{
    static constexpr int capacity = 128;

    VoiceSlot* items[capacity] {};
    int count = 0;

    bool push (VoiceSlot* v) noexcept
    {
        if (count >= capacity)
            return false;
        items[count++] = v;
        return true;
    }

    VoiceSlot* pop() noexcept { return count > 0 ? items[--count] : nullptr; }
};

// Rows of the modulation matrix; each row holds the amounts of the four sources.
namespace ModDestination
{
enum : int
{
    drive = 0, filterFreq, filterQ, filterSep, aux, filter, pitch,
    osc1TablePosition, osc2TablePosition, lfo1TablePosition, lfo2TablePosition, lfo1Rate, lfo2Rate,
    count
};
}

// Columns of the modulation matrix.
namespace ModSource
{
enum : int { modWheel = 0, aftertouch, expression, velocity, count };
}

// Glide, velocity and modulation state shared by the 16 note slots.
struct ModulationBlock
{
    static constexpr int immediateGlide = 0xFF0000;   // a rate that makes the pitch jump

    int glideMode = 0;                 // bit 0 auto, bit 1 glissando, bit 2 fixed time
    int glideRate = immediateGlide;    // 16.16 semitones per sub-block
    int effectiveGlideRate = immediateGlide;   // glideRate while the glide switch is on
    float glideSpread = 0.0f;          // "GlideSpread" choice as a factor
    int glideSwitch = 1;               // the portamento pedal

    float velocityDriveScale = 0.0f;
    float velocityDriveOffset = 0.0f;
    float velocityEnv2Scale = 0.0f;
    float velocityEnv2Offset = 0.0f;

    bool duo = false;
    bool globalBend = false;

    float matrix[ModDestination::count][ModSource::count] {};

    int filterController = 0;
    int panMode = 0;
    float panSpread = 0.0f;
    int unisonSpread = 0;

    // Pan mode 5 keeps the sides balanced: the sum of the slots' latest sides.
    float panSum = 0.0f;
    float panLast[16] {};

    // Pan mode 4: a fixed side per key.
    bool keyPanFlags[128] {};
};

// The aux modulation: one modulation with a selectable destination.
struct AuxModulation
{
    enum Destination : int
    {
        off = 0, osc2Pitch = 1, pulseWidth1 = 2, pulseWidth2 = 3, pulseWidths = 4,
        filterSep = 5, filterQ = 6, oscMix = 7, noiseMix = 8
    };

    int lfoMix = 0;            // 0..4: quarters of LFO 2
    bool sum = false;          // envelope added to the LFO depth rather than on its own
    float amount = 0.0f;
    int amountScaled = 0;
    float wheelAmount = 0.0f;
    int wheelAmountScaled = 0;
    float envelopeAmount = 0.0f;
    int envelopeAmountScaled = 0;
    int destination = off;
    int envelopeSource = 0;    // 0 envelope 1, 1 envelope 2
    bool relative = false;     // destination is oscillator 2's pitch
    int controller = 0;

    // The depth scale of the destination: semitone steps for oscillator 2's pitch,
    // percent for the mixes, full byte otherwise.
    int scale (float x) const noexcept
    {
        const float k = destination == osc2Pitch ? 112.0f : (destination == oscMix || destination == noiseMix ? 100.0f : 255.0f);
        return static_cast<int> (k * x + 0.5f);
    }

    void rescale() noexcept
    {
        amountScaled = scale (amount);
        wheelAmountScaled = scale (wheelAmount);
        envelopeAmountScaled = scale (envelopeAmount);
    }
};

// The filter knobs move in steps of one towards the posted value: cutoff every fourth
// sub-block, resonance and separation every second, so a jump never clicks.
struct KnobSmoothing
{
    enum Flag : int { cutoffFlag = 1, resonanceFlag = 2, separationFlag = 4 };

    int flags = 0;
    int cutoffStep = 0, cutoffTarget = 0;
    int resonanceStep = 0, resonanceTarget = 0;
    int separationStep = 0, separationTarget = 0;
    int counter = 0;

    // The counter's mark for a new or reset engine: through its first block the knobs
    // take what is posted at once instead of stepping from 0, so nothing sweeps.
    static constexpr int jumpKnobs = -1;
};
}
