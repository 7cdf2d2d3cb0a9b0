#pragma once

// What the interface (editor, browser, table editor, standalone shell) may reach of one
// instrument instance: its parameters and the managers around them, the settings trees,
// the engine's tables and the list of host parameters. Interface code is handed this, never the processor's fields or
// the engine object, so interface pieces can be built and tested against a small
// context of their own.
//
// Live engine state (LFO positions and the like) is not here as fields: it arrives once
// per block as an immutable display snapshot that a GUI timer reads (`display`).
//
// Message thread only. The context never outlives the instance it was made from.

#include "processor/plugin/DisplaySnapshot.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class Zen_ValueTreeState;
class Zen_MidiCCManager;
class Zen_PatchManager;

namespace tessel
{
class TableSet;

class MacroManager;
class MidiKeyboardState;

struct InstrumentContext
{
    Zen_ValueTreeState& parameters;
    juce::UndoManager& undoManager;
    MacroManager& macros;
    Zen_MidiCCManager& midiCC;
    Zen_PatchManager& patchManager;
    MidiKeyboardState& keyboardState;
    std::shared_ptr<juce::ValueTree> userSettings;
    juce::ValueTree perInstanceSettings;
    TableSet* tables = nullptr;                // the engine's four tables, or none in a bare test context
    juce::AudioProcessor::WrapperType wrapperType = juce::AudioProcessor::wrapperType_Undefined;
    juce::Array<juce::AudioProcessorParameter*> hostParameters;   // every parameter a host sees, fixed once built
    DisplaySnapshotReader display {};          // the engine's live state, once per block
};
}
