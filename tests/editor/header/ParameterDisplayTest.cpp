// The patch-name display: the welcome text, the patch name after a load, the timed
// quick-save message, and the typed-value check of its parameter mode.

#include "tests/editor/EditorTestSupport.h"
#include "tests/support/TestEnvironment.h"

using tessel::test::EditorTest;

TEST_F (EditorTest, DisplayShowsThePatchNameAndFollowsALoad)
{
    auto& display = host.header().getParameterDisplay();
    auto& manager = host.processor->patchManager;
    EXPECT_EQ (display.getNameLabel().getText(), manager.getCurrentPatchName());

    // The init patch is loaded only where it is installed; the test goes on without it.
    const juce::File init (manager.getInitPatchFile());
    if (init.existsAsFile())
    {
        manager.loadPatch (init);
        EXPECT_EQ (display.getNameLabel().getText(), manager.getCurrentPatchName());
    }

    // A patch named in the current patch tree shows at once.
    auto patch = tessel::gui::currentPatchTree (manager).createCopy();
    // The name is written to a detached copy, so the label cannot react yet. It changes only when
    // the copy is made the current patch on the next line.
    patch.getOrCreateChildWithName ("metadata", nullptr).setProperty ("name", "Glass Harp", nullptr);
    manager.setCurrentPatch (patch);
    EXPECT_EQ (display.getNameLabel().getText(), "Glass Harp");
}

TEST (ParameterDisplay, WelcomesBeforeAnyPatchIsNamed)
{
    // This test builds its own host instead of using the fixture, because the factory patches must
    // be gone before the editor opens; afterwards a patch could already have given the display a
    // name.
    tessel::test::EditorHost host (juce::AudioProcessor::wrapperType_AAX);   // no patch before the editor
    juce::File (host.processor->patchManager.getFactoryPatchFolder()).deleteRecursively();
    host.openEditor();
    auto& label = host.header().getParameterDisplay().getNameLabel();
    // The welcome text stands in for a missing name, so the check below means something only while
    // the name is empty.
    ASSERT_TRUE (host.processor->patchManager.getCurrentPatchName().isEmpty());
    EXPECT_EQ (label.getText(), "Welcome to Zentrova3");
}

TEST_F (EditorTest, QuickSaveShowsAMessageForFourSecondsThenTheName)
{
    auto& display = host.header().getParameterDisplay();
    // The name is read before the message replaces it, to compare with what comes back.
    const auto name = display.getNameLabel().getText();
    display.patchQuickSaved (host.processor->patchManager);
    EXPECT_EQ (display.getNameLabel().getText(), "Patch Quick Saved");
    EXPECT_EQ (display.getTimerInterval(), 4000);

    // The callback is called by hand to save the wait of four seconds. It must also stop the
    // timer, or it would keep firing every 4000 ms.
    display.timerCallback();
    EXPECT_EQ (display.getNameLabel().getText(), name);
    EXPECT_FALSE (display.isTimerRunning());
}

TEST_F (EditorTest, MessageTimeFollowsTheUserSetting)
{
    host.userSettings().setProperty ("parameterDisplayTimerLength", 3, nullptr);
    // The stored 3 is a choice, not a number of seconds: it gives 5000 ms.
    EXPECT_EQ (host.header().getParameterDisplay().getMessageTime(), 5000);
}

TEST (ParameterDisplay, TypedValuesPassWhenTheirDigitsReadAsOneNumber)
{
    using tessel::gui::Parameter_Display;
    // Text without digits passes, as do a leading minus, outer spaces and a unit in letters. A
    // second point, a space between digits, a minus after the digits and a percent sign are
    // refused.
    for (const auto& [text, valid] : { std::pair { "2.5 kHz", true }, { "-12", true }, { "  40 Hz ", true },
                                       { "Saw", true }, { "", true }, { "1.2.3", false }, { "1 2", false },
                                       { "3-", false }, { "40 %", false } })
        EXPECT_EQ (Parameter_Display::isValidValueText (text), valid) << text;
}

TEST_F (EditorTest, ParameterModeShowsAndTakesAValueAndDropsNotificationsWhileWriting)
{
    auto& display = host.header().getParameterDisplay();
    auto* tempo = host.processor->parameters.getParameter ("Tempo");
    ASSERT_NE (tempo, nullptr);

    // Calling the listener method directly puts the display into parameter mode: the name with a
    // colon in one label, the value in the other, and the message timer started.
    display.parameterChanged ("Tempo", 140.0f);
    EXPECT_TRUE (display.getNameLabel().getText().endsWith (": "));
    EXPECT_TRUE (display.getValueLabel().isVisible());
    EXPECT_EQ (display.getTimerInterval(), display.getMessageTime());

    // The typed text carries no parameter id, so it goes to the parameter shown last, here Tempo.
    // The unit is ignored and the parameter ends up at 90.
    display.applyTypedValue ("90 bpm");
    EXPECT_TRUE (tempo->getText (tempo->getValue(), 100).startsWith ("90")) << tempo->getText (tempo->getValue(), 100);

    // The label is spoiled first, so that the check can tell a rewritten value from one that was
    // merely left alone.
    display.getValueLabel().setText ("junk", juce::dontSendNotification);
    display.applyTypedValue ("9..0");   // refused: the shown value comes back
    EXPECT_NE (display.getValueLabel().getText(), "junk");

    // A notification that arrives while the labels are written is dropped.
    display.showText ("message");
    // Deriving from the display gives the test access to its update guard, which the display holds
    // while it writes its own labels.
    struct Writer : tessel::gui::Parameter_Display
    {
        using Parameter_Display::Parameter_Display;
        void write (const juce::String& id)
        {
            // The guard lasts until the end of the function, so the notification on the next line
            // arrives while it is held.
            UpdatingScope scope (updating);
            parameterChanged (id, 1.0f);
        }
    } writer (host.processor->parameters);
    writer.write ("Tempo");
    // On a new display the value label would have become visible, as it did above for the same
    // parameter, had the notification been taken.
    EXPECT_FALSE (writer.getValueLabel().isVisible());
}
