#pragma once

// Shows one macro's assignments: the display's value is the number of parameters the macro
// drives; a click highlights the macro's knobs (through the shared corona tree) and opens
// a menu listing every assignment with its amount, each with "Remove", then "Remove All".
// The menu is rebuilt on every click and whenever a mapping is added or removed.
//
// Message thread only.

#include "gui/widgets/PopupDisplay.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace tessel { class MacroProcessorParameter; }

namespace tessel::gui
{
class Macro_Display : public PopupDisplay,
                      public juce::ValueTree::Listener
{
public:
    Macro_Display (juce::AudioProcessorValueTreeState& parameters, tessel::MacroProcessorParameter& macro,
                   juce::ValueTree* coronaTree);
    ~Macro_Display() override;

    void initialise();
    virtual void initialiseMenu();
    void appendPopupMenu (const juce::String& parameterID, const juce::String& parameterName, const juce::String& amountText);

    int getMappingCount() const noexcept { return mappingCount; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override {}

    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { rebuild(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { rebuild(); }
    void valueTreeRedirected (juce::ValueTree&) override { rebuild(); }

protected:
    void rebuild();

    juce::AudioProcessorValueTreeState& valueTreeState;
    tessel::MacroProcessorParameter& macroParameter;
    int mappingCount = 0;
    juce::ValueTree* coronaTree;
};
}
