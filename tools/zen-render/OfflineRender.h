#pragma once

// zen-render's work: a processor created as a host would, an optional patch applied
// through its patch manager, MIDI scheduled at sample positions, the blocks rendered
// offline and the result written as a 32-bit float WAV file of exactly the requested
// length (written to a temporary sibling, then moved over the target).
//
// Runs on the program's main thread, which is the message thread; the processor's audio
// path is called from the same thread, as an offline host does.

#include "tools/zen-render/RenderOptions.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class Zentrova3AudioProcessor;

namespace tessel::render
{
struct TimedMessage
{
    double seconds = 0.0;
    juce::MidiMessage message;
};

// The keys together on channel 1 at time 0, released after hold seconds.
std::vector<TimedMessage> chordSchedule (const std::vector<int>& keys, int velocity, double hold);

// Every channel message of every track of a standard MIDI file, in time order; length is
// the time of the file's last event. False (and one line in error) when it cannot be read.
bool readMidiFile (const juce::File& file, std::vector<TimedMessage>& messages, double& length, std::string& error);

// One instrument instance playing one patch offline. Construction (a processor created as
// a host would, the patch applied through its patch manager, prepared at the rate and
// block size) and destruction belong on the message thread; render may run on any one
// thread, as a host's audio thread does, so several players can render side by side.
class PatchPlayer
{
public:
    // An invalid patch plays the compiled-in initial patch.
    PatchPlayer (const juce::ValueTree& patch, double rate, int block, bool mono);
    ~PatchPlayer();

    // Empty when the player is ready, else one line.
    const std::string& error() const noexcept { return problem; }

    // The schedule played from time 0 for the given length, block by block. With
    // untilSilentAfter, the rendering ends sooner once the output, past that time, has
    // stayed below silenceLevel for silenceSeconds; seconds is then the longest it runs.
    juce::AudioBuffer<float> render (const std::vector<TimedMessage>& schedule, double seconds,
                                     std::optional<double> untilSilentAfter = std::nullopt);

    static constexpr float silenceLevel = 1.0e-5f;   // -100 dBFS
    static constexpr double silenceSeconds = 0.2;

private:
    std::unique_ptr<Zentrova3AudioProcessor> processor;
    double rate;
    int block;
    int channels;
    std::string problem;
};


// What a run wrote.
struct Written
{
    juce::File file;
    double seconds = 0.0;
    double rate = 0.0;
    int channels = 0;
};

// The whole run; false (and one line in error) on any failure. The files named on the
// command line are checked before anything is rendered.
bool renderToFile (const Options& options, std::string& error, Written& written);
}
