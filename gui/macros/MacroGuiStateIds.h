#pragma once

// The macro GUI state: a tree the front panel's macro panel owns and shares with every
// knob and macro display. Its one property says which macro's coronas the knobs show
// (0 none, 1..4 that macro, 5 all). Spelled once here; the panel, the knobs and the
// macro displays use it by name.

#include <juce_data_structures/juce_data_structures.h>

namespace tessel::gui::macroids
{
    inline const juce::Identifier macroGuiState { "MacroGUIState" };
    inline const juce::Identifier coronasAreVisible { "coronasAreVisible" };
}
