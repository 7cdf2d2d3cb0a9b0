// The processor as a host plays it: the voice engine, the effects and the block road
// together, from the initial patch.

#include "tests/processor/plugin/ProcessorTestSupport.h"
#include "processor/model/Numbers.h"
#include "tests/support/Spectrum.h"

#include <gtest/gtest.h>

#include <vector>

using zen::test::createProcessor;
using zen::test::setPlainValue;

namespace
{
    // A processor in a fresh home with the initial patch loaded, prepared for blocks of n.
    std::unique_ptr<Zentrova3AudioProcessor> initialPatchProcessor (int n, double rate = 48000.0)
    {
        zen::test::isolateHome();
        auto processor = createProcessor();
        processor->patchManager.applyPatch (processor->parameters.initPatch.createCopy());
        processor->prepareToPlay (rate, n);
        return processor;
    }

    // Renders `blocks` blocks of n into a stereo recording; the first block gets the MIDI.
    void render (Zentrova3AudioProcessor& processor, int n, int blocks, juce::MidiBuffer first,
                 std::vector<float>* left = nullptr, std::vector<float>* right = nullptr)
    {
        juce::AudioBuffer<float> buffer (2, n);
        for (int b = 0; b < blocks; ++b)
        {
            buffer.clear();
            juce::MidiBuffer midi;
            if (b == 0)
                midi = first;
            processor.processBlock (buffer, midi);
            if (left != nullptr)
                left->insert (left->end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
            if (right != nullptr)
                right->insert (right->end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + n);
        }
    }

    juce::MidiBuffer noteOn (int key)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 0);
        return midi;
    }
}

TEST (ProcessorSound, Key69Plays440Hz)
{
    auto processor = initialPatchProcessor (256);
    std::vector<float> left;
    render (*processor, 256, 4, noteOn (69));   // past the attack
    render (*processor, 256, 128, {}, &left);

    const auto peaks = zen::test::strongestPeaks (left.data(), static_cast<int> (left.size()), 48000.0, 2000.0, 1);
    ASSERT_EQ (peaks.size(), 1u);
    EXPECT_NEAR (peaks[0], 440.0, 0.5);
    EXPECT_GT (*std::max_element (left.begin(), left.end()), 0.01f);
}

// With the mip-maps built, the note at a block start every size shares and the effects off,
// the block size changes nothing.
TEST (ProcessorSound, OutputDoesNotDependOnTheBlockSize)
{
    std::vector<float> reference;
    for (int n : { 512, 256, 128, 64, 32 })
    {
        tessel::Random15::seed (1);
        auto processor = initialPatchProcessor (n);
        for (const char* effect : { "ChorusState", "DelayState", "ReverbState" })
            setPlainValue (*processor, effect, 0.0f);
        setPlainValue (*processor, "Osc1Waveform", 1.0f);

        render (*processor, n, 4 * 48000 / n, {});   // four seconds: every build done
        std::vector<float> left, right;
        render (*processor, n, 16384 / n, noteOn (57), &left, &right);
        left.insert (left.end(), right.begin(), right.end());

        if (reference.empty())
        {
            reference = left;
            ASSERT_GT (*std::max_element (reference.begin(), reference.end()), 0.01f);
            continue;
        }
        ASSERT_EQ (left.size(), reference.size());
        size_t same = 0;
        while (same < left.size() && left[same] == reference[same])
            ++same;
        EXPECT_EQ (same, reference.size()) << "block " << n;
    }
}

TEST (ProcessorSound, PlayingAllocatesNothing)
{
    auto processor = initialPatchProcessor (256);
    setPlainValue (*processor, "Function", 5.0f);     // Poly 16
    setPlainValue (*processor, "UnisonMode", 8.0f);   // eight voices a note
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    processor->processBlock (buffer, midi);

    for (int block = 0; block < 64; ++block)
    {
        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOn (1, 36 + (block * 7) % 60, (juce::uint8) 100), block % 256);
        if (block % 3 == 0)
            midi.addEvent (juce::MidiMessage::noteOff (1, 36 + (block * 5) % 60), 100);
        midi.addEvent (juce::MidiMessage::pitchWheel (1, 8192 + block * 50), 50);
        const zen::test::AllocationCounter allocations;
        processor->processBlock (buffer, midi);
        EXPECT_EQ (allocations.count(), 0) << "block " << block;
    }
    EXPECT_GT (buffer.getMagnitude (0, 0, 256), 0.0f);
}
