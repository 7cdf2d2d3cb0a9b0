#pragma once

// The instrument's host parameters, built as a framework parameter layout in host order:
// 166 ungrouped parameters (the synth's, the modulation grid, pitch bend and mod wheel),
// then the groups "Reverb" (8), "Wavetable" (4) and "Macros" (4): 182 in all. The
// parameter tree calls these functions once, when it is built, and owns the parameters
// from then on.

#include "model/parameterset/ParameterNames.h"
#include "model/parameterset/ParameterTables.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace tessel::ParameterSet
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

constexpr int numUngrouped = 166;
constexpr int numHostParameters = 182;

// The macros' identifiers and names ("macro1".."macro4", "Macro 1".."Macro 4"); their
// event codes are ParamIndex::Macro1 + i.
constexpr int numMacros = 4;
extern const char* const macroIdentifiers[numMacros];
extern const char* const macroNames[numMacros];

// Appends the ungrouped parameters in host order: the 108 synth parameters down to
// DelaySync, the four modulation sources, then PitchBend and ModWheelInput.
void addSynthParameters (Layout& layout);

// Appends one modulation source: the amount parameters firstAmountIndex..lastAmountIndex
// (bipolar; the last one a Zen_AuxModParameter, the others ModalFloatParameters, each
// starting in the amount mode of its slot), then the destination choice.
void addModulationSource (Layout& layout, int firstAmountIndex, int lastAmountIndex, int destinationIndex,
                          const ChoiceList& destinations = Destinations);

// The group "Reverb": indices 167..174.
std::unique_ptr<juce::AudioProcessorParameterGroup> addReverbParameters();

// The group "Wavetable": indices 177, 178, 58, 64.
std::unique_ptr<juce::AudioProcessorParameterGroup> addWavetableParameters();

// Appends the group "Macros" with the four macro parameters, whose mapping edits go
// through the given undo manager (may be null).
void addMacroParameters (Layout& layout, juce::UndoManager* undoManager);

// The whole layout in host order, as the parameter tree builds it.
Layout createLayout (juce::UndoManager* undoManager);
}
