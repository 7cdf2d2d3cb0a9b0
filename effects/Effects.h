#pragma once

// The effects section after the voice engine: chorus and stereo echo at the engine rate
// (twice the host rate), the half-band decimator back to the host rate (which also
// carries the master volume), then the reverb at the host rate.
//
// Input: the engine-rate block, interleaved stereo; for host frame i, floats 4i, 4i+1
// are engine frame 2i (left, right) and 4i+2, 4i+3 engine frame 2i+1. Output: two host-
// rate channel arrays.
//
// Parameter changes arrive as voice events in the synth's effect queue (times in host
// samples); render splits the block into chunks at the event times and applies each event
// at its time. Chorus and echo run only while `mode` includes them; the decimator always
// runs; the reverb only while it is on.
//
// A reset (after a patch change, a state restore, a transport stop) clears the echo and
// the reverb before any new input reaches them: a request is taken at the start of the
// next chunk, and an EffectsReset event in the queue at its own time, so a note played
// on the tick of a program change keeps its tails. Preparing clears everything and
// leaves no request behind.
//
// Threads: render, process, processEvents and setTempo on the audio thread; requestReset
// from the audio or the message thread (an atomic flag); valueTreePropertyChanged on the
// message thread ("reverbPreset" loads a preset into the host parameters, whose changes
// come back as events). setSampleRate, prepare and reset in the host's prepare call. The
// audio side never allocates, locks, logs or touches a value tree.

#include "effects/chorus/Chorus.h"
#include "effects/decimator/CHalfBandFilter.h"
#include "effects/echo/Echo.h"
#include "effects/reverb/ReverbEngine.h"
#include "engine/events/EventCue.h"
#include "engine/events/SoundRecord.h"
#include "engine/events/VoiceEvent.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <memory>

class Effects : public juce::ValueTree::Listener
{
public:
    using Queue = ControlCue<VoiceEvent>;

    explicit Effects (tessel::ParameterAccess& parameters);
    ~Effects() override;

    // Host's prepare call, in this order: rates, buffers, then (after the voices) reset.
    void setSampleRate (float hostRate);
    void prepare (int maxBlockSize);
    void reset();

    // Tempo for synced echo lengths (truncated to whole BPM, clamped to 16..768).
    void setTempo (float bpm) noexcept;

    // Clears the echo taps and filters and the reverb before the next chunk.
    void requestReset() noexcept;
    bool isResetRequested() const noexcept { return resetRequested.load(); }

    // One host block of numSamples frames; engineBlock holds 4 x numSamples floats.
    void render (Queue& queue, const float* engineBlock, float* outLeft, float* outRight, int numSamples) noexcept;

    // Applies the pending event and every following one that is due at `position`.
    void processEvents (Queue& queue, int position, int blockLength) noexcept;

    // Runs the chain over host frames start .. end - 1.
    void process (const float* engineBlock, float* outLeft, float* outRight, int start, int end) noexcept;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    // The record where every clearing of the tails is noted (null: none). Set before the
    // first block.
    void setSoundRecord (tessel::SoundRecord* recordToUse) noexcept { record = recordToUse; }

    // What the synth asks before a block.
    bool isPluginInstance() const noexcept { return isPlugin; }
    bool isDelaySyncOn() const noexcept { return delaySync; }

    // Inspection.
    int getMode() const noexcept { return mode; }
    const Echo& getEcho() const noexcept { return *echo; }

private:
    void applyEvent (const VoiceEvent& event, int position) noexcept;
    // At host sample `position` of the block.
    void clearTails (int position) noexcept;
    void updateChorusActive() noexcept;

    struct AlignedFree
    {
        void operator() (float* p) const noexcept;
    };

    std::unique_ptr<Echo> echo;
    std::unique_ptr<CHalfBandFilter> decimator;
    std::unique_ptr<Chorus> chorus;
    VoiceEvent pending;
    int maxBlockSize = 0;
    std::unique_ptr<float[], AlignedFree> workBuffer;   // 4 x maxBlockSize, 16-byte aligned
    int chorusActive = 0;
    int echoActive = 0;
    int reverbOn = 0;
    int mode = 0;
    bool isPlugin = true;
    bool delaySync = false;
    ReverbEngine reverb;
    std::atomic<bool> resetRequested { false };
    tessel::SoundRecord* record = nullptr;
};
