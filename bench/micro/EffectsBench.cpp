// CPU of the whole effects chain per second of audio at 48 kHz (target: at most 12 ms).

#include "bench/micro/EffectsBenchSetup.h"

#include <benchmark/benchmark.h>

#include <ctime>

namespace
{
    double threadCpuSeconds()
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double> (t.tv_sec) + 1e-9 * static_cast<double> (t.tv_nsec);
    }

    // Renders the scenario in the benchmark loop and reports the CPU milliseconds spent
    // per second of audio (and the real-time factor).
    void runScenario (benchmark::State& state, tessel::bench::EffectsScenario& scenario)
    {
        for (int i = 0; i < 200; ++i)   // let the lines fill and the chorus fade in
            scenario.renderBlock();

        const double start = threadCpuSeconds();
        for (auto _ : state)
        {
            scenario.renderBlock();
            benchmark::DoNotOptimize (scenario.left.data());
            benchmark::ClobberMemory();
        }
        const double cpu = threadCpuSeconds() - start;
        const double audio = scenario.blockSeconds() * static_cast<double> (state.iterations());
        state.counters["cpu_ms_per_audio_s"] = 1000.0 * cpu / audio;
        state.counters["realtime_factor"] = audio / cpu;
    }
}

namespace
{
void BM_EffectsChain (benchmark::State& state)
{
    tessel::bench::EffectsScenario scenario (static_cast<int> (state.range (0)));
    runScenario (state, scenario);
}
BENCHMARK (BM_EffectsChain)->Arg (64)->Arg (256)->Arg (1024);

// The parts alone, for orientation.
void BM_EffectsReverbOnly (benchmark::State& state)
{
    tessel::bench::EffectsScenario scenario (256);
    scenario.queue.push (AudioThreadRow, VoiceEvent (tessel::ParamIndex::ChorusState, 0, 0));
    scenario.queue.push (AudioThreadRow, VoiceEvent (tessel::ParamIndex::DelayState, 0, 0));
    runScenario (state, scenario);
}
BENCHMARK (BM_EffectsReverbOnly);

void BM_EffectsWithoutReverb (benchmark::State& state)
{
    tessel::bench::EffectsScenario scenario (256);
    scenario.queue.push (AudioThreadRow, VoiceEvent (tessel::ParamIndex::ReverbState, 0, 0));
    runScenario (state, scenario);
}
BENCHMARK (BM_EffectsWithoutReverb);
}
