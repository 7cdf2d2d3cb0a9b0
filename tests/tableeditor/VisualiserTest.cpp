// The stack view: box layout, the alpha of each drawn frame, which frame is highlighted
// with and without a position parameter, and which private table a file goes into.

#include "engine/tables/Wavetable.h"
#include "model/CompressedTreeFile.h"
#include "tableeditor/visualiser/Visualiser.h"
#include "testkit/ParameterLayoutHost.h"
#include "tests/support/Pixels.h"

#include <gtest/gtest.h>

using namespace tessel::tables;

namespace
{
TEST (Visualiser, BoxLayoutAndAlphaSeries)
{
    const auto l = Visualiser::layoutFor (1375, 451);
    // A margin of 20 on every side leaves 1335 by 411, and each size is cut to a whole pixel. The
    // steps fit the 85 gaps between 86 boxes: (1335 - 734) / 85 = 7.07 gives 7, and (411 - 102) /
    // 85 = 3.6 gives 3.
    EXPECT_EQ (l.boxHeight, 102.0f);   // (int) (0.25 * 411)
    EXPECT_EQ (l.boxWidth, 734.0f);    // (int) (0.55 * 1335)
    EXPECT_EQ (l.x0, 20.0f);
    EXPECT_EQ (l.y0, 411.0f + 20.0f - 102.0f);
    EXPECT_EQ (l.dx, 7.0f);
    EXPECT_EQ (l.dy, 3.0f);
    EXPECT_EQ (l.box (85), juce::Rectangle<float> (20.0f + 85 * 7, 329.0f - 85 * 3, 734.0f, 102.0f));

    // Once the margins use up the view, a box size stops at 0 instead of going negative. At 10 by
    // 300 only the width collapses, so only the width is checked there.
    for (auto size : { juce::Point<int> (40, 40), juce::Point<int> (10, 300), juce::Point<int> (0, 0) })
    {
        const auto tiny = Visualiser::layoutFor (size.x, size.y);
        if (size.y <= 40)
        {
            EXPECT_EQ (tiny.box (0), juce::Rectangle<float> (20.0f, 20.0f, 0.0f, 0.0f)) << size.toString();
        }
        EXPECT_EQ (tiny.boxWidth, 0.0f);
    }

    // Every third of the 256 frames is drawn, from 0 to 85 * 3 = 255, so both ends are included.
    EXPECT_EQ (Visualiser::numDrawnFrames, 86);
    EXPECT_EQ (Visualiser::frameAlpha (0), 26);
    // Alpha grows by about 2.6 per drawn frame and is rounded to the nearest integer, so the front
    // box is the faintest and the last one nearly opaque.
    EXPECT_EQ (Visualiser::frameAlpha (1), 28);    // 28.1
    EXPECT_EQ (Visualiser::frameAlpha (40), 129);  // 129.49
    EXPECT_EQ (Visualiser::frameAlpha (85), 246);  // 246.48
}

TEST (Visualiser, HighlightFollowsThePositionParameter)
{
    tessel::ParameterLayoutHost host;
    Visualiser view;
    for (int f = 0; f < 256; f += 3)
        EXPECT_FALSE (view.isHighlighted (f));   // no parameter, no key positions yet

    auto* parameter = host.state.getParameter ("Osc1WavetablePosition");
    view.attachTablePositionParameter (parameter);
    struct Case { int position, frame; };
    // A position between drawn frames highlights the one below it: 254 gives 84 * 3 = 252 and 128
    // gives 42 * 3 = 126.
    for (auto c : { Case { 254, 252 }, Case { 255, 255 }, Case { 0, 0 }, Case { 128, 126 } })
    {
        // The host-side setter takes a value from 0 to 1, hence the conversion. The view follows
        // within the call; no message loop is run before the check.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) c.position));
        EXPECT_EQ (view.getCurrentPosition(), c.position);
        for (int f = 0; f < 256; f += 3)
            EXPECT_EQ (view.isHighlighted (f), f == c.frame) << c.position << " frame " << f;
    }
    // A position of -1 means none, and no frame is highlighted.
    view.setCurrentPosition (-1);
    for (int f = 0; f < 256; f += 3)
        EXPECT_FALSE (view.isHighlighted (f));
}

TEST (Visualiser, WithoutAParameterTheKeyFramesAreHighlighted)
{
    Wavetable source;
    source.addSource (100);
    source.addSource (202);
    Visualiser view;
    view.showTable (0, source.getState());
    EXPECT_EQ (view.getKeyPositions(), (std::vector<int> { 0, 100, 202, 255 }));
    // Key positions are rounded down to a drawn frame as well: 100 shows on 99 and 202 on 201.
    for (int f = 0; f < 256; f += 3)
        EXPECT_EQ (view.isHighlighted (f), f == 0 || f == 99 || f == 201 || f == 255) << f;
    // The view rebuilds its frames from the saved state, so they are compared with a small
    // tolerance. ASSERT stops at the first bad sample instead of reporting up to 256.
    for (int i = 0; i < 256; ++i)
        ASSERT_NEAR (view.getFrame (100)[i], source.getFrameWave (100)[i], 1e-5f);
}

TEST (Visualiser, OnlyAnExactWavetableExtensionReadsAsAWavetable)
{
    Wavetable table;
    table.addSource (64);
    // createTempFile only picks an unused name, so the folder still has to be created there.
    const auto folder = juce::File::createTempFile ("visualiser");
    folder.createDirectory();
    // All three files hold the same wavetable state, so only the name can decide. The upper-case
    // extension counts as an LFO table because the comparison is case-sensitive.
    for (auto [name, lfo] : std::vector<std::pair<const char*, bool>> { { "a.tswv", false }, { "b.TSWV", true }, { "c.tsln", true } })
    {
        const auto file = folder.getChildFile (name);
        ASSERT_TRUE (tessel::saveGzippedValueTree (table.getState(), file));
        Visualiser view;
        view.loadTableFile (file.getFullPathName());
        EXPECT_EQ (view.isShowingLfoTable(), lfo) << name;
        if (! lfo)
        {
            EXPECT_EQ (view.getKeyPositions(), (std::vector<int> { 0, 64, 255 }));
        }
    }
    folder.deleteRecursively();
}

TEST (Visualiser, DrawsTheStackOnItsBackgroundAndTheHighlightInWhite)
{
    Visualiser view;
    view.setSize (400, 200);
    view.showTable (0, Wavetable().getState());
    view.setCurrentPosition (255);   // not followed without a parameter: key frames are white

    const auto image = tessel::test::paintComponent (view);
    // The pixel at 2, 2 lies in the 20-pixel margin, where no box is drawn.
    EXPECT_EQ (tessel::test::argbAt (image, 2, 2), 0xff2b2b2bu);
    // Somewhere on the last drawn frame's box there is a white pixel, and in the front box a tinted one.
    const auto l = view.getLayout();
    // Stops at the first pixel that matches, so it tells whether a colour occurs in a box, not how
    // often.
    const auto hasPixel = [&] (juce::Rectangle<float> box, auto predicate) {
        for (int y = (int) box.getY(); y < (int) box.getBottom(); ++y)
            for (int x = (int) box.getX(); x < (int) box.getRight(); ++x)
                if (predicate (image.getPixelAt (x, y)))
                    return true;
        return false;
    };
    // The threshold of 240 leaves room for white that is blended with the background.
    EXPECT_TRUE (hasPixel (l.box (85), [] (juce::Colour c) { return c.getRed() > 240 && c.getGreen() > 240 && c.getBlue() > 240; }));
    // Box 40 is frame 120, which is not a key frame. The patch at its upper left, from 60, 100, is
    // clear of both highlighted boxes: box 0 starts at y 140 and box 85 at x 105.
    EXPECT_FALSE (hasPixel (l.box (40).withWidth (10.0f).withHeight (30.0f), [] (juce::Colour c) { return c.getRed() > 200; }));
}
}
