// The dual filter across voices: the bank filtering a block of 256 host samples (512
// engine samples, 8 sub-blocks) for a number of active voices, through the scalar
// reference, the vector path (the widest kernel the processor runs) and the SSE2 kernel.
// The counter "per_voice_sample" is the time per voice per engine sample.

#include "engine/filter/DualFilterBank.h"

#include <benchmark/benchmark.h>
#include <xmmintrin.h>

#include <random>
#include <vector>

namespace
{
    constexpr int hostBlock = 256;
    constexpr int engineBlock = 2 * hostBlock;
    constexpr int subBlocks = engineBlock / 64;

    struct BankSetup
    {
        BankSetup (DualFilterBank::Path path, int type, int voices)
        {
            // The engine's block runs with denormals flushed, as the processor sets it.
            _mm_setcsr (_mm_getcsr() | 0x8040);

            bank.setSampleRate (48000.0f);
            bank.allocate (subBlocks);
            bank.setPath (path);
            inputs.assign (static_cast<size_t> (128 * bank.outputStride()), 0.0f);

            std::mt19937 random (1);
            std::uniform_real_distribution<float> sample (-1.0f, 1.0f);
            std::uniform_int_distribution<int> byte (0, 255);
            for (int v = 0; v < 128; ++v)
            {
                float* in = inputs.data() + v * bank.outputStride() + 64;
                bank.setVoiceInput (v, in);
                for (int i = -64; i < engineBlock; ++i)
                    in[i] = sample (random);
                for (int j = 0; j < subBlocks; ++j)
                    bank.controlWords (v)[j] = static_cast<std::uint32_t> (byte (random) | (byte (random) << 8) | (byte (random) << 16)
                                                                           | (byte (random) << 24));
            }
            for (int v = 0; v < voices; ++v)
                active[v >> 6] |= std::uint64_t { 1 } << (v & 63);

            bank.parameters.filterType = type;
            bank.closeTypeSegments (subBlocks);
        }

        DualFilterBank bank;
        std::vector<float> inputs;
        std::uint64_t active[2] = {};
    };

    void filterBank (benchmark::State& state, DualFilterBank::Path path)
    {
        const int type = static_cast<int> (state.range (0));
        const int voices = static_cast<int> (state.range (1));
        BankSetup setup (path, type, voices);
        for (auto _ : state)
        {
            setup.bank.process (setup.active, 0, engineBlock);
            benchmark::ClobberMemory();
        }
        state.counters["per_voice_sample"] = benchmark::Counter (static_cast<double> (voices) * engineBlock,
                                                                 benchmark::Counter::kIsIterationInvariantRate
                                                                     | benchmark::Counter::kInvert);
    }

    void FilterBankScalar (benchmark::State& state) { filterBank (state, DualFilterBank::Path::scalar); }
    void FilterBankVector (benchmark::State& state) { filterBank (state, DualFilterBank::Path::vector); }
    void FilterBankVectorSse2 (benchmark::State& state) { filterBank (state, DualFilterBank::Path::vectorBaseline); }
    void FilterBankVectorWide16 (benchmark::State& state) { filterBank (state, DualFilterBank::Path::vectorWide); }

    // Types 0 (series Low Pass) and 6 (parallel LP // BP); 128, 16 and 5 voices.
    void filterArguments (benchmark::internal::Benchmark* b)
    {
        for (int type : { 0, 6 })
            for (int voices : { 128, 16, 5 })
                b->Args ({ type, voices });
    }
}

BENCHMARK (FilterBankScalar)->Apply (filterArguments);
BENCHMARK (FilterBankVector)->Apply (filterArguments);
BENCHMARK (FilterBankVectorSse2)->Apply (filterArguments);
BENCHMARK (FilterBankVectorWide16)->Apply (filterArguments);
