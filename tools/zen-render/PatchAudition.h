#pragma once

// Auditioning patches the way a sound designer checks a bank: each patch plays a short
// phrase suited to its category through the whole instrument (PatchPlayer), and the
// result is measured for level (momentary loudness), peak, finiteness and a spectral
// fingerprint that tells near-identical sounds apart.
//
// Loudness follows the usual broadcast weighting (a high shelf and a low cut, channels
// summed by power) over 200 ms windows; a patch's level is the loudest window of its
// phrase, which suits drum hits, plucks and pads alike. The fingerprint is the level-normalised
// energy of 1/3-octave bands over the whole phrase and the shape of its loudness over
// time; two fingerprints are compared by the RMS of their differences in dB.
//
// On request the rendering goes on past the phrase to measure the tail: how long the
// patch keeps sounding after its last key is released (its release, echo and reverb),
// until the output has stayed below a level for longer than any echo's repeat, or a time
// limit has passed. Rendering stops there, so a short tail costs little.

#include "tools/zen-render/OfflineRender.h"

#include <optional>
#include <string>
#include <vector>

namespace tessel::render
{
constexpr double auditionRate = 48000.0;

struct Phrase
{
    std::vector<TimedMessage> messages;
    double seconds = 0.0;
};

// The phrase for a category of the factory vocabulary; an unknown category gets a held
// chord.
Phrase auditionPhrase (const juce::String& category);

// What counts as the end of a tail: the sample peak below levelDb (dBFS), looked for up
// to limit seconds after the last release.
struct TailCheck
{
    float levelDb = -80.0f;
    double limit = 20.0;
};

struct Tail
{
    bool finite = true;
    bool cleared = false;    // below the level within the limit, and it stayed there
    double seconds = 0.0;    // from the last release to the last sample at or above the level
};

struct Measurement
{
    bool finite = true;
    float peakDb = -200.0f;        // sample peak, dBFS
    float loudness = -200.0f;      // loudest 200 ms window, in loudness units (LUFS)
    std::vector<float> fingerprint;
    Tail tail;                     // when a TailCheck was given
};

Measurement measure (const juce::AudioBuffer<float>& audio, double rate);

// RMS difference of two fingerprints in dB: 0 for the same sound.
float fingerprintDistance (const Measurement& a, const Measurement& b);

// Plays every patch with its category's phrase and measures it (level, peak and
// fingerprint of the phrase alone); with a tail check each then plays silence and its
// tail is measured. Players are built and
// released on the calling (message) thread, at most `threads` at a time, each rendering
// on a thread of its own. A patch that cannot be played gets a measurement that is not
// finite and error is set.
std::vector<Measurement> auditionPatches (const std::vector<juce::ValueTree>& patches, int threads, std::string& error,
                                          std::optional<TailCheck> tail = std::nullopt);
}
