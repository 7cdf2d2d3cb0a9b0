#pragma once

// Plays a short note after each patch load while the browser's audition mode is on, so
// a musician hears the patch without touching a key.
//
// The note events only queue in keyboardState (message thread); the processor's block
// path moves them into the next block's MIDI buffer, where the synth plays them like any
// other note. The keyboard state hands them over without a lock.
// Every event uses MIDI channel 1 and velocity 0.5 (64); a note-off always goes to the
// note its note-on used, even when `note` changed since.

#include "model/MidiKeyboardState.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <atomic>

namespace tessel::upb
{
class AuditionProcessor : public juce::Timer
{
public:
    AuditionProcessor() = default;
    ~AuditionProcessor() override;

    // Ends the held note (message thread).
    void timerCallback() override;
    virtual int getNoteLengthMs() { return 1000; }

    // Message thread: ends a held audition note, plays `note`, and ends it after
    // getNoteLengthMs.
    void startAudition();

    // Message thread: audition mode on or off; off ends a sounding note at once.
    void setActive (bool shouldBeActive);

    tessel::MidiKeyboardState keyboardState;
    std::atomic<bool> active { false };
    std::atomic<bool> noteSounding { false };
    // The audition note; the browser's audition control writes it directly.
    int note = 60;

private:
    void endHeldNote();

    static constexpr int channel = 1;
    static constexpr float velocity = 0.5f;
    int heldNote = 60;

    JUCE_DECLARE_NON_COPYABLE (AuditionProcessor)
};
}
