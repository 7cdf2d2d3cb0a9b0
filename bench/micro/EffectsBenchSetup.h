#pragma once

// The effects scenario shared by the micro benchmark and the scenario runner: the whole
// chain at 48 kHz on stereo noise, with chorus (mode 4), echo (high-pass, low-pass,
// ducking, cross feedback) and the largest reverb, over the instrument's real parameters.

#include "effects/Effects.h"
#include "testkit/ParameterLayoutHost.h"
#include "model/ParameterIndex.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <random>
#include <vector>

namespace tessel::bench
{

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
        tessel::ParameterLayoutHost host;
        Effects effects { host.access };
        Effects::Queue queue;
        int block;
        std::vector<float> noise, left, right;
        size_t next = 0;
    };
}
