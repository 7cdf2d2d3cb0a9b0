// The instrument's switches, buttons, wheels and macro display: the frame each shows for
// its value, how they move their parameters, their MIDI-learn face, and what they draw
// without the skin.

#include "gui/product/Zen_Button.h"
#include "gui/product/Zen_Display.h"
#include "gui/product/Zen_Knob.h"
#include "gui/product/Zen_Slider.h"
#include "gui/product/Zen_Switch.h"
#include "platform/Folders.h"
#include "model/parameters/MacroProcessorParameter.h"
#include "testkit/ParameterLayoutHost.h"
#include "tests/support/FrameStrips.h"
#include "tests/support/MouseClicks.h"
#include "tests/support/MouseEvents.h"
#include "tests/support/Pixels.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

using tessel::test::numberedStrip;

namespace
{
// Each test gets a new fixture and so a new host, which keeps parameter values from carrying over.
// The numbered strips hold a frame's index in its red channel, so frameShown can paint a control
// and read the frame number from one pixel near its corner.
struct ProductControls : testing::Test
{
    tessel::ParameterLayoutHost host;

    static int frameShown (juce::Component& c) { return tessel::test::paintComponent (c).getPixelAt (1, 1).getRed(); }
    // The limits are loose so that antialiased text still counts. The colour 0x48f0ef (72, 240,
    // 239) passes, while the dark backdrop 0x2b2929 fails on green and blue.
    static bool isCyanish (juce::Colour c) { return c.getBlue() > 150 && c.getGreen() > 150 && c.getRed() < 120; }
};
}

TEST_F (ProductControls, SwitchShowsTheFrameOfItsPositionAndJumpsToTheClickedOne)
{
    // "GlideSpread": Off, Mild, Wild.
    Zen_Switch glide (numberedStrip (92, 28, 3), "GlideSpread", host.state);
    // The bounds equal the size of one strip frame, so the frame is painted unscaled and the
    // probed pixel keeps its exact red value.
    glide.setBounds (0, 0, 92, 28);
    EXPECT_EQ (glide.getNumPositions(), 3);
    EXPECT_EQ (glide.getName(), "GlideSpread");

    struct Case { float value; int frame; };
    for (const auto& c : { Case { 0.0f, 0 }, Case { 1.0f, 1 }, Case { 2.0f, 2 } })
    {
        auto& parameter = host.get ("GlideSpread");
        // The host call takes a normalised value, so position 1 of 0..2 is sent as 0.5. The checks
        // follow without running the message loop, so the switch must already show the new
        // position.
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (c.value));
        EXPECT_EQ (glide.getCurrentFrame(), c.frame);
        EXPECT_EQ (frameShown (glide), c.frame) << c.value;
    }

    // The loop leaves the switch at position 2. A third of 92 pixels is about 30.7, so x = 15
    // means position 0: the switch jumps there instead of stepping through 1.
    tessel::test::drag (glide, { 15, 14 }, { 15, 14 }, 1);   // a click on the left third
    EXPECT_TRUE (tessel::test::pumpUntil ([&] { return host.plain ("GlideSpread") == 0.0f; }));

    // The unbound form: positions 0 .. n - 1, one frame each.
    Zen_Switch plain (numberedStrip (20, 10, 4), 4);
    plain.setBounds (0, 0, 20, 10);
    EXPECT_EQ (plain.getMaximum(), 3.0);
    plain.setValue (3.0);
    EXPECT_EQ (frameShown (plain), 3);
}

// A null image takes the place of the strip, so the switch has to draw its own labels and mark the
// current one by colour.
TEST_F (ProductControls, SwitchWithoutItsStripLabelsItsPositionsAndLightsTheCurrentOne)
{
    Zen_Switch ring (juce::Image(), "RingModulation", host.state);   // Off, Half, Full
    ring.setBounds (0, 0, 150, 30);
    auto& parameter = host.get ("RingModulation");
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (1.0f));

    const auto image = tessel::test::paintComponent (ring);
    // Sampled at the far left, clear of the label, to read the plain backdrop.
    EXPECT_EQ (tessel::test::pixel (image, 2, 15), tessel::test::argb (0xff2b2929u));
    // Three positions across 150 pixels give columns 50 wide, so column 1 is x = 50..99. One cyan
    // pixel is enough, because a label's strokes cover only a small part of its column.
    const auto litIn = [&] (int column) {
        for (int x = column * 50; x < column * 50 + 50; ++x)
            for (int y = 0; y < 30; ++y)
                if (isCyanish (image.getPixelAt (x, y)))
                    return true;
        return false;
    };
    EXPECT_FALSE (litIn (0));
    EXPECT_TRUE (litIn (1));
    EXPECT_FALSE (litIn (2));
}

// Checks both directions: clicks reach the parameter, and parameter changes reach the button. Both
// images are null, so none of this relies on artwork.
TEST_F (ProductControls, ButtonTogglesItsParameter)
{
    juce::Component panel;
    Zen_Button chord { juce::Image(), juce::Image() };
    // Attaching also makes the button a visible child of the panel and names it after the
    // parameter, as the next three checks show.
    chord.attachToParameter (&panel, host.state, "ChordMode");
    EXPECT_EQ (chord.getParentComponent(), &panel);
    EXPECT_TRUE (chord.isVisible());
    EXPECT_EQ (chord.getName(), "ChordMode");

    // triggerClick only posts a message, so the parameter changes once the message loop runs. That
    // is why each click is followed by pumpUntil.
    chord.triggerClick();
    EXPECT_TRUE (tessel::test::pumpUntil ([&] { return host.plain ("ChordMode") == 1.0f; }));
    EXPECT_TRUE (chord.getToggleState());
    chord.triggerClick();
    EXPECT_TRUE (tessel::test::pumpUntil ([&] { return host.plain ("ChordMode") == 0.0f; }));

    // The parameter's changes reach the button.
    host.get ("ChordMode").setValueNotifyingHost (1.0f);
    EXPECT_TRUE (tessel::test::pumpUntil ([&] { return chord.getToggleState(); }));
}

TEST_F (ProductControls, PitchBendWheelSpringsBackWhereverTheDragEnds)
{
    Zen_GUI_Helpers::Pitch_Bend_Slider bend (host.state, "PitchBend", numberedStrip (79, 224, 127));
    bend.setBounds (0, 0, 79, 224);
    // Starts from the centre whatever the parameter's default is, and notifies synchronously so
    // the next line can already read the parameter.
    bend.setValue (0.0, juce::sendNotificationSync);
    ASSERT_NEAR (host.plain ("PitchBend"), 0.0f, 1.0f);

    // Each event carries its current position and the position where the button went down. The
    // press and the drag share (40, 112), so the wheel sees one gesture of 92 pixels upwards.
    bend.mouseDown (tessel::test::mouse::event (bend, { 40, 112 }, { 40, 112 }, true, 1, false));
    bend.mouseDrag (tessel::test::mouse::event (bend, { 40, 20 }, { 40, 112 }, true, 1, true));
    // Proves that the drag moved the parameter. Otherwise the return to zero below would pass on a
    // wheel that never left it.
    ASSERT_GT (host.plain ("PitchBend"), 1000.0f);
    EXPECT_GT (frameShown (bend), 63);
    bend.mouseUp (tessel::test::mouse::event (bend, { 300, -400 }, { 40, 112 }, false, 1, true));   // released far outside
    EXPECT_TRUE (tessel::test::pumpUntil ([&] { return std::abs (host.plain ("PitchBend")) < 1.0f; }));
    // The 127 frames are numbered 0 to 126, so 63 is the middle one.
    EXPECT_EQ (frameShown (bend), 63);
}

TEST_F (ProductControls, MacroDisplayShowsItsCountAsAFrameUpToTheLastOne)
{
    auto& macro = host.get<tessel::MacroProcessorParameter> ("macro1");
    Zen_GUI_Helpers::Zen_Macro_Display display (host.state, macro, nullptr, numberedStrip (71, 27, 33));
    display.setBounds (0, 0, 71, 27);
    EXPECT_EQ (frameShown (display), 0);

    macro.addMapping ("FilterFreq");
    macro.addMapping ("FilterQ");
    // The display learns of new mappings through the message loop, so its count is awaited before
    // the frame is read.
    EXPECT_TRUE (tessel::test::pumpUntil ([&] { return display.getValue() == 2.0; }));
    EXPECT_EQ (frameShown (display), 2);

    // Sets the count directly instead of adding 40 mappings. The 33 frames are numbered 0 to 32,
    // so the display stays on 32.
    display.setValue (40.0, juce::dontSendNotification);   // more mappings than frames
    EXPECT_EQ (frameShown (display), 32);
}

TEST_F (ProductControls, EveryMappableControlShowsTheLearnFaceAndTheOthersDoNot)
{
    // Deleted before the manager is built with the same path, so mappings saved by an earlier test
    // cannot reach this one.
    tessel::platform::productUserDataFolder().getChildFile ("Data/data.tessel").deleteFile();
    // Declared before the controls, so they are destroyed first and never outlive the manager they
    // are registered with.
    Zen_MidiCCManager manager { host.state,
                                tessel::platform::productUserDataFolder().getChildFile ("Data/data.tessel").getFullPathName(),
                                "Volume" };

    Zen_Knob knob ("FilterFreq", host.state);
    knob.setKnobImage (numberedStrip (90, 103, 127));
    knob.setBounds (0, 0, 90, 103);
    Zen_Switch glide (numberedStrip (92, 28, 3), "GlideSpread", host.state);
    glide.setBounds (0, 0, 92, 28);
    Zen_Switch_Non_CC plainSwitch (numberedStrip (92, 28, 3), 3);
    plainSwitch.setBounds (0, 0, 92, 28);
    Zen_Display filter (numberedStrip (85, 62, 9), "FilterType", host.state);
    filter.setBounds (0, 0, 85, 62);
    Zen_Button hold (numberedStrip (80, 36, 2), "ChordMode", host.state);
    hold.setBounds (0, 0, 80, 36);
    Zen_GUI_Helpers::Zen_Button_Non_CC lock (numberedStrip (22, 24, 1), numberedStrip (22, 24, 1));
    lock.setBounds (0, 0, 22, 24);
    Zen_GUI_Helpers::Zen_Slider wheel (host.state, "PitchBend", numberedStrip (79, 224, 127));
    wheel.setBounds (0, 0, 79, 224);

    // Control and layer point to the same object through two unrelated base classes: painting
    // needs the component, and registering needs the MIDI-learn layer.
    struct Probe { juce::Component* control; tessel::gui::MidiMappable_GUI_Base* layer; juce::Point<int> at; bool mappable; };
    // Each probe lies where the learn face would be drawn. For the knob, 0.2 x 90 = 18, so the
    // face covers x 18..72 and y 18..52, and (20, 20) is inside. For the wheel, 0.2 x 79 = 15.8
    // lies just before 18.
    const Probe probes[] = {
        { &knob, &knob, { 20, 20 }, true },      // inside (0.2 w, 0.2 w, 0.6 w, h - 33 - 0.4 w)
        { &glide, &glide, { 2, 2 }, true },
        { &plainSwitch, &plainSwitch, { 2, 2 }, false },
        { &filter, &filter, { 11, 11 }, true },  // inside the display inset by 0.1 w
        { &hold, &hold, { 2, 2 }, true },
        { &lock, &lock, { 2, 2 }, false },
        { &wheel, &wheel, { 18, 18 }, true },    // inside the rotary wheel's bounds less 0.2 w
    };

    std::vector<juce::uint32> before;
    for (const auto& p : probes)
    {
        // The manager is attached before the first painting, so learn mode is the only thing that
        // changes between the two pictures.
        p.layer->setMidiCCManager (&manager);
        before.push_back (tessel::test::argbAt (tessel::test::paintComponent (*p.control), p.at.x, p.at.y));
    }
    manager.setLearnMode (true);
    for (size_t i = 0; i < std::size (probes); ++i)
    {
        const auto& p = probes[i];
        const auto now = tessel::test::argbAt (tessel::test::paintComponent (*p.control), p.at.x, p.at.y);
        // One comparison serves both kinds: a mappable control's pixel must change, and that of
        // the others must stay the same even though they were given the manager too.
        EXPECT_EQ (now != before[i], p.mappable) << p.control->getName() << " (probe " << i << ")";
    }
    manager.setLearnMode (false);
}
