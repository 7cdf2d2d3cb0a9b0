/*
 * Mixes two oscillators, their ring product and noise into one output buffer per voice, with four
 * levels per sub-block. allocate builds the level and output storage; connect then hands those
 * pointers to the wiring and picks up the source buffers, so it has to run again after each
 * allocate. mixActiveVoices splits a call into the rest of an earlier sub-block, full sub-blocks
 * and a begun one, whose levels currentLevels carries to the next call.
 */
#include "engine/oscillators/OscillatorMixer.h"

#include <cstdint>
#include <emmintrin.h>

void OscillatorMixer::allocate (int newMaxSubBlocks)
{
    releaseBuffers();

    maxSubBlocks = newMaxSubBlocks;
    // The extra sub-block per voice is the lead-in before outputs[v], since mixVoice starts
    // writing carry samples ahead of that pointer; carry must not exceed subBlockSize.
    stride = (maxSubBlocks + 1) * subBlockSize;

    const size_t perKind = (size_t) maxSubBlocks * numVoices;
    levelBlock.reset (new float[4 * perKind]());
    for (int kind = 0; kind < 4; ++kind)
        for (int v = 0; v < numVoices; ++v)
            levelArrays[kind][v] = levelBlock.get() + kind * perKind + (size_t) v * maxSubBlocks;

    outputStorage.reset (new float[(size_t) stride * numVoices + 4]());
    const auto address = reinterpret_cast<std::uintptr_t> (outputStorage.get());
    // Moves up to the next 16-byte boundary: an address 4 bytes past one skips 12 bytes, or 3
    // floats, which the 4 spare floats cover.
    float* aligned = outputStorage.get() + ((16 - (address & 15)) & 15) / sizeof (float);
    for (int v = 0; v < numVoices; ++v)
        outputs[v] = aligned + subBlockSize + v * stride;
}

void OscillatorMixer::releaseBuffers() noexcept
{
    levelBlock.reset();
    outputStorage.reset();
    for (auto& kind : levelArrays)
        for (auto& array : kind)
            array = nullptr;
    for (auto& output : outputs)
        output = nullptr;
    maxSubBlocks = 0;
    stride = 0;
}

void OscillatorMixer::connect (VoiceWiring* wiring) noexcept
{
    for (int v = 0; v < numVoices; ++v)
    {
        auto& w = wiring[v];
        w.osc1Level = levelArrays[osc1Level][v];
        w.osc2Level = levelArrays[osc2Level][v];
        w.noiseLevel = levelArrays[noiseLevel][v];
        w.ringLevel = levelArrays[ringLevel][v];
        w.mixerOutput = outputs[v];

        // The source pointers are copied here, so the wiring must already hold them.
        noiseInputs[v] = w.noiseOutput;
        osc1Inputs[v] = w.osc1Output;
        osc2Inputs[v] = w.osc2Output;
    }
}

//==============================================================================
void OscillatorMixer::mixRunScalar (float* out, const float* noise, const float* osc1, const float* osc2, int count,
                                    float ln, float l1, float l2, float lr) noexcept
{
    if (ln == 0.0f)
    {
        // Silent noise is left out (its buffer was not rendered).
        for (int i = 0; i < count; ++i)
            out[i] = (osc2[i] * l2 + osc1[i] * l1) + (osc2[i] * osc1[i]) * lr;
        return;
    }
    for (int i = 0; i < count; ++i)
        out[i] = ((osc2[i] * l2 + osc1[i] * l1) + noise[i] * ln) + (osc2[i] * osc1[i]) * lr;
}

void OscillatorMixer::mixRunVector (float* out, const float* noise, const float* osc1, const float* osc2, int count,
                                    float ln, float l1, float l2, float lr) noexcept
{
    const __m128 vn = _mm_set1_ps (ln), v1 = _mm_set1_ps (l1), v2 = _mm_set1_ps (l2), vr = _mm_set1_ps (lr);
    const bool withNoise = ln != 0.0f;   // silent noise is left out, as in the scalar form

    int i = 0;
    for (; i + 8 <= count; i += 8)
    {
        for (int k = 0; k < 8; k += 4)
        {
            const __m128 o1 = _mm_loadu_ps (osc1 + i + k);
            const __m128 o2 = _mm_loadu_ps (osc2 + i + k);
            __m128 y = _mm_add_ps (_mm_mul_ps (o2, v2), _mm_mul_ps (o1, v1));
            if (withNoise)
                y = _mm_add_ps (y, _mm_mul_ps (_mm_loadu_ps (noise + i + k), vn));
            y = _mm_add_ps (y, _mm_mul_ps (_mm_mul_ps (o2, o1), vr));
            _mm_storeu_ps (out + i + k, y);
        }
    }

    // Finishes what the groups of eight leave: of 13 samples, the last 5 take the scalar form,
    // which adds the terms in the same order.
    mixRunScalar (out + i, noise + i, osc1 + i, osc2 + i, count - i, ln, l1, l2, lr);
}

void OscillatorMixer::mixRun (float* out, const float* noise, const float* osc1, const float* osc2, int count,
                              float ln, float l1, float l2, float lr) noexcept
{
    const auto overlaps = [out, count] (const float* input)
    {
        // The ranges are half-open, so buffers that merely touch do not overlap. The vector form
        // loads four inputs before storing, and could miss a value the scalar form would just have
        // written into its own input.
        return input < out + count && out < input + count;
    };

    if (overlaps (noise) || overlaps (osc1) || overlaps (osc2))
        mixRunScalar (out, noise, osc1, osc2, count, ln, l1, l2, lr);
    else
        mixRunVector (out, noise, osc1, osc2, count, ln, l1, l2, lr);
}

void OscillatorMixer::mixVoice (int v, int fullSubBlocks, int carry, int headLength, int tailLength) noexcept
{
    float* out = outputs[v] - carry;
    const float* noise = noiseInputs[v] - carry;
    const float* osc1 = osc1Inputs[v] - carry;
    const float* osc2 = osc2Inputs[v] - carry;
    // Indexed by the kind constants as well as by 0..3, so this order has to match theirs.
    float* current[4] = { &currentLevels[osc1Level][v], &currentLevels[osc2Level][v],
                          &currentLevels[noiseLevel][v], &currentLevels[ringLevel][v] };

    int at = 0;
    if (headLength > 0)
        mixRun (out, noise, osc1, osc2, headLength,
                *current[noiseLevel], *current[osc1Level], *current[osc2Level], *current[ringLevel]);
    at += headLength;

    for (int i = 0; i < fullSubBlocks; ++i, at += subBlockSize)
        mixRun (out + at, noise + at, osc1 + at, osc2 + at, subBlockSize,
                levelArrays[noiseLevel][v][i], levelArrays[osc1Level][v][i],
                levelArrays[osc2Level][v][i], levelArrays[ringLevel][v][i]);

    if (tailLength > 0)
    {
        // The next call reads its level arrays from index 0 again, so the unfinished sub-block's
        // levels are kept here for that call's head.
        for (int kind = 0; kind < 4; ++kind)
            *current[kind] = levelArrays[kind][v][fullSubBlocks];

        mixRun (out + at, noise + at, osc1 + at, osc2 + at, tailLength,
                *current[noiseLevel], *current[osc1Level], *current[osc2Level], *current[ringLevel]);
    }
}

void OscillatorMixer::mixActiveVoices (int total, int carry, const std::uint64_t* active) noexcept
{
    for (int v = 0; v < numVoices; ++v)
    {
        // A skipped voice keeps its old output samples and current levels.
        if (! tessel::VoiceBits::test (active, v))
            continue;

        // With sub-blocks of 64, total 200 and carry 20 give a head of 20, 2 full sub-blocks and a
        // tail of 52. When carry covers the whole call, only a head is mixed, with the kept
        // levels.
        if (carry >= total)
            mixVoice (v, 0, carry, total, 0);
        else
            mixVoice (v, (total - carry) / subBlockSize, carry, carry, (total - carry) % subBlockSize);
    }
}
