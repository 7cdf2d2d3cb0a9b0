#pragma once

// The engine benchmark's scenarios: what each plays and how it is set up.
//
// Every scenario is a patch (parameter values over the initial patch), a set of held
// notes and, for the spike scenario, changes during the run. The runner renders the given
// seconds of audio in blocks and measures the CPU of every block.

#include <string>
#include <utility>
#include <vector>

namespace tessel::bench
{
struct Scenario
{
    std::string name;
    int blockSize = 256;
    int voices = 0;                                        // voices sounding (0: none)
    std::vector<std::pair<const char*, float>> patch;      // identifier, value in its own units
    std::vector<int> keys;                                 // held from the start
    bool spikes = false;                                   // waveform changes and patch loads, effects on
    bool effectsOnly = false;                              // the effects chain on noise
    std::string description;                               // one line for the help
};

// idle, basic16, full128, wavetable128, spikes64, block-N (the sweep), effects.
std::vector<Scenario> allScenarios();
}
