// The toolkit slider's own rules: timebase and stepped snapping, macro-amount drags, the
// macro drop that creates a mapping, and the corona state shared through a tree.

#include "gui/slider/Slider.h"
#include "model/parameters/MacroProcessorParameter.h"
#include "testkit/ParameterLayoutHost.h"
#include "tests/support/MouseEvents.h"

#include <gtest/gtest.h>

using tessel::gui::Slider;
using tessel::test::mouseAt;

namespace
{
// A slider whose "current" modifier keys the test sets.
struct KeyedSlider : Slider
{
    juce::ModifierKeys keys;
    // The slider asks this for the keys held down, so a test changes them by assigning keys, with
    // no keyboard involved.
    juce::ModifierKeys currentModifiers() const override { return keys; }
};

struct BoundSlider : testing::Test
{
    tessel::ParameterLayoutHost host;
    KeyedSlider slider;
    juce::ValueTree corona { "MacroGUIState" };

    void SetUp() override
    {
        // The name doubles as the parameter ID: a dropped macro maps the parameter the slider is
        // named after, so it has to match one in host.
        slider.setName ("FilterFreq");
        slider.setValueTreeState (&host.state);
        slider.setCoronaTree (&corona);
        slider.setRange (0.0, 1.0);
        // The macro drag test counts on the height of 200 pixels: 50 pixels of travel are a
        // quarter of it.
        slider.setBounds (0, 0, 40, 200);
    }

    tessel::MacroProcessorParameter& macro (int n)
    {
        // Macro IDs count from 1 while setMacroAssigned counts from 0, so macro (2) goes with
        // index 1. The ID must belong to a macro parameter, as the result of the cast is
        // dereferenced directly.
        return *dynamic_cast<tessel::MacroProcessorParameter*> (host.state.getParameter ("macro" + juce::String (n)));
    }

    juce::DragAndDropTarget::SourceDetails drop (const char* macroID)
    {
        // Only the macro's ID is filled in. The source component is null and the position is the
        // origin, so a drop has to work from the description alone.
        return { juce::var (macroID), nullptr, {} };
    }
};
}

TEST (SliderSnapping, TimebaseValuesTakeTheNearestTiesGoUpAndShiftSkips)
{
    KeyedSlider slider;
    slider.setIsTimebaseSlider (true, { 0.25f, 0.5f, 1.0f }, nullptr);
    slider.setTimebaseSnapping (true);

    struct Case { double attempted; double snapped; };
    // 0.75 lies midway between 0.5 and 1.0, and 0.375 midway between 0.25 and 0.5; both are exact
    // in binary, so they are true ties and go up. 5.0 and -1.0 lie outside the list and take its
    // last and first entry.
    for (const auto& c : { Case { 0.75, 1.0 }, Case { 0.6, 0.5 }, Case { 5.0, 1.0 }, Case { -1.0, 0.25 },
                           Case { 0.5, 0.5 }, Case { 0.3, 0.25 }, Case { 0.375, 0.5 } })
        EXPECT_EQ (slider.snapValue (c.attempted, juce::Slider::absoluteDrag), c.snapped) << c.attempted;

    slider.keys = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (slider.snapValue (0.75, juce::Slider::absoluteDrag), 0.75);

    slider.keys = {};
    slider.setTimebaseSnapping (false);
    EXPECT_EQ (slider.snapValue (0.75, juce::Slider::absoluteDrag), 0.75);
}

TEST (SliderSnapping, SteppedModeFloorsOnlyWhileItsModifierIsHeld)
{
    KeyedSlider slider;
    slider.steppedModeEnabled = true;
    EXPECT_EQ (slider.snapValue (-0.5, juce::Slider::absoluteDrag), -0.5);   // no modifier configured yet

    slider.setSteppedModifier (Slider::ctrl);
    slider.keys = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    // A negative value tells flooring from truncation: -0.5 goes down to -1.0, not to 0. Likewise
    // 2.9 gives 2.0 where rounding would give 3.0.
    EXPECT_EQ (slider.snapValue (-0.5, juce::Slider::absoluteDrag), -1.0);
    EXPECT_EQ (slider.snapValue (2.9, juce::Slider::absoluteDrag), 2.0);
    slider.keys = {};
    EXPECT_EQ (slider.snapValue (2.9, juce::Slider::absoluteDrag), 2.9);
}

TEST_F (BoundSlider, DroppingAMacroMapsItsParameterAndShowsTheCorona)
{
    slider.itemDropped (drop ("macro2"));
    ASSERT_TRUE (macro (2).findMapping ("FilterFreq").isValid());
    EXPECT_TRUE (slider.isCoronaVisible());
    EXPECT_TRUE (slider.isBlinking());

    // The knob's macro listener reports the mapping back; dropping the same macro again
    // changes no mapping but still blinks.
    slider.setMacroAssigned (1, true);
    slider.itemDropped (drop ("macro2"));
    EXPECT_EQ (macro (2).getMappings().getNumChildren(), 1);

    // Another macro replaces the first: the slider is driven by one macro at a time.
    slider.itemDropped (drop ("macro3"));
    EXPECT_FALSE (macro (2).findMapping ("FilterFreq").isValid());
    EXPECT_TRUE (macro (3).findMapping ("FilterFreq").isValid());
}

TEST_F (BoundSlider, MacroModifierDragMovesEveryAssignedAmountNotTheValue)
{
    // Macros 1 and 3 get both the mapping and the slider's assigned flag by hand, as nothing in
    // the fixture carries one over to the other. Macro 2 stays unassigned for comparison.
    for (int n : { 1, 3 })
    {
        macro (n).addMapping ("FilterFreq");
        slider.setMacroAssigned (n - 1, true);
    }
    host.state.getParameter ("FilterFreq")->setValueNotifyingHost (0.5f);
    slider.setValue (0.4, juce::dontSendNotification);

    // Defaults: no modifier counts, so Ctrl, Alt or the right button make an ordinary drag.
    slider.keys = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::rightButtonModifier);
    slider.mouseDown (mouseAt (slider, { 20.0f, 150.0f }, slider.keys));
    slider.mouseDrag (mouseAt (slider, { 20.0f, 100.0f }, slider.keys, { 20.0f, 150.0f }));
    slider.mouseUp (mouseAt (slider, { 20.0f, 100.0f }, slider.keys, { 20.0f, 150.0f }));
    EXPECT_EQ (macro (1).getMappingAmount ("FilterFreq"), 0.0f);

    slider.setMacroAmountModifier (Slider::rightButton);
    slider.setValue (0.4, juce::dontSendNotification);
    slider.keys = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    slider.mouseDown (mouseAt (slider, { 20.0f, 150.0f }, slider.keys));
    // Two drag steps belong to one press, 30 and then 50 pixels up. The amount ends at 50 / 200 =
    // 0.25, so it follows the distance from the press; adding up both steps would give 80 / 200 =
    // 0.4.
    slider.mouseDrag (mouseAt (slider, { 20.0f, 120.0f }, slider.keys, { 20.0f, 150.0f }));
    slider.mouseDrag (mouseAt (slider, { 20.0f, 100.0f }, slider.keys, { 20.0f, 150.0f }));
    slider.mouseUp (mouseAt (slider, { 20.0f, 100.0f }, slider.keys, { 20.0f, 150.0f }));

    EXPECT_NEAR (macro (1).getMappingAmount ("FilterFreq"), 0.25f, 1.0e-6f);   // 50 of 200 pixels up
    EXPECT_NEAR (macro (3).getMappingAmount ("FilterFreq"), 0.25f, 1.0e-6f);
    EXPECT_EQ (macro (2).getMappingAmount ("FilterFreq"), 0.0f);
    EXPECT_EQ (slider.getValue(), 0.4);
    EXPECT_EQ ((int) corona["coronasAreVisible"], 3);   // the highest assigned macro is left shown

    // A double-click with the modifier removes the assignments.
    slider.mouseDoubleClick (mouseAt (slider, { 20.0f, 100.0f }, slider.keys));
    EXPECT_FALSE (macro (1).findMapping ("FilterFreq").isValid());
    EXPECT_FALSE (macro (3).findMapping ("FilterFreq").isValid());
}

TEST_F (BoundSlider, CoronaStateHighlightsTheSlidersOfOneMacroOrAll)
{
    KeyedSlider other;
    other.setCoronaTree (&corona);
    slider.setMacroAssigned (2, true);

    struct Case { int state; bool assignedShows; bool otherShows; };
    // The state is 0 for none, a macro's number counted from 1, or 5 for every slider, assigned or
    // not. The slider was given index 2, so it answers to 3 and not to 1.
    for (const auto& c : { Case { 3, true, false }, Case { 1, false, false }, Case { 5, true, true }, Case { 0, false, false } })
    {
        corona.setProperty ("coronasAreVisible", c.state, nullptr);
        EXPECT_EQ (slider.isCoronaVisible(), c.assignedShows) << c.state;
        EXPECT_EQ (other.isCoronaVisible(), c.otherShows) << c.state;
    }
    other.setCoronaTree (nullptr);
}

TEST_F (BoundSlider, DropHighlightBlinksThreeTimesThenRests)
{
    slider.itemDropped (drop ("macro1"));
    std::vector<bool> seen { slider.isDropHighlighted() };
    while (slider.isBlinking() && seen.size() < 20)
    {
        slider.timerCallback();
        seen.push_back (slider.isDropHighlighted());
    }
    // The first entry is the state right after the drop, and six ticks follow. The highlight is
    // lit at entries 0, 2 and 4; the sixth tick leaves it dark and ends the blinking.
    EXPECT_EQ (seen, (std::vector<bool> { true, false, true, false, true, false, false }));
}
