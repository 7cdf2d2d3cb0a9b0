/*
 * Plans a ladder of wavetable levels for a sample rate and fills them for two oscillators, first
 * roughly and then band-limited in small steps. A new rate replaces the transforms and restarts
 * both oscillators; a new waveform restarts only its own. An oscillator with a waveform gets its
 * base cycle regenerated, copied unfiltered into the levels and scheduled, after which
 * runBuildStep replaces one portion per call. The spectra in forwardOutput and inverseSpectrum are
 * shared and must survive between steps, so stepBusy keeps the oscillators from alternating in
 * mid-build.
 */
#include "engine/oscillators/WaveMipMap.h"

#include "engine/oscillators/BaseWaveforms.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Zero gives 0 and 1555 gives 11; plan uses this as a whole-number logarithm of an increment.
    int significantBits (int value) noexcept
    {
        int bits = 0;
        for (unsigned v = (unsigned) value; v != 0; v >>= 1)
            ++bits;
        return bits;
    }

    int log2Of (int powerOfTwo) noexcept
    {
        int order = 0;
        while ((1 << order) < powerOfTwo)
            ++order;
        return order;
    }
}

WaveMipMap::WaveMipMap() = default;
WaveMipMap::~WaveMipMap() = default;

//==============================================================================
void WaveMipMap::setSampleRate (float fs)
{
    // The negated comparison refuses NaN along with zero and negative rates; isfinite then refuses
    // infinity.
    if (fs == sampleRate || ! (fs > 0.0f) || ! std::isfinite (fs))
        return;

    // The transforms are built on the twiddle table and the scratch buffer, so they go before
    // both.
    ffts.clear();
    twiddles.reset();
    forwardOutput.clear();
    upsampleInput.clear();
    inverseSpectrum.clear();
    fftScratch.clear();

    sampleRate = fs;
    plan();
    buildBaseWaveforms();
}

void WaveMipMap::plan()
{
    // One octave of increments at 1/32 semitone; 3110.366086 * 32768 is the increment
    // (in 2^24 per cycle, times 2^10) of the octave's lowest pitch at 44.1 kHz.
    const float rateRatio = 44100.0f / sampleRate;
    const double top = (double) rateRatio * 3110.366086 * 32768.0;
    const double logBottom = std::log (top / 2.0), logTop = std::log (top);
    // Entry 0 is top / 2 and the entries climb towards top without reaching it; incrementOf gets
    // the other octaves by shifting.
    for (int j = 0; j < incrementTableSize; ++j)
        incrementTable[j] = (int) (std::exp (logBottom + j * (logTop - logBottom) / incrementTableSize) + 0.5);

    levelCount = 0;
    int offset = 0;
    // No exponent exceeds maxLargeExponent, so 17 makes the first large step open a level.
    int previousExponent = 17;
    int current = -1;
    int firstSmallStep = numSteps;

    // Large levels: 256 << e samples, e chosen so a render advances one to two samples
    // per output sample at the step's lowest pitch.
    for (int k = 0; k < numSteps; ++k)
    {
        // At 44.1 kHz step 0 has increment 1555, which is 11 bits, so the exponent is 6: 16384
        // samples and a shift of 10, advancing 1555 / 1024 or about 1.5 samples per output sample.
        const int exponent = std::min (17 - significantBits (incrementOf ((k + 30) << 18)), maxLargeExponent);
        if (exponent <= 1)
        {
            firstSmallStep = k;
            break;
        }

        // Neighbouring steps with the same exponent share a level. A step adds at most one level,
        // here or in the loop below, so levelCount stays within maxLevels.
        if (exponent != previousExponent)
        {
            ++current;
            levels[current] = { 16 - exponent, (256 << exponent) - 1, 256, offset };
            offset += (256 << exponent) + guardSamples;
            previousExponent = exponent;
        }
        levelIndex[k] = (std::uint8_t) current;
    }

    largeLevelCount = current + 1;
    levelCount = largeLevelCount;

    // Then three 512-sample levels and 256-sample levels up to the last step; each keeps
    // the harmonics below a quarter of the engine rate at the step's lowest pitch.
    for (int k = firstSmallStep; k < numSteps; ++k)
    {
        const bool wide = k < firstSmallStep + 3;
        const int size = wide ? 512 : 256;
        // Harmonic h advances h increments per sample, and 0x400000 is a quarter of the 2^24
        // cycle: step 14 at 44.1 kHz has increment 39499 and a limit of 106.
        levels[levelCount] = { wide ? 15 : 16, size - 1, 0x400000 / incrementOf ((k + 30) << 18), offset };
        levelIndex[k] = (std::uint8_t) levelCount;
        offset += size + guardSamples;
        ++levelCount;
    }

    // A large level takes one step for its spectrum and one for its samples; the 512-sample levels
    // share a step and the 256-sample levels share the last. Five large levels make 12 steps.
    totalSteps = 2 * largeLevelCount + 2;
    totalLength = offset;

    // Transforms of every size from 256 up to the largest level, sharing one twiddle
    // table and one scratch buffer.
    const int largest = std::max (levels[0].mask + 1, 512);
    twiddles = std::make_unique<tessel::FFTTwiddles> (largest / 2);
    forwardOutput.assign ((size_t) largest / 2, 0.0f);
    upsampleInput.assign ((size_t) largest / 2, 0.0f);
    inverseSpectrum.assign ((size_t) largest, 0.0f);
    fftScratch.assign ((size_t) largest, 0.0f);

    // The transforms receive the scratch buffer's data pointer, so fftScratch must keep its size
    // from here on.
    for (int size = 256; size <= largest; size *= 2)
        ffts.push_back (std::make_unique<tessel::RealFFT> (size, *twiddles, fftScratch.data()));
}

const tessel::RealFFT& WaveMipMap::fftOfSize (int size) const noexcept
{
    return *ffts[(size_t) (log2Of (size) - 8)];
}

//==============================================================================
void WaveMipMap::buildBaseWaveforms()
{
    // A new plan starts every build afresh.
    building = 0;
    stepBusy = 0;

    for (int osc = 0; osc < numOscillators; ++osc)
    {
        // A full counter means nothing is pending, so runBuildStep does not switch to an
        // oscillator without a waveform.
        progress[osc] = totalSteps;
        levelData[osc].reset (new float[(size_t) totalLength]());

        if (waveType[osc] != noWaveform)
        {
            regenerateBase (osc);
            quickFill (osc);
            schedule (osc);
        }
    }
}

void WaveMipMap::regenerateBase (int osc) noexcept
{
    tessel::BaseWaveforms::generate (waveType[osc], baseBytes[osc]);
    // The factor is 1 / 128, so bytes -128..127 become -1..0.9921875.
    for (int i = 0; i < 256; ++i)
        baseFloats[osc][i] = (float) baseBytes[osc][i] * 0.0078125f;
}

void WaveMipMap::schedule (int osc) noexcept
{
    // A running build keeps its oscillator, and a request for the other one waits as a zero
    // counter. If osc is itself being built it starts over, and step 0 computes its spectrum
    // afresh.
    if (building == 0)
    {
        building = 1;
        currentOscillator = osc;
    }
    progress[osc] = 0;
}

void WaveMipMap::setWaveform (int osc, int type, bool force) noexcept
{
    if (! force && type == waveType[osc])
        return;

    // Type -1 is never stored, so it passes the test above even without force and rebuilds the
    // stored type.
    if (type != -1)
        waveType[osc] = type;

    regenerateBase (osc);
    quickFill (osc);
    schedule (osc);
}

void WaveMipMap::quickFill (int osc) noexcept
{
    // Before the first setSampleRate there are no arrays; the type and bytes are kept, and
    // buildBaseWaveforms fills the levels later.
    if (levelData[osc] == nullptr)
        return;

    const float* base = baseFloats[osc];
    for (int l = 0; l < levelCount; ++l)
    {
        float* out = levelData[osc].get() + levels[l].offset;
        const int size = levels[l].mask + 1;
        const int exponent = 16 - levels[l].shift;

        for (int s = 0; s < size; ++s)
            out[s] = base[(s >> exponent) & 255];
        for (int g = 0; g < guardSamples; ++g)
            out[size + g] = out[g];
    }
}

void WaveMipMap::fillLevel (int osc, int level, const tessel::RealFFT& fft, float* spectrum, int scale) noexcept
{
    float* out = levelData[osc].get() + levels[level].offset;
    const int size = fft.getSize();

    // scale is the size of this inverse transform divided by that of the forward transform behind
    // the spectrum: 2 when the level is twice as long, otherwise 1.
    fft.inverse (spectrum, out);
    fft.rescale (out, (float) scale);
    for (int g = 0; g < guardSamples; ++g)
        out[size + g] = out[g];
}

//==============================================================================
void WaveMipMap::buildStep (int osc, int& step) noexcept
{
    if (! (sampleRate > 0.0f) || levelData[osc] == nullptr)
        return;

    if (step >= totalSteps)
    {
        stepBusy = 0;
        return;
    }

    stepBusy = 1;
    const int large = largeLevelCount;
    float* spectrum = inverseSpectrum.data();
    float* forward = forwardOutput.data();

    if (step < 2 * large)
    {
        // Steps 6 and 7 both belong to level 3: the even one leaves its spectrum in
        // inverseSpectrum for the odd one.
        const int level = step / 2;
        const int size = levels[level].mask + 1;
        const int half = size / 2;

        if ((step & 1) == 0)
        {
            // The stepped base waveform at half the level's size, transformed; its lower
            // half of harmonics becomes the spectrum of the full-size level.
            const int repeat = half / 256;
            float* stepped = upsampleInput.data();
            for (int s = 0; s < half; ++s)
                stepped[s] = baseFloats[osc][s / repeat];

            fftOfSize (half).forward (stepped, forward);

            // A harmonic has two values, at k and quarter + k in the forward result but at k and
            // half + k in the larger spectrum. For 16384 samples, forward[4097] moves to
            // spectrum[8193].
            const int quarter = half / 2;
            for (int k = 0; k < quarter; ++k)
                spectrum[k] = forward[k];
            for (int k = quarter; k <= half; ++k)
                spectrum[k] = 0.0f;
            for (int k = 1; k < quarter; ++k)
                spectrum[half + k] = forward[quarter + k];
            for (int k = quarter; k < half; ++k)
                spectrum[half + k] = 0.0f;
        }
        else
        {
            fillLevel (osc, level, fftOfSize (size), spectrum, 2);
        }
    }
    else if (step == 2 * large)
    {
        // This result stays in forwardOutput and also serves the last step.
        fftOfSize (256).forward (baseFloats[osc], forward);

        for (int l = large; l < levelCount; ++l)
        {
            if (levels[l].mask != 511)
                continue;

            // The 256-point result has second values only for harmonics 1..127, at 128 + h.
            const int highest = std::min (levels[l].harmonicLimit, 127);
            std::fill (spectrum, spectrum + 512, 0.0f);
            for (int h = 0; h <= highest; ++h)
                spectrum[h] = forward[h];
            for (int h = 1; h <= highest; ++h)
                spectrum[256 + h] = forward[128 + h];
            fillLevel (osc, l, fftOfSize (512), spectrum, 2);
        }
    }
    else
    {
        for (int l = large; l < levelCount; ++l)
        {
            if (levels[l].mask != 255)
                continue;

            const int highest = std::min (levels[l].harmonicLimit, 127);
            std::fill (spectrum, spectrum + 256, 0.0f);
            for (int h = 0; h <= highest; ++h)
                spectrum[h] = forward[h];
            for (int h = 1; h <= highest; ++h)
                spectrum[128 + h] = forward[128 + h];
            fillLevel (osc, l, fftOfSize (256), spectrum, 1);
        }
        // Cleared within the last step, so runBuildStep can hand over to the other oscillator in
        // the same call.
        stepBusy = 0;
    }

    ++step;
}

void WaveMipMap::runBuildStep() noexcept
{
    if (building == 0)
        return;

    const int osc = currentOscillator;
    buildStep (osc, progress[osc]);

    // Stay with an oscillator until its build is through: the spectra between its steps
    // live in the shared work arrays.
    const int other = 1 - osc;
    // building stays set while the other oscillator waits, and drops only once the current one is
    // through with nothing to switch to.
    if (progress[other] < totalSteps && stepBusy == 0)
        currentOscillator = other;
    else if (progress[currentOscillator] >= totalSteps)
        building = 0;
}
