#pragma once

// The lines of an alert's message, and where they go in its box.
//
// Wrapping: the message keeps its own line breaks and its words wrap as usual; a word
// wider than the area, typically a file path, breaks only after a folder separator ("/"),
// the separator ending the line, never in the middle of a folder's name. A piece between
// two separators that is still too wide is left whole (drawn narrower, or cut short with
// "..." when even that is too wide).
//
// Fitting: a message never runs out of its box. It takes its band (the look-and-feel's
// message band) while its lines fit there; a longer one takes the room the box has for
// text (for the plain alert, everything between the logo and title and the buttons), its
// font shrinking step by step to three quarters of its height. What still does not fit is
// cut in the middle: the first lines stay, the last one of them ending in "...", and so
// does the message's last paragraph (its conclusion or question, such as which patch
// plays) when it takes at most half of the lines.

#include <juce_graphics/juce_graphics.h>

namespace tessel::gui
{
// The message's lines for an area `width` wide in the font.
juce::StringArray wrapMessageLines (const juce::String& message, const juce::Font& font, float width);

struct MessageLayout
{
    juce::Rectangle<int> area;   // the band or room the lines are centred in
    float fontHeight = 0.0f;
    juce::StringArray lines;     // top to bottom, as drawn
    bool cut = false;            // some lines of the message are left out

    // Line `index`'s band: the lines, one font height each, centred as a block in the area.
    juce::Rectangle<float> getLineArea (int index) const;
};

// The layout of the message for its band and the room it may grow into (the band itself
// when it may not), in the font at its full height.
MessageLayout layoutMessage (const juce::String& message, const juce::Font& font, juce::Rectangle<int> band,
                             juce::Rectangle<int> room);
}
