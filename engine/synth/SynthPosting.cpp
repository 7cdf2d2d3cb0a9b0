// Rows by thread, the router, the hand-off of foreign threads' events, the macro
// re-posting and the tempo handling.

#include "engine/synth/ZentrovaSynth.h"

#include "engine/events/EventCodes.h"
#include "engine/synth/RoutingTable.h"
#include "engine/tempo/TempoMath.h"
#include "processor/model/parameters/LogParameters.h"
#include "processor/model/tree/Zen_ValueTreeState.h"

#include <cstdint>

// The message thread is tested first, so a block rendered on it still posts to MessageThreadRow. A
// thread that is neither this one nor the one stored in blockThread counts as foreign.
ControlCueType ZentrovaSynth::rowForCallingThread() const noexcept
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        return MessageThreadRow;

    if (blockThread.load() == juce::Thread::getCurrentThreadId())
        return AudioThreadRow;

    return ForeignThreadRow;
}

void ZentrovaSynth::postEvent (ControlCueType row, int code, ParameterValue value, int time) noexcept
{
    const int flags = Routing::flagsOf (code);
    // A code without any routing flag is dropped silently.
    if (flags == 0)
        return;

    // A code may be a macro and have other destinations too; those are served first, with the
    // macro flag left out of the test.
    if ((flags & ~Routing::Macro) != 0)
    {
        if (row == ForeignThreadRow)
            handOff.push (VoiceEvent (code, value, time));   // a full ring drops and counts it
        else if (row == AudioThreadRow || row == MessageThreadRow)
            route (row, code, flags, value, time);
    }

    // Macros are applied on the posting thread; only their targets travel.
    if ((flags & Routing::Macro) != 0)
        postMacroTargets (row, code - EventCode::Macro1, value, time);
}

// The flags are tested independently, so one event can land in several queues. Callers pass only
// the audio or message row; foreign events arrive here later, through takeHandedOverEvents.
void ZentrovaSynth::route (ControlCueType row, int code, int flags, ParameterValue value, int time) noexcept
{
    const VoiceEvent event (code, value, time);

    if ((flags & Routing::Amplifier) != 0)
        queues.amplifierQueue.push (row, event);

    if ((flags & Routing::Effects) != 0)
        queues.effectsQueue.push (row, event);

    if ((flags & Routing::Keyboard) != 0)
    {
        if (code == EventCode::ScreenNote)
        {
            // A note of channel 0: key in bits 8..15, the low byte a signed velocity.
            const int velocity = static_cast<std::int8_t> (value.i & 0xFF);
            // For example 0x3C64 is key 60 with velocity 100, while 0x3C9C is the same key with
            // velocity -100.
            queues.keyboardQueue.push (row, VoiceEvent (EventCode::midiNote (0, (value.i >> 8) & 0xFF), ParameterValue (velocity), time));
        }
        else
        {
            queues.keyboardQueue.push (row, event);
        }
    }

    if ((flags & Routing::Parameter) != 0)
    {
        // The sync mode is set at once on the side of the posting thread, and the event is still
        // queued below.
        if (code == ParamIndex::LFO1Sync || code == ParamIndex::LFO2Sync)
            tempo.getLfoSync (code == ParamIndex::LFO1Sync ? 0 : 1).setSyncMode (row == MessageThreadRow, value.i);

        // Parameter events are timed in units of 32. The phase is added before the shift, so time
        // 40 gives 1 with phase 10 but 2 with phase 24.
        queues.parameterQueue.push (row, VoiceEvent (code, value, (time + subBlockPhase.load()) >> 5));
    }

    if ((flags & Routing::Tempo) != 0)
        handleTempo (row, code, value);
}

// Skips the routing table, for events already in the keyboard handler's form. Foreign ones share
// the hand-off ring with routed events and are told apart there by their code.
void ZentrovaSynth::pushKeyboard (ControlCueType row, const VoiceEvent& event) noexcept
{
    if (row == ForeignThreadRow)
        handOff.push (event);
    else if (row == AudioThreadRow || row == MessageThreadRow)
        queues.keyboardQueue.push (row, event);
}

void ZentrovaSynth::takeHandedOverEvents() noexcept
{
    // Row 0 also carries this block's MIDI and clock events, so a block takes a bounded
    // share, and never more than the rows it feeds can hold; the rest waits, in order,
    // for the next block.
    const auto hasRoom = [] (Queue& queue) { return queue.unreadCount (AudioThreadRow) < Queue::mask; };

    VoiceEvent event;
    // Peeking leaves the event in the ring until its destinations are known to have room.
    for (int taken = 0; taken < handOffPerBlock && handOff.peek (event); ++taken)
    {
        const bool direct = event.code > EventCode::LastRoutedCode;   // MIDI families: straight to the keyboard handler
        // The macro flag is removed because the posting thread has already applied the macro and
        // posted its targets; keeping it would apply the macro twice.
        const int flags = direct ? Routing::Keyboard : Routing::flagsOf (event.code) & ~Routing::Macro;

        // One full destination holds back the whole event, since pushing to the others would
        // deliver it in part now and again next block. Tempo events need no room, as they are
        // handled directly.
        if (((flags & Routing::Amplifier) != 0 && ! hasRoom (queues.amplifierQueue))
            || ((flags & Routing::Effects) != 0 && ! hasRoom (queues.effectsQueue))
            || ((flags & Routing::Keyboard) != 0 && ! hasRoom (queues.keyboardQueue))
            || ((flags & Routing::Parameter) != 0 && ! hasRoom (queues.parameterQueue)))
            break;

        handOff.pop (event);
        if (direct)
            queues.keyboardQueue.push (AudioThreadRow, event);
        else
            route (AudioThreadRow, event.code, flags, event.value, event.time);
    }
}

void ZentrovaSynth::postMacroTargets (ControlCueType row, int macro, ParameterValue value, int time) noexcept
{
    if (macro < 0 || macro >= static_cast<int> (macros.size()))
        return;

    // Fixed capacity: applying a macro allocates nothing.
    const auto targets = macros[static_cast<std::size_t> (macro)]->applyValue (value.f);
    // Targets go back through postEvent, so they get their own routing and, from a foreign thread,
    // their own place in the hand-off ring. An index without a parameter is skipped.
    for (const int index : targets)
        if (auto* target = parameter (index))
            postEvent (row, index, target->getEngineValue(), time);
}

//==============================================================================
void ZentrovaSynth::handleTempo (ControlCueType row, int code, ParameterValue value) noexcept
{
    const bool fromMessageThread = row == MessageThreadRow;

    // Clock 0 serves the envelope repeat and clock 1 the arpeggio, so these codes touch one clock,
    // while those below go to both.
    if (code == ParamIndex::EnvRepeatRate || code == ParamIndex::ArpeggioRate)
    {
        // Steps per bar; taken at once whatever the row.
        tempo.getClock (code == ParamIndex::EnvRepeatRate ? 0 : 1).setRateFactor (value.i);
        return;
    }

    for (int c = 0; c < 2; ++c)
    {
        auto& clock = tempo.getClock (c);

        switch (code)
        {
            case ParamIndex::Tempo:
            {
                // The event's value counts only for a clock on its internal source; another clock
                // is set to tempo.getTempo() again.
                const bool internal = clock.getTempoSource (fromMessageThread) == SyncableClock::Internal;
                setClockTempo (clock, fromMessageThread, tempo_math::truncate (internal ? value.f : tempo.getTempo()));
                break;
            }

            case ParamIndex::GateTime:
                // The value is a percentage: 50 gives a ratio of 0.5.
                clock.setGateRatio (fromMessageThread, static_cast<float> (value.i) * 0.01f);
                break;

            case ParamIndex::TempoExternal:
            {
                if (value.i == SyncableClock::External)
                    tempo.raiseSynced();
                clock.setTempoSource (fromMessageThread, value.i);

                // The event carries only the source, so the speed has to be fetched: from the
                // Tempo parameter for the internal source, otherwise, or if that parameter is not
                // a FloatIntParameter, from tempo.getTempo().
                float bpm = tempo.getTempo();
                if (value.i == SyncableClock::Internal)
                    if (auto* tempoParameter = dynamic_cast<FloatIntParameter*> (parameter (ParamIndex::Tempo)))
                        bpm = tempoParameter->getCurrentPlainValue();
                setClockTempo (clock, fromMessageThread, tempo_math::truncate (bpm));
                break;
            }

            default:
                // Leaves on the first pass, before either clock is changed.
                return;
        }
    }
}

// The effects take a single tempo, so when handleTempo runs through both clocks, the value set for
// clock 1 is the one that remains.
void ZentrovaSynth::setClockTempo (SyncableClock& clock, bool fromMessageThread, int bpm) noexcept
{
    clock.setTempo (fromMessageThread, bpm);
    effects.setTempo (static_cast<float> (bpm));
}
