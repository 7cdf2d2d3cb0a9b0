// Controls bound to the instrument's parameters: gestures and undo steps as a host and a
// user see them, values in both directions, locks, texts, and parameters that change
// their range.

#include "gui/attachments/Zen_Attachments.h"
#include "model/parameters/CurvedParameters.h"
#include "testkit/ParameterLayoutHost.h"
#include "tests/support/MouseClicks.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// What a host hears: gesture begins and ends, and value changes, per parameter index.
struct HostRecorder : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        if (index == watched)
            events.push_back ("value " + juce::String (value, 3).toStdString());
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        if (index == watched)
            events.push_back ("begin");
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        if (index == watched)
            events.push_back ("end");
    }
    int count (const std::string& what) const
    {
        return int (std::count_if (events.begin(), events.end(), [&] (const auto& e) { return e.rfind (what, 0) == 0; }));
    }

    int watched = -1;
    std::vector<std::string> events;
};

class AttachmentTest : public ::testing::Test
{
protected:
    AttachmentTest()
    {
        host.addListener (&recorder);
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        slider.setSize (200, 40);
    }
    ~AttachmentTest() override { host.removeListener (&recorder); }

    // Binds the slider to the parameter and starts recording the host's view of it.
    ZentrovaParameter& bind (const char* identifier, juce::UndoManager* undo)
    {
        auto& parameter = host.get (identifier);
        attachment = std::make_unique<Zen_SliderAttachment> (&parameter, slider, undo);
        recorder.watched = parameter.getParameterIndex();
        return parameter;
    }

    // Lets the parameter tree copy its values into its state (and so into the undo history).
    static void settle() { tessel::test::pumpFor (400); }

    tessel::ParameterLayoutHost host;
    HostRecorder recorder;
    juce::Slider slider;
    std::unique_ptr<Zen_SliderAttachment> attachment;
};
}

TEST_F (AttachmentTest, ADragIsOneGestureAndOneUndoStep)
{
    auto& size = bind ("ReverbSize", &host.undoManager);
    EXPECT_EQ (slider.getName(), "ReverbSize");
    size.setValueNotifyingHost (0.2f);
    settle();
    host.undoManager.clearUndoHistory();
    recorder.events.clear();

    // The track spans the slider less its thumb margins; 20% to 60% of the way along.
    const auto x = [&] (double proportion) { return int (slider.getPositionOfValue (slider.proportionOfLengthToValue (proportion))); };
    tessel::test::drag (slider, { x (0.2), 20 }, { x (0.6), 20 });
    settle();

    EXPECT_NEAR (size.getValue(), 0.6f, 0.02f);
    ASSERT_GE (recorder.events.size(), 3u);
    EXPECT_EQ (recorder.events.front(), "begin");
    EXPECT_EQ (recorder.events.back(), "end");
    EXPECT_EQ (recorder.count ("begin"), 1);
    EXPECT_EQ (recorder.count ("end"), 1);
    EXPECT_GE (recorder.count ("value"), 2);

    ASSERT_TRUE (host.undoManager.canUndo());
    host.undoManager.undo();
    settle();
    EXPECT_NEAR (size.getValue(), 0.2f, 1e-6f);
    EXPECT_FALSE (host.undoManager.canUndo());
    EXPECT_NEAR (slider.getValue(), 0.4, 1e-6);   // the control followed the undo
}

TEST_F (AttachmentTest, OtherChangesAreCompleteGesturesAndSameValuesSendNothing)
{
    auto& size = bind ("ReverbSize", &host.undoManager);
    recorder.events.clear();

    slider.setValue (1.5, juce::sendNotificationSync);   // as a popup choice or typed value does
    EXPECT_EQ (recorder.events, (std::vector<std::string> { "begin", "value 0.750", "end" }));
    EXPECT_FLOAT_EQ (size.getValue(), 0.75f);

    recorder.events.clear();
    slider.setValue (1.0, juce::dontSendNotification);
    slider.setValue (1.5, juce::sendNotificationSync);     // what the parameter already has
    EXPECT_TRUE (recorder.events.empty());
}

TEST_F (AttachmentTest, ParameterChangesReachTheControlUnlessLocked)
{
    auto& size = bind ("ReverbSize", nullptr);

    size.setValueNotifyingHost (0.25f);                   // message thread: at once
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.5);

    std::thread automation ([&] { size.setValueNotifyingHost (0.75f); });
    automation.join();
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.5);            // other threads: on the message loop
    EXPECT_TRUE (tessel::test::pumpUntil ([&] { return slider.getValue() == 1.5; }));
    EXPECT_TRUE (recorder.events.size() >= 2);            // nothing travelled back as a gesture
    EXPECT_EQ (recorder.count ("begin"), 0);

    // Locked: the host's setter is deaf and the control shows nothing new, from any path.
    size.locked = true;
    size.setValueInternal (0.1f);                         // a path that bypasses the lock
    size.sendValueChangedMessageToListeners (0.1f);
    EXPECT_DOUBLE_EQ (slider.getValue(), 1.5);
    std::thread lockedAutomation ([&] { size.sendValueChangedMessageToListeners (0.3f); });
    lockedAutomation.join();
    tessel::test::pumpFor (50);
    EXPECT_DOUBLE_EQ (slider.getValue(), 1.5);

    size.locked = false;
    size.setValueNotifyingHost (0.5f);
    EXPECT_DOUBLE_EQ (slider.getValue(), 1.0);

    // Refreshing pulls the value in and notifies asynchronously, which sends nothing new.
    slider.setValue (0.2, juce::dontSendNotification);
    recorder.events.clear();
    attachment->refreshFromParameter();
    EXPECT_DOUBLE_EQ (slider.getValue(), 1.0);
    tessel::test::pumpFor (50);
    EXPECT_TRUE (recorder.events.empty());
}

TEST_F (AttachmentTest, WholeNumberParameterTextsAndDoubleClick)
{
    auto& transpose = bind ("Osc2Transpose", &host.undoManager);   // -7..7 in steps of 1
    const auto textOf = [&] (float plain) { return transpose.getText (transpose.convertTo0to1 (plain), 0); };

    struct Case { const char* typed; double value; };
    for (const auto& c : { Case { "3", 3.0 }, { "3.4", 3.0 }, { "-2", -2.0 }, { "99", 7.0 }, { "-99", -7.0 } })
        EXPECT_DOUBLE_EQ (slider.getValueFromText (c.typed), c.value) << c.typed;
    EXPECT_EQ (slider.getTextFromValue (2.6), textOf (3.0f));
    EXPECT_EQ (slider.getTextFromValue (-7.0), textOf (-7.0f));
    EXPECT_DOUBLE_EQ (slider.getInterval(), 1.0);

    slider.setValue (2.4, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (slider.getValue(), 2.0);
    EXPECT_FLOAT_EQ (transpose.convertFrom0to1 (transpose.getValue()), 2.0f);

    // A plain double-click returns to the default.
    EXPECT_DOUBLE_EQ (slider.getDoubleClickReturnValue(), transpose.convertFrom0to1 (transpose.getDefaultValue()));
    tessel::test::doubleClick (slider, { 150, 20 });
    EXPECT_FLOAT_EQ (transpose.getValue(), transpose.getDefaultValue());
}

TEST_F (AttachmentTest, AParameterThatChangesItsRangeIsFollowed)
{
    auto& amount = static_cast<ModalFloatParameter&> (bind ("AuxModAmount", &host.undoManager));
    amount.setMode (0);
    tessel::test::pumpFor (20);
    amount.setValueNotifyingHost (0.75f);
    EXPECT_DOUBLE_EQ (slider.getMinimum(), -7.0);
    EXPECT_DOUBLE_EQ (slider.getValue(), 3.5);

    amount.setMode (7);   // "Osc Mix": -100..100 %
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return slider.getMaximum() == 100.0; }));
    EXPECT_DOUBLE_EQ (slider.getMinimum(), -100.0);
    EXPECT_DOUBLE_EQ (slider.getValue(), 50.0);
    EXPECT_DOUBLE_EQ (slider.getDoubleClickReturnValue(), 0.0);
    EXPECT_EQ (slider.getTextFromValue (50.0), amount.getText (0.75f, 0));
    EXPECT_DOUBLE_EQ (slider.getValueFromText ("-50"), -50.0);   // a typed percentage of the amount
    EXPECT_EQ (slider.getName(), "AuxModAmount");

    // Still one listener entry: a drag is one gesture, not two.
    recorder.events.clear();
    tessel::test::drag (slider, { 60, 20 }, { 140, 20 });
    EXPECT_EQ (recorder.count ("begin"), 1);
    EXPECT_EQ (recorder.count ("end"), 1);
}

TEST (ButtonAttachment, TogglesAreCompleteGesturesAndFollowTheParameterUnlessLocked)
{
    tessel::ParameterLayoutHost host;
    auto& chorus = host.get ("ChorusState");
    HostRecorder recorder;
    recorder.watched = chorus.getParameterIndex();
    host.addListener (&recorder);

    juce::ToggleButton button;
    chorus.setValueNotifyingHost (1.0f);
    auto attachment = std::make_unique<Zen_ButtonAttachment> (&chorus, button, &host.undoManager);
    EXPECT_EQ (button.getName(), "ChorusState");
    EXPECT_TRUE (button.getToggleState());

    recorder.events.clear();
    button.triggerClick();
    tessel::test::pumpFor (20);
    EXPECT_FALSE (button.getToggleState());
    EXPECT_EQ (recorder.events, (std::vector<std::string> { "begin", "value 0.000", "end" }));

    chorus.setValueNotifyingHost (0.6f);
    EXPECT_TRUE (button.getToggleState());

    chorus.locked = true;
    chorus.setValueInternal (0.0f);
    chorus.sendValueChangedMessageToListeners (0.0f);
    EXPECT_TRUE (button.getToggleState());
    chorus.locked = false;

    // Refreshing notifies the button's listeners at once.
    int clicks = 0;
    button.onClick = [&] { ++clicks; };
    attachment->refreshFromParameter();
    EXPECT_FALSE (button.getToggleState());
    EXPECT_EQ (clicks, 1);

    attachment.reset();
    host.removeListener (&recorder);
}
