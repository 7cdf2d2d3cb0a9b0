#pragma once

// Drives a keyboard handler the way the synth does, one block at a time, and renders
// what it wrote into the note and amplifier queues as short readable lines, so that tests
// compare whole event traces:
//
//   "start s0 60 v100"   NoteStart: slot, pitch, velocity      "target s0 64 v90"  NoteTarget
//   "press s0 40"        NotePressure                          "phrase 0"          PhraseStart
//   "on s0,1 v64"        EnvelopeGateOn: slots, velocity       "off s2 v30"        EnvelopeGateOff
//   "restart s0"         EnvelopeRestart                       "duo 1" / "vpn 0/4" DuoMode / VoicesPerNote
//   "expr s1 100", "chanpress all 20", "wheel all 7", "porta 1", "hold2 1"
//
// A time other than 0 is appended as "@t" (samples in the amplifier queue, sub-blocks in
// the note queue).

#include "engine/events/EventCodes.h"
#include "engine/keyboard/KeyboardHandler.h"
#include "model/keys/ChordMemory.h"

#include <string>
#include <vector>

namespace tessel::test
{
// The keyboard modes (the steps of the "Function" parameter) and a list of pitches, as
// the keyboard tests write them.
enum Function { Mono = 0, Duo = 1, Poly4 = 2, Poly8 = 3, Poly12 = 4, Poly16 = 5 };
using Pitches = std::vector<int>;

using Trace = std::vector<std::string>;

inline std::string slotList (unsigned mask16)
{
    if (mask16 == 0xFFFFu)
        return "all";
    std::string s = "s";
    bool first = true;
    for (int i = 0; i < 16; ++i)
        if ((mask16 >> i) & 1u)
        {
            if (! first)
                s += ",";
            s += std::to_string (i);
            first = false;
        }
    return s;
}

inline std::string describe (const VoiceEvent& e)
{
    using namespace EventCode;
    const auto v = static_cast<unsigned> (e.value.i);
    const std::string slots = slotList (v >> 16);
    const std::string low = std::to_string (v & 0xFFFFu);
    std::string text;

    switch (e.code)
    {
        case EnvelopeGateOn:      text = "on " + slots + " v" + low; break;
        case EnvelopeGateOff:     text = "off " + slots + " v" + low; break;
        case EnvelopeRestart:     text = "restart " + slots; break;
        case PhraseStart:         text = "phrase " + std::to_string (e.value.i); break;
        case NoteStart:           text = "start " + slots + " " + std::to_string (v & 0xFF) + " v" + std::to_string ((v >> 8) & 0xFF); break;
        case NoteTarget:          text = "target " + slots + " " + std::to_string (v & 0xFF) + " v" + std::to_string ((v >> 8) & 0xFF); break;
        case NoteExpression:      text = "expr " + slots + " " + low; break;
        case NoteChannelPressure: text = "chanpress " + slots + " " + low; break;
        case NotePressure:        text = "press " + slots + " " + low; break;
        case DuoMode:             text = "duo " + std::to_string (e.value.i); break;
        case VoicesPerNote:       text = "vpn " + std::to_string (e.value.i >> 8) + "/" + std::to_string (e.value.i & 0xFF); break;
        case VoiceModWheel:       text = "wheel " + slots + " " + low; break;
        case PortamentoPedal:     text = "porta " + std::to_string (e.value.i); break;
        case Hold2Pedal:          text = "hold2 " + std::to_string (e.value.i); break;
        default:                  text = "code " + std::to_string (e.code) + " " + std::to_string (e.value.i); break;
    }

    if (e.time != 0)
        text += " @" + std::to_string (e.time);
    return text;
}

struct KeyboardRig
{
    KeyboardRig()
    {
        note.reserve (4096);
        amp.reserve (4096);
    }

    // Input, queued for the next block (row 0, as the synth's MIDI pass posts).
    KeyboardRig& event (int code, int value, int time = 0)
    {
        keyboardQueue.push (AudioThreadRow, VoiceEvent (code, ParameterValue (value), time));
        return *this;
    }

    KeyboardRig& on (int key, int velocity, int time = 0, int channel = 0) { return event (EventCode::midiNote (channel, key), velocity, time); }
    KeyboardRig& off (int key, int velocity = 0, int time = 0, int channel = 0) { return event (EventCode::midiNote (channel, key), -velocity, time); }
    KeyboardRig& param (int index, int value, int time = 0) { return event (index, value, time); }
    KeyboardRig& clock (bool gateOn, int clockIndex, int time = 0) { return event (gateOn ? EventCode::ClockGateOn : EventCode::ClockGateOff, clockIndex, time); }
    KeyboardRig& arpStep (int time = 0) { return clock (true, 1, time); }

    // The status the amplitude section reports for the next block only; without it a
    // block starts with every slot silent.
    KeyboardRig& withStatus (std::uint32_t idle, std::uint32_t release, std::uint32_t sustain, std::uint32_t decay, std::uint32_t attack)
    {
        status = NoteSlotStatus {};
        status.word[0] = idle;
        status.word[1] = release;
        status.word[2] = sustain;
        status.word[3] = decay;
        status.word[4] = attack;
        statusGiven = true;
        return *this;
    }

    // Runs the handler over the queued events without reading its output.
    int run()
    {
        if (! statusGiven)
            status = NoteSlotStatus {};
        statusGiven = false;
        keyboardQueue.prepareToRead();
        triggered = handler.processEvents (status, levels, phase);
        return triggered;
    }

    // Runs one block and renders the output queues into note and amp (replacing them).
    int block()
    {
        run();
        note = drain (noteQueue);
        amp = drain (amplifierQueue);
        return triggered;
    }

    // Runs one block and forgets its output (for set-up steps).
    void settle() { block(); }

    // Pitches of the NoteStart events of the last block, in order.
    std::vector<int> startedPitches() const
    {
        std::vector<int> pitches;
        for (const auto& line : note)
            if (line.rfind ("start ", 0) == 0)
                pitches.push_back (std::stoi (line.substr (line.find (' ', 6) + 1)));
        return pitches;
    }

    static Trace drain (ControlCue<VoiceEvent>& queue)
    {
        Trace out;
        queue.prepareToRead();
        for (auto e = queue.pop(); ! e.isEmpty(); e = queue.pop())
            out.push_back (describe (e));
        return out;
    }

    ControlCue<VoiceEvent> keyboardQueue, noteQueue, amplifierQueue;
    ChordMemory chords;
    KeyboardHandler handler { keyboardQueue, noteQueue, amplifierQueue, chords };
    NoteSlotStatus status;
    NoteSlotLevels levels;
    bool statusGiven = false;
    int phase = 0;
    int triggered = 0;
    Trace note, amp;
};
}
