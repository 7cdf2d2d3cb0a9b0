#pragma once

// LegacyPatchConverter: one second-version patch file (".fxp" or ".aupreset" holding the
// compressed patch XML) becomes a current patch tree: "patch" with "metadata",
// "parameter_data", "macro_data", "chords" when the old patch had a chord memory, and
// "wavetable_data".
//
// How: every current parameter starts at its default and takes over the old value of the
// same identifier, as a position 0..1 of the old range (the old file read with mapping).
// Then what changed between the versions is rebuilt from the old positions and texts:
// the modulation controllers become amounts of the per-source grid, LFO waveforms, sync
// and retrigger, oscillator 2's transpose folds into its detune, the delay's level,
// tempo and units become mixes and milliseconds, bend range, tempo and the repeat and
// arpeggio rates, the oscillator waveforms, and the two user waves are drawn from their
// 24 harmonic levels. All positions turn into values of each parameter's own range in one
// pass; the steps after that pass write values in those units.
//
// A file that is not a second-version patch, or whose XML does not read, gives an
// invalid tree; the import skips it without a message.
//
// Threads: runs on the import job's worker thread. The live parameters are only read
// (identifiers, defaults, ranges; the list of parameters is a copy of the parameter
// tree's state taken under its lock). The second version's parameter set belongs to the
// converter alone; its modal and rate objects are set again before each use.

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <memory>

class Zen_PatchManager;
class Zen_ValueTreeState;

namespace tessel
{
class TableSet;
}

namespace tessel::legacy::Version2
{
    class ZentrovaState;
}

class LegacyPatchConverter
{
public:
    // The patch manager that runs the import job. The engine's tables are not needed:
    // converted patches carry tables of their own, built from the old user waves.
    LegacyPatchConverter (Zen_PatchManager& patchManager, Zen_ValueTreeState& parameterTree, tessel::TableSet* tables);

    // A converter that is not part of an import job (tools, tests).
    explicit LegacyPatchConverter (Zen_ValueTreeState& parameterTree);

    ~LegacyPatchConverter();

    // The converted patch, or an invalid tree when the file at the full path is not a
    // convertible second-version patch.
    juce::ValueTree convert (const juce::String& path);

    // The LFO table of converted patches: a "Table" with a triangle line source at
    // position 0 and a rising ramp at 255.
    static juce::ValueTree createDefaultLineSources();

    // The user wave drawn from 24 harmonic levels (0..255, fundamental first): a "Table"
    // with interpolation type 0 and the same cycle as key sources at 0 and 255.
    static juce::ValueTree createUserWaveTable (const int (&levels)[24]);

    Zen_PatchManager* getPatchManager() const noexcept { return patchManager; }

private:
    Zen_PatchManager* patchManager = nullptr;
    Zen_ValueTreeState& parameterTree;
    std::unique_ptr<tessel::legacy::Version2::ZentrovaState> oldParameters;

    JUCE_DECLARE_NON_COPYABLE (LegacyPatchConverter)
};
