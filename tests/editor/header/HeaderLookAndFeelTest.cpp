// The header's look-and-feel: its colours, framed buttons, menu items and number boxes.

#include "editor/header/HeaderComponent_LookAndFeel.h"
#include "tests/support/Pixels.h"

#include <gtest/gtest.h>

using tessel::gui::HeaderComponent_LookAndFeel;
using tessel::test::argb;
using tessel::test::drawInto;
using tessel::test::pixel;

TEST (HeaderLookAndFeel, ColoursAndFonts)
{
    // A fresh look-and-feel answers for all of these on its own, since no colour is set here
    // first.
    HeaderComponent_LookAndFeel lookAndFeel;
    const std::pair<int, juce::uint32> expected[] = {
        { juce::Slider::thumbColourId, 0xffe8e2d8 },
        { juce::DrawableButton::backgroundOnColourId, 0x00ffffff },
        { juce::Slider::textBoxTextColourId, 0xffe8e2d8 },
        { juce::ComboBox::backgroundColourId, 0xff272727 },
        { juce::PopupMenu::backgroundColourId, 0xff272727 },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xff3e3e3e },
        { juce::PopupMenu::textColourId, 0xffe8e2d8 },   // from the colour scheme
        { juce::ResizableWindow::backgroundColourId, 0xff2b2b2b },
    };
    // Both sides pass through argb, so a mismatch prints as colours, and the id is printed in hex
    // to match the ids in JUCE's headers.
    for (const auto& [id, colour] : expected)
        EXPECT_EQ (argb (lookAndFeel.findColour (id)), argb (colour)) << "colour id 0x" << std::hex << id;
    // The two menu greys follow from the window background: each channel 0x2b is 43, and 43 / 1.1
    // gives 39, or 0x27. Brighter works on the distance to white: 255 - 212 / 1.1 gives 62, or
    // 0x3e. Whoever changes the background has to change both greys with it.
    EXPECT_EQ (argb (juce::Colour (0xff2b2b2b).darker (0.1f)), argb (0xff272727));
    EXPECT_EQ (argb (juce::Colour (0xff2b2b2b).brighter (0.1f)), argb (0xff3e3e3e));

    juce::TextButton button;
    juce::Label label;
    label.setSize (100, 40);
    // The expected heights belong to the sizes given here: 24 goes with a button height of 30, and
    // 26 with the label's 40. The menu font takes no size and stays at 25.
    EXPECT_EQ (lookAndFeel.getTextButtonFont (button, 30).getTypefaceName(), "Sintony");
    EXPECT_FLOAT_EQ (lookAndFeel.getTextButtonFont (button, 30).getHeight(), 24.0f);
    EXPECT_FLOAT_EQ (lookAndFeel.getLabelFont (label).getHeight(), 26.0f);
    EXPECT_EQ (lookAndFeel.getPopupMenuFont().getTypefaceName(), "Sintony");
    EXPECT_FLOAT_EQ (lookAndFeel.getPopupMenuFont().getHeight(), 25.0f);
}

TEST (HeaderLookAndFeel, ButtonsShowAThinFrameOnlyWhenActive)
{
    HeaderComponent_LookAndFeel lookAndFeel;
    juce::TextButton button;
    button.setSize (60, 30);
    // Hover and press are arguments of the draw call, while the toggle state is read from the
    // button itself, so the loop below sets that one separately. The red background passed in must
    // not show up.
    const auto draw = [&] (bool highlighted, bool down) {
        return drawInto (60, 30, [&] (juce::Graphics& g) {
            lookAndFeel.drawButtonBackground (g, button, juce::Colours::red, highlighted, down);
        });
    };

    // With no state active the button leaves the whole image transparent, red background included,
    // so every pixel is checked and not just the frame's place.
    const auto idle = draw (false, false);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x)
            ASSERT_EQ (pixel (idle, x, y).value, 0u);

    // Each case switches on exactly one of the three states, which proves that any one of them is
    // enough for the frame.
    for (const auto& [highlighted, down, on] : { std::tuple { true, false, false }, { false, true, false }, { false, false, true } })
    {
        button.setToggleState (on, juce::dontSendNotification);
        const auto framed = draw (highlighted, down);
        // The frame lies 3 pixels in from each edge: column 3 on the left, 60 - 1 - 3 = 56 on the
        // right, row 3 at the top and 30 - 1 - 3 = 26 at the bottom. Columns 2 and 4 stay empty,
        // so the line is one pixel wide.
        EXPECT_EQ (pixel (framed, 3, 15), argb (0xffffffff));
        EXPECT_EQ (pixel (framed, 56, 15), argb (0xffffffff));
        EXPECT_EQ (pixel (framed, 30, 3), argb (0xffffffff));
        EXPECT_EQ (pixel (framed, 30, 26), argb (0xffffffff));
        EXPECT_EQ (pixel (framed, 2, 15).value, 0u);
        EXPECT_EQ (pixel (framed, 4, 15).value, 0u);
    }
}

TEST (HeaderLookAndFeel, MenuItemHighlightAndTick)
{
    HeaderComponent_LookAndFeel lookAndFeel;
    // Highlighted rows are filled even when inactive; the tick is an orange-yellow dot.
    const auto row = drawInto (200, 30, [&] (juce::Graphics& g) {
        // The flags in order are separator, active, highlighted, ticked and submenu: the row is
        // inactive, highlighted and ticked.
        lookAndFeel.drawPopupMenuItem (g, { 0, 0, 200, 30 }, false, false, true, true, false, {}, {}, nullptr, nullptr);
    });
    // A pixel by the corner shows the fill away from the dot, in the highlighted menu background
    // of the first test.
    EXPECT_EQ (pixel (row, 1, 1), argb (0xff3e3e3e));
    EXPECT_EQ (pixel (row, 14, 14), argb (0xffffa500));
}

TEST (HeaderLookAndFeel, NumberBoxArrowsOnlyWhenEnabled)
{
    HeaderComponent_LookAndFeel lookAndFeel;
    juce::Component parent;
    juce::Slider slider;
    slider.setLookAndFeel (&lookAndFeel);
    parent.addAndMakeVisible (slider);
    slider.setBounds (0, 0, 80, 40);
    slider.setRange (-10.0, 10.0);
    slider.setValue (-2.9);

    // Column c = 20 at the right; u = 10 wide arrows from x0 = 65; the up arrow spans y 9..19.
    const auto draw = [&] {
        return drawInto (80, 40, [&] (juce::Graphics& g) {
            lookAndFeel.drawRotarySlider (g, 0, 0, 80, 40, 0.5f, 0.0f, 1.0f, slider);
        });
    };
    const auto enabled = draw();
    // Column 70 is the middle of an arrow 10 wide that starts at 65, and row 23 mirrors row 17 in
    // a box 40 high (17 + 23 = 40).
    EXPECT_EQ (pixel (enabled, 70, 17), argb (0xffe8e2d8));   // up arrow, near its base
    EXPECT_EQ (pixel (enabled, 70, 23), argb (0xffe8e2d8));   // down arrow, near its base

    // Only the parent is disabled. A JUCE component counts as enabled only if its parents are too,
    // so the slider must lose its arrows without being disabled itself.
    parent.setEnabled (false);
    const auto disabled = draw();
    EXPECT_EQ (pixel (disabled, 70, 17).value, 0u);
    EXPECT_EQ (pixel (disabled, 70, 23).value, 0u);
    slider.setLookAndFeel (nullptr);
}
