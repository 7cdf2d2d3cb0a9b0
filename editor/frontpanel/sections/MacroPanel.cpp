/*
 * Runs the macro section and the shared value that says which coronas show. Mouse presses, macro
 * value changes and patch changes go through setVisibleCoronas, which writes that value to
 * guiState. The panel listens to the same tree and starts the hide timer when the value becomes
 * non-zero; when the timer fires, it writes 0 back.
 */
#include "editor/frontpanel/sections/MacroPanel.h"

#include "patches/manager/Zen_PatchManager.h"
#include "model/macros/MacroManager.h"
#include "model/parameters/MacroProcessorParameter.h"

namespace macroids = tessel::gui::macroids;

Zen_Macro_Panel::Zen_Macro_Panel (tessel::InstrumentContext& context, juce::Component* frontPanel)
    : Zen_GUI_Base (context, frontPanel)
{
    for (int i = 0; i < 4; ++i)
    {
        auto& macro = macros[static_cast<size_t> (i)];
        macro.identifier = "macro" + juce::String (i + 1);

        macro.knob = std::make_unique<Zen_Knob> (macro.identifier, parameters);
        addAndMakeVisible (*macro.knob);
        macro.knob->disableMacroFeatures();
        macro.knob->addMouseListener (this, false);

        addAndMakeVisible (macro.handle);
        if (auto* parameter = context.macros.getMacroParameter (macro.identifier))
            macro.display = std::make_unique<Zen_GUI_Helpers::Zen_Macro_Display> (
                parameters, *parameter, &guiState, tessel::skinImage ("3D/displays/zentrova3_display_macro.png"), 33);
        jassert (macro.display != nullptr);
        addAndMakeVisible (*macro.display);
        macro.display->addMouseListener (this, false);
        macro.handle.addMouseListener (this, false);

        macro.handle.description = macro.identifier;
        macro.handle.macroIndex = macro.identifier.getLastCharacters (1).getIntValue();
        macro.handle.colour = juce::Colour (0xffe9deaa);
        macro.handle.stateTree = &guiState;
    }

    guiState.addListener (this);
    // Gives the property a defined value; since it is 0, the listener added above starts no timer.
    guiState.setProperty (macroids::coronasAreVisible, 0, nullptr);

    for (int i = 0; i < 4; ++i)
    {
        auto& macro = macros[static_cast<size_t> (i)];
        if (auto* parameter = context.macros.getMacroParameter (macro.identifier))
        {
            // The copied ValueTree shares its data with the macro's own mappings, so changes made
            // elsewhere are reported here as well.
            mappingTrees.add (new juce::ValueTree (parameter->getMappings()))->addListener (this);
            macro.valueListener.attachToParameter (parameter, [this, i] (float) { setVisibleCoronas (i + 1); }, false);
        }
    }

    context.patchManager.listeners.add (this);
}

// The controls still exist while this body runs, so the panel can be taken off them. A
// registration left with the patch manager would point at a destroyed panel.
Zen_Macro_Panel::~Zen_Macro_Panel()
{
    stopTimer();
    guiState.removeListener (this);
    for (auto* tree : mappingTrees)
        tree->removeListener (this);
    for (auto& macro : macros)
    {
        macro.knob->removeMouseListener (this);
        macro.display->removeMouseListener (this);
        macro.handle.removeMouseListener (this);
    }
    context.patchManager.listeners.remove (this);
}

void Zen_Macro_Panel::resized()
{
    for (size_t i = 0; i < macros.size(); ++i)
    {
        auto& macro = macros[i];
        const auto k = knobArea (centres[i]);
        const auto x = k.getX(), y = k.getY(), w = k.getWidth(), h = k.getHeight();
        macro.knob->setBounds (k);
        // Handle and display are centred on the knob, then shifted. For a knob area of 100 by 100
        // at (0, 0) the handle lands at (25 + 94, 25 - 27) = (119, -2).
        macro.handle.setBounds (x + (w - 50) / 2 + 94, y + (h - 50) / 2 - 27, 50, 50);
        macro.display->setBounds (x + (w - 71) / 2 + 88, y + (h - 27) / 2 + 34, 71, 27);
        macro.area = macro.knob->getBounds().getUnion (macro.handle.getBounds()).getUnion (macro.display->getBounds());
    }
}

void Zen_Macro_Panel::mouseDown (const juce::MouseEvent& e)
{
    // The event may come from a knob, handle or display in that component's own coordinates, so it
    // is converted before the comparison with the areas.
    const auto position = e.getEventRelativeTo (this).getPosition();
    // 5 is written first even if a macro was hit. A ValueTree reports only real changes, so
    // pressing macro 2 while 2 is showing goes 2, 5, 2 and restarts the countdown; writing 2 alone
    // would report nothing.
    setVisibleCoronas (5);
    for (size_t i = 0; i < macros.size(); ++i)
        if (macros[i].area.contains (position))
        {
            setVisibleCoronas (static_cast<int> (i) + 1);
            return;
        }
}

void Zen_Macro_Panel::setVisibleCoronas (int which)
{
    guiState.setProperty (macroids::coronasAreVisible, which, nullptr);
}

void Zen_Macro_Panel::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Zero is left out so that hiding cannot start another countdown. Calling startTimer on a
    // running timer begins the full delay again.
    if ((property == macroids::coronasAreVisible && tree == guiState && static_cast<int> (tree[property]) != 0)
        || property == tessel::MacroProcessorParameter::amountProperty)
        startTimer (hideAfterMs);
}

void Zen_Macro_Panel::timerCallback()
{
    // The countdown is over: later ticks would find 0 and change nothing, so an idle
    // panel runs no timer. Any non-zero setting starts it again.
    stopTimer();
    // Other listeners of guiState still hear of the 0; the panel skips itself because it has
    // nothing left to do.
    guiState.setPropertyExcludingListener (this, macroids::coronasAreVisible, 0, nullptr);
}

void Zen_Macro_Panel::patchChanged (tessel::upb::PatchManager&)
{
    // This takes the same route through guiState as a press, so the timer hides the coronas again.
    setVisibleCoronas (5);
}
