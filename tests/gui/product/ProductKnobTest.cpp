// The instrument's knob: the frame it picks for the value, the macro state it follows
// (pointer strip and corona), re-binding, its tooltip, and its drawing without the skin.

#include "gui/product/Zen_Knob.h"
#include "gui/skin/ArchiveImageSource.h"
#include "model/parameters/MacroProcessorParameter.h"
#include "testkit/ParameterLayoutHost.h"
#include "tests/support/FrameStrips.h"
#include "tests/support/Pixels.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
// Radians in one degree (pi / 180), so angles below can be written in degrees.
constexpr float degree = 0.017453292f;

struct ProductKnob : testing::Test
{
    tessel::ParameterLayoutHost host;
    // Declared before the knob, which is handed its address: members are destroyed in reverse
    // order, so the tree outlives the knob. The same holds for the host above.
    juce::ValueTree corona { "MacroGUIState" };
    Zen_Knob knob { "FilterFreq", host.state };

    ProductKnob()
    {
        knob.setBounds (0, 0, 90, 103);
        knob.setCoronaTree (&corona);
        // 127 frames numbered 0 to 126, which fit into the red channel that the tests read back.
        knob.setKnobImage (tessel::test::numberedStrip (90, 103, 127));
    }

    // Numbers start at 1 here, while the knob's isMacroAssigned and getMacroAmount count from 0:
    // macro (2) is index 1 there.
    tessel::MacroProcessorParameter& macro (int number)
    {
        // The pointer from toRawUTF8 is valid only while the temporary string lives, which is to
        // the end of this expression, so it must not be kept.
        return host.get<tessel::MacroProcessorParameter> (("macro" + juce::String (number)).toRawUTF8());
    }
    // Goes through the knob's own mapping from travel to value, so 0.5 is the middle of the travel
    // even where the range is skewed. The synchronous notification lets callers check the result
    // straight away.
    void moveTo (double proportion) { knob.setValue (knob.proportionOfLengthToValue (proportion), juce::sendNotificationSync); }
    juce::Image paint() { return tessel::test::paintComponent (knob); }
    // A point on the corona ring (radii 22 to 27 around (45, 33)).
    static juce::Point<int> onRing (float degrees)
    {
        // Angles run clockwise from twelve o'clock, and 24.5 is the middle of the ring. 390
        // degrees is 30 past twelve and lands on pixel (57, 12).
        return juce::Point<float> (45.0f, 33.0f).getPointOnCircumference (24.5f, degrees * degree).roundToInt();
    }
    // An exact match is enough because the probes sit in the middle of the ring, away from its
    // antialiased edges.
    static bool isCyan (juce::Colour c) { return c.getARGB() == 0xff48f0ef; }
};
}

TEST_F (ProductKnob, DrawsTheTruncatedFrameOfItsPosition)
{
    // The position is scaled to 126 and cut off: 0.999 * 126 = 125.87 gives 125. An inset takes
    // its share off both ends of the strip, so with 0.19 the travel runs from 0.19 * 126 = 23.94,
    // frame 23, to 0.81 * 126 = 102.06, frame 102.
    struct Case { double proportion; float inset; int frame; };
    for (const auto& c : { Case { 0.0, 0.0f, 0 }, Case { 0.5, 0.0f, 63 }, Case { 0.999, 0.0f, 125 }, Case { 1.0, 0.0f, 126 },
                           Case { 0.0, 0.19f, 23 }, Case { 1.0, 0.19f, 102 } })
    {
        knob.getKnobLookAndFeel().stripInset = c.inset;
        moveTo (c.proportion);
        EXPECT_EQ (knob.getCurrentFrame(), c.frame) << c.proportion << " inset " << c.inset;
        // A corner pixel, clear of the ring, that carries the number of the frame drawn.
        EXPECT_EQ (paint().getPixelAt (80, 95).getRed(), c.frame) << c.proportion << " inset " << c.inset;
    }
}

TEST_F (ProductKnob, FollowsTheMacroMappingsOfItsParameter)
{
    moveTo (0.5);
    // The property holds the number of the macro whose coronas show, counted from 1; 0 hides them.
    corona.setProperty ("coronasAreVisible", 2, nullptr);
    EXPECT_FALSE (knob.isCoronaVisible());               // macro 2 does not drive it yet

    macro (2).addMapping ("FilterFreq");
    macro (2).setMappingAmount ("FilterFreq", 0.25f);
    EXPECT_TRUE (knob.isMacroAssigned (1));
    EXPECT_FLOAT_EQ (knob.getMacroAmount (1), 0.25f);
    // Setting a property to the value it already has notifies nobody, so it goes through 0 to make
    // the second 2 a real change.
    corona.setProperty ("coronasAreVisible", 0, nullptr);
    corona.setProperty ("coronasAreVisible", 2, nullptr);
    ASSERT_TRUE (knob.isCoronaVisible());

    // The ring runs clockwise from twelve o'clock by a quarter of the travel (67.5 degrees).
    auto image = paint();
    // In the middle of its travel the knob points to 360 degrees, so the ring covers 360 to 427.5:
    // 390 is inside, 330 lies before it and 440 past it.
    EXPECT_TRUE (isCyan (image.getPixelAt (onRing (390.0f).x, onRing (390.0f).y)));
    EXPECT_FALSE (isCyan (image.getPixelAt (onRing (330.0f).x, onRing (330.0f).y)));
    EXPECT_FALSE (isCyan (image.getPixelAt (onRing (440.0f).x, onRing (440.0f).y)));

    // A negative amount runs back towards the start.
    macro (2).setMappingAmount ("FilterFreq", -0.25f);
    image = paint();
    EXPECT_TRUE (isCyan (image.getPixelAt (onRing (330.0f).x, onRing (330.0f).y)));
    EXPECT_FALSE (isCyan (image.getPixelAt (onRing (390.0f).x, onRing (390.0f).y)));

    // Amounts that cancel draw no ring.
    macro (3).addMapping ("FilterFreq");
    macro (3).setMappingAmount ("FilterFreq", 0.25f);
    // Macro 2 still has its amount of -0.25 and its coronas still show; the ring is missing
    // because the sum over the macros is zero.
    EXPECT_FLOAT_EQ (knob.getTotalMacroAmount(), 0.0f);
    image = paint();
    EXPECT_FALSE (isCyan (image.getPixelAt (onRing (330.0f).x, onRing (330.0f).y)));

    // Removing the mappings clears the flags and amounts.
    macro (2).removeMapping ("FilterFreq");
    macro (3).removeMapping ("FilterFreq");
    EXPECT_FALSE (knob.isAssignedToAnyMacro());
    EXPECT_FLOAT_EQ (knob.getTotalMacroAmount(), 0.0f);
}

TEST_F (ProductKnob, ThePointerStripMarksMacroDrivenKnobsWhileCoronasShow)
{
    // The pointer strip has the size of the knob's strip and is blue throughout, so a blue pixel
    // shows that it was drawn, whatever the frame.
    knob.getKnobLookAndFeel().pointerStrip = juce::Image (juce::Image::ARGB, 90, 103 * 127, true);
    knob.getKnobLookAndFeel().pointerStrip.clear ({ 0, 0, 90, 103 * 127 }, juce::Colours::blue);
    moveTo (0.0);
    const auto pointerShown = [&] { return paint().getPixelAt (80, 95).getBlue() == 255; };

    // 5 is not the macro that gets mapped below: the pointer strip needs coronas to be showing and
    // some macro to drive the knob, not that these are the same macro.
    corona.setProperty ("coronasAreVisible", 5, nullptr);
    EXPECT_FALSE (pointerShown());                       // no macro drives it
    macro (1).addMapping ("FilterFreq");
    EXPECT_TRUE (pointerShown());
    corona.setProperty ("coronasAreVisible", 0, nullptr);
    EXPECT_FALSE (pointerShown());
    // Coronas are switched on again first, so that the removed mapping alone accounts for the
    // missing pointer.
    corona.setProperty ("coronasAreVisible", 5, nullptr);
    macro (1).removeMapping ("FilterFreq");
    EXPECT_FALSE (pointerShown());
}

TEST_F (ProductKnob, RebindingFollowsTheNewParameterAndItsMacros)
{
    auto* before = knob.getAttachment();
    knob.setParameterID ("FilterFreq");
    // Comparing the pointers shows that binding to the same parameter again keeps the attachment
    // instead of building a new one.
    EXPECT_EQ (knob.getAttachment(), before);

    // Mapped before the knob is bound to "FilterQ", so the knob has to pick up mappings that
    // already exist and not just later changes.
    macro (4).addMapping ("FilterQ");
    knob.setParameterID ("FilterQ");
    EXPECT_EQ (knob.getName(), "FilterQ");
    EXPECT_TRUE (knob.isMacroAssigned (3));

    // The knob now moves the new parameter, and the old one no more.
    const float freq = host.get ("FilterFreq").getValue();
    moveTo (0.75);
    EXPECT_NEAR (host.get ("FilterQ").getValue(), 0.75f, 0.01f);
    EXPECT_EQ (host.get ("FilterFreq").getValue(), freq);

    // Mappings of the old parameter no longer reach the knob.
    macro (1).addMapping ("FilterFreq");
    EXPECT_FALSE (knob.isMacroAssigned (0));
}

TEST_F (ProductKnob, TooltipShowsTheValueWithItsUnit)
{
    auto& cutoff = host.get ("FilterFreq");
    EXPECT_EQ (knob.getTooltipText(), cutoff.getText (cutoff.getValue(), 10) + " Hz");
    EXPECT_TRUE (knob.getTooltipText().endsWith (" Hz"));
    // The limit of 10 characters applies to the number alone; the unit is added after it, so the
    // part before the space is measured.
    EXPECT_LE (knob.getTooltipText().upToFirstOccurrenceOf (" ", false, false).length(), 10);
}

TEST_F (ProductKnob, WithoutItsStripDrawsAVectorKnobWithItsValueArc)
{
    // The test home has no skin archive.
    Zen_Knob bare ("FilterFreq", host.state);
    bare.setBounds (0, 0, 90, 103);
    const auto arcAtThreeOClock = [&] (double proportion) {
        bare.setValue (bare.proportionOfLengthToValue (proportion));
        // Drawn where the strip's knob sits: centred 33 below the top, arc radius 27.
        const auto c = tessel::test::paintComponent (bare).getPixelAt (72, 33);
        // Bright red with little green and blue is the arc's orange. The travel runs from 225 to
        // 495 degrees and three o'clock is 450, so the arc gets there at (450 - 225) / 270, about
        // 0.83 of the travel: dark at 0, lit at 1.
        return c.getRed() > 200 && c.getGreen() < 150 && c.getBlue() < 80;
    };
    EXPECT_FALSE (arcAtThreeOClock (0.0));
    EXPECT_TRUE (arcAtThreeOClock (1.0));
    EXPECT_TRUE (tessel::test::paintComponent (bare).getPixelAt (45, 33).isOpaque());   // the body
    EXPECT_EQ (tessel::test::paintComponent (bare).getPixelAt (45, 90).getAlpha(), 0);  // nothing over the label area
}

TEST (ProductKnobSkin, ShowsTheSkinsFramesAtTheStartMiddleAndEndOfItsTravel)
{
    const juce::File builtArchive (ZEN_BINARY_DIR "/skin/data.cpt5");
    ASSERT_TRUE (builtArchive.existsAsFile()) << "build the zen_skin target";
    // Replaces the source that the whole process shares, so it has to come before the knob is
    // built: the knob is given no image here and takes its strip from that source.
    tessel::ArchiveImageSource::useArchive (builtArchive);
    tessel::ParameterLayoutHost host;
    {
        Zen_Knob knob ("FilterFreq", host.state);
        knob.setBounds (0, 0, 90, 103);
        const auto strip = tessel::ArchiveImageSource::shared().getImage ("3D/knobs/zentrova3_knob_v4.png");
        // The probes below read rows up to the last frame, so a strip of another height ends the
        // test here.
        ASSERT_EQ (strip.getHeight(), 127 * 103);

        const juce::Point<float> centre (45.0f, 33.0f);
        for (const auto& [proportion, frame] : { std::pair { 0.0, 0 }, std::pair { 0.5, 63 }, std::pair { 1.0, 126 } })
        {
            knob.setValue (knob.proportionOfLengthToValue (proportion));
            const auto image = tessel::test::paintComponent (knob);
            // On the value arc and on the indicator's circle, all round the knob.
            for (float degrees = 0.0f; degrees < 360.0f; degrees += 30.0f)
                for (float radius : { 12.0f, 24.5f })
                {
                    // A position within one frame. In the strip the same point lies frame * 103
                    // rows further down, so frame 63 starts at row 6489.
                    const auto p = centre.getPointOnCircumference (radius, degrees * degree).roundToInt();
                    EXPECT_EQ (tessel::test::pixel (image, p.x, p.y), tessel::test::argb (strip.getPixelAt (p.x, frame * 103 + p.y)))
                        << "frame " << frame << " at " << degrees << " degrees, radius " << radius;
                }
        }
    }
    // Done after the inner block, when the knob and the strip are gone, so that later tests in
    // this process find the usual archive.
    tessel::ArchiveImageSource::useArchive (tessel::ArchiveImageSource::defaultArchive());
}
