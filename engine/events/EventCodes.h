#pragma once

// Event codes of the engine that are not parameter indices. Parameter changes travel with
// their parameter index as the code (model/ParameterIndex.h); everything else
// that reaches the engine (notes, pressures, clock ticks, note-slot triggers, patch
// markers) carries one of the codes below.
//
// Two kinds of code share the space:
//  - the MIDI families above 0xFFFF, built from a family base plus channel x 256 plus
//    note; they go straight into the keyboard queue and never pass the router;
//  - routed codes 0..822, which the synth's router sends to queues by its table.

#include "model/ParameterIndex.h"

namespace tessel::EventCode
{
enum : int
{
    // MIDI families: base + channel (0..15) x 256 + note (0..127).
    MidiNote = 0x10000,          // value: velocity 1..127, or minus the release velocity
    ChannelPressure = 0x20000,   // value: pressure 0..127
    PolyPressure = 0x30000,      // value: pressure 0..127
    ModWheel = 0x40000,          // value: wheel 0..127 (no channel)
    Expression = 0x50000,        // value: controller 11, 0..127

    VoiceModWheel = 215,         // bits 0..15 wheel, bits 16..31 note-slot mask
    VoicePitchBend = 216,        // as the PitchBend parameter

    // Note-slot events of the keyboard handler; bound for note slot k they carry bit
    // 16 + k of the value.
    EnvelopeGateOn = 661,
    EnvelopeGateOff = 662,
    EnvelopeRestart = 663,
    PhraseStart = 664,
    NoteStart = 665,
    NoteTarget = 666,
    NoteExpression = 667,
    NoteChannelPressure = 668,
    NotePressure = 669,
    AllNotesOff = 670,
    DuoMode = 671,
    VoicesPerNote = 672,

    // Tempo clocks: the value is the clock index (0 envelope repeat, 1 arpeggiator).
    ClockGateOn = 673,
    ClockGateOff = 674,

    ScreenNote = 675,            // bits 8..15 key, low byte the signed velocity

    // LFO sync: (LFO index << 24) + a count of 32-sample sub-blocks.
    LfoSyncPhase = 676,
    LfoSyncPeriod = 677,

    // Pedal controllers 64..69 as 614 + controller number; value 1 down, 0 up.
    SustainPedal = 678,
    PortamentoPedal = 679,
    SostenutoPedal = 680,
    SoftPedal = 681,
    LegatoPedal = 682,
    Hold2Pedal = 683,

    PatchLoading = 684,          // 1 before a patch is applied, 0 after
    ChordMemoryReload = 685,     // the keyboard handler takes the chord memory anew

    // The effects clear their echo and reverb at the event's time (host samples); pushed
    // straight into the effects queue by the synth's MIDI pass, never routed.
    EffectsReset = 686,

    // Macro moves (value: the macro's value 0..1 as a float).
    Macro1 = ParamIndex::Macro1,
    Macro2 = ParamIndex::Macro2,
    Macro3 = ParamIndex::Macro3,
    Macro4 = ParamIndex::Macro4,

    // Routed codes run from 0 to this value.
    LastRoutedCode = Macro4,
};

// The family of a code: 1 MidiNote, 2 ChannelPressure, 3 PolyPressure, 4 ModWheel,
// 5 Expression; 0 for routed codes.
constexpr int family (int code) noexcept { return code >> 16; }

constexpr int midiNote (int channel, int note) noexcept { return MidiNote + channel * 256 + note; }
constexpr int channelPressure (int channel) noexcept { return ChannelPressure + channel * 256; }
constexpr int polyPressure (int channel, int note) noexcept { return PolyPressure + channel * 256 + note; }
constexpr int expression (int channel) noexcept { return Expression + channel * 256; }

// Pedal controllers 64..69 map to 678..683.
constexpr int pedal (int controller) noexcept { return 614 + controller; }

// Channel (bits 8..15) and note (bits 0..7) of a MIDI-family code.
constexpr int channelOf (int code) noexcept { return (code >> 8) & 0xFF; }
constexpr int noteOf (int code) noexcept { return code & 0xFF; }

static_assert (pedal (64) == SustainPedal && pedal (69) == Hold2Pedal, "pedal codes follow the controllers");
static_assert (Macro1 == 819 && Macro4 == 822, "macro codes follow the parameter codes");
}
