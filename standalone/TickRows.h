#pragma once

// How the device page's lists draw a row (a tick box, then the name) and an empty list.

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessel::gui
{
// The tick box's side is three quarters of the row, its right edge at x = row height; the
// name follows 5 pixels further at 0.6 of the row height, fainter when not ticked.
inline void paintTickRow (juce::Graphics& g, juce::ListBox& list, const juce::String& text, bool ticked, int width,
                          int height)
{
    const auto tickX = height;
    const auto tickW = (float) height * 0.75f;
    list.getLookAndFeel().drawTickBox (g, list, (float) tickX - tickW, ((float) height - tickW) * 0.5f, tickW, tickW,
                                       ticked, true, true, false);

    const juce::Rectangle<int> textBounds { tickX + 5, 0, width - tickX - 5, height };
    juce::AttributedString attributed { text };
    attributed.setColour (list.findColour (juce::ListBox::textColourId, true).withMultipliedAlpha (ticked ? 1.0f : 0.6f));
    attributed.setFont ((float) height * 0.6f);
    attributed.setJustification (juce::Justification::centredLeft);
    attributed.setWordWrap (juce::AttributedString::WordWrap::none);

    juce::TextLayout layout;
    layout.createLayout (attributed, (float) textBounds.getWidth(), (float) textBounds.getHeight());
    layout.draw (g, textBounds.toFloat());
}

inline void paintEmptyListText (juce::Graphics& g, juce::ListBox& list, const juce::String& text)
{
    g.setColour (juce::Colour (0xff808080));
    g.setFont (0.5f * (float) list.getRowHeight());
    g.drawText (text, 0, 0, list.getWidth(), list.getHeight() / 2, juce::Justification::centred, true);
}
}
