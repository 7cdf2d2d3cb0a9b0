#pragma once

// The audio thread's view of the MIDI-controller mappings: for each controller number the
// parameters it drives, in the order of the mapping children. Built on the message thread
// from the "MIDICC" tree whenever a mapping changes, published whole, never edited.

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace tessel
{
struct ControllerMap
{
    static constexpr int numControllers = 128;

    // A mapping's "cc" as a controller number 0..127, or -1 when it is none (missing, not
    // a number, not finite, out of range: a damaged settings or mapping file).
    static int controllerOf (const juce::var& cc) noexcept;

    // Mappings whose "cc" is not a controller number (0..127) or whose "id" names no
    // parameter of the tree are left out.
    static std::shared_ptr<const ControllerMap> build (const juce::ValueTree& state,
                                                       juce::AudioProcessorValueTreeState& parameterTree);

    // The parameters of controller c are targets[first[c]] .. targets[first[c + 1] - 1].
    std::vector<juce::RangedAudioParameter*> targets;
    std::array<std::uint32_t, numControllers + 1> first {};
};
}
