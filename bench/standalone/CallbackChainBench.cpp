// What the standalone program's callback chain (size enforcer, holder, player) costs on top
// of calling the processor directly, at 64 and 256 samples, and whether it allocates.
//
//   zen_standalone_bench [--rounds N] [--blocks N]
//
// Both paths run the same processor with the same four held notes into the same two
// block-long channels; rounds alternate their order and the fastest round of each is
// compared, each timed in the thread's own processor time (on a busy machine the fastest
// round is the one least disturbed; the medians are printed too). Run it from a Release build; the instruction counts of the two paths
// (valgrind --tool=callgrind with a few blocks) do not move with the machine's load.

#include "standalone/StandalonePluginHolder.h"
#include "tools/common/CommandLine.h"
#include "testkit/FakeAudioDevice.h"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <cstdio>
#include <vector>

namespace
{
std::atomic<bool> countingAllocations { false };
std::atomic<long> allocations { 0 };
}

namespace tessel::test::detail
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
// The time this thread spent on the processor: time the thread waits for a core on a busy
// machine does not count against either path.
double threadNanoseconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1.0e9 + (double) t.tv_nsec;
}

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
    tessel::test::FakeDeviceOptions options;
    options.bufferSizes = { blockSize };
    options.defaultBufferSize = blockSize;
    options.sampleRates = { 48000.0 };

    tessel::StandalonePluginHolder holder (nullptr, {}, {}, [options] (juce::AudioDeviceManager& manager)
    { manager.addAudioDeviceType (std::make_unique<tessel::test::FakeAudioIODeviceType> (options)); });

    auto* device = tessel::test::openFakeDevice (holder.getDeviceManager());
    auto* processor = holder.getProcessor();
    if (device == nullptr || processor == nullptr)
    {
        std::fprintf (stderr, "the fake device did not open\n");
        std::exit (1);
    }

    // Both paths write into two block-long channels, start from a freshly prepared
    // processor, take the same chord in one untimed block (which also warms the caches) and
    // are then timed over the same number of blocks without MIDI.
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    const auto direct = [&]
    {
        holder.detachFromPlayer();
        processor->prepareToPlay (48000.0, blockSize);
        midi = chord();
        buffer.clear();
        processor->processBlock (buffer, midi);
        midi.clear();

        const auto start = threadNanoseconds();
        for (int i = 0; i < blocksPerRound; ++i)
        {
            buffer.clear();
            processor->processBlock (buffer, midi);
            midi.clear();
        }
        return (threadNanoseconds() - start) / blocksPerRound;
    };

    long chainAllocations = 0;
    const auto throughChain = [&]
    {
        holder.attachToPlayer();   // prepares the processor as the device runs
        for (const auto m : chord())
            holder.getPlayer().getMidiMessageCollector().addMessageToQueue (
                m.getMessage().withTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001));
        device->render (blockSize);

        allocations = 0;
        countingAllocations = true;
        const auto start = threadNanoseconds();
        for (int i = 0; i < blocksPerRound; ++i)
            device->render (blockSize);
        const auto elapsed = threadNanoseconds() - start;
        countingAllocations = false;
        chainAllocations += allocations.load();
        holder.detachFromPlayer();
        return elapsed / blocksPerRound;
    };

    // The order alternates, so neither path always runs right after the other one.
    std::vector<double> directTimes, chainTimes;
    for (int round = 0; round < rounds; ++round)
    {
        if (round % 2 == 0)
        {
            directTimes.push_back (direct());
            chainTimes.push_back (throughChain());
        }
        else
        {
            chainTimes.push_back (throughChain());
            directTimes.push_back (direct());
        }
    }

    return { fastest (directTimes), fastest (chainTimes), median (directTimes), median (chainTimes), chainAllocations };
}
}

int main (int argc, char** argv)
{
    constexpr const char* usage = "usage: zen_standalone_bench [--rounds N] [--blocks N]   (N from 1 to 1000000)\n";
    namespace cl = tessel::commandline;
    if (cl::asksForHelp (argc, argv))
        return cl::showHelp (usage);
    int rounds = 21, blocks = 2000;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String option (argv[i]);
        if (option != "--rounds" && option != "--blocks")
            return cl::refuse ("zen_standalone_bench", "unknown argument " + option.toStdString(), usage);
        if (i + 1 >= argc)
            return cl::refuse ("zen_standalone_bench", option.toStdString() + " needs a value", usage);
        const juce::String text (argv[++i]);
        const int value = text.getIntValue();
        if (text.isEmpty() || text.length() > 7 || ! text.containsOnly ("0123456789") || value < 1 || value > 1000000)
            return cl::refuse ("zen_standalone_bench", option.toStdString() + " needs a whole number from 1 to 1000000, not \""
                                                           + text.toStdString() + "\"", usage);
        (option == "--rounds" ? rounds : blocks) = value;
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
