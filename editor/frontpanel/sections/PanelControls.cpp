#include "editor/frontpanel/sections/PanelControls.h"

#include "gui/skin/ArchiveImageSource.h"

namespace tessel
{
juce::Image skinImage (const juce::String& entry)
{
    return tessel::ArchiveImageSource::shared().getImage (entry);
}

std::unique_ptr<Zen_Button> makeSectionButton (juce::Component& section, ParameterTree& tree, const juce::String& image,
                                               const juce::String& parameterID, const juce::String& tooltip)
{
    auto button = std::make_unique<Zen_Button> (image);
    button->attachToParameter (&section, tree, parameterID);
    button->setTooltip (tooltip);
    return button;
}

void Rebinding::attach (ParameterTree& tree, const juce::String& parameterID, std::function<void (float)> callback)
{
    if (auto* parameter = tree.getParameter (parameterID))
        listener.attachToParameter (parameter, std::move (callback), true);
}
} // namespace tessel
