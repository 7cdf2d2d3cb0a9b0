#pragma once

// The records the voice engine shares between its stages for the oscillator section.
//
//  - VoiceWiring: per voice, where each stage finds the arrays of the others (levels,
//    pitches, pulse widths, positions, control words, audio buffers). Each owner fills
//    its own entries; readers take their pointers once.
//  - OscillatorSettings: the oscillator parameters as the engine's parameter events
//    deliver them, and the list of waveform segments of the current block. Written by
//    the voice engine between sub-blocks, read by the oscillator bank and every voice
//    slot; audio thread only (sizing and rates in prepare).

#include <cstdint>
#include <vector>

namespace zen3
{
class Oscillators;
}

// 128 voices as two 64-bit words: voice v is bit (v & 63) of word v >> 6.
namespace tessel::VoiceBits
{
inline bool test (const std::uint64_t* bits, int voice) noexcept
{
    return ((bits[voice >> 6] >> (voice & 63)) & 1u) != 0;
}
}

struct VoiceWiring
{
    // Mixer levels, one float per sub-block (OscillatorMixer).
    float* noiseLevel = nullptr;
    float* osc1Level = nullptr;
    float* osc2Level = nullptr;
    float* ringLevel = nullptr;
    // Per sub-block inputs of the oscillator bank (written by the voice slot).
    std::int16_t* pulseWidth1 = nullptr;   // 0..1024 is one cycle
    std::int16_t* pulseWidth2 = nullptr;
    std::int32_t* pitch1 = nullptr;        // 16.16 semitones
    std::int32_t* position1 = nullptr;     // wavetable-position offset, -255..255
    std::int32_t* pitch2 = nullptr;
    std::int32_t* position2 = nullptr;
    // Per sub-block filter control words (filter bank).
    std::uint32_t* filterControl = nullptr;
    // Audio buffers: sample n of sub-block s at [s * 64 + n]; up to 64 carried samples
    // lie before index 0.
    float* osc1Output = nullptr;
    float* osc2Output = nullptr;
    float* noiseOutput = nullptr;
    float* mixerOutput = nullptr;
    float* filterOutput = nullptr;
};

struct OscillatorSettings
{
    struct Segment
    {
        int osc1Type;
        int osc2Type;
        int noiseType;
        int endSubBlock;
    };

    // Waveform kinds of setWaveType.
    enum WaveKind { noiseKind = 0, osc1Kind = 1, osc2Kind = 2 };

    int lfoToPitchMix = 0;              // "LFOtoPitchSource" / 25: quarters of LFO 2
    std::uint8_t osc2Dirty = 0;         // set when octave, transpose or detune change
    int osc2Octave = 0;
    int osc2Offset = 0;                 // osc2Octave * 0xC0000 + osc2Transpose * 0x10000 + osc2Detune (16.16 semitones)
    int osc2Transpose = 0;
    int osc2Detune = 0;                 // cents * 655
    std::int8_t lfoToPitch = 0;
    std::uint8_t pitchModSum = 0;
    int pitchEnvSource = 0;
    int envToPitch = 0;
    int octaveOffset = 0;               // (MasterOctave * 3 + 30) << 18
    int osc1Type = 0;
    int osc2Type = 0;
    int noiseType = 0;
    int pulseWidth1 = 0;
    int pulseWidth2 = 0;
    std::int16_t pulseWidth1Scaled = 0; // value * 671089 >> 16: 50..99 gives 512..1013
    std::int16_t pulseWidth2Scaled = 0;
    float pwmSweepRate = 0.0f;          // 0.23712 / fs
    int oscMix = 1;                     // latched; the pending values (0) latch at the first step
    int noiseMix = 1;
    float filterDrive = 0.0f;
    std::uint8_t mixChanged = 0;
    zen3::Oscillators* bank = nullptr;
    int oscMixPending = 0;
    float oscMixFactor = 0.01f;         // oscMix * 0.01
    int noiseMixPending = 0;
    float ringModulation = 0.0f;        // 0 Off, 1 Half, 2 Full
    int unisonDetune = 0;
    int pitchController = 0;
    int table1LfoAmount = 0;
    int table1LfoSource = 0;
    int table2LfoAmount = 0;
    int table2LfoSource = 0;

    // The waveforms in force during the block, split where they change. Sized in prepare.
    std::vector<Segment> segments;
    int segmentCount = 0;

    // prepare: room for the changes of the largest block (one per sub-block) and the
    // closing segment.
    void allocateSegments (int maxSubBlocks);
    int getSegmentCapacity() const noexcept { return (int) segments.size(); }
    // Start of every block.
    void clearSegments() noexcept { segmentCount = 0; }

    // A waveform or noise type change at a sub-block: the old state ends there (one
    // segment per sub-block), then the new value applies. Choosing the wavetable (10)
    // attaches the oscillator's table.
    void setWaveType (int kind, int value, int subBlock) noexcept;
    // End of the control pass: the current state runs to the block's last sub-block.
    void closeSegment (int subBlock) noexcept;
    void applyMixChanges() noexcept;

    // Rate set-up: the PWM sweep rate, then the bank's mip-map and the bank.
    void setSampleRate (float fs);

private:
    void appendSegment (int endSubBlock) noexcept;
};
