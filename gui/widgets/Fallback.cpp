/*
 * Paints bars, buttons, knobs and keys as plain shapes, the body first and the value, outline or
 * label over it. The functions keep nothing between calls, but leave the colour they last set in
 * the graphics context. The bar and the knob clamp their proportion to 0..1, and the named button
 * gets its font size from fittedToWidest.
 */
#include "gui/widgets/Fallback.h"

namespace tessel::gui::fallback
{
void drawBar (juce::Graphics& g, juce::Rectangle<float> area, float proportion, bool vertical)
{
    g.setColour (panel);
    g.fillRoundedRectangle (area, 3.0f);
    // The lit part always ends in an edge, as a wheel's ridge shows where it stands: at
    // the lowest value the edge alone.
    const float p = juce::jlimit (0.0f, 1.0f, proportion);
    auto inside = area.reduced (2.0f);
    const float length = juce::jmax (0.0f, vertical ? inside.getHeight() : inside.getWidth());
    // The edge is 3% of the length, at least 2 pixels but never longer than the bar; the value
    // fills only what is left. With a length of 100 the edge is 3, so a proportion of 0 lights 3,
    // 0.5 lights 51.5 and 1 lights 100.
    const float edge = juce::jmin (length, juce::jmax (2.0f, length * 0.03f));
    const float lit = edge + (length - edge) * p;
    g.setColour (orange);
    g.fillRect (vertical ? inside.removeFromBottom (lit) : inside.removeFromLeft (lit));
}

void drawButton (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& name, bool on)
{
    g.setColour (on ? panel.brighter (0.3f) : panel);
    g.fillRoundedRectangle (area.reduced (1.0f), 3.0f);
    g.setColour (on ? orange : text.withAlpha (0.5f));
    g.drawRoundedRectangle (area.reduced (1.0f), 3.0f, 1.0f);
    const auto inside = area.reduced (3.0f, 2.0f);
    // The height starts at 60% of the button's, at most 14 (a button 20 high gives 12), and
    // shrinks further only for a name too wide for the inside.
    g.setFont (fittedToWidest (juce::Font (std::min (14.0f, area.getHeight() * 0.6f), juce::Font::bold), { name },
                               inside.getWidth()));
    g.setColour (on ? orange : text);
    g.drawFittedText (name, inside.toNearestInt(), juce::Justification::centred, 1);
}

void drawSymbolButton (juce::Graphics& g, juce::Rectangle<float> area,
                       const std::function<juce::Path (juce::Rectangle<float>, bool)>& symbol, bool on)
{
    g.setColour (on ? panel.brighter (0.3f) : panel);
    g.fillRoundedRectangle (area.reduced (1.0f), 3.0f);
    g.setColour (on ? orange : text.withAlpha (0.5f));
    g.drawRoundedRectangle (area.reduced (1.0f), 3.0f, 1.0f);
    // The inset is a fifth of the shorter side, at least 2: a 30 by 20 button insets by 4. Without
    // a symbol, or with no room left, the box stands alone.
    const auto inside = area.reduced (std::max (2.0f, 0.2f * std::min (area.getWidth(), area.getHeight())));
    if (symbol == nullptr || inside.isEmpty())
        return;
    g.setColour (on ? orange : text);
    g.strokePath (symbol (inside, on), juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void drawKnob (juce::Graphics& g, juce::Rectangle<float> area, float proportion)
{
    const auto square = area.withSizeKeepingCentre (std::min (area.getWidth(), area.getHeight()),
                                                    std::min (area.getWidth(), area.getHeight())).reduced (3.0f);
    const auto c = square.getCentre();
    const float r = square.getWidth() * 0.5f;
    // Angles run clockwise from twelve o'clock: the sweep covers 270 degrees, from lower left to
    // lower right, and 0.5 gives two pi, straight up. Arc and pointer share the angle, so they
    // agree.
    const float start = 1.25f * juce::MathConstants<float>::pi, end = 2.75f * juce::MathConstants<float>::pi;
    const float angle = start + (end - start) * juce::jlimit (0.0f, 1.0f, proportion);
    g.setColour (panel.brighter (0.2f));
    g.fillEllipse (square.reduced (r * 0.25f));
    juce::Path arc;
    arc.addCentredArc (c.x, c.y, r * 0.9f, r * 0.9f, 0.0f, start, angle, true);
    g.setColour (orange);
    g.strokePath (arc, juce::PathStrokeType (2.5f));
    g.setColour (text);
    g.drawLine ({ c, c.getPointOnCircumference (r * 0.7f, angle) }, 2.0f);
}

juce::Font fittedToWidest (juce::Font font, const juce::StringArray& texts, float width)
{
    float widest = 0.0f;
    for (const auto& text : texts)
        widest = std::max (widest, font.getStringWidthFloat (text));
    // Widths grow with the height; the margin covers the rounding of glyph positions.
    if (widest > width)
        font.setHeight (std::max (1.0f, font.getHeight() * width / widest * 0.95f));
    return font;
}

void drawKey (juce::Graphics& g, juce::Rectangle<float> area, bool black, bool down)
{
    const auto colour = black ? juce::Colour (0xff1b1a1a) : juce::Colour (0xffece6dc);
    g.setColour (down ? colour.interpolatedWith (orange, 0.35f) : colour);
    g.fillRect (area);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.drawRect (area, 1.0f);
}
}
