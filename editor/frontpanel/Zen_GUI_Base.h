#pragma once

// The common base of the front panel and of every front-panel section.
//
// Every section lays its controls out in the front panel's design coordinates (the
// 2600 x 1313 design of the editor) on one grid of knob columns and rows; the layout
// operations convert those design rectangles into the section's own coordinates through
// the component hierarchy, so a section placed anywhere inside the front panel still puts
// its controls at fixed front-panel positions. Message thread only.

#include "model/tree/Zen_ValueTreeState.h"
#include "processor/plugin/InstrumentContext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace tessel::gui
{
class ImageButton;
}

class Zen_GUI_Base : public juce::Component
{
public:
    // frontPanel: the component whose coordinates are the design space (the front panel
    // passes itself).
    Zen_GUI_Base (tessel::InstrumentContext& context, juce::Component* frontPanel);
    ~Zen_GUI_Base() override;

    // Knob centres of the shared grid, in design pixels.
    static constexpr std::array<int, 22> columnX { 107, 217, 329, 441, 551, 663, 773, 885, 996, 1107, 1218,
                                                   1329, 1440, 1551, 1662, 1774, 1885, 1996, 2159, 2270, 2380, 2491 };
    static constexpr std::array<int, 5> rowY { 109, 250, 391, 532, 672 };

    // Design rectangles converted into this component's coordinates.
    juce::Rectangle<int> designArea (int x, int y, int w, int h) const;
    juce::Rectangle<int> designArea (juce::Rectangle<int> design) const;
    // A standard knob whose knob centre is the point: (x - 45, y - 33, 90, 103).
    juce::Rectangle<int> knobArea (juce::Point<int> centre) const;
    // An image display or wave screen centred on the point: (x - 42, y - 34, 85, 62).
    juce::Rectangle<int> displayArea (juce::Point<int> centre) const;
    // A button at its natural size (its down image, else the skin's size for it) with its
    // top-left corner at (x, y).
    juce::Rectangle<int> imageButtonArea (int x, int y, const tessel::gui::ImageButton& button) const;
    // A switch at its frame size with its top-left corner at (x, y).
    juce::Rectangle<int> switchArea (int x, int y, float frameWidth, float frameHeight) const;

    // The editor's scale changed: every popup display below gets menu items as tall as 50
    // design pixels are under the transform.
    void transformChanged (const juce::AffineTransform& transform);

    tessel::InstrumentContext& getContext() const noexcept { return context; }
    juce::AudioProcessorValueTreeState& getParameters() const noexcept;
    juce::ValueTree& getPerInstanceSettings() const noexcept { return context.perInstanceSettings; }
    juce::Component* getFrontPanel() const noexcept { return frontPanel; }

protected:
    tessel::InstrumentContext& context;
    juce::AudioProcessorValueTreeState& parameters;
    juce::Component* frontPanel;
};

namespace tessel
{
// Every descendant of the component of the given type, depth first in child order (each
// child, then its own children).
template <typename Type, typename Visit>
void forEachDescendant (juce::Component& parent, Visit&& visit)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* typed = dynamic_cast<Type*> (child))
            visit (*typed);
        forEachDescendant<Type> (*child, visit);
    }
}
} // namespace tessel
