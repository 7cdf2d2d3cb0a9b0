// The browser's icons: drawn on first use into the centred half of their squares.

#include "browser/BrowserIcons.h"

#include <gtest/gtest.h>

TEST (BrowserIcons, AreDrawnIntoTheCentredHalf)
{
    tessel::upb::BrowserIcons icons;
    const int sides[] = { 50, 50, 50, 50, 75 };
    for (int i = 0; i < tessel::upb::numBrowserIcons; ++i)
    {
        SCOPED_TRACE (i);
        const auto& icon = icons.get (i);
        ASSERT_TRUE (icon.isValid());
        EXPECT_EQ (icon.getWidth(), sides[i]);
        EXPECT_EQ (icon.getHeight(), sides[i]);
        EXPECT_EQ (icon.getFormat(), juce::Image::ARGB);

        // Drawn somewhere, but nothing in the quarter margin on any edge.
        const int margin = sides[i] / 4;
        bool drawn = false, outside = false;
        for (int y = 0; y < sides[i]; ++y)
            for (int x = 0; x < sides[i]; ++x)
            {
                const bool opaque = icon.getPixelAt (x, y).getAlpha() > 0;
                const bool inside = x >= margin - 1 && x <= sides[i] - margin && y >= margin - 1 && y <= sides[i] - margin;
                drawn = drawn || (opaque && inside);
                outside = outside || (opaque && ! inside);
            }
        EXPECT_TRUE (drawn);
        EXPECT_FALSE (outside);
    }
    // A second request gives the image already drawn.
    EXPECT_EQ (icons.get (4).getPixelData(), icons.get (4).getPixelData());
}
