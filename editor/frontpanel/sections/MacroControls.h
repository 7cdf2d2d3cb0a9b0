#pragma once

// The knob and the mappings display of one macro in the macro panel.

#include "processor/plugin/InstrumentContext.h"

#include <juce_gui_basics/juce_gui_basics.h>

std::unique_ptr<juce::Component> makeMacroKnob (const juce::String& macroID, tessel::InstrumentContext&);
std::unique_ptr<juce::Component> makeMacroDisplay (const juce::String& macroID, tessel::InstrumentContext&,
                                                   juce::ValueTree& guiState);
