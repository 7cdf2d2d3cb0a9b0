#pragma once

// The effects scenario shared by the micro benchmark and the scenario runner: the whole
// chain at 48 kHz on stereo noise, with chorus (mode 4), echo (high-pass, low-pass,
// ducking, cross feedback) and the largest reverb. Only the reverb parameters exist in
// the parameter tree here; the chain needs nothing else from it.

#include "effects/Effects.h"
#include "processor/model/ParameterIndex.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <random>
#include <vector>

namespace zen::bench
{
    class EffectsBenchHost : public juce::AudioProcessor
    {
    public:
        EffectsBenchHost() : tree (*this, nullptr, "parameter_data", makeLayout()) {}

        static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
        {
            juce::AudioProcessorValueTreeState::ParameterLayout layout;
            auto add = [&layout] (const char* id, float low, float high)
            {
                layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, id,
                                                                         juce::NormalisableRange<float> (low, high), low));
            };
            add ("ReverbSize", 0.0f, 2.0f);
            add ("ReverbPredelay", 0.0f, 1.0f);
            add ("ReverbModFreq", 0.05f, 5.0f);
            add ("ReverbModDepth", 0.0f, 1.0f);
            add ("ReverbDamping", -1.0f, 1.0f);
            add ("ReverbDecay", 0.0f, 1.0f);
            add ("ReverbMix", 0.0f, 1.0f);
            layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "ReverbState", 1 }, "ReverbState", true));
            return layout;
        }

        const juce::String getName() const override { return "effects bench"; }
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

    // Posts the scenario's settings into an effect queue (row 0, time 0).
    inline void postFullEffectsScenario (Effects::Queue& queue)
    {
        auto post = [&queue] (int code, ParameterValue value) { queue.push (AudioThreadRow, VoiceEvent (code, value, 0)); };
        post (ParamIndex::Volume, 0.8f);
        post (ParamIndex::ChorusMode, 4);
        post (ParamIndex::ChorusRate, 0.8f);
        post (ParamIndex::ChorusDepth, 2.5f);
        post (ParamIndex::ChorusLevel, 60);
        post (ParamIndex::ChorusState, 1);
        post (ParamIndex::DelayLengthLeft, 375);
        post (ParamIndex::DelayLengthRight, 500);
        post (ParamIndex::DelayMixLeft, 40.0f);
        post (ParamIndex::DelayMixRight, 40.0f);
        post (ParamIndex::DelayFeedbackLeft, 60);
        post (ParamIndex::DelayFeedbackRight, 60);
        post (ParamIndex::DelayFeedbackMode, 1);
        post (ParamIndex::DelayHighpass, 150.0f);
        post (ParamIndex::DelayLowpass, 6.0f);
        post (ParamIndex::DelayDucking, 40);
        post (ParamIndex::DelaySync, 0);
        post (ParamIndex::DelayState, 1);
        post (ParamIndex::ReverbSize, 2.0f);
        post (ParamIndex::ReverbPredelay, 0.05f);
        post (ParamIndex::ReverbDecay, 0.98f);
        post (ParamIndex::ReverbModFreq, 2.44f);
        post (ParamIndex::ReverbModDepth, 1.0f);
        post (ParamIndex::ReverbDamping, -0.21f);
        post (ParamIndex::ReverbMix, 0.5f);
        post (ParamIndex::ReverbState, 1);
    }

    // The chain prepared at 48 kHz with the scenario's settings; renderBlock renders the
    // next block of noise (cycling through a few seconds of it).
    struct EffectsScenario
    {
        static constexpr float hostRate = 48000.0f;

        explicit EffectsScenario (int blockSize = 256)
            : block (blockSize), left (static_cast<size_t> (blockSize)), right (static_cast<size_t> (blockSize))
        {
            effects.setSampleRate (hostRate);
            effects.prepare (blockSize);
            effects.reset();
            postFullEffectsScenario (queue);

            std::mt19937 generator (1);
            std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
            noise.resize (4 * static_cast<size_t> (blockSize) * blocksOfNoise);
            for (auto& x : noise)
                x = dist (generator);
        }

        void renderBlock() noexcept
        {
            queue.prepareToRead();
            const float* input = noise.data() + 4 * static_cast<size_t> (block) * next;
            effects.render (queue, input, left.data(), right.data(), block);
            next = (next + 1) % blocksOfNoise;
        }

        double blockSeconds() const noexcept { return block / static_cast<double> (hostRate); }

        static constexpr size_t blocksOfNoise = 64;
        EffectsBenchHost host;
        Effects effects { host.tree };
        Effects::Queue queue;
        int block;
        std::vector<float> noise, left, right;
        size_t next = 0;
    };
}
