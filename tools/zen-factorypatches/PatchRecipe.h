#pragma once

// One factory patch as its designer writes it: metadata, the parameter values that
// differ from a plain playable voice (in each parameter's own units: seconds, Hz,
// semitones, percent, a choice's position), the four macros, the tables and the chord.
// The setters return the recipe, so a patch reads as one short chain.

#include "tools/zen-factorypatches/FactoryTables.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace tessel::factory
{
// Choice positions, as the parameters list them.
namespace wave { enum { tri, saw, square, pulse, pwm, organ, harpsichord, strongLead, doublePulse, gritty, table }; }
namespace filter { enum { lowPass, bandPass, highPass, lowPass2, bandPass2, highPass2, lowBand, lowHigh, bandHigh }; }
namespace lfoWave { enum { tri, tri3, tri5, saw, saw4, saw8, square, pattern1, pattern2, guitar, filterEnv, random, table }; }
namespace voices { enum { mono, duo, poly4, poly8, poly12, poly16 }; }
namespace arpMode { enum { off, up, down, upDown, random }; }
namespace aux { enum { off, osc2Pitch, pw1, pw2, pw12, filterSep, filterQ, oscMix, noiseMix }; }
namespace ring { enum { off, half, full }; }

struct Setting
{
    std::string id;
    double value;
    bool isPosition = false;   // a position 0..1 on the parameter's range, not a value in its units
};

struct MacroTarget
{
    std::string id;
    double amount;   // normalised: the share of the target's range the macro adds at full turn
};

struct Macro
{
    std::string label;
    std::vector<MacroTarget> targets;
};

struct PatchRecipe
{
    std::string name, category, types, timbres, notes;
    std::vector<Setting> settings;
    std::array<Macro, 4> macros;
    Wave wavetables[2] { Wave::standard, Wave::standard };
    Line lfoTables[2] { Line::standard, Line::standard };
    std::vector<int> chord;   // semitones above the root; empty for no stored chord

    // Any parameter, in its own units.
    PatchRecipe& set (std::initializer_list<std::pair<const char*, double>> values);

    // Any parameter, as a position 0..1 on its range (for the tempo-synced rates, whose
    // steps are spread over the whole range).
    PatchRecipe& position (const char* id, double position);

    // The common sections.
    PatchRecipe& voicing (int function, int octave = 0);
    PatchRecipe& osc (int wave1, int wave2, double mix);
    PatchRecipe& osc2 (int octave, double cents);
    PatchRecipe& noise (double mix, bool pink = false);
    PatchRecipe& filter (int type, double hz, double q, double drive = 50.0);
    PatchRecipe& filterEnv (double amount, double attack, double decay, double sustain, double release);
    PatchRecipe& amp (double attack, double decay, double sustain, double release);
    PatchRecipe& unison (int mode, double detune, int spread);
    PatchRecipe& glide (double seconds);
    PatchRecipe& chorus (int level, double rate, double depth);
    PatchRecipe& echo (int mix, int feedback, int leftMs, int rightMs);
    PatchRecipe& reverb (double size, double decay, double mix, double damping = 0.2);
    PatchRecipe& volume (double decibels);

    // An LFO; rate in Hz, or with sync > 0 in cycles per period of the tempo clock.
    PatchRecipe& lfo (int which, int waveform, double rate, bool synced = false);
    // The tempo clock the synced LFOs and the arpeggiator follow, in beats per minute.
    PatchRecipe& tempo (double bpm);
    // The arpeggiator: mode, steps per bar, gate percent, octave range upward (0..2).
    PatchRecipe& arpeggio (int mode, int stepsPerBar, int gate, int octavesUp);

    PatchRecipe& wavetable (int oscillator, Wave recipe, int position);
    PatchRecipe& lfoTable (int lfo, Line recipe, int position);
    // The chord memory's chord, in semitones above the played key; stacked or classic.
    PatchRecipe& chordMemory (std::vector<int> intervals, bool stacked);

    PatchRecipe& macro (int number, const char* label, std::vector<MacroTarget> targets);
};

// Builds the patch tree (metadata, parameter data, chords, macros, tables). On a value
// outside its parameter's range or an unknown identifier returns an invalid tree and
// says why in error.
juce::ValueTree buildPatch (const PatchRecipe& recipe, int alpha, juce::String& error);
}
