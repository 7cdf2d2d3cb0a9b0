// CPU of the whole effects chain per second of audio at 48 kHz (target: at most 12 ms).

#include "bench/micro/EffectsBenchSetup.h"

#include <benchmark/benchmark.h>

static void BM_EffectsChain (benchmark::State& state)
{
    zen::bench::EffectsScenario scenario (static_cast<int> (state.range (0)));
    for (int i = 0; i < 200; ++i)   // let the lines fill and the chorus fade in
        scenario.renderBlock();

    for (auto _ : state)
    {
        scenario.renderBlock();
        benchmark::DoNotOptimize (scenario.left.data());
        benchmark::ClobberMemory();
    }

    // CPU milliseconds per second of audio, and the real-time factor.
    state.counters["cpu_ms_per_audio_s"] = benchmark::Counter (scenario.blockSeconds() / 1000.0,
                                                               benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["realtime_factor"] = benchmark::Counter (scenario.blockSeconds(), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK (BM_EffectsChain)->Arg (64)->Arg (256)->Arg (1024);

// The parts alone, for orientation.
static void BM_EffectsReverbOnly (benchmark::State& state)
{
    zen::bench::EffectsScenario scenario (256);
    scenario.queue.push (AudioThreadRow, VoiceEvent (ParamIndex::ChorusState, 0, 0));
    scenario.queue.push (AudioThreadRow, VoiceEvent (ParamIndex::DelayState, 0, 0));
    for (int i = 0; i < 50; ++i)
        scenario.renderBlock();
    for (auto _ : state)
    {
        scenario.renderBlock();
        benchmark::ClobberMemory();
    }
    state.counters["cpu_ms_per_audio_s"] = benchmark::Counter (scenario.blockSeconds() / 1000.0,
                                                               benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_EffectsReverbOnly);

static void BM_EffectsWithoutReverb (benchmark::State& state)
{
    zen::bench::EffectsScenario scenario (256);
    scenario.queue.push (AudioThreadRow, VoiceEvent (ParamIndex::ReverbState, 0, 0));
    for (int i = 0; i < 50; ++i)
        scenario.renderBlock();
    for (auto _ : state)
    {
        scenario.renderBlock();
        benchmark::ClobberMemory();
    }
    state.counters["cpu_ms_per_audio_s"] = benchmark::Counter (scenario.blockSeconds() / 1000.0,
                                                               benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_EffectsWithoutReverb);
