#pragma once

// The drawn tables the factory patches play: wavetables for the oscillators and line
// tables for the LFOs. Each is a few key frames made here by additive synthesis or as
// breakpoints; the tables render the frames in between as the editor would.

#include "engine/tables/TableSet.h"

namespace tessel::factory
{
enum class Wave
{
    standard,        // the engine's own: sine to ramp
    harmonicSweep,   // sine, then more and more harmonics up to a full ramp
    vowels,          // five sung vowels, A E I O U
    drawbars,        // organ registrations from flute to full
    bellPartials,    // a soft fundamental opening into bright, sparse partials
    pulseSweep,      // a square narrowing to a thin pulse
    grit,            // stepped and folded digital cycles
    hollow,          // odd harmonics only, from soft to hard
    syncSweep,       // a sine restarted at rising ratios, like a hard-synced oscillator
};

enum class Line
{
    standard,        // the engine's own: triangle to ramp
    steps,           // sixteen stepped values of a melodic sequence, two variants
    gate,            // rhythmic on/off gates, from straight eighths to a broken pattern
    swell,           // slow rise and fall shapes
    randomSteps,     // fixed scattered steps, a sample-and-hold that repeats
    bounce,          // decaying bounces
};

// Gives the table its content (its position parameter stays as it is).
void makeWavetable (Wavetable& table, Wave recipe);
void makeLfoTable (LFOTable& table, Line recipe);
}
