// zen-bench: the engine benchmark. Renders each scenario for the given seconds of audio
// and prints one tab-separated line per scenario and rate (zen-bench --help explains the
// options and the columns; BenchOptions.cpp holds that text):
//
//   scenario  rate  voices  ns_per_voice_sample  realtime_factor  worst_block_pct  allocations
//
// Times are the rendering thread's CPU time (other processes on the machine do not count
// against a block). ns_per_voice_sample is per host sample and is empty when no voice
// sounds; worst_block_pct is the longest block as a share of its duration; allocations
// counts every heap allocation (malloc family and operator new) during the measured blocks.
//
// With --instructions it renders a fixed half second instead and prints the instructions
// per voice per host sample (InstructionCounter.h says where they come from):
//
//   scenario  rate  voices  instructions_per_voice_sample  host_samples  source
//
// Writes nothing but its standard output. A bad command line prints one line and exits
// with 2.

#include "bench/micro/EffectsBenchSetup.h"
#include "bench/zen-bench/BenchOptions.h"
#include "bench/zen-bench/BenchScenarios.h"
#include "bench/zen-bench/InstructionCounter.h"
#include "testkit/VoiceEngineRig.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <vector>

namespace
{
    std::atomic<bool> countingAllocations { false };
    tessel::bench::InstructionCounter* instructionCounter = nullptr;   // set in --instructions mode
    std::atomic<long> allocationCount { 0 };

    double threadCpuSeconds()
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double> (t.tv_sec) + 1e-9 * static_cast<double> (t.tv_nsec);
    }

    struct Result
    {
        double cpuSeconds = 0.0;
        double audioSeconds = 0.0;
        double worstBlockShare = 0.0;
        long allocations = 0;
        long hostSamples = 0;
        long long instructions = -1;
    };

    // Measures render() called for `blocks` blocks of `blockSeconds` each.
    template <typename Render>
    Result measure (long blocks, double blockSeconds, long samplesPerBlock, Render&& render)
    {
        Result r;
        allocationCount = 0;
        countingAllocations = true;
        if (instructionCounter != nullptr)
            instructionCounter->start();
        for (long b = 0; b < blocks; ++b)
        {
            const double start = threadCpuSeconds();
            render (b);
            const double spent = threadCpuSeconds() - start;
            r.cpuSeconds += spent;
            r.worstBlockShare = std::max (r.worstBlockShare, spent / blockSeconds);
        }
        if (instructionCounter != nullptr)
        {
            instructionCounter->stop();
            r.instructions = instructionCounter->count();
        }
        countingAllocations = false;
        r.allocations = allocationCount;
        r.audioSeconds = blockSeconds * static_cast<double> (blocks);
        r.hostSamples = samplesPerBlock * blocks;
        return r;
    }

    Result runEngineScenario (const tessel::bench::Scenario& s, float rate, double seconds)
    {
        tessel::test::VoiceEngineRig rig (rate, s.blockSize);
        for (const auto& [id, value] : s.patch)
            rig.set (id, value);
        rig.render (std::min (32, s.blockSize));

        // The spike scenario plays through the whole effects chain, which a patch load
        // resets as the synth does.
        tessel::ParameterLayoutHost effectsHost;
        Effects effects { effectsHost.access };
        Effects::Queue effectsQueue;
        std::vector<float> left (static_cast<size_t> (s.blockSize)), right (static_cast<size_t> (s.blockSize));
        if (s.spikes)
        {
            effects.setSampleRate (rate);
            effects.prepare (s.blockSize);
            effects.reset();
            tessel::bench::postFullEffectsScenario (effectsQueue);
        }
        const auto render = [&] (int n)
        {
            const float* voices = rig.render (n);
            if (s.spikes)
            {
                effectsQueue.prepareToRead();
                effects.render (effectsQueue, voices, left.data(), right.data(), n);
            }
        };
        for (int key : s.keys)
            rig.noteOn (key, 100);
        rig.post (tessel::EventCode::ModWheel, 64);

        // One second to settle: envelopes reach their sustain, mip-maps finish building.
        const long warmBlocks = static_cast<long> (rate) / s.blockSize + 1;
        for (long b = 0; b < warmBlocks; ++b)
            render (s.blockSize);

        const long blocks = static_cast<long> (seconds * rate) / s.blockSize;
        const long waveformEvery = static_cast<long> (0.1 * rate) / s.blockSize;
        const long patchEvery = static_cast<long> (rate) / s.blockSize;
        int waveform = 0;
        bool alternate = false;

        double soundingSum = 0.0;
        const Result result = measure (blocks, s.blockSize / static_cast<double> (rate), s.blockSize, [&] (long b)
        {
            if (s.spikes && b % waveformEvery == 0)
            {
                waveform = (waveform + 1) % 10;
                rig.set ("Osc1Waveform", static_cast<float> (waveform));
            }
            if (s.spikes && b % patchEvery == patchEvery / 2)
            {
                // A patch load as the voice engine sees it: every sound parameter posted
                // again, the filter and oscillator 2 changed, the voices refreshed.
                alternate = ! alternate;
                rig.parameter ("FilterType").setValue (rig.parameter ("FilterType").convertTo0to1 (alternate ? 7.0f : 6.0f));
                rig.parameter ("Osc2Waveform").setValue (rig.parameter ("Osc2Waveform").convertTo0to1 (alternate ? 2.0f : 3.0f));
                rig.postAllParameters (false);
                rig.voice->refreshVoices();
                effects.requestReset();
            }
            render (s.blockSize);
            const auto& active = rig.voice->getActive().words;
            soundingSum += __builtin_popcountll (active[0]) + __builtin_popcountll (active[1]);
        });
        if (std::getenv ("ZEN_BENCH_DEBUG") != nullptr)
            std::fprintf (stderr, "%s: %.1f voices sounding on average\n", s.name.c_str(), soundingSum / (double) std::max (1L, blocks));
        return result;
    }

    Result runEffectsScenario (double seconds)
    {
        tessel::bench::EffectsScenario scenario (256);
        for (int i = 0; i < 200; ++i)
            scenario.renderBlock();
        const long blocks = static_cast<long> (seconds * tessel::bench::EffectsScenario::hostRate) / 256;
        return measure (blocks, scenario.blockSeconds(), 256, [&] (long) { scenario.renderBlock(); });
    }

    void printLine (const tessel::bench::Scenario& s, float rate, const Result& r)
    {
        std::printf ("%s\t%d\t%d\t", s.name.c_str(), static_cast<int> (rate), s.voices);
        if (s.voices > 0)
            std::printf ("%.2f", 1e9 * r.cpuSeconds / (static_cast<double> (s.voices) * static_cast<double> (r.hostSamples)));
        std::printf ("\t%.2f\t%.1f\t%ld\n", r.audioSeconds / r.cpuSeconds, 100.0 * r.worstBlockShare, r.allocations);
        std::fflush (stdout);
    }

    // One line of --instructions mode; the figure comes from the counter, from a callgrind
    // run of this scenario, or (inside that run) stays empty.
    void printInstructionLine (const tessel::bench::Scenario& s, float rate, const Result& r, double seconds)
    {
        using Source = tessel::bench::InstructionCounter::Source;
        const double voiceSamples = static_cast<double> (std::max (1, s.voices)) * static_cast<double> (r.hostSamples);
        const char* source = "cpu";
        long long instructions = r.instructions;
        std::string error;
        if (instructionCounter->source() == Source::callgrind)
            source = "callgrind (inside)", instructions = -1;
        else if (instructionCounter->source() == Source::none)
        {
            source = "callgrind";
            instructions = tessel::bench::instructionsUnderCallgrind (s.name, static_cast<int> (rate), seconds, error);
        }

        std::printf ("%s\t%d\t%d\t", s.name.c_str(), static_cast<int> (rate), s.voices);
        if (instructions >= 0)
            std::printf ("%.1f", static_cast<double> (instructions) / voiceSamples);
        std::printf ("\t%ld\t%s\n", r.hostSamples, source);
        if (! error.empty())
            std::fprintf (stderr, "zen-bench: %s: %s\n", s.name.c_str(), error.c_str());
        std::fflush (stdout);
    }
}

// Every heap entry point (the malloc family and each operator new) counts.
#include "testkit/AllocationHooks.h"

void tessel::test::detail::noteAllocation() noexcept
{
    if (countingAllocations.load (std::memory_order_relaxed))
        allocationCount.fetch_add (1, std::memory_order_relaxed);
}

int main (int argc, char** argv)
{
    const auto scenarios = tessel::bench::allScenarios();
    std::string error;
    const auto options = tessel::bench::parseOptions (std::vector<std::string> (argv + 1, argv + argc), scenarios, error);
    if (! options)
    {
        const auto help = tessel::bench::helpText (scenarios);
        std::fprintf (stderr, "zen-bench: %s\n%s", error.c_str(), help.substr (0, help.find ('\n') + 1).c_str());
        return 2;
    }
    if (options->help)
    {
        std::fputs (tessel::bench::helpText (scenarios).c_str(), stdout);
        return 0;
    }
    const double seconds = options->seconds;
    const bool instructions = options->instructions;
    const float onlyRate = options->onlyRate;
    const std::string& only = options->scenario;

    tessel::bench::InstructionCounter counter;
    if (instructions)
        instructionCounter = &counter;

    // Without readable counters the figure comes from a callgrind run of its own: this
    // process only works out how many host samples that run renders.
    const bool viaCallgrind = instructions && counter.source() == tessel::bench::InstructionCounter::Source::none;
    const auto runAndPrint = [&] (const tessel::bench::Scenario& s, float rate)
    {
        Result r;
        if (viaCallgrind)
            r.hostSamples = static_cast<long> (seconds * rate) / s.blockSize * s.blockSize;
        else
            r = s.effectsOnly ? runEffectsScenario (seconds) : runEngineScenario (s, rate, seconds);

        if (instructions)
            printInstructionLine (s, rate, r, seconds);
        else
            printLine (s, rate, r);
    };

    juce::ScopedJuceInitialiser_GUI juce;
    if (instructions)
        std::printf ("scenario\trate\tvoices\tinstructions_per_voice_sample\thost_samples\tsource\n");
    else
        std::printf ("scenario\trate\tvoices\tns_per_voice_sample\trealtime_factor\tworst_block_pct\tallocations\n");
    for (const auto& s : scenarios)
    {
        if (! only.empty() && s.name != only)
            continue;
        if (s.effectsOnly)
        {
            if (onlyRate == 0.0f || onlyRate == 48000.0f)
                runAndPrint (s, 48000.0f);
            continue;
        }
        for (float rate : { 48000.0f, 44100.0f, 96000.0f })
            if (onlyRate == 0.0f || onlyRate == rate)
                runAndPrint (s, rate);
    }
    return 0;
}
