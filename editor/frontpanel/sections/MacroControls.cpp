/*
 * Creates one bare component for each call and hands its ownership to the caller. The component
 * carries just a name made from the macro ID: "macro1" gives "macro1" for the knob and "macro1
 * mappings" for the display.
 */
#include "editor/frontpanel/sections/MacroControls.h"

#include "gui/macros/Macro_Display.h"
#include "processor/model/macros/MacroManager.h"
#include "processor/model/parameters/MacroProcessorParameter.h"

// Until the product's knob and macro display are available: named placeholders.
std::unique_ptr<juce::Component> makeMacroKnob (const juce::String& macroID, tessel::InstrumentContext&)
{
    auto knob = std::make_unique<juce::Component>();
    knob->setName (macroID);
    return knob;
}

std::unique_ptr<juce::Component> makeMacroDisplay (const juce::String& macroID, tessel::InstrumentContext&,
                                                   juce::ValueTree&)
{
    auto display = std::make_unique<juce::Component>();
    display->setName (macroID + " mappings");
    return display;
}
