// What the standalone program's callback chain (size enforcer, holder, player) costs on top
// of calling the processor directly, at 64 and 256 samples, and whether it allocates.
//
//   zen_standalone_bench [--rounds N] [--blocks N]
//
// Both paths run the same processor with the same four held notes; rounds alternate
// between them and the fastest round of each is compared (on a busy machine the fastest
// round is the one least disturbed; the medians are printed too). Run it from a Release
// build.

#include "standalone/StandalonePluginHolder.h"
#include "testkit/FakeAudioDevice.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <vector>

namespace
{
std::atomic<bool> countingAllocations { false };
std::atomic<long> allocations { 0 };
}

namespace zen::test::detail
{
void noteAllocation() noexcept
{
    if (countingAllocations.load (std::memory_order_relaxed))
        allocations.fetch_add (1, std::memory_order_relaxed);
}
}

#include "testkit/AllocationHooks.h"

namespace
{
using Clock = std::chrono::steady_clock;

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

double fastest (const std::vector<double>& values) { return *std::min_element (values.begin(), values.end()); }

juce::MidiBuffer chord()
{
    juce::MidiBuffer midi;
    for (const auto note : { 48, 55, 60, 64 })
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
    return midi;
}

struct Result
{
    double directNs, chainNs, directMedianNs, chainMedianNs;
    long chainAllocations;
};

Result measure (int blockSize, int rounds, int blocksPerRound)
{
    zen::test::FakeDeviceOptions options;
    options.bufferSizes = { blockSize };
    options.defaultBufferSize = blockSize;
    options.sampleRates = { 48000.0 };

    tessel::StandalonePluginHolder holder (nullptr, {}, {}, [options] (juce::AudioDeviceManager& manager)
    { manager.addAudioDeviceType (std::make_unique<zen::test::FakeAudioIODeviceType> (options)); });

    auto* device = zen::test::openFakeDevice (holder.getDeviceManager());
    auto* processor = holder.getProcessor();
    if (device == nullptr || processor == nullptr)
    {
        std::fprintf (stderr, "the fake device did not open\n");
        std::exit (1);
    }

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    std::vector<double> direct, chain;
    long chainAllocations = 0;

    for (int round = 0; round < rounds; ++round)
    {
        // Directly, as a host would call it.
        holder.detachFromPlayer();
        processor->prepareToPlay (48000.0, blockSize);
        midi = chord();
        auto start = Clock::now();
        for (int i = 0; i < blocksPerRound; ++i)
        {
            buffer.clear();
            processor->processBlock (buffer, midi);
            midi.clear();
        }
        direct.push_back (std::chrono::duration<double, std::nano> (Clock::now() - start).count() / blocksPerRound);

        // Through the device's callback.
        holder.attachToPlayer();
        for (const auto m : chord())
            holder.getPlayer().getMidiMessageCollector().addMessageToQueue (
                m.getMessage().withTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001));
        device->render (blockSize);   // the first block takes the queued notes

        allocations = 0;
        countingAllocations = true;
        start = Clock::now();
        for (int i = 0; i < blocksPerRound; ++i)
            device->render (blockSize);
        const auto elapsed = Clock::now() - start;
        countingAllocations = false;
        chainAllocations += allocations.load();
        chain.push_back (std::chrono::duration<double, std::nano> (elapsed).count() / blocksPerRound);

        // Let the notes go before the next round.
        holder.detachFromPlayer();
        processor->reset();
    }

    return { fastest (direct), fastest (chain), median (direct), median (chain), chainAllocations };
}
}

int main (int argc, char** argv)
{
    int rounds = 21, blocks = 2000;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const juce::String option (argv[i]);
        if (option == "--rounds")
            rounds = juce::jmax (1, juce::String (argv[i + 1]).getIntValue());
        else if (option == "--blocks")
            blocks = juce::jmax (1, juce::String (argv[i + 1]).getIntValue());
    }

    juce::ScopedJuceInitialiser_GUI framework;
    std::printf ("%8s %14s %14s %10s %17s %12s\n", "samples", "direct ns", "chain ns", "overhead",
                 "median overhead", "allocations");
    for (const auto size : { 64, 256 })
    {
        const auto r = measure (size, rounds, blocks);
        std::printf ("%8d %14.0f %14.0f %9.2f%% %16.2f%% %12ld\n", size, r.directNs, r.chainNs,
                     100.0 * (r.chainNs - r.directNs) / r.directNs,
                     100.0 * (r.chainMedianNs - r.directMedianNs) / r.directMedianNs, r.chainAllocations);
    }
    return 0;
}
