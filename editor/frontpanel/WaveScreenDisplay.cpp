#include "editor/frontpanel/WaveScreenDisplay.h"

#include "gui/widgets/PopupDisplay.h"

// Until the product's image display is available: the toolkit's display, named after the
// parameter.
std::unique_ptr<juce::Component> makeWaveScreenDisplay (juce::Image, const juce::String& parameterID,
                                                       juce::AudioProcessorValueTreeState&)
{
    auto display = std::make_unique<tessel::gui::PopupDisplay>();
    display->setName (parameterID);
    return display;
}
