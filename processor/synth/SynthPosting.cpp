// Rows by thread, the router, the hand-off of foreign threads' events, the macro
// re-posting and the tempo handling.

#include "processor/synth/ZentrovaSynth.h"

#include "engine/events/EventCodes.h"
#include "processor/synth/RoutingTable.h"
#include "engine/tempo/TempoMath.h"
#include "model/parameters/LogParameters.h"
#include "model/ThreadRole.h"
#include "model/tree/Zen_ValueTreeState.h"

#include <cstdint>

namespace EventCode = tessel::EventCode;
namespace ParamIndex = tessel::ParamIndex;
namespace Routing = tessel::Routing;
namespace tempo_math = tessel::tempo_math;

ControlCueType ZentrovaSynth::rowForCallingThread() const noexcept
{
    // The thread's role, not the message manager's answer: that one takes a lock, and
    // host automation reaches this on the audio thread.
    if (tessel::ThreadRole::isMessageThread())
        return MessageThreadRow;

    if (blockThread.load() == juce::Thread::getCurrentThreadId())
        return AudioThreadRow;

    return ForeignThreadRow;
}

void ZentrovaSynth::postEvent (ControlCueType row, int code, ParameterValue value, int time) noexcept
{
    post (row, code, value, time);
}

bool ZentrovaSynth::post (ControlCueType row, int code, ParameterValue value, int time) noexcept
{
    row = rowBehindWaitingEvents (row);
    const int flags = Routing::flagsOf (code);
    if (flags == 0)
        return true;

    bool taken = true;
    if ((flags & ~Routing::Macro) != 0)
    {
        if (row == ForeignThreadRow)
        {
            // A full ring drops and counts it.
            taken = handOff.push (VoiceEvent (code, value, time));
            if (! taken)
                resyncRequested.raise();
        }
        else if (row == AudioThreadRow || row == MessageThreadRow)
        {
            taken = route (row, code, flags, value, time);
        }
    }

    // Macros are applied on the posting thread; only their targets travel.
    if ((flags & Routing::Macro) != 0)
        postMacroTargets (row, code - EventCode::Macro1, value, time);

    return taken;
}

bool ZentrovaSynth::route (ControlCueType row, int code, int flags, ParameterValue value, int time) noexcept
{
    const VoiceEvent event (code, value, time);
    bool taken = true;

    if ((flags & Routing::Amplifier) != 0)
        taken &= queues.amplifierQueue.push (row, event);

    if ((flags & Routing::Effects) != 0)
        taken &= queues.effectsQueue.push (row, event);

    if ((flags & Routing::Keyboard) != 0)
    {
        if (code == EventCode::ScreenNote)
        {
            // A note of channel 0: key in bits 8..15, the low byte a signed velocity.
            const int velocity = static_cast<std::int8_t> (value.i & 0xFF);
            taken &= queues.keyboardQueue.push (row, VoiceEvent (EventCode::midiNote (0, (value.i >> 8) & 0xFF), ParameterValue (velocity), time));
        }
        else
        {
            taken &= queues.keyboardQueue.push (row, event);
        }
    }

    if ((flags & Routing::Parameter) != 0)
    {
        if (code == ParamIndex::LFO1Sync || code == ParamIndex::LFO2Sync)
            tempo.getLfoSync (code == ParamIndex::LFO1Sync ? 0 : 1).setSyncMode (row == MessageThreadRow, value.i);

        taken &= queues.parameterQueue.push (row, VoiceEvent (code, value, (time + subBlockPhase.load()) >> 5));
    }

    if ((flags & Routing::Tempo) != 0)
        handleTempo (row, code, value);

    if (taken)
        recordAccepted (code, value);
    else
        resyncRequested.raise();

    return taken;
}

ControlCueType ZentrovaSynth::rowBehindWaitingEvents (ControlCueType row) const noexcept
{
    // Row 1 is served before row 0, where the events of other threads are handed over: a
    // message-thread event posted while some of theirs, posted earlier, still wait (a patch
    // applied on a host's thread while the instance was built, say) would overtake them,
    // and the older values would win in the engine. It goes behind them, through the ring.
    return row == MessageThreadRow && handOff.hasWaitingItems() ? ForeignThreadRow : row;
}

bool ZentrovaSynth::pushKeyboard (ControlCueType row, const VoiceEvent& event) noexcept
{
    row = rowBehindWaitingEvents (row);
    bool taken = false;
    if (row == ForeignThreadRow)
        taken = handOff.push (event);
    else if (row == AudioThreadRow || row == MessageThreadRow)
        taken = queues.keyboardQueue.push (row, event);
    else
        return false;

    if (! taken)
        resyncRequested.raise();
    else if (row != ForeignThreadRow && event.code == EventCode::ModWheel)
        recordAccepted (ParamIndex::ModWheelInput, event.value);

    return taken;
}

void ZentrovaSynth::recordAccepted (int code, ParameterValue value) noexcept
{
    if (code >= 0 && code < ParamIndex::NumIndexed)
        acceptedValues[static_cast<std::size_t> (code)].store (value.i, std::memory_order_relaxed);
}

void ZentrovaSynth::takeHandedOverEvents() noexcept
{
    // Row 0 also carries this block's MIDI and clock events, so a block takes a bounded
    // share, and never more than the rows it feeds can hold; the rest waits, in order,
    // for the next block.
    const auto hasRoom = [] (Queue& queue) { return queue.unreadCount (AudioThreadRow) < Queue::mask; };

    VoiceEvent event;
    for (int taken = 0; taken < handOffPerBlock && handOff.peek (event); ++taken)
    {
        const bool direct = event.code > EventCode::LastRoutedCode;   // MIDI families: straight to the keyboard handler
        const int flags = direct ? Routing::Keyboard : Routing::flagsOf (event.code) & ~Routing::Macro;

        if (((flags & Routing::Amplifier) != 0 && ! hasRoom (queues.amplifierQueue))
            || ((flags & Routing::Effects) != 0 && ! hasRoom (queues.effectsQueue))
            || ((flags & Routing::Keyboard) != 0 && ! hasRoom (queues.keyboardQueue))
            || ((flags & Routing::Parameter) != 0 && ! hasRoom (queues.parameterQueue)))
            break;

        handOff.pop (event);
        if (direct)
            pushKeyboard (AudioThreadRow, event);
        else
            route (AudioThreadRow, event.code, flags, event.value, event.time);
    }
}

void ZentrovaSynth::resyncAfterDrops() noexcept
{
    if (! resyncRequested.take())
        return;

    // Index order, except that ChordMemory goes before KeyboardHold, as the rule that
    // turns Hold off after chord memory comes on posts them.
    const auto codeAt = [] (int i)
    {
        if (i == ParamIndex::KeyboardHold) return static_cast<int> (ParamIndex::ChordMemory);
        if (i == ParamIndex::ChordMemory) return static_cast<int> (ParamIndex::KeyboardHold);
        return i;
    };
    constexpr int queued = Routing::Amplifier | Routing::Parameter | Routing::Keyboard | Routing::Effects;

    for (int i = 0; i < ParamIndex::NumIndexed; ++i)
    {
        const int code = codeAt (i);
        const auto* p = parameter (code);
        if (p == nullptr)
            continue;

        const auto value = eventValueOf (*p);
        if (acceptedValues[static_cast<std::size_t> (code)].load (std::memory_order_relaxed) == value.i)
            continue;

        // A refused re-post raises the request again, for the next block.
        if (code == ParamIndex::ModWheelInput)
            pushKeyboard (AudioThreadRow, VoiceEvent (EventCode::ModWheel, value, 0));
        else if ((Routing::flagsOf (code) & queued) != 0)
            post (AudioThreadRow, code, value, 0);
    }

    // Events of foreign threads still waiting in the hand-off are older than what was just
    // re-posted; look again once they are through.
    if (VoiceEvent waiting; handOff.peek (waiting))
        resyncRequested.raise();

    // Read after the rows were counted for this block: a patch that began before then has
    // raised the flag, so its opening marker is never answered by a closing one ahead of it.
    if (closingMarkerDropped.load() && ! patchInProgress.load())
        if (post (AudioThreadRow, EventCode::PatchLoading, ParameterValue (0), 0))
            closingMarkerDropped.store (false);
}

void ZentrovaSynth::postMacroTargets (ControlCueType row, int macro, ParameterValue value, int time) noexcept
{
    if (macro < 0 || macro >= static_cast<int> (macros.size()))
        return;

    // Fixed capacity: applying a macro allocates nothing.
    const auto targets = macros[static_cast<std::size_t> (macro)]->applyValue (value.f);
    for (const int index : targets)
        if (auto* target = parameter (index))
            postEvent (row, index, target->getEngineValue(), time);
}

//==============================================================================
void ZentrovaSynth::handleTempo (ControlCueType row, int code, ParameterValue value) noexcept
{
    const bool fromMessageThread = row == MessageThreadRow;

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
                const bool internal = clock.getTempoSource (fromMessageThread) == SyncableClock::Internal;
                setClockTempo (clock, fromMessageThread, tempo_math::truncate (internal ? value.f : tempo.getTempo()));
                break;
            }

            case ParamIndex::GateTime:
                clock.setGateRatio (fromMessageThread, static_cast<float> (value.i) * 0.01f);
                break;

            case ParamIndex::TempoExternal:
            {
                if (value.i == SyncableClock::External)
                    tempo.raiseSynced();
                clock.setTempoSource (fromMessageThread, value.i);

                float bpm = tempo.getTempo();
                if (value.i == SyncableClock::Internal)
                    if (auto* tempoParameter = dynamic_cast<FloatIntParameter*> (parameter (ParamIndex::Tempo)))
                        bpm = tempoParameter->getCurrentPlainValue();
                setClockTempo (clock, fromMessageThread, tempo_math::truncate (bpm));
                break;
            }

            default:
                return;
        }
    }
}

void ZentrovaSynth::setClockTempo (SyncableClock& clock, bool fromMessageThread, int bpm) noexcept
{
    clock.setTempo (fromMessageThread, bpm);
    effects.setTempo (static_cast<float> (bpm));
}
