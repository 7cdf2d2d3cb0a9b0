#include "gui/lookandfeel/MessageLines.h"

namespace tessel::gui
{
juce::StringArray breakLongWordsAtSeparators (const juce::String& message, const juce::Font& font, float width,
                                              int maximumLines)
{
    // A little under the width, for the rounding of glyph positions when the lines are laid.
    const float room = width - 1.0f;
    const auto fits = [&font, room] (const juce::String& text) { return font.getStringWidthFloat (text) <= room; };

    const auto paragraphs = juce::StringArray::fromLines (message);
    bool tooWide = false;
    for (const auto& paragraph : paragraphs)
        for (const auto& word : juce::StringArray::fromTokens (paragraph, " ", {}))
            tooWide = tooWide || ! fits (word);
    if (! tooWide)
        return {};

    juce::StringArray lines;
    for (const auto& paragraph : paragraphs)
    {
        juce::String line;
        for (auto word : juce::StringArray::fromTokens (paragraph, " ", {}))
        {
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
        lines.add (line);
    }
    lines.removeRange (maximumLines, lines.size());
    return lines;
}
}
