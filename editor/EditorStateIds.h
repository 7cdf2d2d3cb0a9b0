#pragma once

// Names of the trees and properties the editor's panels write or listen to beyond the
// settings (model/settings/SettingsIds.h) and the patch files
// (patches/patchfile/PatchIds.h): the macro panel's GUI state, the keys of the macro
// mappings and MIDI-CC state it reads, and the parameter display's timer setting. Each
// is spelled once here and used by name; stored trees and the shared knob code rely on
// these exact spellings.

#include <juce_data_structures/juce_data_structures.h>

namespace tessel::editorids
{
    // The front panel's macro GUI state and which macro's coronas it shows (0 none,
    // 1..4 one macro, 5 all); the knobs read the same property.
    inline const juce::Identifier macroGuiState { "MacroGUIState" };
    inline const juce::Identifier coronasAreVisible { "coronasAreVisible" };

    // A macro mapping's amount.
    inline const juce::Identifier mappingAmount { "amount" };

    // The MIDI-CC state: whether learning is on, and a layout's name.
    inline const juce::Identifier ccLearn { "learn" };
    inline const juce::Identifier ccLayoutName { "name" };

    // How long the parameter display keeps a touched parameter's value shown.
    inline const juce::Identifier parameterDisplayTimerLength { "parameterDisplayTimerLength" };
}
