/*
 * Sounds one timed note: startAudition sends the note-on and starts the timer, and the timer, a
 * restart or switching off sends the note-off.
 */
#include "patches/manager/AuditionProcessor.h"

namespace tessel::upb
{
AuditionProcessor::~AuditionProcessor()
{
    stopTimer();
}

void AuditionProcessor::endHeldNote()
{
    keyboardState.noteOff (channel, heldNote, velocity);
}

void AuditionProcessor::startAudition()
{
    if (isTimerRunning())
    {
        endHeldNote();
        stopTimer();
        noteSounding = false;
    }

    heldNote = note;
    keyboardState.noteOn (channel, heldNote, velocity);
    startTimer (getNoteLengthMs());
    noteSounding = true;
}

void AuditionProcessor::timerCallback()
{
    if (! active.load())
        return;

    endHeldNote();
    noteSounding = false;
    stopTimer();
}

void AuditionProcessor::setActive (bool shouldBeActive)
{
    active = shouldBeActive;
    if (shouldBeActive)
        return;

    // Reading and clearing the flag in one step means a repeated switch-off sends no second
    // note-off.
    if (noteSounding.exchange (false))
        endHeldNote();
    if (isTimerRunning())
        stopTimer();
}
}
