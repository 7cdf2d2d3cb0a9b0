// Locking a section: the flag lives in the per-instance settings (undoable), the cover and
// the lock button follow the flag from wherever it changes, and the lock button stays
// above the cover.

#include "model/settings/SettingsIds.h"
#include "tests/editor/frontpanel/FrontPanelTestSupport.h"
#include "tests/support/TestEnvironment.h"

namespace ids = tessel::settings::ids;
using tessel::test::FrontPanel;

namespace
{
// One row per lockable section, so a single test body can run over all of them.
struct Lockable
{
    const char* name;
    // A function instead of a pointer to the section, because the table is static while the
    // fixture builds a new panel for each test.
    Zen_Lockable_Panel_Base* (*get) (Zen_GUI&);
    juce::Identifier key;
    // The parameter behind the section's LED, or null for a section that has no LED.
    const char* led;
};

const Lockable lockables[] = {
    { "delay", [] (Zen_GUI& p) -> Zen_Lockable_Panel_Base* { return &p.delayPanel; }, ids::delayLock, "DelayState" },
    { "chorus", [] (Zen_GUI& p) -> Zen_Lockable_Panel_Base* { return &p.chorusPanel; }, ids::chorusLock, "ChorusState" },
    { "reverb", [] (Zen_GUI& p) -> Zen_Lockable_Panel_Base* { return &p.reverbPanel; }, ids::reverbLock, "ReverbState" },
    { "arpeggiator", [] (Zen_GUI& p) -> Zen_Lockable_Panel_Base* { return &p.arpPanel; }, ids::arpLock, nullptr },
    { "chord", [] (Zen_GUI& p) -> Zen_Lockable_Panel_Base* { return &p.chordPanel; }, ids::chordLock, nullptr },
};

TEST_F (FrontPanel, EachLockableSectionHasItsLockAndLedOnlyForEffects)
{
    for (const auto& l : lockables)
    {
        auto& lockable = *l.get (*panel);
        // Casts across from the lock base to the component side of the same object. The reference
        // form throws if a section is not a component, which fails the test.
        auto& section = dynamic_cast<juce::Component&> (lockable);
        EXPECT_EQ (lockable.getLockKey(), l.key) << l.name;
        EXPECT_EQ (lockable.lockButton.getParentComponent(), &section) << l.name;
        EXPECT_TRUE (lockable.lockButton.isVisible()) << l.name;
        if (l.led != nullptr)
        {
            EXPECT_EQ (lockable.stateButton.getParentComponent(), &section) << l.name;
            // The LED is bound to the effect's state parameter.
            auto& state = parameter (l.led);
            // Switched on and then off, so an LED stuck in either state fails. The button follows
            // through the message loop, hence the pumps.
            state.setValueNotifyingHost (1.0f);
            tessel::test::pumpFor (10);
            EXPECT_TRUE (lockable.stateButton.getToggleState()) << l.name;
            state.setValueNotifyingHost (0.0f);
            tessel::test::pumpFor (10);
            EXPECT_FALSE (lockable.stateButton.getToggleState()) << l.name;
        }
        else
        {
            // The button member exists in every section; without an effect it is simply never
            // added to a parent.
            EXPECT_EQ (lockable.stateButton.getParentComponent(), nullptr) << l.name;
        }
        // Unlocked when the settings do not hold the key.
        EXPECT_FALSE (lockable.cover.isVisible()) << l.name;
        EXPECT_FALSE (lockable.lockButton.getToggleState()) << l.name;
    }
}

TEST_F (FrontPanel, ClickingTheLockTwiceLeavesItOffAsTwoUndoableSteps)
{
    auto& reverb = panel->reverbPanel;
    // Leaves only the two lock clicks in the history, so each undo below takes back exactly one of
    // them.
    processor.undoManager.clearUndoHistory();

    reverb.lockButton.triggerClick();
    tessel::test::pumpFor (10);
    EXPECT_TRUE (static_cast<bool> (processor.perInstanceSettings[ids::reverbLock]));
    EXPECT_TRUE (reverb.cover.isVisible());
    EXPECT_TRUE (reverb.lockButton.getToggleState());

    reverb.lockButton.triggerClick();
    tessel::test::pumpFor (10);
    EXPECT_FALSE (static_cast<bool> (processor.perInstanceSettings[ids::reverbLock]));
    EXPECT_FALSE (reverb.cover.isVisible());

    // The flag went off, on, off. The first undo brings back on and the second the original off;
    // if the clicks were merged into one step, the second undo would have nothing to do. The cover
    // is checked without pumping, so it must follow at once.
    ASSERT_TRUE (processor.undoManager.undo());
    EXPECT_TRUE (reverb.cover.isVisible()) << "undo locks again";
    ASSERT_TRUE (processor.undoManager.undo());
    EXPECT_FALSE (reverb.cover.isVisible());
}

TEST_F (FrontPanel, ALockSetElsewhereCoversTheSectionAndTheLockStaysOnTop)
{
    auto& arp = panel->arpPanel;
    // Written straight into the settings, with no click and no undo manager, so the cover and the
    // button can only have learned of it by listening to the flag.
    processor.perInstanceSettings.setProperty (ids::arpLock, true, nullptr);
    EXPECT_TRUE (arp.cover.isVisible());
    EXPECT_TRUE (arp.lockButton.getToggleState());

    // The cover has to be refitted whenever the section is resized, or a strip of controls would
    // stay reachable beside it.
    arp.setSize (arp.getWidth() + 10, arp.getHeight() + 5);
    EXPECT_EQ (arp.cover.getBounds(), arp.getLocalBounds());
    const auto coverIndex = arp.getIndexOfChildComponent (&arp.cover);
    // Later children lie in front and get the mouse first. With n children the lock is at n - 1
    // and the cover at n - 2, so the lock can still be clicked to unlock.
    EXPECT_EQ (arp.getIndexOfChildComponent (&arp.lockButton), arp.getNumChildComponents() - 1);
    EXPECT_EQ (coverIndex, arp.getNumChildComponents() - 2) << "every other control lies under the cover";
}
}
