// Where the collector places MIDI in the next block, and its quiet states.

#include "standalone/MidiCollector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
double nowSeconds() { return juce::Time::getMillisecondCounterHiRes() * 0.001; }

std::vector<std::pair<int, int>> notesAndPositions (const juce::MidiBuffer& buffer)
{
    std::vector<std::pair<int, int>> result;
    for (const auto meta : buffer)
        result.push_back ({ meta.getMessage().getNoteNumber(), meta.samplePosition });
    return result;
}

TEST (MidiCollector, PlacesEachMessageByItsAgeBeforeTheEndOfTheBlock)
{
    // At 48 kHz a 480-sample block lasts 10 ms.
    struct Case
    {
        std::vector<double> agesMs;   // per note, oldest first
        std::vector<int> expected;    // positions, +-3 samples for the time the test itself takes
    };
    const Case cases[] = {
        { { 0.0 }, { 479 } },
        { { 5.0 }, { 240 } },
        { { 7.5, 2.5 }, { 120, 360 } },
        // Older than the block: the ages are squeezed into it, the oldest at its start.
        { { 40.0, 20.0, 0.0 }, { 0, 240, 479 } },
        // Older than 32 blocks: the squeeze covers 32 blocks, anything older starts the block.
        { { 900.0, 500.0, 160.0 }, { 0, 0, 240 } },
    };

    for (const auto& c : cases)
    {
        // The ages are taken from the clock, so the time between queueing and taking the
        // block moves the positions; on a busy machine that time can be long, so a case is
        // tried again until it runs in under 1 ms, and what it took widens the tolerance.
        tessel::MidiCollector collector;
        juce::MidiBuffer block;
        double elapsedSamples = 0.0;
        for (int attempt = 0; attempt < 20; ++attempt)
        {
            collector.reset (48000.0);
            block.clear();
            const auto now = nowSeconds();
            for (size_t i = 0; i < c.agesMs.size(); ++i)
                collector.addMessageToQueue (juce::MidiMessage::noteOn (1, 60 + (int) i, (juce::uint8) 100)
                                                 .withTimeStamp (now - c.agesMs[i] * 0.001));
            collector.removeNextBlockOfMessages (block, 480);
            elapsedSamples = (nowSeconds() - now) * 48000.0;
            if (elapsedSamples < 48.0)
                break;
        }

        const auto placed = notesAndPositions (block);
        ASSERT_EQ (placed.size(), c.expected.size()) << c.agesMs.front();
        for (size_t i = 0; i < placed.size(); ++i)
        {
            EXPECT_EQ (placed[i].first, 60 + (int) i) << "order kept";
            EXPECT_NEAR (placed[i].second, c.expected[i], 3.0 + std::ceil (elapsedSamples))
                << "age " << c.agesMs[i] << " ms";
        }

        // Delivered once.
        block.clear();
        collector.removeNextBlockOfMessages (block, 480);
        EXPECT_TRUE (block.isEmpty());
    }
}

TEST (MidiCollector, WithoutASampleRateMessagesAreDropped)
{
    for (const auto rate : { 0.0, -1.0 })
    {
        tessel::MidiCollector collector;
        collector.reset (rate);
        collector.addMessageToQueue (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100).withTimeStamp (nowSeconds()));
        juce::MidiBuffer block;
        collector.removeNextBlockOfMessages (block, 256);
        EXPECT_TRUE (block.isEmpty());
    }
}
}
