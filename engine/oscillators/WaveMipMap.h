#pragma once

// Band-limited levels of the two oscillators' base waveforms, and the engine's one
// place where a pitch becomes an oscillator speed.
//
// What it computes: for each oscillator, one table ("level") per range of pitches. A
// level holds one cycle of the 256-byte base waveform with only the partials that stay
// clear of aliasing in its range, followed by four guard samples (a copy of samples
// 0..3) so a 4-point read never wraps. Large levels (1024 samples and up) keep every
// harmonic below a quarter of their length; 512- and 256-sample levels keep the
// harmonics below the host's Nyquist frequency at the lowest pitch of their step.
//
// Data layout: pitch is 16.16 semitones; the plan maps each 4-semitone step k (from
// pitch 120 semitones) to a level. Phases are 2^24 per cycle; the increment table
// holds one octave in 1/32 semitones. Both oscillators' levels lie back to back in one
// array each, in level order.
//
// Threads: setSampleRate plans and allocates (the engine's prepare call). Everything
// else runs on the audio thread and never allocates: a waveform change fills the levels
// at once without filtering (quick fill), then the band-limited build runs one step per
// audio block (at most one transform of a large level, or the 512-sample levels, or all
// 256-sample levels), one oscillator at a time.
//
// Host rates above about 134 kHz would plan a first level of 65536 samples, beyond the
// 16-bit indices of the renderers; the largest level is capped at 32768 samples.

#include "engine/oscillators/HarmonicWaveform.h"
#include "engine/tables/RealFFT.h"

#include <cstdint>
#include <memory>
#include <vector>

class WaveMipMap
{
public:
    static constexpr int numOscillators = 2;
    static constexpr int numSteps = 32;
    static constexpr int maxLevels = 32;
    static constexpr int incrementTableSize = 384;
    static constexpr int guardSamples = 4;
    static constexpr int maxLargeExponent = 7;               // 256 << 7 = 32768 samples
    static constexpr int highestPitch = (312 << 16) - 1;     // octave 25, the last the table covers
    static constexpr int noWaveform = -2;

    struct Level
    {
        int shift;           // 16 - e for a level of 256 << e samples
        int mask;            // size - 1
        int harmonicLimit;   // highest harmonic kept (512- and 256-sample levels); 256 for large levels
        int offset;          // start in the oscillator's level array, in floats
    };

    struct Selection
    {
        int increment;
        const float* table;
        int shift;
        int mask;
    };

    WaveMipMap();
    ~WaveMipMap();

    // Plans the levels for the host rate fs and rebuilds both oscillators from their
    // waveforms. Nothing happens when fs is the rate already planned (or not positive).
    void setSampleRate (float fs);
    float getSampleRate() const noexcept { return sampleRate; }

    // Regenerates the base waveform of type 0..9 (other types keep the bytes), quick-fills
    // the oscillator and schedules its band-limited build. Nothing when force is false
    // and the type is unchanged; type -1 means the stored type again.
    void setWaveform (int osc, int type, bool force) noexcept;
    int getWaveType (int osc) const noexcept { return waveType[osc]; }

    // Once per audio block while isBuilding(): one build step of the current oscillator.
    void runBuildStep() noexcept;
    bool isBuilding() const noexcept { return building != 0; }
    void buildStep (int osc, int& progress) noexcept;
    int getProgress (int osc) const noexcept { return progress[osc]; }
    int getTotalSteps() const noexcept { return totalSteps; }

    // Pitch lookups (pitches outside 0 .. highestPitch count as the nearest end for the
    // increment; the level steps clamp to 0..31).
    int incrementOf (int pitch) const noexcept
    {
        const int p = pitch < 0 ? 0 : (pitch > highestPitch ? highestPitch : pitch);
        const int octave = (int) ((unsigned) (p >> 16) / 12u);
        const int j = (p >> 11) - incrementTableSize * octave;
        return incrementTable[j] >> (25 - octave);
    }

    static int stepOf (int pitch) noexcept
    {
        const int k = (pitch >> 18) - 30;
        return k < 0 ? 0 : (k > numSteps - 1 ? numSteps - 1 : k);
    }

    int levelOf (int pitch) const noexcept { return levelIndex[stepOf (pitch)]; }

    Selection selectLevel (int osc, int pitch) const noexcept
    {
        const Level& level = levels[levelOf (pitch)];
        return { incrementOf (pitch), levelData[osc].get() + level.offset, level.shift, level.mask };
    }

    // The plan.
    int getLevelCount() const noexcept { return levelCount; }
    int getLargeLevelCount() const noexcept { return largeLevelCount; }
    const Level& getLevel (int index) const noexcept { return levels[index]; }
    int getLevelIndex (int step) const noexcept { return levelIndex[step]; }
    int getIncrementTableEntry (int j) const noexcept { return incrementTable[j]; }
    int getTotalLength() const noexcept { return totalLength; }
    const float* getLevelData (int osc, int level) const noexcept { return levelData[osc].get() + levels[level].offset; }

    const std::int8_t* getBaseBytes (int osc) const noexcept { return baseBytes[osc]; }
    const float* getBaseFloats (int osc) const noexcept { return baseFloats[osc]; }

    // One per oscillator, written by the engine's harmonic-level events; not rendered here.
    HarmonicWaveform& getHarmonicWaveform (int osc) noexcept { return harmonicWaveforms[osc]; }

private:
    void plan();
    void buildBaseWaveforms();
    void regenerateBase (int osc) noexcept;
    void schedule (int osc) noexcept;
    void quickFill (int osc) noexcept;
    void fillLevel (int osc, int level, const tessel::RealFFT& fft, float* spectrum, int scale) noexcept;
    const tessel::RealFFT& fftOfSize (int size) const noexcept;

    std::unique_ptr<float[]> levelData[numOscillators];
    std::unique_ptr<tessel::FFTTwiddles> twiddles;
    std::vector<std::unique_ptr<tessel::RealFFT>> ffts;   // index log2 (size) - 8
    std::vector<float> forwardOutput, upsampleInput, inverseSpectrum, fftScratch;

    int building = 0;
    int totalSteps = 0;
    int progress[numOscillators] {};
    int largeLevelCount = 0;
    int currentOscillator = 0;
    std::int8_t baseBytes[numOscillators][256] {};
    float baseFloats[numOscillators][256] {};
    float sampleRate = 0.0f;
    int totalLength = 0;
    int waveType[numOscillators] { noWaveform, noWaveform };
    int stepBusy = 0;
    HarmonicWaveform harmonicWaveforms[numOscillators];
    Level levels[maxLevels] {};
    int levelCount = 0;
    std::uint8_t levelIndex[numSteps] {};
    int incrementTable[incrementTableSize] {};
};
