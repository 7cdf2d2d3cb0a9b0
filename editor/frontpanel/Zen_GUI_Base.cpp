/*
 * Maps fixed front-panel rectangles into a section's own coordinates. The placing helpers all end
 * in the rectangle overload of designArea, which asks the component hierarchy for the conversion,
 * so a section must be parented and positioned before it lays out its controls.
 */
#include "editor/frontpanel/Zen_GUI_Base.h"

#include "gui/widgets/ImageButton.h"
#include "gui/widgets/PopupDisplay.h"
#include "model/tree/Zen_ValueTreeState.h"

// A null front panel makes the component its own design space, so its rectangles pass through
// unconverted.
Zen_GUI_Base::Zen_GUI_Base (tessel::InstrumentContext& contextToUse, juce::Component* frontPanelToUse)
    : context (contextToUse),
      parameters (contextToUse.parameters),
      frontPanel (frontPanelToUse != nullptr ? frontPanelToUse : this)
{
}

Zen_GUI_Base::~Zen_GUI_Base() = default;

juce::AudioProcessorValueTreeState& Zen_GUI_Base::getParameters() const noexcept
{
    return parameters;
}

juce::Rectangle<int> Zen_GUI_Base::designArea (juce::Rectangle<int> design) const
{
    if (frontPanel == this)
        return design;
    // With the oscillator section at (56, 29), the knob centred on (107, 109) has the design
    // rectangle (62, 76, 90, 103), which becomes (6, 47, 90, 103) here.
    return getLocalArea (frontPanel, design);
}

juce::Rectangle<int> Zen_GUI_Base::designArea (int x, int y, int w, int h) const
{
    return designArea ({ x, y, w, h });
}

juce::Rectangle<int> Zen_GUI_Base::knobArea (juce::Point<int> centre) const
{
    return designArea (centre.x - 45, centre.y - 33, 90, 103);
}

juce::Rectangle<int> Zen_GUI_Base::displayArea (juce::Point<int> centre) const
{
    return designArea (centre.x - 42, centre.y - 34, 85, 62);
}

juce::Rectangle<int> Zen_GUI_Base::imageButtonArea (int x, int y, const tessel::gui::ImageButton& button) const
{
    const auto size = button.getNaturalSize();
    return designArea (x, y, size.x, size.y);
}

juce::Rectangle<int> Zen_GUI_Base::switchArea (int x, int y, float frameWidth, float frameHeight) const
{
    // Fractions of a frame size are cut off, not rounded: 44.9 gives 44.
    return designArea (x, y, static_cast<int> (frameWidth), static_cast<int> (frameHeight));
}

void Zen_GUI_Base::transformChanged (const juce::AffineTransform& transform)
{
    // Only y is used, and it equals the scaled height as long as the transform has no translation:
    // a scale of 0.5 gives 25.
    auto corner = juce::Point<float> (50.0f, 50.0f).transformedBy (transform);
    const auto height = juce::roundToInt (corner.y);
    tessel::forEachDescendant<tessel::gui::PopupDisplay> (*this, [height] (tessel::gui::PopupDisplay& display)
                                                  { display.itemHeight = height; });
}
