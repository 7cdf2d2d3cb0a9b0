#pragma once

// The engine's four tables: the wavetables of oscillators 1 and 2 and the tables of
// LFO 1 and 2, each tagged with the ID of its position parameter. The voice engine owns
// one set for the processor's whole life; the table editor and the state save reach the
// tables through getTable().
//
// "wavetable_data" is the tree of all four, children in the order oscillator 1,
// oscillator 2, LFO 1, LFO 2.

#include "engine/tables/LFOTable.h"
#include "engine/tables/Wavetable.h"

namespace tessel
{
class TableSet
{
public:
    static constexpr int numTables = 4;

    TableSet();

    Wavetable& wavetable (int oscillator) noexcept { return wavetables[oscillator]; }
    LFOTable& lfoTable (int lfo) noexcept { return lfoTables[lfo]; }
    // 0, 1: the wavetables; 2, 3: the LFO tables.
    TableBase* getTable (int index) noexcept { return tables[index]; }

    // The host rate, for the wavetables' band limit.
    void setSampleRate (float fs) noexcept;
    float getSampleRate() const noexcept { return sampleRate; }

    // Message thread.
    juce::ValueTree createWavetableData();
    // Each table takes its child of the tree; a missing or invalid child gives that
    // table its default content. Returns whether all four were taken.
    bool applyWavetableData (const juce::ValueTree& wavetableData);

private:
    float sampleRate = 48000.0f;
    Wavetable wavetables[2];
    LFOTable lfoTables[2];
    TableBase* tables[numTables];
};
}
