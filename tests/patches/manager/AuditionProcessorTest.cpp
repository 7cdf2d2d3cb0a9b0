// The audition note: what reaches the block path and when it ends.

#include "patches/manager/AuditionProcessor.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
// A short note, so the test waits milliseconds instead of a second.
struct ShortAudition : tessel::upb::AuditionProcessor
{
    int getNoteLengthMs() override { return 60; }
};

// The events the next block would receive, as "on 60 64 1" / "off 60 1".
juce::StringArray collect (tessel::upb::AuditionProcessor& audition)
{
    juce::MidiBuffer buffer;
    audition.keyboardState.processNextMidiBuffer (buffer, 0, 256, true);
    juce::StringArray events;
    for (const auto event : buffer)
    {
        const auto message = event.getMessage();
        if (message.isNoteOn())
            events.add ("on " + juce::String (message.getNoteNumber()) + " " + juce::String (message.getVelocity())
                        + " " + juce::String (message.getChannel()));
        else if (message.isNoteOff())
            events.add ("off " + juce::String (message.getNoteNumber()) + " " + juce::String (message.getChannel()));
    }
    return events;
}
}

TEST (Audition, TheNoteEndsAfterItsLengthAndANewOneEndsTheOldFirst)
{
    ShortAudition audition;
    EXPECT_EQ (tessel::upb::AuditionProcessor().getNoteLengthMs(), 1000);
    audition.setActive (true);

    audition.startAudition();
    EXPECT_EQ (collect (audition), juce::StringArray ({ "on 60 64 1" }));
    EXPECT_TRUE (audition.noteSounding.load());
    EXPECT_TRUE (audition.isTimerRunning());

    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return ! audition.noteSounding.load(); }));
    EXPECT_EQ (collect (audition), juce::StringArray ({ "off 60 1" }));
    EXPECT_FALSE (audition.isTimerRunning());

    // A second load while the note is held: the held note ends before the new one starts,
    // and a changed note number does not change which note ends.
    audition.startAudition();
    audition.note = 72;
    audition.startAudition();
    EXPECT_EQ (collect (audition), juce::StringArray ({ "on 60 64 1", "off 60 1", "on 72 64 1" }));
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return ! audition.noteSounding.load(); }));
    EXPECT_EQ (collect (audition), juce::StringArray ({ "off 72 1" }));
}

TEST (Audition, SwitchingOffEndsTheNoteAtOnce)
{
    ShortAudition audition;
    audition.setActive (true);
    audition.startAudition();
    audition.note = 48;

    audition.setActive (false);
    EXPECT_EQ (collect (audition), juce::StringArray ({ "on 60 64 1", "off 60 1" }));
    EXPECT_FALSE (audition.isTimerRunning());
    EXPECT_FALSE (audition.noteSounding.load());

    tessel::test::pumpFor (150);
    EXPECT_TRUE (collect (audition).isEmpty());
}
