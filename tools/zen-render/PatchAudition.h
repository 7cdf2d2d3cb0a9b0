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

#include "tools/zen-render/OfflineRender.h"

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

struct Measurement
{
    bool finite = true;
    float peakDb = -200.0f;        // sample peak, dBFS
    float loudness = -200.0f;      // loudest 200 ms window, in loudness units (LUFS)
    std::vector<float> fingerprint;
};

Measurement measure (const juce::AudioBuffer<float>& audio, double rate);

// RMS difference of two fingerprints in dB: 0 for the same sound.
float fingerprintDistance (const Measurement& a, const Measurement& b);

// Plays every patch with its category's phrase and measures it. Players are built and
// released on the calling (message) thread, a batch at a time; each batch renders on
// up to `threads` threads. A patch that cannot be played gets a measurement that is not
// finite and error is set.
std::vector<Measurement> auditionPatches (const std::vector<juce::ValueTree>& patches, int threads, std::string& error);
}
