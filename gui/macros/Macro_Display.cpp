/*
 * Keeps a menu and a count in step with one macro's mapping tree. Construction registers this
 * display as a listener; each mapping added or removed then runs rebuild, which recreates the
 * menu, recounts and updates the displayed value. A click goes through initialise as well, before
 * the menu opens.
 */
#include "gui/macros/Macro_Display.h"

#include "gui/macros/MacroGuiStateIds.h"
#include "model/parameters/MacroProcessorParameter.h"

namespace tessel::gui
{
Macro_Display::Macro_Display (juce::AudioProcessorValueTreeState& parameters, tessel::MacroProcessorParameter& macro,
                              juce::ValueTree* corona)
    : valueTreeState (parameters), macroParameter (macro), coronaTree (corona)
{
    setRange (0.0, 10000.0, 1.0);   // the number of mappings (the framework's default range stops at 10)
    initialise();
    setValue (mappingCount, juce::sendNotificationAsync);
    repaint();
}

Macro_Display::~Macro_Display()
{
    macroParameter.getMappings().removeListener (this);
}

void Macro_Display::initialise()
{
    menu.clear();
    mappingCount = 0;
    initialiseMenu();
    // Runs again on every rebuild and click; a JUCE listener list ignores a listener it already
    // holds.
    macroParameter.getMappings().addListener (this);
}

void Macro_Display::appendPopupMenu (const juce::String& parameterID, const juce::String& parameterName,
                                     const juce::String& amountText)
{
    juce::PopupMenu entry;
    // The ID is captured by copy because the item runs long after this call has returned.
    entry.addItem ("Remove", [this, parameterID] { macroParameter.removeMapping (parameterID); });
    menu.addSubMenu (parameterName + " (" + amountText + "%)", entry);
    ++mappingCount;
}

void Macro_Display::initialiseMenu()
{
    // Does not reset mappingCount, which appendPopupMenu increments, so callers set it to 0 first.
    menu.clear();
    const auto mappings = macroParameter.getMappings();
    for (const auto& mapping : mappings)
    {
        const auto id = mapping[MacroProcessorParameter::idProperty].toString();
        // The cast truncates toward zero: 0.125 shows as 12 and -0.125 as -12.
        const auto amount = juce::String ((int) ((float) mapping[MacroProcessorParameter::amountProperty] * 100.0f));
        const auto* target = valueTreeState.getParameter (id);
        appendPopupMenu (id, target != nullptr ? target->getName (30) : id, amount);
    }
    if (menu.getNumItems() > 0)
        menu.addSeparator();
    menu.addItem ("Remove All", [this] {
        menu.clear();
        mappingCount = 0;
        macroParameter.removeAllMappings();
        initialiseMenu();
    });
}

void Macro_Display::rebuild()
{
    initialise();
    setValue (mappingCount, juce::sendNotificationAsync);
    repaint();
}

void Macro_Display::mouseDown (const juce::MouseEvent&)
{
    // Only the last character counts: an ID ending in 3 gives macro 3.
    const int macroNumber = macroParameter.getParameterID().getLastCharacters (1).getIntValue();
    if (coronaTree != nullptr)
        coronaTree->setProperty (macroids::coronasAreVisible, macroNumber, nullptr);
    // Amount changes do not trigger rebuild, so the percentages are refreshed here before the menu
    // opens.
    initialise();
    showPopup ([] (int) {});
}
}
