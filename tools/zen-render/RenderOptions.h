#pragma once

// The command line of zen-render:
//
//   zen-render [--midi FILE.mid | --notes 60,64,67] [--velocity 100] [--patch FILE.xml]
//              [--rate 48000] [--block 256] [--seconds 3 | --until-silent] [--hold 2] [--mono]
//              -o OUT.wav
//   zen-render --help
//
// --notes plays the keys together on MIDI channel 1 from time 0 and releases them after
// --hold seconds; with neither --midi nor --notes it plays 60,64,67. With --midi the
// length is --seconds when given, else the file's length plus 2 s; --until-silent renders
// past the last event until the sound has died away. helpText explains it all to the user.

#include <optional>
#include <string>
#include <vector>

namespace tessel::render
{
struct Options
{
    std::string midiFile;
    std::vector<int> notes { 60, 64, 67 };
    int velocity = 100;
    std::string patchFile;
    double rate = 48000.0;
    int block = 256;
    std::optional<double> seconds;   // unset: 3 s, or the MIDI file's length plus 2 s
    double hold = 2.0;
    bool untilSilent = false;   // render on after the last event until the output is silent
    bool mono = false;
    std::string output;
    bool help = false;   // --help or -h: print helpText and do nothing else
};

// Parses argv (without the program's name); on a bad command line returns nothing and
// sets error to one line.
std::optional<Options> parseOptions (const std::vector<std::string>& arguments, std::string& error);

extern const char* const helpText;
extern const char* const usageText;   // shown after a bad command line
}
