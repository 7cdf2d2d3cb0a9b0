#pragma once

// Where the synth's router sends each routed event code (0..822): a set of flags per
// code. The codes are the 185 parameter indices, a few engine codes (voice mod wheel and
// bend, clock gates, screen note, LFO sync, patch markers) and the four macros.
//
// The data is the list of code ranges below, one line per group; the 823-entry table is
// built from it at compile time. Codes that no range names have no flags and are dropped
// by the router. Every parameter index 0..184 appears exactly once.

#include "engine/events/EventCodes.h"

#include <array>

namespace tessel::Routing
{
enum Flag : int
{
    Amplifier = 0x1,    // push into amplifierQueue
    Tempo = 0x2,        // the synth's tempo handling, no queue
    Parameter = 0x4,    // push into parameterQueue (time in sub-blocks)
    Keyboard = 0x8,     // push into keyboardQueue
    Effects = 0x10,     // push into effectsQueue
    Macro = 0x20,       // apply the macro, then post every target it modulates
};

constexpr int tableSize = EventCode::LastRoutedCode + 1;   // 823

struct CodeRange
{
    int first;
    int last;
    int flags;
};

constexpr CodeRange ranges[] = {
    // Parameters for the voice engine only.
    { 0, 7, Parameter }, { 9, 16, Parameter }, { 23, 24, Parameter }, { 29, 33, Parameter },
    { 46, 81, Parameter }, { 101, 163, Parameter }, { 165, 166, Parameter }, { 175, 178, Parameter },
    { 183, 184, Parameter },
    { EventCode::VoiceModWheel, EventCode::VoicePitchBend, Parameter },
    { EventCode::LfoSyncPhase, EventCode::LfoSyncPeriod, Parameter },

    // Velocity-to-envelope and amplifier envelope times: also the amplitude section.
    { 21, 22, Amplifier | Parameter }, { 25, 28, Amplifier | Parameter },

    // Function and UnisonMode: amplitude section, voice engine and keyboard handler.
    { 20, 20, Amplifier | Parameter | Keyboard }, { 100, 100, Amplifier | Parameter | Keyboard },

    // GlideSpread: voice engine and keyboard handler.
    { 164, 164, Parameter | Keyboard },

    // Keyboard parameters, clock gates, the screen note and the patch markers.
    { 17, 17, Keyboard }, { 34, 41, Keyboard }, { 181, 182, Keyboard },
    { EventCode::ClockGateOn, EventCode::ScreenNote, Keyboard },
    { EventCode::PatchLoading, EventCode::ChordMemoryReload, Keyboard },

    // Volume and the effects.
    { 8, 8, Effects }, { 43, 45, Effects }, { 82, 99, Effects }, { 167, 174, Effects },

    // Tempo, GateTime, TempoExternal, EnvRepeatRate, ArpeggioRate.
    { 18, 19, Tempo }, { 42, 42, Tempo }, { 179, 180, Tempo },

    { EventCode::Macro1, EventCode::Macro4, Macro },
};

using Table = std::array<int, tableSize>;

constexpr Table buildTable() noexcept
{
    Table table {};
    for (const auto& range : ranges)
        for (int code = range.first; code <= range.last; ++code)
            table[static_cast<std::size_t> (code)] = range.flags;
    return table;
}

inline constexpr Table table = buildTable();

// The flags of a code; 0 for codes outside 0..822.
constexpr int flagsOf (int code) noexcept
{
    return code >= 0 && code < tableSize ? table[static_cast<std::size_t> (code)] : 0;
}
}
