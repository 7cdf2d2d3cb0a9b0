// The skin's captions read at the editor's start size: the editor opens 1560 pixels wide over
// the 2600-pixel design, so every image is shown at 0.6 of the size it is drawn at. The
// capitals of a caption are measured on the image the generator draws (the rows its ink
// covers) and scaled to the start size; a musician needs them about 7 pixels tall.

#include "testkit/ParameterLayoutHost.h"
#include "tools/skingen/SkinEntries.h"
#include "tools/skingen/SkinStyle.h"

#include <gtest/gtest.h>

namespace
{
constexpr double startSizeRatio = 1560.0 / 2600.0;
constexpr double legibleCapitals = 7.0;   // start-size pixels

// The runs of consecutive image rows inside the area that hold at least one inked pixel.
std::vector<juce::Range<int>> inkedRowRuns (const juce::Image& image, juce::Rectangle<int> area,
                                            const std::function<bool (juce::Colour)>& isInk)
{
    area = area.getIntersection (image.getBounds());
    std::vector<juce::Range<int>> runs;
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        bool inked = false;
        for (int x = area.getX(); x < area.getRight() && ! inked; ++x)
            inked = isInk (image.getPixelAt (x, y));
        if (! inked)
            continue;
        if (! runs.empty() && runs.back().getEnd() == y)
            runs.back().setEnd (y + 1);
        else
            runs.push_back ({ y, y + 1 });
    }
    return runs;
}

class SkinCaptions : public ::testing::Test
{
protected:
    void TearDown() override { tessel::skin::releaseFonts(); }
};
}

TEST_F (SkinCaptions, EveryFrontPanelCaptionReadsAtTheStartSize)
{
    tessel::skin::Entries entries;
    tessel::skin::addFrontPanelBackground (entries);
    ASSERT_EQ (entries.size(), 1u);
    const auto& background = entries.front().image;

    // Pale caption ink on the dark panel: brighter than halfway to the dimmer caption colour.
    const auto isInk = [] (juce::Colour c) { return c.getGreen() > 0x62; };

    const auto captions = tessel::skin::frontPanelCaptions();
    ASSERT_FALSE (captions.empty());
    for (const auto& caption : captions)
    {
        SCOPED_TRACE (caption.text);
        // The text may stand a little out of its box; nothing else is painted this close.
        const auto runs = inkedRowRuns (background, caption.area.expanded (0.0f, 6.0f).toNearestInt(), isInk);
        ASSERT_EQ (runs.size(), 1u) << "one line of text in the caption's place";
        EXPECT_GE (runs.front().getLength() * startSizeRatio, legibleCapitals);
    }
}

TEST_F (SkinCaptions, TheBottomLineOfEveryDisplayFrameReadsAtTheStartSize)
{
    // SEMITONES under the bend range, the wave names under the symbols, the second line of
    // two-line choices and the macro's link count are the smallest texts on the screens.
    tessel::ParameterLayoutHost parameters;
    tessel::skin::Entries entries;
    tessel::skin::addDisplays (entries, parameters);

    // The glyphs' own orange, not the halo or the menu mark around them.
    const auto isInk = [] (juce::Colour c) { return c.getRed() > 165 && c.getBlue() < 60; };

    for (const auto& entry : entries)
    {
        const int frameHeight = entry.image.getHeight() / entry.frames;
        for (int frame = 0; frame < entry.frames; ++frame)
        {
            SCOPED_TRACE (entry.name + " frame " + juce::String (frame));
            const auto runs = inkedRowRuns (entry.image, { 0, frame * frameHeight, entry.image.getWidth(), frameHeight }, isInk);
            if (entry.name.endsWith ("_macro.png") && frame == 0)
                continue;   // "0 LINKS" is dimmed below the ink's orange; its text is drawn as every other frame's
            ASSERT_FALSE (runs.empty());
            EXPECT_GE (runs.back().getLength() * startSizeRatio, legibleCapitals);
        }
    }
}
