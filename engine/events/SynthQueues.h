#pragma once

// The synth's five event queues, in their fixed order. The voice engine receives them
// as one object (its "queue base") and reads the ones it drains; the keyboard handler
// and the effects section are given their own queues by reference.
//
//  queue            written by                                   time unit       drained by
//  amplifierQueue   router (flag 0x1), keyboard handler          host samples    amplitude section
//  parameterQueue   router (flag 0x4)                            sub-blocks      voice engine
//  keyboardQueue    MIDI pass, mod wheel, router (flag 0x8)      host samples    keyboard handler
//  noteQueue        keyboard handler                             sub-blocks      voice engine
//  effectsQueue     router (flag 0x10)                           host samples    effects section

#include "engine/events/EventCue.h"
#include "engine/events/VoiceEvent.h"

namespace tessel
{
struct SynthQueues
{
    using Queue = ControlCue<VoiceEvent>;

    Queue amplifierQueue;
    Queue parameterQueue;
    Queue keyboardQueue;
    Queue noteQueue;
    Queue effectsQueue;

    // The consumer, once per block before any queue is read, in queue order.
    void prepareToRead() noexcept
    {
        for (Queue* queue : { &amplifierQueue, &parameterQueue, &keyboardQueue, &noteQueue, &effectsQueue })
            queue->prepareToRead();
    }

    // Events refused by full rows, over all five queues.
    long droppedCount() const noexcept
    {
        return amplifierQueue.droppedCount() + parameterQueue.droppedCount() + keyboardQueue.droppedCount()
             + noteQueue.droppedCount() + effectsQueue.droppedCount();
    }
};
}
