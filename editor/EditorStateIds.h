#pragma once

// Names of the properties the editor's panels write or listen to beyond the settings and
// the MIDI-controller tree (model/settings/SettingsIds.h), the patch files
// (patches/patchfile/PatchIds.h), the macro mappings (MacroProcessorParameter) and the
// macro GUI state (gui/macros/MacroGuiStateIds.h). Each is spelled once and used by
// name; stored trees rely on these exact spellings.

#include <juce_data_structures/juce_data_structures.h>

namespace tessel::editorids
{
    // How long the parameter display keeps a touched parameter's value shown.
    inline const juce::Identifier parameterDisplayTimerLength { "parameterDisplayTimerLength" };
}
