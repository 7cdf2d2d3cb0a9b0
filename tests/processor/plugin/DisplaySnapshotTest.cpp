// The display snapshot: what the interface reads of the engine, published once per host
// block, through the context the processor makes.

#include "tests/processor/plugin/ProcessorTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace tessel::test;

TEST (DisplaySnapshot, CarriesTheLfoTablePositionsOncePerHostBlock)
{
    auto processor = createProcessor();
    auto context = processor->makeInstrumentContext();
    EXPECT_EQ (context.display.latest().block, 0u);
    EXPECT_EQ (&context.parameters, &processor->parameters);
    EXPECT_EQ (&context.patchManager, &processor->patchManager);
    ASSERT_NE (context.tables, nullptr);
    EXPECT_EQ (context.tables, &processor->firstVoice.load()->tables);

    // LFO 1 plays its table at a position away from the start.
    auto* waveform = processor->parameters.getParameter ("LFO1Waveform");
    waveform->setValueNotifyingHost (1.0f);   // the last choice: the user table
    processor->parameters.getParameter ("LFO1TablePosition")->setValueNotifyingHost (0.5f);

    processor->prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    for (int i = 0; i < 3; ++i)
        processor->processBlock (buffer, midi);

    const auto& engine = *processor->firstVoice.load();
    const auto& snapshot = context.display.latest();
    EXPECT_EQ (snapshot.block, 3u);
    EXPECT_GT (engine.getGlobalLfo (0).getLastTablePosition(), 0);
    for (int k = 0; k < 2; ++k)
        EXPECT_EQ (snapshot.lfoTablePosition[static_cast<size_t> (k)], engine.getGlobalLfo (k).getLastTablePosition()) << k;

    // A host block longer than the prepared size is still one snapshot.
    juce::AudioBuffer<float> longBuffer (2, 1000);
    processor->processBlock (longBuffer, midi);
    EXPECT_EQ (context.display.latest().block, 4u);
}

TEST (DisplaySnapshot, ABareContextReadsTheDefault)
{
    tessel::DisplaySnapshotReader reader;
    EXPECT_EQ (reader.latest().block, 0u);
    EXPECT_EQ (reader.latest().lfoTablePosition[1], 0);
}
