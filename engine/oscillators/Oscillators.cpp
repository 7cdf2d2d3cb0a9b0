/*
 * Turns the block's segment list into audio: renderSegments puts each segment's waveforms in force
 * and has renderVoices fill its sub-blocks. A voice then goes through the mip-map reads, the pulse
 * reads or the wavetable readers, with noise rendered first or, for pink noise on the wide path,
 * in between. Phases, noise seeds and pink filter states run on from call to call, so the order of
 * voices and sub-blocks is part of the result. allocate has to come before connectOutputs and any
 * rendering, and the pointers handed out end with the next allocate or releaseBuffers.
 */
#include "engine/oscillators/Oscillators.h"

#include "engine/oscillators/CubicReaders.h"
#include "engine/oscillators/CubicReadersWide.h"
#include "engine/oscillators/NoiseRuns.h"
#include "model/Numbers.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace CubicReaders = tessel::CubicReaders;
namespace VoiceBits = tessel::VoiceBits;
using tessel::TableSet;

namespace zen3
{
namespace
{
    // Marks a reader that has had no pitch, so its first prepareTableReader computes a frequency
    // even when the pitch is 0.
    constexpr int noPitchYet = std::numeric_limits<int>::min();
}

void Oscillators::Buffer::allocate (size_t numFloats)
{
    // The four spare floats pay for moving the start up to a 16-byte boundary, which costs at most
    // 12 bytes. An address ending in 8 moves by 8 bytes, two floats, and numFloats still fit
    // behind it.
    storage.reset (new float[numFloats + 4]());
    auto address = reinterpret_cast<std::uintptr_t> (storage.get());
    aligned = storage.get() + ((16 - (address & 15)) & 15) / sizeof (float);
}

void Oscillators::Buffer::release() noexcept
{
    // The aligned pointer lies inside storage and owns nothing, so both are cleared together.
    storage.reset();
    aligned = nullptr;
}

Oscillators::Oscillators (TableSet& tableSet)
    : tables (tableSet), wideReads (CubicReaders::wideReadersAvailable()), eightReaders (WavetableOscillator::eightAtOnce())
{
    for (int osc = 0; osc < numOscillators; ++osc)
        for (int v = 0; v < numVoices; ++v)
        {
            auto& reader = readers[osc * numVoices + v];
            // Reader indices alternate between the oscillators while the array keeps them apart:
            // voice 3 of the second oscillator has index 7 but sits at readers[131].
            reader.setReaderIndex (2 * v + osc);
            reader.setTable (&tables.wavetable (osc));
            reader.pitch = noPitchYet;
        }
}

Oscillators::~Oscillators()
{
    releaseBuffers();
}

void Oscillators::setSettings (OscillatorSettings* newSettings) noexcept
{
    settings = newSettings;
    if (settings != nullptr)
        settings->bank = this;
}

//==============================================================================
void Oscillators::allocate (int newMaxSubBlocks)
{
    releaseBuffers();

    for (int v = 0; v < numVoices; ++v)
    {
        // Two separate statements fix the order of the draws; inside one expression C++ would
        // leave open which call comes first, and the seeds could differ between builds.
        const auto high = (std::uint32_t) tessel::Random15::next();
        noiseSeeds[v] = high * 65536u + (std::uint32_t) tessel::Random15::next();
        phases[v] = phases[numVoices + v] = 0;
    }

    maxSubBlocks = newMaxSubBlocks;
    // Each voice gets one sub-block more than the block holds, for the carried samples before its
    // index 0. With 8 sub-blocks the stride is 576, so voice 0 starts at 64 and voice 1 at 640,
    // its carried samples filling 576 to 639.
    stride = (maxSubBlocks + 1) * subBlockSize;

    const size_t perOscillator = (size_t) maxSubBlocks * numVoices;
    pulseWidthBlock.reset (new std::int16_t[numOscillators * perOscillator]());
    pitchBlock.reset (new std::int32_t[numOscillators * perOscillator]());
    positionBlock.reset (new std::int32_t[numOscillators * perOscillator]());

    for (auto& block : oscillatorBlocks)
        block.allocate ((size_t) stride * numVoices);
    noiseBlock.allocate ((size_t) stride * numVoices);

    for (int osc = 0; osc < numOscillators; ++osc)
        for (int v = 0; v < numVoices; ++v)
        {
            const int idx = osc * numVoices + v;
            // Control arrays have no carried part, so voices follow each other every maxSubBlocks
            // entries, the second oscillator's after all 128 of the first.
            const size_t arrayStart = osc * perOscillator + (size_t) v * maxSubBlocks;
            pulseWidths[idx] = pulseWidthBlock.get() + arrayStart;
            pitches[idx] = pitchBlock.get() + arrayStart;
            positions[idx] = positionBlock.get() + arrayStart;
            outputs[idx] = oscillatorBlocks[osc].aligned + subBlockSize + v * stride;
        }

    for (int v = 0; v < numVoices; ++v)
        noiseOutputs[v] = noiseBlock.aligned + subBlockSize + v * stride;
}

void Oscillators::releaseBuffers() noexcept
{
    pulseWidthBlock.reset();
    pitchBlock.reset();
    positionBlock.reset();
    for (auto& block : oscillatorBlocks)
        block.release();
    noiseBlock.release();

    for (int idx = 0; idx < numOscillators * numVoices; ++idx)
        pulseWidths[idx] = nullptr, pitches[idx] = nullptr, positions[idx] = nullptr, outputs[idx] = nullptr;
    for (auto& output : noiseOutputs)
        output = nullptr;
    maxSubBlocks = 0;
    stride = 0;
}

void Oscillators::connectOutputs (VoiceWiring* wiring) const noexcept
{
    // The record receives plain copies of the pointers, so this has to be called again after every
    // allocate.
    for (int v = 0; v < numVoices; ++v)
    {
        auto& w = wiring[v];
        w.pulseWidth1 = pulseWidths[v];
        w.pulseWidth2 = pulseWidths[numVoices + v];
        w.pitch1 = pitches[v];
        w.position1 = positions[v];
        w.pitch2 = pitches[numVoices + v];
        w.position2 = positions[numVoices + v];
        w.osc1Output = outputs[v];
        w.osc2Output = outputs[numVoices + v];
        w.noiseOutput = noiseOutputs[v];
    }
}

void Oscillators::connectNoiseLevels (const VoiceWiring* wiring) noexcept
{
    // Only the array addresses are taken, and the levels are read at render time. They must
    // therefore be written before renderSegments runs, and the arrays must stay alive as long as
    // the bank renders.
    for (int v = 0; v < numVoices; ++v)
        noiseLevels[v] = wiring[v].noiseLevel;
}

void Oscillators::setSampleRate (float fs) noexcept
{
    // One-pole smoothing at 16.5, 265 and 3945 Hz; their weighted sum tilts white noise
    // towards pink.
    const float a = std::exp (-103.67256f / fs);
    const float b = std::exp (-1665.0442f / fs);
    const float c = std::exp (-24787.166f / fs);
    pink.p[0] = a;
    pink.p[1] = b;
    pink.p[2] = c;
    // The factor 1 - a offsets the gain a smoother gains as its coefficient nears 1, so the
    // low-frequency weights stay at 4, 0.76 and 0.232 whatever the rate.
    pink.g[0] = (1.0f - a) * 4.0f;
    pink.g[1] = (1.0f - b) * 4.0f * 0.19f;
    pink.g[2] = (1.0f - c) * 4.0f * 0.058f;
    pink.s[0] = pink.s[1] = pink.s[2] = 0.0f;

    for (auto& reader : readers)
        reader.setSampleRate (2.0f * fs);
}

void Oscillators::reset() noexcept
{
    // Fixed seeds make the noise after a reset repeatable, unlike the drawn seeds of allocate. The
    // waveforms in force, the pending phase resets and the wavetable readers are left as they are.
    for (int v = 0; v < numVoices; ++v)
        setNoiseSeed (v, 0);
    for (auto& phase : phases)
        phase = 0;
    pink.s[0] = pink.s[1] = pink.s[2] = 0.0f;
}

//==============================================================================
void Oscillators::renderSegments (const std::uint64_t* active) noexcept
{
    if (settings == nullptr)
        return;

    int previous = 0;
    for (int i = 0; i < settings->segmentCount; ++i)
    {
        const auto& segment = settings->segments[(size_t) i];
        // The arrays hold maxSubBlocks entries per voice, so a later end is cut to that.
        const int end = segment.endSubBlock < maxSubBlocks ? segment.endSubBlock : maxSubBlocks;
        // A change at sub-block 0 leaves an empty segment in front. Ends of 0, 5 and 8 render
        // nothing, then sub-blocks 0 to 4, then 5 to 7; the skipped types are never set up.
        if (end == previous)
            continue;

        // Sounding voices keep their phase through a change; every other voice starts its
        // next note at phase 0.
        if (segment.osc1Type != waveType[0])
        {
            mipMap.setWaveform (0, segment.osc1Type, true);
            waveType[0] = segment.osc1Type;
            // One bit for each of the 128 voices. A sounding voice carries its bit along unused
            // until a pass finds it inactive, and only then do clearPendingReset zero the phase
            // and drop the bit.
            phaseResetBits[0][0] = phaseResetBits[0][1] = ~std::uint64_t (0);
        }
        if (segment.osc2Type != waveType[1])
        {
            mipMap.setWaveform (1, segment.osc2Type, false);
            waveType[1] = segment.osc2Type;
            phaseResetBits[1][0] = phaseResetBits[1][1] = ~std::uint64_t (0);
        }
        noiseType = segment.noiseType;

        renderVoices (previous, end, active);
        previous = end;
    }
}

bool Oscillators::resetPending (int osc, int voice) const noexcept
{
    return VoiceBits::test (phaseResetBits[osc], voice);
}

bool Oscillators::noiseHeard (int voice, int subBlock) const noexcept
{
    // The mixer leaves out the noise of a sub-block whose noise level is zero, so such
    // sub-blocks are not rendered (and neither the voice's generator nor the pink filter
    // moves through them).
    const float* level = noiseLevels[voice];
    // Without connected levels there is nothing to decide by, so all noise counts as heard.
    return level == nullptr || level[subBlock] != 0.0f;
}

void Oscillators::renderVoices (int from, int to, const std::uint64_t* active) noexcept
{
    // Waveforms cannot change within one call, so the path of each oscillator is chosen once for
    // all voices.
    const bool table[numOscillators] = { waveType[0] == wavetableWaveform, waveType[1] == wavetableWaveform };
    const bool pulse[numOscillators] = { waveType[0] == 3 || waveType[0] == 4, waveType[1] == 3 || waveType[1] == 4 };

    // Pink noise beside the mip-map reads where the 256-bit reads run (see renderPinkAlong);
    // otherwise noise first, then each oscillator voice by voice.
    if (noiseType == 1 && wideReads && ! table[0] && ! table[1])
    {
        renderPinkAlong (from, to, active, pulse);
        return;
    }

    if (noiseType == 0 || noiseType == 1)
        for (int v = 0; v < numVoices; ++v)
        {
            if (! VoiceBits::test (active, v))
                continue;
            // Neighbouring heard sub-blocks are joined into one run. If 0, 1 and 4 of six are
            // heard, the calls cover 0 to 1 and then 4, and the generator passes straight from the
            // end of 1 to the start of 4.
            for (int s = from; s < to;)
            {
                if (! noiseHeard (v, s))
                {
                    ++s;
                    continue;
                }
                int end = s + 1;
                while (end < to && noiseHeard (v, end))
                    ++end;
                if (noiseType == 0)
                    renderWhiteNoise (v, s, end);
                else
                    renderPinkNoise (v, s, end);
                s = end;
            }
        }

    for (int osc = 0; osc < numOscillators; ++osc)
    {
        // Mip-map voices render at once, while wavetable voices are only collected here, because
        // their readers play in groups and the group sizes depend on the final count.
        int count = 0;
        for (int v = 0; v < numVoices; ++v)
        {
            if (VoiceBits::test (active, v))
            {
                if (table[osc])
                    tableVoices[count++] = v;
                else if (pulse[osc])
                    renderPulseVoice (osc, v, from, to);
                else
                    renderWaveVoice (osc, v, from, to);
            }
            else
                clearPendingReset (osc, v);
        }
        if (count > 0)
            renderTableVoices (osc, tableVoices, count, from, to);
    }
}

void Oscillators::clearPendingReset (int osc, int voice) noexcept
{
    if (resetPending (osc, voice))
    {
        // The phase is zeroed once per waveform change, not in every pass, so a phase set from
        // outside with setPhase survives while the voice is silent.
        phases[osc * numVoices + voice] = 0;
        phaseResetBits[osc][voice >> 6] &= ~(std::uint64_t (1) << (voice & 63));
    }
}

void Oscillators::renderPinkAlong (int from, int to, const std::uint64_t* active, const bool* pulse) noexcept
{
    // The pink filter is one chain of dependent steps through all voices, in voice order.
    // Rendered on its own it leaves the processor waiting on each step; here a voice's
    // noise and oscillators go sub-block by sub-block, and each oscillator renders half of
    // the sub-block's pink run beside its reads, which fill that wait.
    static_assert (numOscillators * noise::PinkRun::samples == subBlockSize);
    // The main loop below skips inactive voices, so their pending resets are handled first, as
    // renderVoices does on its other path.
    for (int osc = 0; osc < numOscillators; ++osc)
        for (int v = 0; v < numVoices; ++v)
            if (! VoiceBits::test (active, v))
                clearPendingReset (osc, v);

    for (int v = 0; v < numVoices; ++v)
    {
        if (! VoiceBits::test (active, v))
            continue;

        bool anyHeard = false;
        for (int s = from; s < to && ! anyHeard; ++s)
            anyHeard = noiseHeard (v, s);
        // With no noise to render there is nothing to interleave, and the voice takes the plain
        // path. renderWaveVoice ends up in the mip-map here, since renderVoices comes this way
        // only when neither oscillator plays a wavetable.
        if (! anyHeard)
        {
            for (int osc = 0; osc < numOscillators; ++osc)
                if (pulse[osc])
                    renderPulseVoice (osc, v, from, to);
                else
                    renderWaveVoice (osc, v, from, to);
            continue;
        }

        for (int s = from; s < to; ++s)
        {
            const bool heard = noiseHeard (v, s);
            for (int osc = 0; osc < numOscillators; ++osc)
            {
                const int idx = osc * numVoices + v;
                float* out = outputs[idx] + s * subBlockSize;
                // The first oscillator carries samples 0 to 31 of the sub-block's noise and the
                // second 32 to 63. The filter thus sees the samples in the same order as in
                // renderPinkNoise, which is why the oscillator loop must not be reversed.
                const noise::PinkRun half { noiseOutputs[v] + s * subBlockSize + osc * noise::PinkRun::samples, &noiseSeeds[v], &pink };
                // Widths count 1024 to the cycle and phases 2^24, hence the shift by 14: a width
                // of 512 becomes 2^23, half a cycle.
                if (pulse[osc])
                    renderPulse (out, osc, pitches[idx][s], phases[idx], (std::uint32_t) pulseWidths[idx][s] << 14,
                                 heard ? &half : nullptr);
                else
                    renderWavetable (out, osc, pitches[idx][s], phases[idx], heard ? &half : nullptr);
            }
        }
    }
}

//==============================================================================
void Oscillators::renderWavetable (float* out, int osc, int pitch, std::uint32_t& phase, const noise::PinkRun* pinkAlong) const noexcept
{
    const auto level = mipMap.selectLevel (osc, pitch);
    // A table sample spans 2^shift phase units, so shifting by e gives table samples with 16
    // fraction bits. With a shift of 12, e is 4, and phase 0x1800 becomes 0x18000, one and a half
    // samples.
    const int e = 16 - level.shift;

    // q runs one table sample behind the phase (see CubicReaders).
    const std::uint32_t q = (phase << e) - 0x10000u;
    const std::uint32_t step = (std::uint32_t) level.increment << e;
    if (wideReads)
        CubicReaders::readWide (out, level.table, q, step, (std::uint32_t) level.mask, pinkAlong);
    else
    {
        // A pink run handed in is filled on this path too, just ahead of the reads instead of
        // beside them.
        if (pinkAlong != nullptr)
            noise::pinkRunVector (pinkAlong->out, noise::PinkRun::samples, *pinkAlong->state, *pinkAlong->filter);
        CubicReaders::read (out, level.table, q, step, (std::uint32_t) level.mask);
    }

    const std::uint32_t end = q + step * (std::uint32_t) subBlockSize;
    // Back to phase units: 0x10000 undoes the one-sample lag of q, and 0x8000 >> shift is half a
    // phase unit at this scale, 8 out of 16 for a shift of 12. As the stored phase does not depend
    // on the level, the next sub-block may read another level and go on from the same point of the
    // cycle.
    phase = (end + (0x8000u >> level.shift) + 0x10000u) >> e;
}

void Oscillators::renderPulse (float* out, int osc, int pitch, std::uint32_t& phase, std::uint32_t width,
                               const noise::PinkRun* pinkAlong) const noexcept
{
    const auto level = mipMap.selectLevel (osc, pitch);
    const int e = 16 - level.shift;

    const std::uint32_t q = (phase << e) - 0x10000u;
    const std::uint32_t step = (std::uint32_t) level.increment << e;
    // The width becomes a distance in whole table samples, its fraction dropped. Half a cycle,
    // 2^23, with a shift of 12 gives 2048, half of a 4096-sample cycle.
    const std::uint32_t offset = (width >> level.shift) & 0xFFFFu;
    if (wideReads)
        CubicReaders::pulseWide (out, level.table, q, step, (std::uint32_t) level.mask, offset, pinkAlong);
    else
    {
        if (pinkAlong != nullptr)
            noise::pinkRunVector (pinkAlong->out, noise::PinkRun::samples, *pinkAlong->state, *pinkAlong->filter);
        CubicReaders::pulse (out, level.table, q, step, (std::uint32_t) level.mask, offset);
    }

    const std::uint32_t end = q + step * (std::uint32_t) subBlockSize;
    phase = (end + (0x8000u >> level.shift) + 0x10000u) >> e;
}

void Oscillators::renderPulseVoice (int osc, int voice, int from, int to) noexcept
{
    const int idx = osc * numVoices + voice;
    for (int s = from; s < to; ++s)
        renderPulse (outputs[idx] + s * subBlockSize, osc, pitches[idx][s], phases[idx],
                     (std::uint32_t) pulseWidths[idx][s] << 14);
}

void Oscillators::renderWaveVoice (int osc, int voice, int from, int to) noexcept
{
    const int idx = osc * numVoices + voice;

    if (waveType[osc] != wavetableWaveform)
    {
        for (int s = from; s < to; ++s)
            renderWavetable (outputs[idx] + s * subBlockSize, osc, pitches[idx][s], phases[idx]);
        return;
    }

    // renderVoices hands wavetable voices to renderTableVoices, so this serves direct calls for a
    // single voice. The steps are the same: take pitch and position, render, then advance the
    // counter.
    auto& reader = readers[idx];
    for (int s = from; s < to; ++s)
    {
        prepareTableReader (idx, s);
        reader.render (outputs[idx] + s * subBlockSize, subBlockSize);
        reader.sampleCounter += subBlockSize;
    }
}

void Oscillators::prepareTableReader (int idx, int s) noexcept
{
    auto& reader = readers[idx];
    const int pitch = pitches[idx][s];
    // While the pitch stands still the reader's own frequency is used again, which saves the power
    // function in most steady sub-blocks.
    float frequency = reader.getFrequency();
    if (pitch != reader.pitch)
    {
        // At the engine rate, so pitch 189 * 65536 sounds 440 Hz as in the mip-map path.
        reader.pitch = pitch;
        // The fraction 65535 / 655 gives 100, so the result is held at 99. Shift and mask also
        // agree below zero: -32768, half a semitone down, splits into -1 semitone and 50 cents.
        const int cents = std::min (99, (pitch & 0xFFFF) / 655);
        frequency = (float) (440.0 * std::pow (2.0, ((pitch >> 16) - 189) / 12.0)
                             * WavetableOscillator::centRatio (cents));
    }

    const int offset = positions[idx][s];
    if (offset != reader.positionOffset)
    {
        reader.positionOffset = offset;
        // The frame is the base plus this voice's offset. setTablePosition forms the same sum, so
        // it does not matter which of the two parts changes first.
        reader.setFrame (reader.baseFrame + offset);
    }

    reader.retune (frequency);
}

void Oscillators::renderTableVoices (int osc, const int* voices, int count, int from, int to) noexcept
{
    // Sub-block by sub-block: every reader takes its pitch and position (a voice's
    // readers never look at another's), then the readers play in eights or fours, one
    // per lane.
    for (int s = from; s < to; ++s)
    {
        for (int k = 0; k < count; ++k)
            prepareTableReader (osc * numVoices + voices[k], s);

        WavetableOscillator* group[8];
        float* out[8];
        const auto gather = [&] (int first, int size) {
            for (int l = 0; l < size; ++l)
            {
                const int idx = osc * numVoices + voices[first + l];
                group[l] = &readers[idx];
                out[l] = outputs[idx] + s * subBlockSize;
            }
        };

        // Groups are filled from the largest size down: 15 voices make one eight, one four and
        // three single reads, or three fours and three singles without the eights. The groups
        // follow the list, so a voice may change lane when others start or stop.
        int k = 0;
        if (eightReaders)
            for (; k + 8 <= count; k += 8)
            {
                gather (k, 8);
                WavetableOscillator::renderEight (group, out, subBlockSize);
            }
        for (; k + 4 <= count; k += 4)
        {
            gather (k, 4);
            WavetableOscillator::renderFour (group, out, subBlockSize);
        }
        for (; k < count; ++k)
        {
            const int idx = osc * numVoices + voices[k];
            readers[idx].render (outputs[idx] + s * subBlockSize, subBlockSize);
        }

        // The counters move on only after all groups have played, so each reader renders with the
        // count from the start of its sub-block.
        for (int k2 = 0; k2 < count; ++k2)
            readers[osc * numVoices + voices[k2]].sampleCounter += subBlockSize;
    }
}

void Oscillators::setTablePosition (int osc, int position) noexcept
{
    // The readers extract the new frame when they next render.
    for (int v = 0; v < numVoices; ++v)
    {
        auto& reader = readers[osc * numVoices + v];
        // All voices take the new base, silent ones included, so a later note starts from it; a
        // repeated position leaves the readers untouched.
        if (reader.baseFrame != position)
        {
            reader.baseFrame = position;
            reader.setFrame (position + reader.positionOffset);
        }
    }
}

void Oscillators::attachWavetable (int osc) noexcept
{
    // Reached from setWaveType when the wavetable is chosen, with kind - 1 as the oscillator. All
    // 128 readers are pointed at the table, so voices that start later find it in place.
    const TableBase* table = &tables.wavetable (osc);
    for (int v = 0; v < numVoices; ++v)
        readers[osc * numVoices + v].setTable (table);
}

//==============================================================================
void Oscillators::renderNoise (int voice, int from, int to) noexcept
{
    // One call covers the whole range: sub-blocks 5 to 7 are 192 samples from index 320.
    noise::whiteRunVector (noiseOutputs[voice] + from * subBlockSize, (to - from) * subBlockSize, noiseSeeds[voice]);
}

void Oscillators::renderWhiteNoise (int voice, int from, int to) noexcept
{
    renderNoise (voice, from, to);
}

void Oscillators::renderPinkNoise (int voice, int from, int to) noexcept
{
    // The filter states are the bank's, running on from the previous voice.
    noise::pinkRunVector (noiseOutputs[voice] + from * subBlockSize, (to - from) * subBlockSize, noiseSeeds[voice], pink);
}
}
