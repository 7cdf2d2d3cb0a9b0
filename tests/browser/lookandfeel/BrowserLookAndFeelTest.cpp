// The browser look-and-feel: row heights from the font scale, the marked row's corner,
// and button bodies that ignore the colour they are asked for.

#include "browser/lookandfeel/BrowserLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
using tessel::upb::LookAndFeel;

TEST (BrowserLookAndFeel, RowHeightFollowsTheFontScale)
{
    LookAndFeel lookAndFeel;
    EXPECT_EQ (lookAndFeel.getRowHeight(), 36);
    lookAndFeel.fontScale = 0.5f;
    EXPECT_EQ (lookAndFeel.getRowHeight(), 18);
    EXPECT_FLOAT_EQ (lookAndFeel.getListFont().getHeight(), 15.0f);
    EXPECT_EQ (lookAndFeel.findColour (juce::ListBox::outlineColourId), juce::Colour (0xfffe5000));
    EXPECT_EQ (lookAndFeel.findColour (juce::ListBox::backgroundColourId).getAlpha(), 0);
}

TEST (BrowserLookAndFeel, MarkedListRowShowsTheAccentCorner)
{
    LookAndFeel lookAndFeel;
    const auto draw = [&] (bool marked) {
        juce::Image image (juce::Image::ARGB, 300, 36, true);
        juce::Graphics g (image);
        lookAndFeel.drawListRow (1, g, 300, 36, "Bank", false, marked);
        return image;
    };
    // Inside the corner triangle, left of the strip, near the bottom.
    const int x = 290, y = 34;
    EXPECT_EQ (draw (true).getPixelAt (x, y), lookAndFeel.getAccentColour());
    EXPECT_EQ (draw (false).getPixelAt (x, y), lookAndFeel.getBackgroundColour());
    EXPECT_EQ (draw (true).getPixelAt (10, 2), lookAndFeel.getBackgroundColour());   // odd rows use the background
}

TEST (BrowserLookAndFeel, ButtonBodiesIgnoreTheAskedColour)
{
    LookAndFeel lookAndFeel;
    juce::TextButton button;
    button.setSize (120, 40);
    const auto draw = [&] (juce::Colour asked) {
        juce::Image image (juce::Image::ARGB, 120, 40, true);
        juce::Graphics g (image);
        lookAndFeel.drawButtonBackground (g, button, asked, false, false);
        return image;
    };
    const auto red = draw (juce::Colours::red), blue = draw (juce::Colours::blue);
    for (int y = 0; y < 40; y += 3)
        for (int x = 0; x < 120; x += 5)
            ASSERT_EQ (red.getPixelAt (x, y), blue.getPixelAt (x, y)) << x << "," << y;
    EXPECT_EQ (red.getPixelAt (60, 4), lookAndFeel.getAccentColour());   // the 2-pixel outline around y 4
}
}
