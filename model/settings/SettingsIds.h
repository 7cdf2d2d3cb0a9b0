#pragma once

// Names of the processor's own trees and properties: the host state, the user settings
// and the per-instance settings. Host projects and the shared settings file store every
// spelling here, so each is written once and used by name. Patch trees ("metadata",
// "parameter_data") are named with the patch files, in patches/patchfile/PatchIds.h,
// which refers to the names below that patches share with the host state ("macro_data",
// "chords", the parameters' "PARAM", "id" and "value"); the table
// trees ("wavetable_data") are named with the tables, in engine/tables/TableIdentifiers.h.

#include <juce_data_structures/juce_data_structures.h>

namespace tessel::settings::ids
{
    // The host state's root.
    inline const juce::Identifier state { "STATE" };

    // The user settings tree, which is also the root of the user settings file.
    inline const juce::Identifier user { "user" };
    inline const juce::Identifier pluginWidth { "pluginWidth" };
    inline const juce::Identifier pluginHeight { "pluginHeight" };
    inline const juce::Identifier tableEditorWidth { "tableEditorWidth" };
    inline const juce::Identifier tableEditorHeight { "tableEditorHeight" };
    inline const juce::Identifier upbFontSize { "upbFontSize" };
    inline const juce::Identifier activeMidiChannel { "activeMidiChannel" };
    inline const juce::Identifier timeoutLength { "TimeoutLength" };
    inline const juce::Identifier allowTailOffOnTransportStop { "allowTailOffOnTransportStop" };
    inline const juce::Identifier macroAmountAdjustmentModifier { "macroAmountAdjustmentModifier" };
    inline const juce::Identifier steppedVcoTuneModifier { "steppedVcoTuneModifier" };
    // How long the parameter display keeps a touched parameter's value shown (no default).
    inline const juce::Identifier parameterDisplayTimerLength { "parameterDisplayTimerLength" };

    // The per-instance settings tree, kept in the host state.
    inline const juce::Identifier perInstanceSettings { "PerInstanceSettings" };
    inline const juce::Identifier isBrowserVisible { "isBrowserVisible" };
    inline const juce::Identifier reverbPreset { "reverbPreset" };
    inline const juce::Identifier delayLock { "delayLock" };
    inline const juce::Identifier chorusLock { "chorusLock" };
    inline const juce::Identifier reverbLock { "reverbLock" };
    inline const juce::Identifier arpLock { "arpLock" };
    inline const juce::Identifier chordLock { "chordLock" };

    // The MIDI-controller mappings, a child of the user settings file and the root of
    // a mapping file: the instrument they belong to, whether learning is on, the learn
    // target, a layout's name, and one child per bound parameter with its identifier
    // ("id", below) and controller number.
    inline const juce::Identifier midiCC { "MIDICC" };
    inline const juce::Identifier ccInstrument { "instrument" };
    inline const juce::Identifier ccLearn { "learn" };
    inline const juce::Identifier ccLearnTarget { "param" };
    inline const juce::Identifier ccLayoutName { "name" };
    inline const juce::Identifier ccMapping { "MAPPING" };
    inline const juce::Identifier ccController { "cc" };

    // The children of the parameter tree's state, one per parameter (the framework
    // names them; the root's type is the patch tree's "parameter_data").
    inline const juce::Identifier param { "PARAM" };
    inline const juce::Identifier id { "id" };
    inline const juce::Identifier value { "value" };

    // The macros' mappings and the chord memory, in the host state and in patches.
    inline const juce::Identifier macroData { "macro_data" };
    inline const juce::Identifier chords { "chords" };
}
