// The toolkit's image-driven controls: which frame a film strip shows, how a display steps
// by clicks and drags, how a two-state strip splits, icon recolouring, and what each draws
// without its image.

#include "gui/widgets/Display.h"
#include "gui/widgets/DrawableButton.h"
#include "gui/widgets/FilmStripImage.h"
#include "gui/widgets/ImageButton.h"
#include "tests/support/MouseEvents.h"

#include <gtest/gtest.h>

using namespace tessel::gui;
using tessel::test::mouseAt;

namespace
{
// Checks image-driven controls without a window, by calling mouse handlers directly with made-up
// events and by reading pixels from snapshots of what they paint. This helper stacks frames
// vertically and gives each a grey level equal to its index, so the red value of a painted pixel
// tells which frame was shown. The level is stored in eight bits, so frame numbers stay distinct
// only up to 256 frames. Values are set without notification, so the checks rest on the control's
// state and painting alone.
juce::Image stripOf (int w, int h, int frames)
{
    juce::Image strip (juce::Image::ARGB, w, h * frames, true);
    for (int f = 0; f < frames; ++f)   // frame f filled with a grey level of f
        strip.clear ({ 0, f * h, w, h }, juce::Colour ((juce::uint8) f, (juce::uint8) f, (juce::uint8) f));
    return strip;
}
}

TEST (FilmStripImage, RoundsTheProportionToAFrameAndInvertsFromTheOtherEnd)
{
    FilmStripImage strip (stripOf (4, 3, 127), 127);
    strip.setRange (0.0, 1.0);
    struct Case { double value; bool inverted; int frame; };
    // With 127 frames the last index is 126, so 0.5 gives 63 from either end. 0.504 gives 63.504,
    // which rounds to 64 where truncation would give 63.
    for (const auto& c : { Case { 0.5, false, 63 }, Case { 0.5, true, 63 }, Case { 1.0, false, 126 },
                           Case { 1.0, true, 0 }, Case { 0.0, false, 0 }, Case { 0.504, false, 64 } })
    {
        strip.inverted = c.inverted;
        strip.setValue (c.value, juce::dontSendNotification);
        EXPECT_EQ (strip.getCurrentFrame(), c.frame) << c.value << (c.inverted ? " inverted" : "");
    }
    // Frames are 3 pixels high, so frame 126 starts at 126 * 3 = 378.
    EXPECT_EQ (strip.getFrameSource (126), juce::Rectangle<int> (0, 378, 4, 3));

    // The last argument selects the sideways layout: 30 / 6 makes each frame 5 wide, so frame 2
    // starts at x = 10.
    FilmStripImage sideways (juce::Image (juce::Image::ARGB, 30, 5, true), 6, true);   // 6 frames of 5 x 5 side by side
    EXPECT_EQ (sideways.getFrameSource (2), juce::Rectangle<int> (10, 0, 5, 5));
}

TEST (FilmStripImage, PaintsTheFrameOfTheValueAndABarWithoutAStrip)
{
    FilmStripImage strip (stripOf (4, 3, 127), 127);
    strip.setBounds (0, 0, 4, 3);
    // Taking the maximum from the control keeps this check independent of its default range; the
    // top value must show the last frame, whose grey is 126.
    strip.setValue (strip.getMaximum(), juce::dontSendNotification);
    EXPECT_EQ (tessel::test::snapshotOf (strip).getPixelAt (1, 1).getRed(), 126);

    FilmStripImage bare ({}, 127);
    bare.setSliderStyle (juce::Slider::LinearVertical);
    bare.setBounds (0, 0, 20, 100);
    // At half the maximum the bar fills the lower part of the 100 pixel height, so y = 90 lies
    // inside it and y = 10 above it.
    bare.setValue (bare.getMaximum() * 0.5, juce::dontSendNotification);
    const auto image = tessel::test::snapshotOf (bare);
    EXPECT_EQ (image.getPixelAt (10, 90).getRed(), 0xfe);   // the value bar, lit below the middle
    EXPECT_NE (image.getPixelAt (10, 10).getRed(), 0xfe);
}

TEST (Display, ClickModeStepsByHalfAndDragModeTenPixelsPerStep)
{
    Display display;
    display.setRange (0.0, 10.0, 1.0);
    display.setBounds (0, 0, 80, 40);
    display.dragEnabled = false;

    struct Case { double from; float y; double to; };
    // The display is 40 high, so a click at y = 5 is in the upper half and steps up, and one at y
    // = 30 steps down. At 10 and at 0 the value stays at the end of the range instead of passing
    // it or wrapping.
    for (const auto& c : { Case { 5, 5.0f, 6 }, Case { 5, 30.0f, 4 }, Case { 10, 5.0f, 10 }, Case { 0, 30.0f, 0 } })
    {
        display.setValue (c.from, juce::dontSendNotification);
        display.mouseDown (mouseAt (display, { 40.0f, c.y }));
        display.mouseUp (mouseAt (display, { 40.0f, c.y }));
        EXPECT_EQ (display.getValue(), c.to) << c.from << " clicked at " << c.y;
    }

    display.dragEnabled = true;
    display.setValue (3, juce::dontSendNotification);
    // The press is in the lower half, where click mode would step down. Moving from y = 30 to y =
    // 5 is 25 pixels upwards, or 2.5 steps.
    display.mouseDown (mouseAt (display, { 40.0f, 30.0f }));
    display.mouseDrag (mouseAt (display, { 40.0f, 5.0f }));
    EXPECT_EQ (display.getValue(), 5.0);      // 3 + 2.5, truncated
    // The release is in the upper half, so a click step here would show up as 6.
    display.mouseUp (mouseAt (display, { 40.0f, 5.0f }));
    EXPECT_EQ (display.getValue(), 5.0);      // a drag's release does not step

    // With dragging off, this click in the upper half would take 5 to 6; the flag must keep it at
    // 5.
    display.clickStepDisabled = true;
    display.dragEnabled = false;
    display.mouseDown (mouseAt (display, { 40.0f, 5.0f }));
    display.mouseUp (mouseAt (display, { 40.0f, 5.0f }));
    EXPECT_EQ (display.getValue(), 5.0);
}

TEST (ImageButton, SplitsATwoStateStripIntoNormalAndDownHalves)
{
    // An odd height shows how the split rounds: 61 / 2 gives 30 rows for each half, and row 60 is
    // left over.
    juce::Image strip (juce::Image::ARGB, 100, 61, true);
    strip.clear ({ 0, 0, 100, 30 }, juce::Colours::red);
    strip.clear ({ 0, 30, 100, 30 }, juce::Colours::blue);
    strip.clear ({ 0, 60, 100, 1 }, juce::Colours::green);   // the odd last row belongs to neither

    ImageButton button (strip);
    EXPECT_EQ (button.getNormalImage().getBounds(), juce::Rectangle<int> (0, 0, 100, 30));
    EXPECT_EQ (button.getNormalImage().getPixelAt (5, 29), juce::Colours::red);
    EXPECT_EQ (button.getDownImage().getPixelAt (5, 0), juce::Colours::blue);
    // Row 29 of the down image is row 59 of the strip. Green here would mean that the half had
    // taken in the leftover row.
    EXPECT_EQ (button.getDownImage().getPixelAt (5, 29), juce::Colours::blue);

    button.setBounds (0, 0, 100, 30);
    button.setClickingTogglesState (true);
    EXPECT_EQ (tessel::test::snapshotOf (button).getPixelAt (50, 15), juce::Colours::red);
    // The toggle state alone, with no mouse press, must select the down image.
    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (tessel::test::snapshotOf (button).getPixelAt (50, 15), juce::Colours::blue);

    // Without images the button still shows its state.
    ImageButton bare (juce::Image {});
    bare.setBounds (0, 0, 60, 20);
    const auto off = tessel::test::snapshotOf (bare);
    bare.setToggleState (true, juce::dontSendNotification);
    const auto on = tessel::test::snapshotOf (bare);
    EXPECT_NE (on.getPixelAt (6, 4), off.getPixelAt (6, 4));
    // The inequality above would also hold if only the toggled state drew something, so the
    // untoggled state must be shown to paint too.
    EXPECT_TRUE (off.getPixelAt (6, 4).isOpaque());
}

TEST (DrawableButton, RecoloursOnlyTheIconsBlack)
{
    // The left half is black and the right half green, so one pixel from each tells whether a
    // colour was replaced or kept.
    const juce::String svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10">
        <rect x="0" y="0" width="10" height="10" fill="#000000"/><rect x="10" y="0" width="10" height="10" fill="#00ff00"/></svg>)";
    DrawableButton button (svg.toRawUTF8(), svg.getNumBytesAsUTF8(), juce::Colours::red, juce::Colours::yellow, juce::Colours::blue);
    // Without an indent the 20 x 10 icon fills the button exactly, which puts x = 4 in the black
    // rectangle and x = 15 in the green one.
    button.setEdgeIndent (0);
    button.setBounds (0, 0, 20, 10);
    auto image = tessel::test::snapshotOf (button);
    EXPECT_EQ (image.getPixelAt (4, 5), juce::Colours::blue);          // normal: black became the normal colour
    EXPECT_EQ (image.getPixelAt (15, 5), juce::Colour (0xff00ff00));   // other colours stay

    // The icon already shows blue where it was black, so a second change works only if the button
    // still knows which parts were black originally.
    button.setColours (juce::Colours::white, juce::Colours::yellow, juce::Colours::cyan);
    image = tessel::test::snapshotOf (button);
    EXPECT_EQ (image.getPixelAt (4, 5), juce::Colours::cyan);
    EXPECT_EQ (image.getPixelAt (15, 5), juce::Colour (0xff00ff00));
}
