// The front panel's look-and-feel: its colours, menu items, tooltip placement and tip
// background, and the cursor over each kind of control.

#include "gui/lookandfeel/Zen_LookAndFeel.h"
#include "gui/product/Zen_Display.h"
#include "gui/product/Zen_Knob.h"
#include "gui/product/Zen_Slider.h"
#include "gui/widgets/MacroDraggable.h"
#include "model/parameters/MacroProcessorParameter.h"
#include "testkit/ParameterLayoutHost.h"
#include "tests/support/FrameStrips.h"
#include "tests/support/Pixels.h"

#include <gtest/gtest.h>

using tessel::test::argb;
using tessel::test::drawInto;
using tessel::test::numberedStrip;
using tessel::test::pixel;

// Reads each colour back by its id from a freshly built look-and-feel, so the table holds before
// any control or default look-and-feel is involved. All entries are opaque (alpha 0xff).
TEST (Zen_LookAndFeel, ColourTable)
{
    Zen_LookAndFeel lookAndFeel;
    // The ids come from enums of several component classes. Storing them as int lets one table
    // hold them all, because findColour takes a plain int.
    const std::pair<int, juce::uint32> expected[] = {
        { juce::PopupMenu::backgroundColourId, 0xff2b2929 },
        { juce::PopupMenu::textColourId, 0xfff8ee9b },
        { juce::PopupMenu::headerTextColourId, 0xfffbf5cb },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xff676666 },
        { juce::PopupMenu::highlightedTextColourId, 0xff48f0ef },
        { juce::Label::textColourId, 0xff48f0ef },
        { juce::Label::backgroundColourId, 0xff2b2929 },
        { juce::TextButton::textColourOffId, 0xff48f0ef },
        { juce::TextButton::textColourOnId, 0xff48f0ef },
        { juce::TextButton::buttonColourId, 0xff2b2929 },
        { juce::TextButton::buttonOnColourId, 0xff676666 },
        { juce::TooltipWindow::backgroundColourId, 0xff363333 },
        { juce::TooltipWindow::textColourId, 0xffe9e2d7 },
        { juce::TooltipWindow::outlineColourId, 0xff808080 },
        { juce::Label::backgroundWhenEditingColourId, 0xffe9e2d7 },
        { juce::Label::outlineWhenEditingColourId, 0xff808080 },
        { juce::Label::textWhenEditingColourId, 0xff363333 },
    };
    // The failure message prints the id in hex, since the loop gives every mismatch the same
    // source line.
    for (const auto& [id, colour] : expected)
        EXPECT_EQ (argb (lookAndFeel.findColour (id)), argb (colour)) << "colour id 0x" << std::hex << id;

    // The colour scheme is stored apart from the id table, so setting the ids alone would not
    // change it and it needs its own check.
    EXPECT_EQ (argb (lookAndFeel.getCurrentColourScheme().getUIColour (juce::LookAndFeel_V4::ColourScheme::widgetBackground)),
               argb (0xff2b2929));
    // One and two steps of the framework's default brightening.
    EXPECT_EQ (argb (juce::Colour (0xfff8ee9b).brighter().brighter()), argb (0xfffbf5cb));
    // The default step maps a channel c to 255 - (255 - c) / 1.4, truncated. Red 0x2b is 43, and
    // 255 - 212 / 1.4 = 103.57 gives 103, which is 0x67. The highlight colours therefore have to
    // change together with the background.
    EXPECT_EQ (argb (juce::Colour (0xff2b2929).brighter()), argb (0xff676666));
}

TEST (Zen_LookAndFeel, MenuItemTickIsACyanDotAndInactiveShapesAreFaint)
{
    Zen_LookAndFeel lookAndFeel;
    // Draws one row that is neither a separator nor highlighted. Text, shortcut, icon and text
    // colour are left empty, so the pixels read below come from the tick or the arrow alone.
    const auto item = [&] (bool active, bool ticked, bool subMenu) {
        return drawInto (200, 30, [&] (juce::Graphics& g) {
            lookAndFeel.drawPopupMenuItem (g, { 0, 0, 200, 30 }, false, active, false, ticked, subMenu, {}, {}, nullptr, nullptr);
        });
    };

    // Icon box: the left 28-pixel square, inset by (int) (28 / 2.5) = 11: a 6-pixel dot at 12..17.
    const auto ticked = item (true, true, false);
    EXPECT_EQ (pixel (ticked, 14, 14), argb (0xff48f0ef));
    // A circle of radius 3 around (15, 15) barely reaches this corner pixel, whose nearest point
    // is 2.83 from the centre. A filled square would give the full 255.
    EXPECT_LT (ticked.getPixelAt (12, 12).getAlpha(), 200);   // a circle, not a square

    // The sub-menu arrow sits in a strip of 0.6 x the font's ascent at the right of the row.
    const auto arrow = item (true, false, true);
    const auto faintArrow = item (false, false, true);
    int strongest = 0, strongestFaint = 0;
    // Scans the middle row of the 30-pixel item and keeps the highest alpha, so the check depends
    // neither on the arrow's exact column, which follows the font, nor on its antialiased edges.
    for (int x = 170; x < 199; ++x)
    {
        strongest = std::max (strongest, int (arrow.getPixelAt (x, 15).getAlpha()));
        strongestFaint = std::max (strongestFaint, int (faintArrow.getPixelAt (x, 15).getAlpha()));
    }
    EXPECT_EQ (strongest, 255);
    // An inactive arrow has 0.3 of full opacity: 0.3 x 255 = 76.5, hence 77 with one step of
    // rounding allowed.
    EXPECT_NEAR (strongestFaint, 77, 1);
}

// Covers the placement rule in each half of the area, then the two cases where the area's edges
// override it.
TEST (Zen_LookAndFeel, TooltipBoxOpensAwayFromTheCentreAndStaysInside)
{
    Zen_LookAndFeel lookAndFeel;
    const juce::Rectangle<int> area (0, 0, 1000, 600);
    const juce::String tip ("Cutoff");
    // The text width is measured here rather than written as a number, because it depends on the
    // fonts of the machine. It is rounded up before the fixed 30 pixels are added.
    const int w = int (std::ceil (juce::Font (28.5f).getStringWidthFloat (tip))) + 30;

    struct Case { juce::Point<int> mouse; int x, y; };
    // The area's centre is (500, 300). Below the mouse the gap is 6 pixels; above it the box
    // starts 57 + 6 = 63 pixels higher, so a mouse at y = 500 gives 437. At y = -50 the rule gives
    // -44, which is moved to 0.
    const Case cases[] = {
        { { 100, 100 }, 124, 106 },            // upper left: right of and below the mouse
        { { 800, 100 }, 800 - 12 - w, 106 },   // right half: right edge 12 pixels left of the mouse
        { { 100, 500 }, 124, 500 - 63 },       // lower half: above the mouse
        { { 990, 590 }, 990 - 12 - w, 590 - 63 },
        { { 100, -50 }, 124, 0 },               // kept inside the area
    };
    for (const auto& c : cases)
    {
        const auto box = lookAndFeel.getTooltipBounds (tip, c.mouse, area);
        EXPECT_EQ (box, juce::Rectangle<int> (c.x, c.y, w, 57)) << c.mouse.toString();
    }

    // Wider than the area: clipped to its width, from its left edge.
    const auto wide = lookAndFeel.getTooltipBounds (juce::String::repeatedString ("wide ", 80), { 100, 100 }, { 50, 0, 300, 600 });
    EXPECT_EQ (wide.getX(), 50);
    EXPECT_EQ (wide.getWidth(), 300);
    EXPECT_EQ (lookAndFeel.getTipHeight(), 57);
}

// The colours are looked up through the default look-and-feel, not through the object being
// called, so the test has to install its own as the default first.
TEST (Zen_LookAndFeel, TipBackgroundUsesTheDefaultLookAndFeelsTooltipColours)
{
    Zen_LookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    const auto image = drawInto (100, 40, [&] (juce::Graphics& g) {
        lookAndFeel.drawTipBackground (g, { 0.0f, 0.0f, 100.0f, 40.0f }, 1.0f);
    });
    // The default is shared by the whole process and this object lives on the stack, so it is
    // taken out before the object goes and before later tests run. The checks need only the
    // finished image.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    EXPECT_EQ (pixel (image, 50, 20), argb (0xff363333));
    EXPECT_EQ (pixel (image, 50, 0), argb (0xff808080));   // a 2-pixel outline centred on the edge
    // Half of the outline falls outside the image, so it covers row 0 alone and the fill starts at
    // row 1.
    EXPECT_EQ (pixel (image, 50, 1), argb (0xff363333));
}

TEST (Zen_LookAndFeel, PointingHandOverButtonsDisplaysAndMacroHandlesOnly)
{
    tessel::ParameterLayoutHost host;
    Zen_LookAndFeel lookAndFeel;
    juce::Component panel;
    // The controls get this look-and-feel by inheritance from their parent, so none of them has to
    // be given it directly.
    panel.setLookAndFeel (&lookAndFeel);
    // A crosshair differs from both the hand and the normal arrow, so a cursor taken from the
    // parent cannot be mistaken for either.
    panel.setMouseCursor (juce::MouseCursor::CrosshairCursor);

    juce::TextButton button;
    Zen_Display choice (numberedStrip (85, 62, 9), "FilterType", host.state);
    Zen_GUI_Helpers::Velocity_Dest_Display destination (host.state);
    Zen_GUI_Helpers::Zen_Macro_Display macroDisplay (host.state, host.get<tessel::MacroProcessorParameter> ("macro1"),
                                                     nullptr, numberedStrip (71, 27, 33));
    tessel::gui::MacroDraggable macroHandle;
    Zen_Knob knob ("FilterFreq", host.state);
    juce::Component plain;
    // With ParentCursor the lookup walks up to the panel. Without it the component's own cursor
    // would be the answer and nothing would be shown about inheritance.
    knob.setMouseCursor (juce::MouseCursor::ParentCursor);
    plain.setMouseCursor (juce::MouseCursor::ParentCursor);

    const juce::MouseCursor hand (juce::MouseCursor::PointingHandCursor), parents (juce::MouseCursor::CrosshairCursor);
    const std::pair<juce::Component*, const juce::MouseCursor*> cases[] = {
        { &button, &hand }, { &choice, &hand }, { &destination, &hand }, { &macroDisplay, &hand },
        { &macroHandle, &hand }, { &knob, &parents }, { &plain, &parents },
    };
    for (const auto& [control, expected] : cases)
    {
        // The control must be a child of the panel before the query, because both its
        // look-and-feel and its parent's cursor are found through that link.
        panel.addAndMakeVisible (*control);
        // What the framework asks when the mouse enters the control.
        EXPECT_EQ (control->getLookAndFeel().getMouseCursorFor (*control), *expected)
            << typeid (*control).name();
    }
    panel.setLookAndFeel (nullptr);
}
