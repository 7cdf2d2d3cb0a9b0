#pragma once

// The editor header's look-and-feel (and the base of the footer's): light grey text on
// near-black, "Sintony" throughout, buttons that only show a thin white frame when
// hovered, pressed or on, and rotary sliders drawn as number boxes with up and down
// arrows. Stateless beyond its colours; message thread.

#include "gui/lookandfeel/GlobalLookAndFeel.h"

namespace tessel::gui
{
class HeaderComponent_LookAndFeel : public GlobalLookAndFeel
{
public:
    HeaderComponent_LookAndFeel();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    juce::Font getLabelFont (juce::Label&) override;
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

protected:
    // A number box: the text right-aligned against the up and down arrows at the right
    // (the arrows only while the slider and its parents are enabled).
    void drawNumberBox (juce::Graphics&, int height, juce::Slider&, const juce::String& text);
};
}
