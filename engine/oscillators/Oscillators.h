#pragma once

// The oscillator bank: for each of the 128 voices, oscillator 1, oscillator 2 and noise
// into per-voice buffers, whole sub-blocks of 64 engine samples at a time.
//
// Oscillators play a band-limited base waveform through the wave mip-map (a 24-bit
// phase per voice and oscillator, a cubic read of the level chosen by the pitch), a
// pulse as the difference of two sawtooth reads a pulse width apart, or the engine's
// wavetables through one WavetableOscillator per voice and oscillator. Noise is white
// (a 32-bit generator per voice, its bits taken as a float of magnitude 0.5..1) or pink
// (white through three one-pole filters whose states run through the voices in order),
// see NoiseRuns.h; a voice's noise is rendered only for sub-blocks where it is heard.
//
// Inputs per voice and sub-block (pitch, pulse width, wavetable-position offset) come
// from the voice slots through arrays this bank owns and hands out in VoiceWiring.
//
// Audio thread: renderSegments once per block, setTablePosition and attachWavetable
// from parameter events. prepare: setSampleRate and allocate, which are the only places
// that allocate. idx = oscillator * 128 + voice.

#include "engine/oscillators/NoiseRuns.h"
#include "engine/oscillators/OscillatorSettings.h"
#include "engine/oscillators/WaveMipMap.h"
#include "engine/tables/TableSet.h"
#include "engine/tables/WavetableOscillator.h"

#include <cstdint>
#include <memory>

namespace zen3
{
class Oscillators
{
public:
    static constexpr int numVoices = 128;
    static constexpr int numOscillators = 2;
    static constexpr int subBlockSize = 64;
    static constexpr int wavetableWaveform = 10;

    explicit Oscillators (tessel::TableSet& tables);
    ~Oscillators();

    Oscillators (const Oscillators&) = delete;
    Oscillators& operator= (const Oscillators&) = delete;

    // Links the settings record both ways (settings.bank = this).
    void setSettings (OscillatorSettings* newSettings) noexcept;

    // prepare: sizes every array for blocks of up to maxSubBlocks sub-blocks, seeds the
    // voices' noise generators and starts every phase at 0.
    void allocate (int maxSubBlocks);
    void releaseBuffers() noexcept;
    // Gives every voice's wiring record (128 of them) its pulse-width, pitch, position
    // and output pointers.
    void connectOutputs (VoiceWiring* wiring) const noexcept;
    // Takes every voice's noise levels (per sub-block, from the mixer's wiring): noise is
    // rendered only for sub-blocks whose level is not zero. Without them, always.
    void connectNoiseLevels (const VoiceWiring* wiring) noexcept;

    // Host rate fs (the bank renders at 2 fs): pink-noise filter and wavetable readers.
    // The mip-map gets the rate separately (OscillatorSettings::setSampleRate does both).
    void setSampleRate (float fs) noexcept;
    void reset() noexcept;
    void setNoiseSeed (int voice, std::uint32_t seed) noexcept { noiseSeeds[voice] = seed; }
    std::uint32_t getNoiseSeed (int voice) const noexcept { return noiseSeeds[voice]; }

    // Once per block with at least one sub-block: renders the segments of the settings'
    // list for the active voices (two 64-bit words).
    void renderSegments (const std::uint64_t* active) noexcept;
    // Sub-blocks from .. to - 1 of every active voice with the waveforms in force.
    void renderVoices (int from, int to, const std::uint64_t* active) noexcept;

    // Wavetable mode: the base frame of oscillator o for every voice ("OscNWavetablePosition").
    void setTablePosition (int osc, int position) noexcept;
    // Points oscillator o's readers at its wavetable (when not already).
    void attachWavetable (int osc) noexcept;

    void renderWhiteNoise (int voice, int from, int to) noexcept;
    void renderPinkNoise (int voice, int from, int to) noexcept;
    void renderPulseVoice (int osc, int voice, int from, int to) noexcept;
    void renderWaveVoice (int osc, int voice, int from, int to) noexcept;

    // One sub-block of 64 samples from the mip-map into out, phase updated; with a pink
    // run, that run is rendered along (see NoiseRuns.h).
    void renderWavetable (float* out, int osc, int pitch, std::uint32_t& phase,
                          const noise::PinkRun* pinkAlong = nullptr) const noexcept;
    // The same, minus the read `width` later in the cycle (2^24 is one cycle).
    void renderPulse (float* out, int osc, int pitch, std::uint32_t& phase, std::uint32_t width,
                      const noise::PinkRun* pinkAlong = nullptr) const noexcept;
    void renderNoise (int voice, int from, int to) noexcept;

    WaveMipMap& getMipMap() noexcept { return mipMap; }
    WavetableOscillator& getWavetableOscillator (int osc, int voice) noexcept { return readers[osc * numVoices + voice]; }
    std::uint32_t getPhase (int osc, int voice) const noexcept { return phases[osc * numVoices + voice]; }
    void setPhase (int osc, int voice, std::uint32_t phase) noexcept { phases[osc * numVoices + voice] = phase; }
    int getWaveType (int osc) const noexcept { return waveType[osc]; }
    float* getOutput (int osc, int voice) const noexcept { return outputs[osc * numVoices + voice]; }

private:
    struct Buffer
    {
        std::unique_ptr<float[]> storage;
        float* aligned = nullptr;
        void allocate (size_t numFloats);
        void release() noexcept;
    };

    bool resetPending (int osc, int voice) const noexcept;
    // Whether the mixer hears this voice's noise in this sub-block (its level is not 0).
    bool noiseHeard (int voice, int subBlock) const noexcept;
    // A voice that is not sounding starts its next note at phase 0 after a waveform change.
    void clearPendingReset (int osc, int voice) noexcept;
    // renderVoices for pink noise and two mip-map oscillators on the 256-bit reads.
    void renderPinkAlong (int from, int to, const std::uint64_t* active, const bool* pulse) noexcept;
    // Wavetable mode: reader idx takes sub-block s's pitch and position offset.
    void prepareTableReader (int idx, int s) noexcept;
    // Wavetable mode for the given voices of oscillator osc, sub-blocks from .. to - 1.
    void renderTableVoices (int osc, const int* voices, int count, int from, int to) noexcept;

    tessel::TableSet& tables;
    OscillatorSettings* settings = nullptr;
    WaveMipMap mipMap;

    std::uint32_t noiseSeeds[numVoices] {};
    std::uint32_t phases[numOscillators * numVoices] {};
    std::int16_t* pulseWidths[numOscillators * numVoices] {};
    std::int32_t* pitches[numOscillators * numVoices] {};
    std::int32_t* positions[numOscillators * numVoices] {};
    float* outputs[numOscillators * numVoices] {};
    float* noiseOutputs[numVoices] {};
    int maxSubBlocks = 0;
    int stride = 0;

    int waveType[numOscillators] { -1, -1 };
    int noiseType = -1;
    std::uint64_t phaseResetBits[numOscillators][2] {};

    // The mip-map reads on 256-bit registers where the processor has them (the same bits).
    const bool wideReads;
    // Wavetable readers eight at a time where the processor has 256-bit registers.
    const bool eightReaders;

    noise::PinkFilter pink;
    int tableVoices[numVoices] {};
    const float* noiseLevels[numVoices] {};

    std::unique_ptr<std::int16_t[]> pulseWidthBlock;
    std::unique_ptr<std::int32_t[]> pitchBlock, positionBlock;
    Buffer oscillatorBlocks[numOscillators], noiseBlock;

    WavetableOscillator readers[numOscillators * numVoices];
};
}
