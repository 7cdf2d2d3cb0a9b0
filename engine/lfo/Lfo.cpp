/*
 * Steps a phase accumulator and turns it, a wavetable, random draws or an envelope level into a
 * signed modulation value. Parameter events write rate, mode and waveform into the shared
 * settings; process reads them to advance the phase, and computeValue then shapes the step just
 * taken. A voice LFO may copy its master's state instead of stepping, so the master has to be
 * processed first. The settings pointer is used unchecked by nearly all of this, so it must be
 * attached before events or processing begin.
 */
#include "engine/lfo/Lfo.h"

#include "engine/tables/LFOTable.h"
#include "model/ParameterIndex.h"
#include "model/Numbers.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace ParamIndex = tessel::ParamIndex;

namespace
{
constexpr std::int32_t phaseMask = 0xFFFFFF;
// The phase byte is 127 here, so a retriggered triangle starts at 127 - 128 = -1, close to its
// centre rather than at its lowest point.
constexpr std::int32_t retriggerPhase = 0x7FFFFF;   // middle of the first half cycle

// Truncation toward zero as the integer conversions of the control path do; a value
// beyond the int range (a synced rate pushed up by rate modulation) saturates instead
// of being undefined.
std::int32_t truncateToInt (double value) noexcept
{
    // The negated comparison also catches NaN, which fails every ordered comparison; it becomes 0,
    // while values at or below the range become INT_MIN.
    if (! (value > static_cast<double> (INT_MIN)))
        return value != value ? 0 : INT_MIN;
    if (value >= static_cast<double> (INT_MAX))
        return INT_MAX;
    return static_cast<std::int32_t> (value);
}

int clampFrame (int frame) noexcept
{
    return std::clamp (frame, 0, 255);
}
}

const std::array<std::uint8_t, 256>& raisedCosineTable() noexcept
{
    struct Table
    {
        std::array<std::uint8_t, 256> values {};
        Table() noexcept
        {
            const double pi = 3.14159265358979323846;
            for (int i = 0; i < 256; ++i)
                values[(size_t) i] = static_cast<std::uint8_t> (static_cast<int> (63.0 * std::cos (pi * i / 256.0) + 63.0 + 0.5));
        }
    };
    static const Table table;
    return table.values;
}

Lfo::Lfo() noexcept
{
    raisedCosineTable();   // filled here, never first on the audio thread
}

void Lfo::setSettings (LfoSettings* newSettings) noexcept
{
    settings = newSettings;
    if (settings != nullptr && settings->table != oscillator.getTable())
    {
        oscillator.setTable (settings->table);
        oscillator.extractFrame();
    }
}

void Lfo::setMaster (Lfo* globalLfo) noexcept
{
    global = false;
    master = globalLfo;
}

void Lfo::setVoiceIndex (int voice) noexcept
{
    oscillator.setReaderIndex (voice);
    voiceOffset = voiceOffsetFor (voice);
}

void Lfo::setParameter (int code, ParameterValue value) noexcept
{
    LfoSettings& s = *settings;
    switch (code)
    {
        case ParamIndex::LFO1Waveform:
            s.waveform = value.i;
            // These shapes ignore the half cycle, so one pass of the phase is a whole period,
            // where the triangle needs two. The shift halves their step to give both kinds the
            // same period at one rate.
            s.shift = (value.i == sawtooth || value.i == saw4Step || value.i == saw8Step || value.i == pattern1) ? 1 : 0;
            s.notFilterEnvelope = value.i != filterEnvelope;
            break;

        case ParamIndex::LFO1Rate:
        {
            const float r = value.f;
            if (! s.isSynced())
            {
                s.freeIncrement = static_cast<std::int32_t> (r * LfoSettings::freeRateScale / s.sampleRate + 0.5);
                s.tableRate = static_cast<std::int32_t> (r * 32.0f);
                s.increment = s.freeIncrement;
            }
            else
            {
                s.cyclesPerSyncUnit = r;
                s.inverseCyclesPerSyncUnit = 1.0f / r;
                // With no sync period known, the rate is only stored; setSyncPeriod derives the
                // increments once a period arrives.
                if (s.syncPeriod != 0)
                    s.deriveSyncedValues();
                s.applySyncedIncrement();
            }
            break;
        }

        case ParamIndex::LFO1Intro:
            // The added 0.5 keeps the divisor above zero for an intro of 0: the quotient is then
            // 1073741760, which still fits the integer.
            s.introIncrement = static_cast<std::int32_t> (536870880.0 / (value.f * s.sampleRate + 0.5));
            break;

        case ParamIndex::LFO1TablePosition:
            s.tablePosition = value.i;
            break;

        case ParamIndex::LFO1Sync:
            setSyncChoice (value.i);
            s.applySyncedIncrement();
            break;

        case ParamIndex::LFO1Retrigger:
            setRetrigger (value.i != 0);
            break;

        default:
            break;
    }
}

void Lfo::setSyncChoice (int choice) noexcept
{
    LfoSettings& s = *settings;
    s.syncChoice = choice;
    if (s.retrigger)
    {
        // Choice 1 becomes mode 5, in which a voice's retrigger also restarts its master.
        s.mode = choice + 4;
        s.spreadMask = 0;
    }
    else if (choice != LfoSettings::free)
    {
        s.mode = choice;
        s.spreadMask = 0;
    }
    else
    {
        // Free running without restarts: the global LFO starts somewhere random, and the
        // voices spread their rates around it.
        s.mode = 0;
        s.spreadMask = -1;
        phase = tessel::Random15::next() << 9;
    }

    if (! s.isSynced())
        s.increment = s.freeIncrement;
}

void Lfo::setRetrigger (bool on) noexcept
{
    settings->retrigger = on;
    // The mode encodes both the sync choice and this switch, so it is derived again. Switching off
    // while free running therefore also draws a new random phase.
    setSyncChoice (settings->syncChoice);
}

void Lfo::copyPhaseFrom (const Lfo& other) noexcept
{
    phase = other.phase;
    // Copying the wrap as well makes a following voice draw its random value in the same step as
    // its master.
    wrapped = other.wrapped;
    halfCycle = other.halfCycle;
}

void Lfo::process() noexcept
{
    const LfoSettings& s = *settings;

    if (! global && s.isLocked())
    {
        copyPhaseFrom (*master);
        tableOutput = master->tableOutput;
        return;
    }

    const std::int32_t inc = s.increment;
    // The factor 0.99 keeps a modulation of -1 from stopping the LFO: an increment of 10000 falls
    // to 100, and +0.5 raises it to 14950.
    const std::int32_t modulated = truncateToInt (inc + 0.99 * static_cast<double> (static_cast<float> (inc) * s.rateModulation));
    // The mask is 0 or all ones, so it drops or passes the voice offset without a branch. Voice 17
    // has offset 68: 68 * 10000 >> 11 adds 332. The 64-bit product keeps large rates from
    // overflowing.
    const std::int64_t spread = (static_cast<std::int64_t> (s.spreadMask & voiceOffset) * modulated) >> 11;
    const std::int64_t step = (modulated + spread) >> s.shift;

    // Modulo 2^32, as the accumulator word wraps.
    const std::uint32_t sum = static_cast<std::uint32_t> (phase) + static_cast<std::uint32_t> (step);
    // Bits above the 24-bit phase mark a wrap: 0xFFFFF0 + 0x20 leaves phase 0x10 and a nonzero
    // wrapped. However far the sum overshoots, the half cycle flips once per step.
    wrapped = static_cast<std::int32_t> (sum & 0xFF000000u);
    if (wrapped != 0)
        halfCycle = 1 - halfCycle;
    phase = static_cast<std::int32_t> (sum & static_cast<std::uint32_t> (phaseMask));

    if (s.waveform != userTable)
    {
        tableOutput = 0;
        return;
    }

    processTable();
}

void Lfo::processTable() noexcept
{
    const LfoSettings& s = *settings;

    oscillator.setSampleRate (s.sampleRate);
    const double frequency = s.tableRate + 0.99 * static_cast<double> (static_cast<float> (s.tableRate) * s.rateModulation);
    oscillator.setFrequency (static_cast<float> (std::max (0.0, frequency)));

    // A frame is extracted only when the position has moved; offset changes are handled in
    // setTablePositionOffset.
    if (s.tablePosition != lastTablePosition)
    {
        lastTablePosition = s.tablePosition;
        showFrame (clampFrame (lastTablePosition + tableOffset));
    }

    const float value = oscillator.renderSample();
    // Maps -1, 0 and 1 to -127, 0 and 127.
    tableOutput = static_cast<std::int32_t> ((value + 1.0f) * 254.0f * 0.5 - 127.0);
}

void Lfo::showFrame (int frame) noexcept
{
    oscillator.setFrame (frame);
    oscillator.extractFrame();
    displayedFrame.store (frame, std::memory_order_relaxed);
}

int Lfo::byteWaveform (int waveform, int p, int h) noexcept
{
    const auto mirrored = [h] (int q) { return h != 0 ? 255 - q : q; };
    switch (waveform)
    {
        case triangle:      return mirrored (p) - 128;
        // Adding 64 before masking centres the steps: bytes 0 to 63 give 0, 64 to 191 give 128,
        // and the rest reach 256, which the limit brings back to 255. The outputs are -128, 0 and
        // 127.
        case triangle3Step: return mirrored (std::min (255, (p + 64) & ~127)) - 128;
        case triangle5Step: return mirrored (std::min (255, (p + 32) & ~63)) - 128;
        case sawtooth:      return p - 128;
        case saw4Step:      return (p & 0xC0) - 96;
        case saw8Step:      return (p & 0xE0) - 112;
        case square:        return h != 0 ? 127 : 0;
        case pattern1:      return ((p & 0xF0) ^ 0xA0) - 120;
        case pattern2:      return (mirrored (std::min (255, (p + 8) & ~15)) ^ 0xA0) - 128;
        case guitar:        return raisedCosineTable()[(size_t) mirrored (p)];
        default:            return 0;
    }
}

int Lfo::computeValue (std::uint8_t& heldRandom, std::int32_t envelope2Level, float velocityFactor) noexcept
{
    switch (settings->waveform)
    {
        case filterEnvelope:
        {
            const int e = (envelope2Level >> 16) & 0xFF;
            // A velocity factor above 1 lifts e * s past 255; the value stops at the top
            // instead of folding back to 0.
            return std::clamp (static_cast<int> (static_cast<float> (e) * velocityFactor) >> 1, 0, 127);
        }

        case random:
            if (wrapped != 0)
                heldRandom = static_cast<std::uint8_t> (tessel::Random15::next() >> 7);
            return heldRandom - 128;

        case userTable:
            return tableOutput;

        default:
            return byteWaveform (settings->waveform, phase >> 16, halfCycle);
    }
}

void Lfo::retrigger() noexcept
{
    const LfoSettings& s = *settings;

    if (s.retrigger)
    {
        // The master is global, so this call goes one level deep and ends there.
        if (! global && s.mode == 5)
            master->retrigger();
        halfCycle = 0;
        phase = s.shift == 1 ? 0 : retriggerPhase;
        oscillator.setPhase (0.0f);
    }
    else if (! global && (s.mode == 2 || s.mode == 3))
    {
        copyPhaseFrom (*master);
        oscillator.setPhase (master->oscillator.getPhase());
    }
}

void Lfo::setTablePositionOffset (float x) noexcept
{
    const std::int32_t offset = static_cast<std::int32_t> (x);
    // Visits this LFO and then its master, stopping at the global one. Voices share that master,
    // so its frame follows the last voice to bring a different offset.
    for (Lfo* lfo = this; lfo != nullptr; lfo = lfo->global ? nullptr : lfo->master)
    {
        if (offset != lfo->tableOffset)
        {
            lfo->tableOffset = offset;
            lfo->showFrame (clampFrame (lfo->lastTablePosition + offset));
        }
    }
}
