/*
 * Gives effect tests a processor that does little beyond owning a parameter tree, plus two helpers
 * that make and check sample data. The tree is filled from a static layout during construction, so
 * a test can use it at once and read values back in plain units. The audio callback leaves its
 * buffer untouched, so a test has to run an effect directly on its own samples. The two helpers
 * work on plain floats and share no state with the processor.
 */
#pragma once

// A minimal processor whose parameter tree holds the eight reverb parameters with the
// instrument's identifiers and ranges: enough for the reverb's presets and the chain.

#include "effects/Effects.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <random>
#include <vector>

namespace zen::test
{
    class ReverbParameterHost : public juce::AudioProcessor
    {
    public:
        // No undo manager is attached. The layout comes from a static function because the tree
        // member does not exist yet when its argument is evaluated.
        ReverbParameterHost() : tree (*this, nullptr, "parameter_data", makeLayout()) {}

        static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
        {
            using P = juce::AudioParameterFloat;
            juce::AudioProcessorValueTreeState::ParameterLayout layout;
            layout.add (std::make_unique<P> (juce::ParameterID { "ReverbSize", 1 }, "Reverb Size", juce::NormalisableRange<float> (0.0f, 2.0f), 0.0f));
            layout.add (std::make_unique<P> (juce::ParameterID { "ReverbPredelay", 1 }, "Reverb Predelay", juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f));
            // The default is the lower end of the range, since 0 would lie outside it.
            layout.add (std::make_unique<P> (juce::ParameterID { "ReverbModFreq", 1 }, "Reverb Mod Frequency", juce::NormalisableRange<float> (0.05f, 5.0f), 0.05f));
            layout.add (std::make_unique<P> (juce::ParameterID { "ReverbModDepth", 1 }, "Reverb Mod Depth", juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f));
            layout.add (std::make_unique<P> (juce::ParameterID { "ReverbDamping", 1 }, "Reverb Damping", juce::NormalisableRange<float> (-1.0f, 1.0f), 0.0f));
            layout.add (std::make_unique<P> (juce::ParameterID { "ReverbDecay", 1 }, "Reverb Decay", juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f));
            layout.add (std::make_unique<P> (juce::ParameterID { "ReverbMix", 1 }, "Reverb Mix", juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f));
            layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "ReverbState", 1 }, "Reverb State", true));
            return layout;
        }

        // The parameter's value in its own units.
        float plain (const char* id)
        {
            // The id must be one of those added in makeLayout: getParameter returns null for an
            // unknown one, and the next line dereferences it.
            auto* p = tree.getParameter (id);
            // getValue is normalised to 0..1, so a ReverbDamping stored as 0.75 comes back as -1 +
            // 0.75 x 2 = 0.5.
            return p->convertFrom0to1 (p->getValue());
        }

        const juce::String getName() const override { return "effects test host"; }
        void prepareToPlay (double, int) override {}
        void releaseResources() override {}
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        double getTailLengthSeconds() const override { return 0.0; }
        bool acceptsMidi() const override { return false; }
        bool producesMidi() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return {}; }
        void changeProgramName (int, const juce::String&) override {}
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}

        juce::AudioProcessorValueTreeState tree;
    };

    // Stereo white noise in the engine-rate layout (interleaved), seeded.
    inline std::vector<float> stereoNoise (size_t frames, unsigned seed, float amplitude = 0.5f)
    {
        // The generator is local, so the same seed gives the same samples again, whatever ran
        // before.
        std::mt19937 generator (seed);
        std::uniform_real_distribution<float> dist (-amplitude, amplitude);
        std::vector<float> v (2 * frames);
        for (auto& x : v)
            x = dist (generator);
        return v;
    }

    // Here n counts floats, not frames: a stereo block needs twice its frame count. The first NaN
    // or infinity ends the scan, and n = 0 gives true.
    inline bool allFinite (const float* p, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
            if (! std::isfinite (p[i]))
                return false;
        return true;
    }
}
