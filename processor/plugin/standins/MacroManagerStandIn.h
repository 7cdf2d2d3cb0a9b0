#pragma once

// Stand-in for the macro manager until the real one joins the processor: it keeps one
// mapping tree per macro ("macro1".."macro4", each with its "name") and hands them out as
// "macro_data". Operation names and arguments are the real manager's, so replacing it
// changes no caller.

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace zen::standin
{
class MacroManager
{
public:
    explicit MacroManager (juce::AudioProcessorValueTreeState& parameterTree);

    // "macro_data": a copy of each macro's tree, in macro order.
    juce::ValueTree createMacroDataTree() const;

    // The macro's tree takes the properties and children of the child of macroData whose
    // type is the macro's identifier; without such a child the macro keeps what it has.
    void applyMacroData (const juce::ValueTree& macroData, const juce::String& macroIdentifier);

private:
    std::array<juce::ValueTree, 4> macros;
};
}
