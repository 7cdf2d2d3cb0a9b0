#pragma once

// The unit of engine traffic: an event code, a 32-bit payload and a time. The unit of
// the time depends on the queue (host samples or sub-block index); -1 means "no event".

#include "model/ParameterValue.h"

struct VoiceEvent
{
    int code = -1;
    ParameterValue value { 0 };
    int time = -1;

    VoiceEvent() noexcept = default;
    VoiceEvent (int c, ParameterValue v, int t) noexcept : code (c), value (v), time (t) {}

    bool isEmpty() const noexcept { return code < 0; }
};

// Row selector of an event queue: which thread posted the event.
enum ControlCueType : int
{
    AudioThreadRow = 0,     // the thread that is running the current block
    MessageThreadRow = 1,   // the message thread

    // Not a row: a thread that is neither (a host's own automation thread). Its events
    // must not share row 0 with the audio thread, so the synth hands them over through a
    // multi-producer ring that the audio thread empties at its next block start.
    ForeignThreadRow = -2,
};
