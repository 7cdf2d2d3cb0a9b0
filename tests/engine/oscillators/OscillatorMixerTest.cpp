/*
 * Mixes constant or random oscillator and noise signals through OscillatorMixer and checks which
 * level reaches which sample. The fixture gives 128 voices their input buffers and connects the
 * wiring once; tests then change levels through the wiring and read the mixer's output. A block
 * splits into a head at negative indices, whole sub-blocks of 64 samples and a tail, and the
 * current levels that a tail leaves behind feed the next head. The last test holds the vector mix
 * to the scalar one.
 */
#include "engine/oscillators/OscillatorMixer.h"

#include <gtest/gtest.h>

#include <cstring>

#include <random>
#include <vector>

namespace
{
class Mixer : public ::testing::Test
{
protected:
    static constexpr int subBlocks = 8;
    // Each voice has 9 × 64 = 576 floats: one sub-block ahead of its sample 0 and eight from there
    // on.
    static constexpr int stride = (subBlocks + 1) * 64;

    void SetUp() override
    {
        for (auto* buffer : { &osc1, &osc2, &noise })
            buffer->assign ((size_t) stride * 128, 0.0f);
        for (int v = 0; v < 128; ++v)
        {
            wiring[v].osc1Output = osc1.data() + 64 + v * stride;
            wiring[v].osc2Output = osc2.data() + 64 + v * stride;
            wiring[v].noiseOutput = noise.data() + 64 + v * stride;
        }
        mixer.allocate (subBlocks);
        mixer.connect (wiring);
    }

    void fill (std::vector<float>& buffer, float value) { std::fill (buffer.begin(), buffer.end(), value); }

    // Writes only the sub-blocks listed; the later ones keep what an earlier call put there, and
    // the block test relies on that. A kind other than the three named goes to the ring level.
    void setLevels (int voice, int kind, std::initializer_list<float> perSubBlock)
    {
        float* levels = kind == OscillatorMixer::osc1Level ? wiring[voice].osc1Level
                      : kind == OscillatorMixer::osc2Level ? wiring[voice].osc2Level
                      : kind == OscillatorMixer::noiseLevel ? wiring[voice].noiseLevel : wiring[voice].ringLevel;
        int s = 0;
        for (float level : perSubBlock)
            levels[s++] = level;
    }

    std::vector<float> osc1, osc2, noise;
    VoiceWiring wiring[128];
    OscillatorMixer mixer;
    std::uint64_t voice5[2] { std::uint64_t (1) << 5, 0 };
};
}

TEST_F (Mixer, HeadFullSubBlocksAndTail)
{
    fill (osc1, 1.0f);
    setLevels (5, OscillatorMixer::osc1Level, { 1.0f });
    mixer.mixVoice (5, 0, 0, 0, 24);   // a tail makes sub-block 0's levels current
    EXPECT_EQ (mixer.getCurrentLevel (OscillatorMixer::osc1Level, 5), 1.0f);

    setLevels (5, OscillatorMixer::osc1Level, { 10.0f, 11.0f, 12.0f, 13.0f, 14.0f });
    // 256 - 40 = 216 = 3 × 64 + 24. The head fills -40 to -1 with the old level 1.0, sub-blocks 0
    // to 2 take 10 to 12, and the tail fills 192 to 215 with 13, which becomes current.
    mixer.mixActiveVoices (256, 40, voice5);   // head 40, three sub-blocks, tail 24
    const float* out = mixer.getOutput (5);
    EXPECT_EQ (out[-40], 1.0f);
    EXPECT_EQ (out[-1], 1.0f);
    EXPECT_EQ (out[0], 10.0f);
    EXPECT_EQ (out[63], 10.0f);
    EXPECT_EQ (out[64], 11.0f);
    EXPECT_EQ (out[191], 12.0f);
    EXPECT_EQ (out[192], 13.0f);
    EXPECT_EQ (out[215], 13.0f);
    EXPECT_EQ (out[216], 0.0f);    // beyond the block: untouched
    EXPECT_EQ (mixer.getCurrentLevel (OscillatorMixer::osc1Level, 5), 13.0f);

    // Carry at least the block: only a head, with the current levels, which stay.
    setLevels (5, OscillatorMixer::osc1Level, { 20.0f });
    // The head covers the 256 samples from -300 to -45, so -44 is the first one left alone.
    mixer.mixActiveVoices (256, 300, voice5);
    EXPECT_EQ (out[-300], 13.0f);
    EXPECT_EQ (out[-45], 13.0f);
    EXPECT_EQ (out[-44], 0.0f);    // not reached
    EXPECT_EQ (mixer.getCurrentLevel (OscillatorMixer::osc1Level, 5), 13.0f);

    // No tail when whole sub-blocks end the block: the current levels remain.
    mixer.mixActiveVoices (192, 64, voice5);
    EXPECT_EQ (out[-64], 13.0f);
    EXPECT_EQ (out[63], 20.0f);
    // Sub-block 1 still has the 11.0 of the five-level call, since the last setLevels replaced
    // sub-block 0 only.
    EXPECT_EQ (out[127], 11.0f);
    EXPECT_EQ (mixer.getCurrentLevel (OscillatorMixer::osc1Level, 5), 13.0f);

    // Inactive voices are not mixed.
    mixer.mixActiveVoices (256, 0, voice5);
    EXPECT_EQ (mixer.getOutput (6)[0], 0.0f);
}

TEST_F (Mixer, RingIsTheProductOfTheOscillatorsWhateverTheirLevels)
{
    fill (osc1, 0.5f);
    fill (osc2, -0.5f);
    fill (noise, 0.25f);
    setLevels (5, OscillatorMixer::ringLevel, { 1.0f, 1.0f });
    setLevels (5, OscillatorMixer::osc1Level, { 0.0f, 2.0f });
    setLevels (5, OscillatorMixer::noiseLevel, { 0.0f, 4.0f });
    mixer.mixVoice (5, 2, 0, 0, 0);
    EXPECT_EQ (mixer.getOutput (5)[10], -0.25f);
    // Sample 70 lies in sub-block 1: 1.0 from oscillator 1, 1.0 from the noise and -0.25 from the
    // ring give 1.75.
    EXPECT_EQ (mixer.getOutput (5)[70], ((-0.5f * 0.0f + 0.5f * 2.0f) + 0.25f * 4.0f) + (-0.5f * 0.5f) * 1.0f);
}

TEST_F (Mixer, VectorRunsMatchTheScalarReferenceBitForBit)
{
    std::mt19937 generator (5);
    std::uniform_real_distribution<float> any (-1.5f, 1.5f);
    std::vector<float> a (80), b (80), c (80), scalar (80), vector (80);
    for (size_t i = 0; i < 80; ++i)
        a[i] = any (generator), b[i] = any (generator), c[i] = any (generator);

    // Running through the counts 0 to 71 meets each possible remainder after whole registers. The
    // longest run, shifted by one float, ends at index 71 of 80.
    for (int count = 0; count <= 71; ++count)
    {
        // Every third run with silent noise, which both forms leave out.
        const float ln = count % 3 == 0 ? 0.0f : any (generator), l1 = any (generator), l2 = any (generator), lr = any (generator);
        OscillatorMixer::mixRunScalar (scalar.data(), c.data(), a.data(), b.data(), count, ln, l1, l2, lr);
        OscillatorMixer::mixRunVector (vector.data() + 1, c.data(), a.data(), b.data(), count, ln, l1, l2, lr);   // unaligned
        ASSERT_EQ (std::memcmp (vector.data() + 1, scalar.data(), sizeof (float) * static_cast<size_t> (count)), 0) << count;
    }

    // Mixing in place over an input takes the scalar path and still gives the same.
    auto inPlace = a;
    OscillatorMixer::mixRunScalar (scalar.data(), c.data(), a.data(), b.data(), 64, 0.3f, 0.7f, -0.2f, 0.9f);
    OscillatorMixer::mixRun (inPlace.data(), c.data(), inPlace.data(), b.data(), 64, 0.3f, 0.7f, -0.2f, 0.9f);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (inPlace[(size_t) i], scalar[(size_t) i]);
}
