/*
 * Pins the wave level sets to exact numbers: sizes, offsets, harmonic limits and increments per
 * sample rate, then the order and content of the build. The build tests set a sample rate, then a
 * waveform, then call runBuildStep until nothing is left to build. Right after setWaveform the
 * levels hold a stretched copy of the base wave; the build replaces it with band-limited data,
 * which the spectrum test measures through an FFT. The last test checks the integer sine lookup
 * and harmonic mixing on their own.
 */
#include "engine/oscillators/WaveMipMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
struct Plan
{
    float fs;
    std::vector<int> largeSizes;
    // Pitch step from which the large level of the same index applies, up to the next entry or the
    // first small level.
    std::vector<int> largeFirstSteps;
    // One entry per pitch step, ending at step 31, so 18 entries begin at step 14.
    std::vector<int> smallLimits;   // the 512-sample levels, then the 256-sample levels
    // Matches 440 * 2^23 / fs rounded down: at 44100 Hz, 83695.86 becomes 83695.
    int increment440;               // increment of pitch 189 * 65536
};

// A step spans four semitones, so doubling the rate shifts the plan by three steps: against 44100,
// the 88200 row gains a large level on top, each shared size starts three steps later and the last
// three limits drop out.
const Plan plans[] = {
    { 44100.0f, { 16384, 8192, 4096, 2048, 1024 }, { 0, 2, 5, 8, 11 },
      { 106, 84, 66, 53, 42, 33, 26, 21, 16, 13, 10, 8, 6, 5, 4, 3, 2, 2 }, 83695 },
    { 48000.0f, { 16384, 8192, 4096, 2048, 1024 }, { 0, 2, 5, 8, 11 },
      { 115, 91, 72, 57, 45, 36, 28, 22, 18, 14, 11, 9, 7, 5, 4, 3, 2, 2 }, 76895 },
    { 88200.0f, { 32768, 16384, 8192, 4096, 2048, 1024 }, { 0, 2, 5, 8, 11, 14 },
      { 106, 84, 66, 53, 42, 33, 26, 21, 16, 13, 10, 8, 6, 5, 4 }, 41847 },
    { 96000.0f, { 32768, 16384, 8192, 4096, 2048, 1024 }, { 0, 2, 5, 8, 11, 14 },
      { 115, 91, 72, 57, 45, 36, 28, 22, 18, 14, 11, 9, 7, 5, 4 }, 38447 },
    // Above 134 kHz the first level would be 65536 samples: capped at 32768.
    { 192000.0f, { 32768, 16384, 8192, 4096, 2048, 1024 }, { 0, 5, 8, 11, 14, 17 },
      { 115, 91, 72, 57, 45, 36, 28, 22, 18, 14, 11, 9 }, 19223 },
};

void buildCompletely (WaveMipMap& mipMap)
{
    // The cap turns a build that never finishes into a test failure instead of a hang.
    for (int block = 0; block < 1000 && mipMap.isBuilding(); ++block)
        mipMap.runBuildStep();
    // A fatal assertion returns only from this helper; the calling test still runs on.
    ASSERT_FALSE (mipMap.isBuilding());
}

// Packed spectrum of a level.
std::vector<float> spectrumOf (const float* level, int size)
{
    tessel::FFTTwiddles twiddles (size / 2);
    std::vector<float> out ((size_t) size), scratch ((size_t) size);
    tessel::RealFFT fft (size, twiddles, scratch.data());
    fft.forward (level, out.data());
    return out;
}

float binMagnitude (const std::vector<float>& packed, int k)
{
    const int half = (int) packed.size() / 2;
    const float re = packed[(size_t) k];
    // Real parts sit at 0 to half, imaginary parts of bins 1 to half - 1 behind them. For 256
    // values, bin 5 is at 5 and 133. Bins 0 and 128 have no imaginary part: half + k would hit bin
    // 128's real part or run past the end.
    const float im = (k == 0 || k == half) ? 0.0f : packed[(size_t) (half + k)];
    return std::sqrt (re * re + im * im);
}
}

TEST (WaveMipMap, LevelPlansPerRate)
{
    for (const auto& plan : plans)
    {
        SCOPED_TRACE (plan.fs);
        WaveMipMap mipMap;
        mipMap.setSampleRate (plan.fs);

        const int large = (int) plan.largeSizes.size();
        ASSERT_EQ (mipMap.getLargeLevelCount(), large);
        ASSERT_EQ (mipMap.getLevelCount(), large + (int) plan.smallLimits.size());
        // Five large levels give 12 steps, the count the block tests below expect at 44100 Hz.
        EXPECT_EQ (mipMap.getTotalSteps(), 2 * large + 2);
        EXPECT_EQ (mipMap.incrementOf (189 << 16), plan.increment440);

        int offset = 0;
        for (int l = 0; l < mipMap.getLevelCount(); ++l)
        {
            const auto& level = mipMap.getLevel (l);
            const int size = l < large ? plan.largeSizes[(size_t) l] : (l < large + 3 ? 512 : 256);
            EXPECT_EQ (level.mask, size - 1) << l;
            // The shift drops by one per doubling of the size: 16 for 256 samples, 10 for 16384.
            EXPECT_EQ (256 << (16 - level.shift), size) << l;
            EXPECT_EQ (level.offset, offset) << l;
            EXPECT_EQ (level.harmonicLimit, l < large ? 256 : plan.smallLimits[(size_t) (l - large)]) << l;
            // Levels lie back to back, each followed by four guard samples that repeat its start.
            offset += size + 4;
        }
        EXPECT_EQ (mipMap.getTotalLength(), offset);

        // Steps: each large level from its first step on, then one level per step.
        const int firstSmallStep = 32 - (int) plan.smallLimits.size();
        for (int k = 0; k < 32; ++k)
        {
            // At 44100 Hz the small levels start at step 14, so step 20 expects level 5 + 6 = 11.
            // Step 7 takes the search instead and stops at level 2, because level 3 starts at step
            // 8.
            int expected = large + (k - firstSmallStep);
            if (k < firstSmallStep)
                for (expected = 0; expected + 1 < large && plan.largeFirstSteps[(size_t) expected + 1] <= k;)
                    ++expected;
            EXPECT_EQ (mipMap.getLevelIndex (k), expected) << "step " << k;
        }
        EXPECT_EQ (mipMap.getLevelIndex (31), mipMap.getLevelCount() - 1);
    }
}

TEST (WaveMipMap, IncrementTableAndPitchLookups)
{
    WaveMipMap mipMap;
    mipMap.setSampleRate (44100.0f);
    EXPECT_EQ (mipMap.getIncrementTableEntry (0), 50960238);
    // The two entries differ by a factor of 1.99639, which is 2^(383/384): the table covers one
    // octave in 384 equal ratios.
    EXPECT_EQ (mipMap.getIncrementTableEntry (383), 101736668);
    EXPECT_EQ (mipMap.incrementOf (120 << 16), 1555);

    // Below step 0 and above step 31 the end steps apply; the increment lookup stays in
    // its table for any pitch.
    EXPECT_EQ (mipMap.levelOf (100 << 16), mipMap.getLevelIndex (0));
    EXPECT_EQ (mipMap.levelOf ((120 << 16) - 1), mipMap.getLevelIndex (0));
    // Step k starts at pitch (k + 30) * 4, so step 31 covers 244 up to 248, and 248 is the first
    // pitch beyond it.
    EXPECT_EQ (mipMap.levelOf (248 << 16), mipMap.getLevelIndex (31));
    EXPECT_EQ (mipMap.levelOf (1000 << 16), mipMap.getLevelIndex (31));
    EXPECT_EQ (mipMap.incrementOf (-5), mipMap.incrementOf (0));
    EXPECT_EQ (mipMap.incrementOf (0x7FFFFFFF), mipMap.incrementOf (WaveMipMap::highestPitch));
}

TEST (WaveMipMap, SameRateTwiceChangesNothing)
{
    WaveMipMap mipMap;
    mipMap.setSampleRate (48000.0f);
    mipMap.setWaveform (0, 1, true);
    buildCompletely (mipMap);
    const float* levels = mipMap.getLevelData (0, 0);

    mipMap.setSampleRate (48000.0f);
    EXPECT_FALSE (mipMap.isBuilding());
    // The same address shows that the level storage was left in place.
    EXPECT_EQ (mipMap.getLevelData (0, 0), levels);

    // A new rate rebuilds from the stored waveforms.
    mipMap.setSampleRate (96000.0f);
    EXPECT_TRUE (mipMap.isBuilding());
    EXPECT_EQ (mipMap.getProgress (0), 0);
    EXPECT_EQ (mipMap.getProgress (1), mipMap.getTotalSteps());   // no waveform set there
}

TEST (WaveMipMap, QuickFillHoldsTheBaseUntilTheBuildReplacesIt)
{
    WaveMipMap mipMap;
    mipMap.setSampleRate (44100.0f);
    mipMap.setWaveform (0, 2, true);   // square

    const float* big = mipMap.getLevelData (0, 0);   // 16384 samples: 64 per base sample
    EXPECT_EQ (big[0], -1.0f);
    EXPECT_EQ (big[8191], -1.0f);
    // Base sample 128 starts at 128 * 64 = 8192, so the square's edge falls exactly here.
    EXPECT_EQ (big[8192], 127.0f / 128.0f);
    EXPECT_EQ (big[16384], big[0]);      // guard samples
    EXPECT_EQ (big[16387], big[3]);
    const float* last = mipMap.getLevelData (0, mipMap.getLevelCount() - 1);
    EXPECT_EQ (last[127], -1.0f);
    EXPECT_EQ (last[128], 127.0f / 128.0f);

    buildCompletely (mipMap);
    // Band limiting rounds off the square's edge, so a sample beside it can no longer be exactly
    // -1.
    EXPECT_NE (big[1], -1.0f);
}

TEST (WaveMipMap, OneOscillatorIsBuiltAtATime)
{
    WaveMipMap mipMap;
    mipMap.setSampleRate (44100.0f);
    mipMap.setWaveform (0, 1, true);
    mipMap.runBuildStep();
    mipMap.setWaveform (1, 5, false);
    EXPECT_EQ (mipMap.getProgress (1), 0);

    // Starts at 1 because one step already ran before the second oscillator was set.
    int blocks = 1;
    while (mipMap.getProgress (0) < mipMap.getTotalSteps())
    {
        EXPECT_EQ (mipMap.getProgress (1), 0);
        mipMap.runBuildStep();
        ++blocks;
    }
    EXPECT_EQ (blocks, 12);

    // A restart of the oscillator being built only resets its progress.
    mipMap.runBuildStep();
    mipMap.runBuildStep();
    // Both steps count for oscillator 1, so the handover costs no extra block.
    EXPECT_EQ (mipMap.getProgress (1), 2);
    mipMap.setWaveform (1, 6, false);
    EXPECT_EQ (mipMap.getProgress (1), 0);
    for (blocks = 0; mipMap.isBuilding(); ++blocks)
        mipMap.runBuildStep();
    EXPECT_EQ (blocks, 12);

    // An unchanged type without force does nothing; the wavetable type keeps the bytes
    // but still refills and rebuilds.
    mipMap.setWaveform (1, 6, false);
    EXPECT_FALSE (mipMap.isBuilding());
    // Copied by value, since the pointer refers to the live bytes that the next call could change.
    const std::vector<std::int8_t> harpsichord (mipMap.getBaseBytes (1), mipMap.getBaseBytes (1) + 256);
    mipMap.setWaveform (1, 10, true);
    EXPECT_TRUE (mipMap.isBuilding());
    EXPECT_EQ (std::vector<std::int8_t> (mipMap.getBaseBytes (1), mipMap.getBaseBytes (1) + 256), harpsichord);
    EXPECT_EQ (mipMap.getBaseFloats (1)[43], -126.0f / 128.0f);
}

TEST (WaveMipMap, BuiltLevelsKeepOnlyTheirHarmonics)
{
    for (float fs : { 44100.0f, 48000.0f, 96000.0f })
    {
        SCOPED_TRACE (fs);
        WaveMipMap mipMap;
        mipMap.setSampleRate (fs);
        mipMap.setWaveform (0, 1, true);   // sawtooth: every harmonic present
        buildCompletely (mipMap);

        const auto base = spectrumOf (mipMap.getBaseFloats (0), 256);

        for (int l = 0; l < mipMap.getLevelCount(); ++l)
        {
            SCOPED_TRACE (l);
            const auto& level = mipMap.getLevel (l);
            const int size = level.mask + 1;
            const float* data = mipMap.getLevelData (0, l);
            const auto spectrum = spectrumOf (data, size);
            // The FFT sum grows with the number of samples, so a 512-sample level reads twice the
            // base magnitude until divided by 2.
            const int stretch = size / 256;
            // Large levels are cut by size alone, 1024 samples keeping partials up to 255; small
            // ones by their pitch limit, with 127 as the last partial below the base's half-rate
            // bin.
            const int kept = size >= 1024 ? size / 4 - 1 : std::min (level.harmonicLimit, 127);

            for (int g = 0; g < 4; ++g)
                ASSERT_EQ (data[size + g], data[g]);

            for (int k = 0; k <= size / 2; ++k)
            {
                const float magnitude = binMagnitude (spectrum, k) / (float) stretch;
                if (k > kept)
                {
                    ASSERT_LT (magnitude, 2.0e-3f) << "partial " << k << " should be gone";
                }
                else if (size <= 512)
                {
                    // Only small levels are compared: their kept partials stay at or below 127,
                    // inside the base spectrum, while large levels keep more than it holds.
                    ASSERT_NEAR (magnitude, binMagnitude (base, k), 2.0e-3f) << "partial " << k;
                }
            }
        }

        // The highest level: nothing above the host's Nyquist frequency at its lowest pitch.
        const auto& top = mipMap.getLevel (mipMap.getLevelCount() - 1);
        // Pitch 244 lies 55 semitones above 440 Hz, about 10548 Hz. At 44100 Hz two harmonics
        // reach 21096, below 22050.
        const double lowestOfStep31 = 440.0 * std::pow (2.0, ((31 + 30) * 4 - 189) / 12.0);
        EXPECT_LT (top.harmonicLimit * lowestOfStep31, fs / 2.0);
        // Guards against a limit that is too cautious: a third harmonic at 31644 Hz must exceed 70
        // percent of Nyquist, 15435.
        EXPECT_GT ((top.harmonicLimit + 1) * lowestOfStep31, fs / 2.0 * 0.7);
    }
}

TEST (HarmonicWaveform, Goldens)
{
    EXPECT_EQ (SineTable::lookup (0), 3);
    EXPECT_EQ (SineTable::lookup (63), 255);
    EXPECT_EQ (SineTable::lookup (64), 255);
    EXPECT_EQ (SineTable::lookup (65), 255);
    EXPECT_EQ (SineTable::lookup (127), 3);
    EXPECT_EQ (SineTable::lookup (128), -3);
    // Index 192 is 64 into the negative half, which mirrors to quarter index 63, the peak.
    EXPECT_EQ (SineTable::lookup (192), -255);
    EXPECT_EQ (SineTable::lookup (100), 159);   // bit 6 mirrors: quarter index 27

    HarmonicWaveform wave;
    signed char out[128];
    wave.setLevel (1, 255);
    wave.render (out);
    EXPECT_EQ (out[0], 2);        // (3 * 255) >> 8
    EXPECT_EQ (out[64], 127);     // (255 * 255) >> 8 = 254, clamped
    EXPECT_EQ (out[16], (100 * 255) >> 8);
    // The shift rounds down, so -65025 / 256 = -254.004 gives -255, not -254.
    EXPECT_EQ (wave.renderSample (192), -128);   // (-255 * 255) >> 8 = -255, clamped

    // Two harmonics add after each product's own shift.
    wave.getHarmonics().clear();
    // Without the clear, harmonic 1 would still be at level 255 and add to the sum.
    wave.setLevel (2, 128);
    wave.setLevel (3, 200);
    wave.render (out);
    for (int i : { 0, 5, 21, 77, 127 })
    {
        // The phase wraps at 256: for i = 127 the third harmonic reads 381 & 255 = 125. For i = 0
        // the terms are 384 >> 8 = 1 and 600 >> 8 = 2, giving 3. Clamping comes after the sum, not
        // per harmonic.
        const int expected = ((SineTable::lookup ((2 * i) & 255) * 128) >> 8) + ((SineTable::lookup ((3 * i) & 255) * 200) >> 8);
        EXPECT_EQ (out[i], std::max (-128, std::min (127, expected))) << i;
        EXPECT_EQ (wave.renderSample (i), out[i]);
    }
}
