#pragma once

// The reverb of the effects section: the core (pre-delays and two feedback delay
// networks) run in place on the decimated host-rate output, the dry signal plus the wet
// signal times the mix. It also holds the five compiled-in presets, which it applies to
// the host parameters as ordinary parameter changes.
//
// Thread: process on the audio thread; loadPreset on the message thread (it touches only
// the host parameters and the preset trees, which are read-only after construction);
// setSampleRate and prepare in the host's prepare call, reset there or between chunks;
// clearGradually between chunks.

#include "effects/reverb/ReverbCore.h"
#include "model/ParameterAccess.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

#include <array>

class ReverbEngine
{
public:
    ReverbEngine (tessel::ParameterAccess& parameters, float rate);

    void setSampleRate (float rate);
    void prepare (int maxSamples);
    void reset() noexcept;

    // Audio thread: the reset after a patch load or a transport stop. Its states go back
    // at once and the old sound is zeroed over the next blocks, a little ahead of where
    // the reverb writes and reads (ReverbCore::beginClear), so it keeps taking input and
    // sounds exactly as after reset from the first block on.
    void clearGradually() noexcept { core.beginClear(); }
    bool isClearing() const noexcept { return core.isClearing(); }

    void process (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int n) noexcept;

    // Index 0..4; any other index is ignored.
    void loadPreset (int index);

    const juce::ValueTree& getPreset (int index) const { return presets[static_cast<size_t> (index)]; }
    const ReverbCore& getCore() const noexcept { return core; }

    // The values the chain writes from its events.
    float size = 0.0f;
    float predelay = 0.0f;
    float decay = 0.0f;
    float modFreq = 0.0f;
    float modDepth = 0.0f;
    float damping = 0.0f;
    float mix = 0.0f;

private:
    tessel::ParameterAccess& parameters;
    ReverbCore core;
    std::array<juce::ValueTree, 5> presets;
    juce::AudioBuffer<float> dry, wet;
};
