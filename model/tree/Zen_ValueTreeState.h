#pragma once

// Zen_ValueTreeState: the processor's parameter tree.
//
// The framework's parameter tree over the instrument's host parameters, plus what the
// instrument keeps next to them:
//  - initPatch: the compiled-in "Init.xml", parsed once (invalid when missing or broken);
//  - parametersByIndex: the instrument's parameters by parameter index (the engine's
//    event codes), null for the seven unused indices; the macros have no entry;
//  - chordMemory: the held chord that chord memory plays, saved as the "chords" tree;
//  - the lock groups: a listener on the per-instance settings turns each lock flag into
//    the `locked` flag of every parameter of its group;
//  - hostLink: the road from the parameters to the host (the processor's hosts listen
//    through it);
//  - writeOrder: which came last, a value set on a parameter or the patch load that would
//    set it again.
//
// Threads: built, wired and edited on the message thread. The audio thread reads
// parametersByIndex (fixed after construction), the parameters' atomics and the chord
// memory's snapshots, never a tree. The framework's lock guards copies of the state.

#include "model/ParameterIndex.h"
#include "model/keys/ChordMemory.h"
#include "model/listeners/ValueTreeListener.h"
#include "model/parameters/HostLink.h"
#include "model/parameters/WriteOrder.h"
#include "model/parameters/ZentrovaParameter.h"
#include "model/tree/LockGroups.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

// A stateless record built and destroyed with the tree.
class ZentrovaState
{
public:
    virtual ~ZentrovaState() = default;
};

class Zen_ValueTreeState : public juce::AudioProcessorValueTreeState
{
public:
    // Builds the whole parameter layout into the processor. The processor passes its
    // undo manager and the state type "parameter_data".
    Zen_ValueTreeState (juce::AudioProcessor& processor, juce::UndoManager* undoManager,
                        const juce::Identifier& stateType);
    ~Zen_ValueTreeState() override;

    // Ungrouped parameters, then the groups "Reverb", "Wavetable" and "Macros".
    static ParameterLayout createParameterLayout (juce::UndoManager* undoManager);

    // Parses the compiled-in "Init.xml" into initPatch.
    void loadInitPatch();

    // Attaches the lock listener to the per-instance settings tree; called once by the
    // processor. The tree must outlive this object.
    void initListener (juce::ValueTree* tree);

    // The lock listener's reaction to a property of the per-instance settings.
    void applyLockSetting (juce::ValueTree& tree, const juce::Identifier& property);

    // Sets the lock flag of every parameter of the group; values are not touched.
    void setParametersLocked (const tessel::LockGroups::Group& group, bool locked);

    // A patch's "chords" tree replaces the chord memory, unless the chord group is locked.
    void loadChords (juce::ValueTree chords);

    // Empties the chord memory unless the chord group is locked.
    void clearChordMemory();

    // The chord memory's live "chords" tree (a handle, not a copy).
    juce::ValueTree getChords() const { return chordMemory.getState(); }

    bool isChordLocked() const noexcept { return chordLocked.load(); }

    ZentrovaState stateRecord;
    // What the host hears of the parameters, and on which thread (see HostLink.h).
    tessel::HostLink hostLink;
    // What a patch load leaves standing (see WriteOrder.h).
    tessel::WriteOrder writeOrder;
    juce::ValueTree initPatch;
    std::array<ZentrovaParameter*, tessel::ParamIndex::NumIndexed> parametersByIndex {};
    ChordMemory chordMemory;

private:
    juce::ValueTree* perInstanceSettings = nullptr;
    tessel::ValueTreeListener lockListener;
    std::atomic<bool> chordLocked { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Zen_ValueTreeState)
};
