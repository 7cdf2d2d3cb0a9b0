#pragma once

// Random playing for the keyboard handler, looking for hanging notes.
//
// One sequence: a fresh keyboard handler gets a seeded random stream of blocks full of
// what players and hosts send: notes on three channels (keys struck twice, released
// twice, released without being struck), the sustain, sostenuto, soft and legato pedals,
// all-notes-off, Function, UnisonMode, Triggering, the arpeggiator and its options,
// Keyboard Hold, chord memory with either mode and any key, patch loads (with their
// markers and the chord reload), both tempo clocks and pressure. Then everything is let
// go: every key still down is released, the pedals come up and Hold goes off, and a few
// more blocks run with both clocks ticking.
//
// A stand-in for the voice engine follows the amplifier gates the handler writes and
// reports them back as status words (attack, sustain, release for a few blocks, idle),
// as the amplitude section does. The sequence hangs when, after that, a note slot's
// amplifier gate is still open: nothing explains it any more. It also hangs when a slot
// still holds a note whose gate happens to be closed: the envelope-repeat clock would
// open it again, so the final check switches Triggering to "Rpt 1" and ticks that clock.

#include "engine/events/EventCodes.h"
#include "engine/keyboard/KeyboardHandler.h"
#include "model/Numbers.h"
#include "model/ParameterIndex.h"
#include "model/keys/ChordMemory.h"

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace tessel::test
{
struct StressOptions
{
    int minBlocks = 20;
    int maxBlocks = 120;
    bool keepLog = false;   // the events of the sequence as text, for reproducing a hang
};

class KeyboardStress
{
public:
    static constexpr int numSlots = KeyboardHandler::numSlots;

    KeyboardStress() = default;

    struct Event
    {
        int code, value, time;
        const char* what;
    };
    using Sequence = std::vector<std::vector<Event>>;   // blocks of events

    // Plays the sequence of this seed; true when a note hangs at its end.
    bool hangs (std::uint32_t seed, const StressOptions& options = {})
    {
        return play (generate (seed, options), seed, options.keepLog);
    }

    // The seed's random sequence (its first block sets up the keyboard, as a patch does).
    Sequence generate (std::uint32_t seed, const StressOptions& options = {})
    {
        rng.seed (seed);
        Sequence out;
        generating = &out;
        for (auto& row : down)
            for (auto& d : row)
                d = false;
        sustainDown = sostenutoDown = softDown = holdOn = loading = false;

        out.emplace_back();
        const int chordSize = pick (0, 4);
        for (int i = 0; i < chordSize; ++i)
            out.back().push_back ({ chordNoteCode, pick (40, 80) * 256 + pick (1, 127), pick (0, 60), "chordnote" });
        param (ParamIndex::ArpeggioOrder, pick (0, 1), 0, "order");
        param (ParamIndex::Function, pick (0, 5), 0, "function");
        param (ParamIndex::Triggering, pick (0, 4), 0, "triggering");
        out.back().push_back ({ EventCode::ChordMemoryReload, 0, 0, "reload" });

        const int blocks = pick (options.minBlocks, options.maxBlocks);
        for (int b = 0; b < blocks; ++b)
        {
            out.emplace_back();
            const int events = pick (0, 4);
            for (int i = 0; i < events; ++i)
                randomEvent (pick (0, 63));
            std::stable_sort (out.back().begin(), out.back().end(), [] (const Event& a, const Event& e) { return a.time < e.time; });
        }
        generating = nullptr;
        return out;
    }

    // Plays a sequence, lets everything go and checks for hanging notes.
    bool play (const Sequence& sequence, std::uint32_t seed = 1, bool withLog = false)
    {
        tessel::Random15::seed (seed);
        log.clear();
        keepLog = withLog;
        hangingSlots = 0;

        drain (keyboardQueue);
        drain (noteQueue);
        drain (amplifierQueue);

        chords.clear();
        std::string chordText;
        for (const auto& e : sequence.empty() ? std::vector<Event> {} : sequence.front())
            if (e.code == chordNoteCode)
            {
                chords.addNote (e.value >> 8, e.value & 0xFF, e.time);
                chordText += std::to_string (e.value >> 8) + "v" + std::to_string (e.value & 0xFF) + " ";
            }
        if (keepLog)
            line = "chord " + chordText + "; ";

        handler.reset();
        handler.emplace (keyboardQueue, noteQueue, amplifierQueue, chords);
        for (int s = 0; s < numSlots; ++s)
        {
            gate[s] = false;
            releaseLeft[s] = 0;
            openedLastBlock[s] = false;
        }
        for (auto& row : down)
            for (auto& d : row)
                d = false;
        sustainDown = sostenutoDown = softDown = holdOn = loading = false;

        for (const auto& events : sequence)
        {
            for (const auto& e : events)
                if (e.code != chordNoteCode)
                    send (e);
            block();
        }

        letGo();
        return hangingSlots != 0;
    }

    // Bit s: note slot s hung at the end of the last sequence.
    std::uint32_t hangingSlots = 0;

    // The last sequence's events, one block per line (with keepLog).
    std::vector<std::string> log;

private:
    using Queue = ControlCue<VoiceEvent>;

    int pick (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (rng); }

    void post (int code, int value, int time, const char* what)
    {
        if (generating != nullptr)
            generating->back().push_back ({ code, value, time, what });
        else
            send ({ code, value, time, what });
    }

    // Into the handler's queue, keeping track of what is down, as a player would know it.
    void send (const Event& e)
    {
        const int family = e.code >> 16;
        if (family == 1 && ((e.code >> 8) & 0xFF) < 3)
            down[(e.code >> 8) & 0xFF][e.code & 0x7F] = e.value > 0;
        else if (e.code == EventCode::SustainPedal)
            sustainDown = e.value != 0;
        else if (e.code == EventCode::SostenutoPedal)
            sostenutoDown = e.value != 0;
        else if (e.code == EventCode::SoftPedal)
            softDown = e.value != 0;
        else if (e.code == EventCode::PatchLoading)
            loading = e.value != 0;

        keyboardQueue.push (AudioThreadRow, VoiceEvent (e.code, ParameterValue (e.value), e.time));
        if (keepLog)
            line += std::string (e.what) + " " + std::to_string (e.value) + "@" + std::to_string (e.time) + (family == 1 ? "/" + std::to_string (e.code & 0xFFFF) : "") + "; ";
    }

    void param (int index, int value, int time, const char* what) { post (index, value, time, what); }

    int randomKey()
    {
        // Mostly a handful of neighbouring keys, so that keys meet; now and then a key at
        // an end of the keyboard, where chords and octaves leave the range.
        const int r = pick (0, 19);
        if (r == 0)
            return pick (0, 3);
        if (r == 1)
            return pick (124, 127);
        return pick (57, 67);
    }

    void randomEvent (int r)
    {
        const int t = pick (0, blockSize - 1);
        const int channel = pick (0, 5) == 0 ? pick (1, 2) : 0;

        if (r < 22)
        {
            const int key = randomKey();
            const bool isDown = down[channel][key];
            // Mostly a release of a key that is down, or a press of one that is up; now
            // and then a repeated press or a stray release.
            const bool press = pick (0, 9) == 0 ? pick (0, 1) == 0 : ! isDown;
            if (press)
            {
                down[channel][key] = true;
                post (EventCode::midiNote (channel, key), pick (1, 127), t, "on");
            }
            else
            {
                down[channel][key] = false;
                post (EventCode::midiNote (channel, key), -pick (0, 127), t, "off");
            }
            return;
        }

        switch (r)
        {
            case 22: case 23: sustainDown = ! sustainDown; post (EventCode::SustainPedal, sustainDown ? 1 : 0, t, "sustain"); return;
            case 24: case 25: sostenutoDown = ! sostenutoDown; post (EventCode::SostenutoPedal, sostenutoDown ? 1 : 0, t, "sostenuto"); return;
            case 26: softDown = ! softDown; post (EventCode::SoftPedal, softDown ? 1 : 0, t, "soft"); return;
            case 27: post (EventCode::LegatoPedal, pick (0, 1), t, "legato"); return;
            case 28: post (EventCode::AllNotesOff, 0, t, "allnotesoff"); return;
            case 29: case 30: param (ParamIndex::Function, pick (0, 5), t, "function"); return;
            case 31: param (ParamIndex::UnisonMode, pick (0, 3), t, "unison"); return;
            case 32: param (ParamIndex::Triggering, pick (0, 4), t, "triggering"); return;
            case 33: case 34: param (ParamIndex::Arpeggio, pick (0, 4), t, "arpeggio"); return;
            case 35: param (ParamIndex::ArpeggioOctDir, pick (0, 3), t, "octdir"); return;
            case 36: param (ParamIndex::ArpeggioOctM1 + pick (0, 2), pick (0, 1), t, "octave"); return;
            case 37: param (ParamIndex::ArpeggioOrder, pick (0, 1), t, "order"); return;
            case 38: case 39: holdOn = ! holdOn; param (ParamIndex::KeyboardHold, holdOn ? 1 : 0, t, "hold"); return;
            case 40: case 41: chordMemory (pick (0, 1), t); return;
            case 42: param (ParamIndex::ChordMode, pick (0, 1), t, "chordmode"); return;
            case 43: param (ParamIndex::ChordKey, pick (0, 3) == 0 ? pick (1, 48) : 0, t, "chordkey"); return;
            case 44: patchLoad (t); return;
            case 45: post (EventCode::polyPressure (channel, randomKey()), pick (0, 127), t, "pressure"); return;
            default: clockTick (t); return;
        }
    }

    void chordMemory (int on, int t)
    {
        param (ParamIndex::ChordMemory, on, t, "chordmemory");
        // The synth turns Keyboard Hold off when chord memory comes on outside a patch.
        if (on == 1 && ! loading && holdOn)
        {
            holdOn = false;
            param (ParamIndex::KeyboardHold, 0, t, "hold");
        }
    }

    void patchLoad (int t)
    {
        if (! loading)
        {
            loading = true;
            post (EventCode::PatchLoading, 1, t, "loading");
            post (EventCode::ChordMemoryReload, 0, t, "reload");
            // A patch sets its keyboard values while loading.
            if (pick (0, 1) == 0)
                param (ParamIndex::ChordMemory, pick (0, 1), t, "chordmemory");
            if (pick (0, 1) == 0)
            {
                holdOn = pick (0, 3) == 0;
                param (ParamIndex::KeyboardHold, holdOn ? 1 : 0, t, "hold");
            }
            if (pick (0, 1) == 0)
                param (ParamIndex::Arpeggio, pick (0, 4), t, "arpeggio");
            if (pick (0, 1) == 0)
                param (ParamIndex::Function, pick (0, 5), t, "function");
            return;
        }

        loading = false;
        post (EventCode::PatchLoading, 0, t, "loaded");
    }

    void clockTick (int t)
    {
        const int clock = pick (0, 1);
        post (EventCode::ClockGateOn, clock, t, "clockon");
        post (EventCode::ClockGateOff, clock, std::min (t + pick (1, 20), blockSize - 1), "clockoff");
    }

    void letGo()
    {
        if (loading)
            patchLoad (0);
        for (int channel = 0; channel < 3; ++channel)
            for (int key = 0; key < 128; ++key)
                if (down[channel][key])
                {
                    down[channel][key] = false;
                    post (EventCode::midiNote (channel, key), 0, 1, "off");
                }
        post (EventCode::SustainPedal, 0, 2, "sustain");
        post (EventCode::SostenutoPedal, 0, 2, "sostenuto");
        post (EventCode::SoftPedal, 0, 2, "soft");
        holdOn = false;
        param (ParamIndex::KeyboardHold, 0, 3, "hold");
        block();

        // The release time passes; the clocks go on ticking.
        for (int b = 0; b < 8; ++b)
        {
            clockTick (pick (0, 20));
            clockTick (pick (30, 50));
            block();
        }

        for (int s = 0; s < numSlots; ++s)
            if (gate[s])
                hangingSlots |= 1u << s;

        // A slot that still holds a note sounds again at the next envelope-repeat tick.
        param (ParamIndex::Triggering, 2, 0, "triggering");
        post (EventCode::ClockGateOn, 0, 1, "clockon");
        block();
        for (int s = 0; s < numSlots; ++s)
            if (gate[s])
                hangingSlots |= 1u << s;
    }

    void block()
    {
        NoteSlotStatus status;
        NoteSlotLevels levels;
        for (int s = 0; s < numSlots; ++s)
        {
            const std::uint32_t bit = 1u << s;
            int word = NoteSlotStatus::Idle;
            if (gate[s])
                word = openedLastBlock[s] ? NoteSlotStatus::Attack : NoteSlotStatus::Sustain;
            else if (releaseLeft[s] > 0)
                word = NoteSlotStatus::Release;
            status.word[word] |= bit;
            levels.level[s] = gate[s] ? 1.0f : (releaseLeft[s] > 0 ? 0.25f * static_cast<float> (releaseLeft[s]) : 0.0f);
            openedLastBlock[s] = false;
            if (! gate[s] && releaseLeft[s] > 0)
                --releaseLeft[s];
        }

        keyboardQueue.prepareToRead();
        handler->processEvents (status, levels, phase);
        phase = (phase + blockSize) & 31;

        noteQueue.prepareToRead();
        for (auto e = noteQueue.pop(); ! e.isEmpty(); e = noteQueue.pop())
            if (keepLog && e.code == EventCode::NoteStart)
                line += "=> start s" + std::to_string (__builtin_ctz (static_cast<std::uint32_t> (e.value.i) >> 16)) + " " + std::to_string (e.value.i & 0xFF) + "; ";

        amplifierQueue.prepareToRead();
        for (auto e = amplifierQueue.pop(); ! e.isEmpty(); e = amplifierQueue.pop())
        {
            if (keepLog && (e.code == EventCode::EnvelopeGateOn || e.code == EventCode::EnvelopeGateOff))
                line += std::string (e.code == EventCode::EnvelopeGateOn ? "=> gate on " : "=> gate off ") + std::to_string (static_cast<std::uint32_t> (e.value.i) >> 16) + "; ";
            const auto mask = static_cast<std::uint32_t> (e.value.i) >> 16;
            for (int s = 0; s < numSlots; ++s)
                if (((mask >> s) & 1u) != 0)
                {
                    if (e.code == EventCode::EnvelopeGateOn)
                    {
                        gate[s] = true;
                        openedLastBlock[s] = true;
                    }
                    else if (e.code == EventCode::EnvelopeGateOff && gate[s])
                    {
                        gate[s] = false;
                        releaseLeft[s] = 3;
                    }
                }
        }

        if (keepLog)
        {
            std::string gates;
            for (int s = 0; s < numSlots; ++s)
                if (gate[s])
                    gates += " s" + std::to_string (s);
            log.push_back (line + "| open:" + gates);
        }
        line.clear();
    }

    static void drain (Queue& queue)
    {
        queue.prepareToRead();
        while (! queue.pop().isEmpty()) {}
    }

    static constexpr int blockSize = 64;
    static constexpr int chordNoteCode = -2;   // first block only: a note of the stored chord

    Sequence* generating = nullptr;

    std::mt19937 rng;
    Queue keyboardQueue, noteQueue, amplifierQueue;
    ChordMemory chords;
    std::optional<KeyboardHandler> handler;

    bool gate[numSlots] {};
    bool openedLastBlock[numSlots] {};
    int releaseLeft[numSlots] {};
    bool down[3][128] {};
    bool sustainDown = false, sostenutoDown = false, softDown = false, holdOn = false, loading = false;
    int phase = 0;
    bool keepLog = false;
    std::string line;
};
}
