#pragma once

// Stand-in for the patch manager until the patch storage joins the processor. It does
// what the processor and the host state need of it, through the real manager's operation
// names, members and listener interface, so replacing it changes no caller:
//  - applyParameterData / applyPatch set parameters through their host-facing setters
//    (locked groups keep their values), apply macros, chords and tables, and tell the
//    listeners before and after;
//  - getCurrentMetadata / copyParameterState give the host state its patch part;
//  - getBrowserState gives the user settings file its "UPB_Props";
//  - the audition keyboard and the program-change pass sit in the block path (the
//    program-change pass does nothing here);
//  - loadFirstAlphaPatch only records that it was asked (there is no library yet).
// Every operation is recorded in `calls`, so tests can see what the processor asked.
// Message thread, except the audition keyboard and the program-change pass.

#include "patches/manager/PatchManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

class Zen_ValueTreeState;
class TableSet;
class ZentrovaSynth;
namespace tessel { class MacroManager; }

namespace zen::standin
{
using tessel::MacroManager;

class PatchManager : public tessel::upb::PatchManager
{
public:
    struct AuditionProcessor
    {
        // Audition notes queued on the message thread, collected by the block path.
        juce::MidiKeyboardState keyboardState;
    };

    struct ProgramChangeProcessor
    {
        // Audio thread: a program change would pick a slot here; nothing to pick yet.
        void processMidi (juce::MidiBuffer&) noexcept {}
    };

    AuditionProcessor audition;
    ProgramChangeProcessor programChange;
    MacroManager* macroManager = nullptr;
};

class Zen_PatchManager : public PatchManager
{
public:
    explicit Zen_PatchManager (Zen_ValueTreeState& parameterTree);
    ~Zen_PatchManager() override;

    // Every parameter of the instrument back to its default, then "AuxModDestination" and
    // "FilterType", then every "PARAM" child; "PitchBend" and "ModWheelInput" keep theirs.
    virtual void applyParameterData (juce::ValueTree parameterData);

    // Chords (unless locked), macros, parameters and tables of a patch or host state, with
    // patchAboutToChange before and patchChanged after.
    virtual void applyPatch (juce::ValueTree patch);
    virtual void applyMacroData (const juce::ValueTree& patch);

    virtual void loadFirstAlphaPatch();

    // Appends the current patch's "metadata" (with "path") when there is one, then the
    // parameter state.
    virtual void getCurrentMetadata (juce::ValueTree& target);
    virtual juce::ValueTree copyParameterState();

    virtual juce::ValueTree& getBrowserState();

    juce::String getCurrentPatchPath() const { return currentPatchPath; }

    // Set by the processor after construction.
    ZentrovaSynth* synth = nullptr;
    TableSet* tables = nullptr;

    // What was asked of this manager, in order ("applyParameterData", "applyPatch",
    // "loadFirstAlphaPatch").
    juce::StringArray calls;

private:
    void setFromPatch (juce::RangedAudioParameter& parameter, const juce::var& value);
    void setCurrentPatch (const juce::ValueTree& patch);

    Zen_ValueTreeState& valueTreeState;
    juce::ValueTree currentPatch;
    juce::String currentPatchPath;
    juce::Array<juce::File> directories;
    juce::ValueTree browserState;
};
}
