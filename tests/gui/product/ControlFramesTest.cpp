// The frame each product control shows for a value (with the truncations the controls use),
// the knob's macro corona, and the modulation-destination lists and menu texts.

#include "gui/product/ControlFrames.h"
#include "gui/product/ModulationDestinations.h"
#include "testkit/ParameterLayoutHost.h"

#include <gtest/gtest.h>

using namespace tessel::gui;

TEST (ControlFrames, KnobFramesTruncateAndTheInsetSqueezesTheTravel)
{
    struct Case { float p, inset; int frame; };
    for (const auto& c : { Case { 0.0f, 0.0f, 0 }, Case { 1.0f, 0.0f, 126 }, Case { 0.5f, 0.0f, 63 },
                           Case { 0.999f, 0.0f, 125 }, Case { 0.0f, 0.19f, 23 }, Case { 1.0f, 0.19f, 102 } })
        EXPECT_EQ (frames::knobFrame (c.p, c.inset), c.frame) << c.p << " inset " << c.inset;
}

TEST (ControlFrames, SwitchAndDisplayFramesFollowTheRange)
{
    EXPECT_EQ (frames::switchFrame (1.0f, 3), 2);          // value 2 of 0..2
    EXPECT_EQ (frames::switchFrame (0.5f, 3), 1);
    EXPECT_EQ (frames::switchFrame (0.49f, 3), 0);
    EXPECT_EQ (frames::displaySourceY (0.0f, 8.0f, 0.5f, 62), 4 * 62);
    EXPECT_EQ (frames::displaySourceY (1.0f, 4.0f, 1.0f, 62), 3 * 62);   // a range starting at 1
}

TEST (ControlFrames, CoronaRunsFromThePositionByTheTotalAmountWithinTheTravel)
{
    constexpr float degree = 0.017453292f;
    const auto up = frames::knobCorona (90, 0.5f, 0.25f);
    EXPECT_FLOAT_EQ (up.startAngle, 360.0f * degree);
    EXPECT_FLOAT_EQ (up.endAngle, 427.5f * degree);
    EXPECT_EQ (up.centre, juce::Point<float> (45.0f, 33.0f));
    EXPECT_EQ (up.outerRadius, 27.0f);
    EXPECT_EQ (up.innerRadius, 22.0f);

    EXPECT_FLOAT_EQ (frames::knobCorona (90, 0.5f, -0.75f).endAngle, 225.0f * degree);
    EXPECT_FLOAT_EQ (frames::knobCorona (90, frames::knobPosition (0.0f, 0.19f), 0.1f).startAngle,
                     (225.0f + 270.0f * 0.19f) * degree);

    // The ring lies between the radii, on the side the amount points to.
    const auto path = frames::coronaPath (up);
    EXPECT_TRUE (path.contains (up.centre.getPointOnCircumference (24.5f, 390.0f * degree)));
    EXPECT_FALSE (path.contains (up.centre.getPointOnCircumference (24.5f, 340.0f * degree)));
    EXPECT_FALSE (path.contains (up.centre.getPointOnCircumference (15.0f, 390.0f * degree)));
}

TEST (ModulationDestinations, AmountsAreFoundByIdentifierForEveryChoice)
{
    tessel::ParameterLayoutHost host;
    for (const char* destination : { "ModWheelDest", "AftertouchDest", "ExpressionDest", "VelocityDest" })
    {
        SCOPED_TRACE (destination);
        const auto& amounts = destinations::forParameter (destination);
        auto* choice = host.state.getParameter (destination);
        const auto range = choice->getNormalisableRange();
        ASSERT_EQ (amounts.size(), (int) (range.end - range.start) + 1);
        for (const auto& id : amounts)
            EXPECT_NE (host.state.getParameter (id), nullptr) << id;

        // Choices 6 to 9 are the LFO table positions, then the LFO rates; the amount slots
        // keep the rates first, so an index offset would pick the wrong amount here.
        for (int i : { 6, 7, 8, 9 })
        {
            const auto choiceText = choice->getText (range.convertTo0to1 ((float) i), 64);
            const auto amountName = host.state.getParameter (amounts[i])->getName (64);
            EXPECT_EQ (choiceText.contains ("Rate"), amountName.contains ("Rate")) << choiceText << " / " << amountName;
        }
    }
    EXPECT_TRUE (destinations::forParameter ("FilterType").isEmpty());
}

TEST (ModulationDestinations, MenuTextsCarryNonZeroAmounts)
{
    EXPECT_EQ (frames::modulationPercent (0.75f), 50);
    EXPECT_EQ (frames::modulationPercent (0.5f), 0);
    EXPECT_EQ (frames::modulationPercent (0.0f), -100);
    EXPECT_EQ (frames::destinationItemText ("Filter Freq", 50), "Filter Freq (50%)");
    EXPECT_EQ (frames::destinationItemText ("Filter Freq", -12), "Filter Freq (-12%)");
    EXPECT_EQ (frames::destinationItemText ("Filter Freq", 0), "Filter Freq");
}
