#include "editor/frontpanel/sections/PanelControls.h"

#include "gui/skin/ArchiveImageSource.h"

namespace tessel
{
juce::Image skinImage (const juce::String& entry)
{
    return tessel::ArchiveImageSource::shared().getImage (entry);
}

tessel::gui::ImageButton::StandIn captionStandIn (const juce::String& caption)
{
    // The fields are filled by position, so this depends on the order in StandIn. Image_Toggle
    // sets the size afterwards.
    return { {}, caption, {}, {} };
}

tessel::gui::ImageButton::StandIn stateTextsStandIn (ParameterTree& tree, const juce::String& parameterID)
{
    tessel::gui::ImageButton::StandIn standIn;
    // With an unknown ID both texts stay empty.
    if (auto* parameter = tree.getParameter (parameterID))
    {
        // 0 and 1 are normalised values, the two ends of the parameter's range.
        standIn.offText = parameter->getText (0.0f, 0).toUpperCase();
        standIn.onText = parameter->getText (1.0f, 0).toUpperCase();
    }
    return standIn;
}

tessel::gui::ImageButton::StandIn symbolStandIn (std::function<juce::Path (juce::Rectangle<float>, bool)> symbol)
{
    return { {}, {}, {}, std::move (symbol) };
}

std::unique_ptr<Zen_Button> makeSectionButton (juce::Component& section, ParameterTree& tree, const juce::String& image,
                                               const juce::String& parameterID, const juce::String& tooltip,
                                               std::function<juce::Path (juce::Rectangle<float>)> symbol)
{
    auto button = std::make_unique<Zen_Button> (image);
    // The symbol is copied into the lambda because it must outlive this call; the on state is
    // ignored.
    button->setStandIn (symbolStandIn ([symbol] (juce::Rectangle<float> area, bool) { return symbol (area); }));
    button->attachToParameter (&section, tree, parameterID);
    button->setTooltip (tooltip);
    return button;
}

void Rebinding::attach (ParameterTree& tree, const juce::String& parameterID, std::function<void (float)> callback)
{
    // An unknown ID attaches nothing, so the callback never runs.
    if (auto* parameter = tree.getParameter (parameterID))
        listener.attachToParameter (parameter, std::move (callback), true);
}
} // namespace tessel
