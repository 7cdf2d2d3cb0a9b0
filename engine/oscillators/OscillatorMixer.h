#pragma once

// Mixes each active voice's oscillator 1, oscillator 2 and noise buffers into one mono
// voice signal for its filter:
//
//     Y = ((O2 * L2 + O1 * L1) + N * Ln) + (O2 * O1) * Lr
//
// in single precision, in this order; where Ln is zero the noise term is left out (the
// bank does not render noise nobody hears). The four levels (noise, oscillator 1, oscillator 2,
// ring) come from the voice slots once per sub-block and change in steps at sub-block
// boundaries. A block starts with the samples carried over from the previous one (the
// head, mixed with the levels in force), then whole sub-blocks, then a tail whose levels
// stay in force for the next head.
//
// Audio thread; buffers are sized in allocate (prepare). Eight samples at a time with
// SSE where the output does not overlap the inputs, scalar otherwise; both give the
// same bits.

#include "engine/oscillators/OscillatorSettings.h"

#include <cstdint>
#include <memory>

class OscillatorMixer
{
public:
    static constexpr int numVoices = 128;
    static constexpr int subBlockSize = 64;

    enum LevelKind { osc1Level = 0, osc2Level = 1, noiseLevel = 2, ringLevel = 3 };

    OscillatorMixer() = default;
    ~OscillatorMixer() = default;

    void allocate (int maxSubBlocks);
    void releaseBuffers() noexcept;
    // Gives every voice's wiring record its four level arrays and its output, and takes
    // its oscillator and noise buffers.
    void connect (VoiceWiring* wiring) noexcept;

    // fullSubBlocks whole sub-blocks after a head of headLength samples, then a tail of
    // tailLength samples; all buffers read and written from `carry` samples before
    // their start.
    void mixVoice (int voice, int fullSubBlocks, int carry, int headLength, int tailLength) noexcept;
    // total engine samples of the block, carry from the previous block.
    void mixActiveVoices (int total, int carry, const std::uint64_t* active) noexcept;

    float getCurrentLevel (LevelKind kind, int voice) const noexcept { return currentLevels[kind][voice]; }
    float* getOutput (int voice) const noexcept { return outputs[voice]; }

    // One run of samples with fixed levels; the two forms give identical results.
    static void mixRun (float* out, const float* noise, const float* osc1, const float* osc2, int count,
                        float ln, float l1, float l2, float lr) noexcept;
    static void mixRunScalar (float* out, const float* noise, const float* osc1, const float* osc2, int count,
                              float ln, float l1, float l2, float lr) noexcept;
    static void mixRunVector (float* out, const float* noise, const float* osc1, const float* osc2, int count,
                              float ln, float l1, float l2, float lr) noexcept;

private:
    float* levelArrays[4][numVoices] {};
    const float* noiseInputs[numVoices] {};
    const float* osc1Inputs[numVoices] {};
    const float* osc2Inputs[numVoices] {};
    float* outputs[numVoices] {};
    int maxSubBlocks = 0;
    int stride = 0;
    float currentLevels[4][numVoices] {};

    std::unique_ptr<float[]> levelBlock;
    std::unique_ptr<float[]> outputStorage;
};
