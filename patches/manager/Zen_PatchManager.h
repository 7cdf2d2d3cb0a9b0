#pragma once

// The instrument's patch manager: the generic one plus what only this product knows —
// its legacy patch files (".fxp", ".aupreset"), the chord memory, the engine's four
// tables, and the two parameters that change other parameters' ranges and so must be set
// before all others ("AuxModDestination", then "FilterType").
//
// Every patch load, save and host-state restore goes through here. A load sets every
// parameter of the instrument back to its default first, so a patch that lacks a
// parameter leaves it at its default; parameters of a locked group keep their values,
// and "PitchBend" and "ModWheelInput" never take a patch's value. A value that is not a
// finite number gives the parameter its default.
//
// A value set after what asked for the load (the block of a program change, the host's
// program parameter, or else the load's own start) stands over the patch: the load leaves
// that parameter as it is (model/parameters/WriteOrder.h).
//
// The synth hears each of these steps as it happens, so the sound is built as the steps
// say. Every other listener of the parameters, the host first of all, hears only the
// outcome, once per parameter, when the load is done (ParameterAnnouncements): a host never
// takes a default for the patch's value.
//
// Threads as the base; importLegacyPatches runs on the progress alert's worker.

#include "patches/manager/PatchManager.h"

class Zen_ValueTreeState;

namespace tessel
{
class TableSet;
}

class Zen_PatchManager : public tessel::upb::PatchManager
{
public:
    explicit Zen_PatchManager (Zen_ValueTreeState& parameterTree,
                               const tessel::TreeLimits& libraryLimits = tessel::treeLimits::library);
    ~Zen_PatchManager() override;

    // "chords" (only with "ChordMemory" on) after "parameter_data", then "wavetable_data"
    // last, then the base's macros and labels.
    void addStateToPatch (juce::ValueTree& patch, juce::ValueTree& inputMetadata) override;
    // The base's macros, then the patch's "chords" (a patch without them keeps the chord).
    void applyMacroData (const juce::ValueTree& patch) override;
    // Defaults first, then "AuxModDestination" and "FilterType", then the patch's values;
    // the outcome is announced when no enclosing load announces it.
    void applyParameterData (juce::ValueTree parameterData) override;
    // A patch tree handed in whole, such as a host's state ("STATE"): chords (cleared
    // unless locked), macros, parameters, tables. The current patch path becomes the path
    // its "metadata" holds when that is an absolute path, also of a file this machine
    // lacks (the project may come from another machine), and none otherwise.
    void applyPatch (juce::ValueTree patch) override;
    // Converts the legacy files of the last scan into the destination folder, then
    // rescans. A file already at a converted patch's name goes to the trash first.
    void importLegacyPatches (tessel::upb::ScanProgress* progress, const juce::String& destinationFolder) override;

    // True for names ending in ".fxp" or ".aupreset", whatever their letter case.
    static bool isLegacyPatchFile (const juce::String& path);

    Zen_ValueTreeState* valueTreeState;
    // Set by the processor once the engine's voice exists, before any patch is applied.
    tessel::TableSet* tables = nullptr;
    // Set by the processor: the synth, as the listener of the parameters that it is.
    juce::AudioProcessorParameter::Listener* synth = nullptr;

protected:
    // A patch file that loaded is applied as applyPatch applies a tree, with the file's path.
    void applyLoadedPatch (const juce::ValueTree& patch, const juce::String& path) override;

private:
    // applyPatch with the path the patch becomes the current patch of.
    void applyPatchFrom (const juce::ValueTree& patch, const juce::String& path);
    void tellSynth (const juce::AudioProcessorParameter& parameter);
    // Every parameter of the tree, once, with the value it holds now.
    void announceEveryParameter();

    JUCE_DECLARE_NON_COPYABLE (Zen_PatchManager)
};
