// The on-screen keyboard: the computer-key map, notes and velocities from mouse positions,
// several fingers on one key, what a focus change lets go of, and key images with their
// stand-ins.

#include "gui/keyboard/MidiKeyboardComponent.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

using tessel::gui::Image_Keyboard;
using tessel::gui::MidiKeyboardComponent;

namespace
{
struct Event
{
    bool on;
    int channel, note;
    float velocity;
    bool operator== (const Event& o) const { return on == o.on && channel == o.channel && note == o.note && velocity == o.velocity; }
};

struct Recorder : tessel::MidiKeyboardState::Listener
{
    std::vector<Event> events;
    void handleNoteOn (tessel::MidiKeyboardState*, int c, int n, float v) override  { events.push_back ({ true, c, n, v }); }
    void handleNoteOff (tessel::MidiKeyboardState*, int c, int n, float v) override { events.push_back ({ false, c, n, v }); }
};

// A keyboard whose computer keys the test holds down.
struct TestKeyboard : MidiKeyboardComponent
{
    using MidiKeyboardComponent::MidiKeyboardComponent;
    std::set<int> held;
    bool isKeyDown (const juce::KeyPress& key) const override { return held.count (key.getKeyCode()) > 0; }
};

struct Keyboard : testing::Test
{
    tessel::MidiKeyboardState state;
    Recorder recorder;
    TestKeyboard keyboard { state, juce::KeyboardComponentBase::horizontalKeyboard };

    void SetUp() override
    {
        state.addListener (&recorder);
        keyboard.setAvailableRange (48, 72);
        keyboard.setLowestVisibleKey (48);
        keyboard.setScrollButtonsVisible (false);
        keyboard.setKeyWidth (20.0f);
        keyboard.setBounds (0, 0, 300, 100);
        // The framework finds the key under a point only on a component that is on screen.
        keyboard.setVisible (true);
        keyboard.addToDesktop (0);
    }
    void TearDown() override
    {
        keyboard.removeFromDesktop();
        state.removeListener (&recorder);
    }

    // The centre of a white key near its bottom edge, where no black key covers it.
    juce::Point<float> onWhiteKey (int note, float y = 90.0f)
    {
        return { keyboard.getRectangleForKey (note).getCentreX(), y };
    }
};
}

TEST_F (Keyboard, ComputerKeysPlayFromTheKeyMappingOctave)
{
    keyboard.held.insert ('a');
    EXPECT_TRUE (keyboard.keyStateChanged (true));
    keyboard.held.insert (';');
    keyboard.keyStateChanged (true);
    keyboard.held.clear();
    keyboard.keyStateChanged (false);

    const std::vector<Event> expected { { true, 1, 72, 1.0f }, { true, 1, 88, 1.0f }, { false, 1, 88, 0.0f }, { false, 1, 72, 0.0f } };
    EXPECT_EQ (recorder.events, expected);
    EXPECT_TRUE (keyboard.keyPressed (juce::KeyPress ('w', 0, 0)));
    EXPECT_FALSE (keyboard.keyPressed (juce::KeyPress ('z', 0, 0)));

    recorder.events.clear();
    keyboard.setKeyPressBaseOctave (3);
    keyboard.held.insert ('s');
    keyboard.keyStateChanged (true);
    keyboard.focusLost (juce::Component::focusChangedDirectly);   // losing focus lets go of held keys
    EXPECT_EQ (recorder.events, (std::vector<Event> { { true, 1, 38, 1.0f }, { false, 1, 38, 0.0f } }));
}

TEST_F (Keyboard, VelocityGrowsTowardsTheFrontOfTheKey)
{
    const auto [note, top] = keyboard.noteAndVelocityAt (onWhiteKey (60, 75.0f));
    const auto [sameNote, front] = keyboard.noteAndVelocityAt (onWhiteKey (60, 98.0f));
    EXPECT_EQ (note, 60);
    EXPECT_EQ (sameNote, 60);
    EXPECT_GT (front, top);

    keyboard.setVelocity (0.5f, true);
    EXPECT_FLOAT_EQ (keyboard.noteAndVelocityAt (onWhiteKey (60, 98.0f)).second, front * 0.5f);
    keyboard.setVelocity (0.5f, false);
    EXPECT_FLOAT_EQ (keyboard.noteAndVelocityAt (onWhiteKey (60, 75.0f)).second, 0.5f);
}

TEST_F (Keyboard, DraggingReleasesTheOldKeyBeforePressingTheNext)
{
    keyboard.setVelocity (0.8f, false);
    keyboard.updateNoteUnderMouse (onWhiteKey (60), true, 0);
    keyboard.updateNoteUnderMouse (onWhiteKey (62), true, 0);
    keyboard.updateNoteUnderMouse (onWhiteKey (62), false, 0);
    const std::vector<Event> expected { { true, 1, 60, 0.8f }, { false, 1, 60, 0.8f }, { true, 1, 62, 0.8f }, { false, 1, 62, 0.8f } };
    EXPECT_EQ (recorder.events, expected);
}

TEST_F (Keyboard, TwoFingersOnOneKeySoundItOnceUntilBothLeave)
{
    keyboard.setVelocity (1.0f, false);
    keyboard.updateNoteUnderMouse (onWhiteKey (64), true, 0);
    keyboard.updateNoteUnderMouse (onWhiteKey (64), true, 1);
    keyboard.updateNoteUnderMouse (onWhiteKey (64), false, 0);
    EXPECT_EQ (recorder.events.size(), 1u);
    keyboard.updateNoteUnderMouse (onWhiteKey (64), false, 1);
    EXPECT_EQ (recorder.events, (std::vector<Event> { { true, 1, 64, 1.0f }, { false, 1, 64, 1.0f } }));
}

TEST_F (Keyboard, LosingTheFocusKeepsAKeyThePointerHoldsAndReleasesOneItNoLongerHolds)
{
    // A window that becomes active hands the focus elsewhere just after the click that
    // activated it: the key under the held button keeps sounding until the button is up.
    keyboard.setVelocity (1.0f, false);
    keyboard.updateNoteUnderMouse (onWhiteKey (60), true, 0);
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    keyboard.focusLost (juce::Component::focusChangedDirectly);
    EXPECT_TRUE (state.isNoteOn (1, 60));
    keyboard.updateNoteUnderMouse (onWhiteKey (60), false, 0);
    EXPECT_FALSE (state.isNoteOn (1, 60));

    // With no button down (its release went elsewhere), losing the focus lets go: no note stays stuck.
    keyboard.updateNoteUnderMouse (onWhiteKey (62), true, 0);
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    keyboard.focusLost (juce::Component::focusChangedDirectly);
    EXPECT_FALSE (state.isNoteOn (1, 62));
}

TEST (ImageKeyboard, TwentyTwoWhiteKeysFillTheWidth)
{
    tessel::MidiKeyboardState state;
    Image_Keyboard keyboard (state, juce::KeyboardComponentBase::horizontalKeyboard, {}, {}, {}, {});
    keyboard.setBounds (0, 0, 660, 120);
    EXPECT_EQ (keyboard.getKeyWidth(), 30.0f);
    keyboard.setBounds (0, 0, 10, 120);   // too narrow: the width stays
    EXPECT_EQ (keyboard.getKeyWidth(), 30.0f);
}

TEST (ImageKeyboard, DrawsDownKeysForTheDisplayedChannelsOnly)
{
    tessel::MidiKeyboardState state;
    juce::Image up (juce::Image::RGB, 8, 40, true), down (juce::Image::RGB, 8, 40, true);
    up.clear (up.getBounds(), juce::Colours::white);
    down.clear (down.getBounds(), juce::Colours::red);
    Image_Keyboard keyboard (state, juce::KeyboardComponentBase::horizontalKeyboard, up, down, up, down);
    keyboard.setAvailableRange (60, 72);
    keyboard.setLowestVisibleKey (60);
    keyboard.setBounds (0, 0, 220, 100);
    const auto probe = [&] { return keyboard.createComponentSnapshot (keyboard.getLocalBounds()).getPixelAt (
                                 (int) keyboard.getRectangleForKey (60).getCentreX(), 90); };

    EXPECT_EQ (probe(), juce::Colours::white);
    state.noteOn (1, 60, 1.0f);                       // a note from the host lights its key
    EXPECT_EQ (probe(), juce::Colours::red);
    state.noteOff (1, 60, 0.0f);
    keyboard.setMidiChannelsToDisplay (1 << 1);       // channel 2 only
    state.noteOn (1, 60, 1.0f);
    EXPECT_EQ (probe(), juce::Colours::white);

    Image_Keyboard bare (state, juce::KeyboardComponentBase::horizontalKeyboard, {}, {}, {}, {});
    bare.setAvailableRange (60, 72);
    bare.setLowestVisibleKey (60);
    bare.setBounds (0, 0, 220, 100);
    const auto key = bare.createComponentSnapshot (bare.getLocalBounds()).getPixelAt ((int) bare.getRectangleForKey (62).getCentreX(), 90);
    EXPECT_GT (key.getBrightness(), 0.8f);            // without images: pale stand-in keys, not black
}

// A note the audio thread plays is drawn by the message thread soon after; nothing polls
// for it in between.
TEST (ImageKeyboard, ANoteFromAnotherThreadLightsItsKeyOnTheMessageThread)
{
    tessel::MidiKeyboardState state;
    Image_Keyboard keyboard (state, juce::KeyboardComponentBase::horizontalKeyboard, {}, {}, {}, {});
    keyboard.setAvailableRange (48, 96);
    keyboard.setBounds (0, 0, 660, 120);

    std::thread ([&] { state.noteOn (1, 60, 1.0f); }).join();
    EXPECT_FALSE (keyboard.isNoteDrawnDown (60));
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return keyboard.isNoteDrawnDown (60); }));

    std::thread ([&] { state.noteOff (1, 60, 0.0f); }).join();
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return ! keyboard.isNoteDrawnDown (60); }));
}
