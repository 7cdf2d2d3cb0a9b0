/*
 * Gives the header its colours, fonts and drawing routines. The constructor sets the colours once;
 * the drawing methods then work from the component they are handed. Rotary sliders are drawn as
 * text by drawNumberBox, which a derived look can call with its own wording.
 */
#include "editor/header/HeaderComponent_LookAndFeel.h"

#include "gui/fonts/FontLookup.h"
#include "gui/lookandfeel/Palette.h"
#include "gui/lookandfeel/PopupMenuItemPainter.h"

namespace tessel::gui
{
HeaderComponent_LookAndFeel::HeaderComponent_LookAndFeel()
{
    const juce::Colour grey (palette::headerGrey), text (palette::headerText);
    // The scheme has to come before the single colours below, because setting it reinitialises the
    // look-and-feel's colour table and would overwrite them.
    setColourScheme ({ grey, grey, grey, text, text, grey, text, text, text });

    const std::pair<int, juce::uint32> colours[] = {
        { juce::Slider::thumbColourId, palette::headerText },
        { juce::DrawableButton::backgroundOnColourId, 0x00ffffff },
        { juce::Slider::textBoxTextColourId, palette::headerText },
        { juce::ComboBox::backgroundColourId, palette::headerDarker },
        { juce::PopupMenu::backgroundColourId, palette::headerDarker },
        { juce::PopupMenu::highlightedBackgroundColourId, palette::headerBrighter },
    };
    for (const auto& [id, argb] : colours)
        setColour (id, juce::Colour (argb));
}

void HeaderComponent_LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                        bool highlighted, bool down)
{
    // A button at rest gets no background at all, so whatever lies behind it shows through.
    if (! (highlighted || down || button.getToggleState()))
        return;
    g.setColour (juce::Colour (palette::white));
    // The one-pixel frame is inset by 3 on each side: a 100 by 30 button gets a 94 by 24 frame.
    // Below 6 pixels the size is held at 0 instead of going negative.
    g.drawRect (3, 3, std::max (0, button.getWidth() - 6), std::max (0, button.getHeight() - 6), 1);
}

juce::Font HeaderComponent_LookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return familyFont ("Sintony", 0.8f * float (buttonHeight));
}

juce::Font HeaderComponent_LookAndFeel::getLabelFont (juce::Label& label)
{
    return familyFont ("Sintony", 0.65f * float (label.getHeight()));
}

juce::Font HeaderComponent_LookAndFeel::getPopupMenuFont()
{
    return familyFont ("Sintony", 25.0f);
}

void HeaderComponent_LookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                     bool isSeparator, bool isActive, bool isHighlighted,
                                                     bool isTicked, bool hasSubMenu, const juce::String& text,
                                                     const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                                     const juce::Colour* textColour)
{
    // Built on the first call and shared by later ones, as nothing in it depends on the item.
    static const PopupMenuItemStyle style { PopupMenuItemStyle::Tick::circle, juce::Colour (palette::headerTick), false,
                                            PopupMenuItemStyle::TextColour::stateColour };
    paintPopupMenuItem (g, *this, style,
                        { area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu, text, shortcutKeyText,
                          icon, textColour });
}

void HeaderComponent_LookAndFeel::drawRotarySlider (juce::Graphics& g, int, int, int, int height, float, float, float,
                                                    juce::Slider& slider)
{
    // The cast drops the fraction rather than rounding, so 7.9 reads 7.
    drawNumberBox (g, height, slider, juce::String (int (slider.getValue())));
}

void HeaderComponent_LookAndFeel::drawNumberBox (juce::Graphics& g, int height, juce::Slider& slider, const juce::String& text)
{
    const auto sliderWidth = float (slider.getWidth()), sliderHeight = float (slider.getHeight());
    // The arrows get 20 pixels at the right, or the whole width of a narrower slider, which leaves
    // no room for text.
    const float column = std::min (sliderWidth, 20.0f);
    const float textWidth = sliderWidth - column;

    g.setColour (slider.findColour (juce::Slider::thumbColourId));

    bool enabled = true;
    // One disabled ancestor is enough to hide the arrows.
    for (auto* c = static_cast<juce::Component*> (&slider); c != nullptr; c = c->getParentComponent())
        enabled = enabled && c->isEnabled();

    if (enabled)
    {
        // For a slider 40 high, l is 24 and m is 12: the up arrow runs from y 9 to 19 and the down
        // arrow from 21 to 31, a gap of 2 around the middle. The clamps to 0 keep small sliders
        // from turning the triangles inside out.
        const float l = std::max (sliderHeight - 16.0f, 0.0f);
        const float m = l / 2.0f;
        const float u = std::max (column - 10.0f, 0.0f);
        const float x0 = textWidth + 5.0f;
        juce::Path arrows;
        arrows.addTriangle (x0, std::max (m - 2.0f, 0.0f) + 9.0f, x0 + u / 2.0f, 9.0f,
                            x0 + u, std::max (m - 2.0f, 0.0f) + 9.0f);
        arrows.addTriangle (x0, m + 9.0f, x0 + u / 2.0f, m + 9.0f + std::max (l - m - 2.0f, 0.0f), x0 + u, m + 9.0f);
        g.fillPath (arrows);
    }

    const auto font = familyFont ("Sintony", 0.8f * float (height));
    // The box is as wide as the text and ends at the arrow column, which makes the text
    // right-aligned: with 60 pixels available, a text 25 wide starts at 35. Longer text is cut to
    // the column and ends in an ellipsis.
    const float w = std::min (font.getStringWidthFloat (text), textWidth);
    g.setFont (font);
    g.drawText (text, juce::Rectangle<float> (textWidth - w, 0.0f, w, sliderHeight), juce::Justification::centredLeft,
                true);
}
}
