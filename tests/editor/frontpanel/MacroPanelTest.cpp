// The macro panel's corona state: which macro's rings the knobs show, and the 10 s
// countdown that hides them again.

#include "tests/editor/frontpanel/FrontPanelTestSupport.h"
#include "model/parameters/MacroProcessorParameter.h"
#include "tests/support/MouseClicks.h"
#include "tests/support/TestEnvironment.h"

using tessel::test::FrontPanel;

namespace
{
TEST_F (FrontPanel, CoronasFollowTheMacroPanelAndHideAfterTenSeconds)
{
    auto& macros = panel->macroPanel;
    EXPECT_EQ (macros.getVisibleCoronas(), 0);
    EXPECT_FALSE (macros.isTimerRunning());

    // A host moving macro 3 shows only its coronas.
    parameter ("macro3").setValueNotifyingHost (0.4f);
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return macros.getVisibleCoronas() == 3; }));
    EXPECT_TRUE (macros.isTimerRunning());
    EXPECT_EQ (macros.getTimerInterval(), Zen_Macro_Panel::hideAfterMs);

    // A press between the macros shows them all; on macro 2's display, macro 2's.
    const auto between = macros.getLocalBounds().getCentre();
    macros.mouseDown (tessel::test::mouse::event (macros, between, between, true, 1, false));
    EXPECT_EQ (macros.getVisibleCoronas(), 5);
    auto& display2 = *macros.macros[1].display;
    macros.mouseDown (tessel::test::mouse::event (display2, { 3, 3 }, { 3, 3 }, true, 1, false));
    EXPECT_EQ (macros.getVisibleCoronas(), 2);

    // The countdown sets 0 without telling the panel itself, and stops: nothing ticks
    // while the panel sits idle, and the next showing counts down again.
    macros.timerCallback();
    EXPECT_EQ (macros.getVisibleCoronas(), 0);
    EXPECT_FALSE (macros.isTimerRunning());
    macros.mouseDown (tessel::test::mouse::event (macros, between, between, true, 1, false));
    EXPECT_TRUE (macros.isTimerRunning());
}

TEST_F (FrontPanel, APatchLoadOrAnAmountChangeShowsOrKeepsTheCoronas)
{
    auto& macros = panel->macroPanel;
    macros.patchChanged (processor.patchManager);
    EXPECT_EQ (macros.getVisibleCoronas(), 5);

    parameter ("FilterFreq").setValueNotifyingHost (0.5f);
    macros.stopTimer();
    auto& macro = *dynamic_cast<tessel::MacroProcessorParameter*> (&parameter ("macro1"));
    macro.addMapping ("FilterFreq");
    macro.setMappingAmount ("FilterFreq", 0.3f);
    EXPECT_TRUE (macros.isTimerRunning()) << "an amount change restarts the countdown";
}

TEST_F (FrontPanel, MacroSectionsSitBesideTheirKnobs)
{
    auto& macros = panel->macroPanel;
    for (size_t i = 0; i < 4; ++i)
    {
        const auto& m = macros.macros[i];
        const auto centre = Zen_Macro_Panel::centres[i];
        const auto knob = juce::Rectangle<int> (centre.x - 45, centre.y - 33, 90, 103);
        EXPECT_EQ (inPanel (*m.knob), knob);
        EXPECT_EQ (inPanel (const_cast<tessel::gui::MacroDraggable&> (m.handle)),
                   juce::Rectangle<int> (knob.getX() + 20 + 94, knob.getY() + 26 - 27, 50, 50));
        EXPECT_EQ (inPanel (*m.display), juce::Rectangle<int> (knob.getX() + 9 + 88, knob.getY() + 38 + 34, 71, 27));
        EXPECT_EQ (m.handle.description, "macro" + juce::String (i + 1));
        EXPECT_EQ (m.handle.macroIndex, int (i) + 1);
    }
}
}
