#pragma once

// The lines of an alert's message when a word of it, typically a file path, is wider than
// the message area: the framework would break such a word wherever the area ends, in the
// middle of a folder's name. Here the message keeps its own line breaks, its words wrap
// as usual, and a word wider than the area breaks only after a folder separator ("/"),
// the separator ending the line. A piece between two separators that is still too wide
// is left whole for the framework to fit.

#include <juce_graphics/juce_graphics.h>

namespace tessel::gui
{
// The message's lines for an area `width` wide in the font, at most `maximumLines`; empty
// when every word fits the width (the framework's own fitting then lays it out).
juce::StringArray breakLongWordsAtSeparators (const juce::String& message, const juce::Font& font, float width,
                                              int maximumLines);
}
