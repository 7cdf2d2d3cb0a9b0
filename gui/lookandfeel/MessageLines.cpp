/*
 * Turns a message into lines and picks the first layout that holds them: the band at full font
 * height, then the larger room at falling heights, then a cut version at the smallest height. Each
 * attempt wraps the message again, because a smaller font puts more words on a line. The resulting
 * MessageLayout carries its own area and font height, from which getLineArea later places each
 * line.
 */
#include "gui/lookandfeel/MessageLines.h"

#include <cmath>

namespace tessel::gui
{
namespace
{
    // The smallest font, as a share of the full height, and the step down to it.
    constexpr float smallestScale = 0.75f, scaleStep = 0.05f;
    const juce::String ellipsis ("...");

    int linesThatFit (int height, float fontHeight)
    {
        // Half a pixel of tolerance keeps a line that misses by a rounding error: height 59 with a
        // 19.8 font gives 59.5 / 19.8 = 3.005, so 3 lines.
        return fontHeight > 0.0f ? static_cast<int> (std::floor ((static_cast<float> (height) + 0.5f) / fontHeight)) : 0;
    }

    // The line shortened by whole words (or letters, for one long word) until it ends in
    // "..." within the width.
    juce::String withEllipsis (juce::String line, const juce::Font& font, float width)
    {
        line = line.trimEnd();
        // Ends at the latest with an empty line, so the result is then "..." alone, whatever the
        // width.
        while (line.isNotEmpty() && font.getStringWidthFloat (line + ellipsis) > width - 1.0f)
        {
            const int space = line.lastIndexOfChar (' ');
            line = (space > 0 ? line.substring (0, space) : line.dropLastCharacters (1)).trimEnd();
        }
        return line + ellipsis;
    }
}

juce::StringArray wrapMessageLines (const juce::String& message, const juce::Font& font, float width)
{
    // A little under the width, for the rounding of glyph positions when the lines are laid.
    const float room = width - 1.0f;
    const auto fits = [&font, room] (const juce::String& text) { return font.getStringWidthFloat (text) <= room; };

    juce::StringArray lines;
    for (const auto& paragraph : juce::StringArray::fromLines (message))
    {
        juce::String line;
        for (auto word : juce::StringArray::fromTokens (paragraph, " ", {}))
        {
            // Runs of spaces yield empty tokens; skipping them joins words with a single space.
            if (word.isEmpty())
                continue;
            const auto joined = line.isEmpty() ? word : line + " " + word;
            if (fits (joined))
            {
                line = joined;
                continue;
            }
            if (line.isNotEmpty())
                lines.add (line);

            // The longest run up to a separator that fits, line after line.
            while (! fits (word))
            {
                int cut = 0;
                // The search starts at index 1, so a leading "/" never stands alone. With room for
                // 11 equal-width letters, "/home/user/Patches" is cut after "/home/user/" and
                // "Patches" starts the next line, where later words can join it.
                for (int i = word.indexOfChar (1, '/'); i > 0; i = word.indexOfChar (i + 1, '/'))
                    if (fits (word.substring (0, i + 1)))
                        cut = i + 1;
                if (cut == 0 || cut == word.length())
                    break;
                lines.add (word.substring (0, cut));
                word = word.substring (cut);
            }
            line = word;
        }
        // Added even when empty, so a blank line in the message keeps its height.
        lines.add (line);
    }
    return lines;
}

juce::Rectangle<float> MessageLayout::getLineArea (int index) const
{
    const float block = fontHeight * static_cast<float> (lines.size());
    // An area at y 10, 100 high, with three lines of 20 has a block of 60 and its top at 30.
    const float top = static_cast<float> (area.getY()) + (static_cast<float> (area.getHeight()) - block) * 0.5f;
    return { static_cast<float> (area.getX()), top + fontHeight * static_cast<float> (index),
             static_cast<float> (area.getWidth()), fontHeight };
}

MessageLayout layoutMessage (const juce::String& message, const juce::Font& font, juce::Rectangle<int> band,
                             juce::Rectangle<int> room)
{
    const float full = font.getHeight();
    const auto linesAt = [&] (float height, int width) {
        return wrapMessageLines (message, font.withHeight (height), static_cast<float> (width));
    };

    if (auto lines = linesAt (full, band.getWidth()); lines.size() <= linesThatFit (band.getHeight(), full))
        return { band, full, lines };

    // Rounded because the float quotient may fall just under 5; steps 0 to 5 then try 100% down to
    // 75%.
    const int steps = static_cast<int> (std::round ((1.0f - smallestScale) / scaleStep));
    for (int step = 0; step <= steps; ++step)
    {
        const float height = full * (1.0f - scaleStep * static_cast<float> (step));
        if (auto lines = linesAt (height, room.getWidth()); lines.size() <= linesThatFit (room.getHeight(), height))
            return { room, height, lines };
    }

    // Cut in the middle: the first lines, and the last paragraph when it leaves them room.
    const float height = full * smallestScale;
    const auto smallFont = font.withHeight (height);
    const auto width = static_cast<float> (room.getWidth());
    const auto lines = wrapMessageLines (message, smallFont, width);
    // At least one line, even in a room lower than the font, so the ellipsis below has a line to
    // go on.
    const int capacity = juce::jmax (1, linesThatFit (room.getHeight(), height));
    const auto paragraphs = juce::StringArray::fromLines (message);
    const auto ending = paragraphs.size() > 1 ? wrapMessageLines (paragraphs[paragraphs.size() - 1], smallFont, width)
                                              : juce::StringArray();
    // With a capacity of 5, an ending of two lines is kept after three first lines; an ending of
    // three is dropped and five first lines are shown. The tail never exceeds half, so at least
    // one first line remains.
    const int tail = ending.size() <= capacity / 2 ? ending.size() : 0;

    MessageLayout layout { room, height, {}, true };
    for (int i = 0; i < capacity - tail; ++i)
        layout.lines.add (lines[i]);
    layout.lines.set (layout.lines.size() - 1, withEllipsis (layout.lines[layout.lines.size() - 1], smallFont, width));
    layout.lines.addArray (ending, 0, tail);
    return layout;
}
}
