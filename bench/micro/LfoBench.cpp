// One control step of both LFO indices as the engine runs them: the two global LFOs,
// then both LFOs of 128 voices with a moving rate modulation and table-position offset.
// Reports the time per voice per control step (a control step is 32 host samples).

#include "engine/lfo/Lfo.h"
#include "engine/tables/LFOTable.h"
#include "model/ParameterIndex.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

namespace ParamIndex = tessel::ParamIndex;

namespace
{
struct LfoBankRig
{
    LFOTable tables[2];
    LfoSettings settings[2];
    Lfo global[2];
    std::unique_ptr<Lfo[]> voices = std::make_unique<Lfo[]> (256);
    std::uint8_t held[256] {};
    int step = 0;

    LfoBankRig (int waveform, int sync)
    {
        for (int k = 0; k < 2; ++k)
        {
            settings[k].table = &tables[k];
            global[k].setReaderSlot (Lfo::globalReaderSlot + k);
            global[k].setSettings (&settings[k]);
            global[k].setParameter (ParamIndex::LFO1Waveform, waveform);
            global[k].setParameter (ParamIndex::LFO1Sync, sync);
            global[k].setParameter (ParamIndex::LFO1Rate, 2.5f + (float) k);
            global[k].setParameter (ParamIndex::LFO1TablePosition, 100);
            for (int v = 0; v < 128; ++v)
            {
                Lfo& lfo = voices[(size_t) (2 * v + k)];
                lfo.setVoiceIndex (v);
                lfo.setSettings (&settings[k]);
                lfo.setMaster (&global[k]);
            }
        }
    }

    void controlStep()
    {
        global[0].process();
        global[1].process();
        // Modulation changes slowly, as controllers do: a new offset every 16 steps.
        const float offset = (float) ((step >> 4) & 31);
        const float modulation = 0.001f * (float) (step & 255);
        for (int v = 0; v < 128; ++v)
            for (int k = 0; k < 2; ++k)
            {
                Lfo& lfo = voices[(size_t) (2 * v + k)];
                lfo.setTablePositionOffset (offset);
                lfo.setRateModulation (modulation);
                lfo.process();
                held[2 * v + k] ^= (std::uint8_t) lfo.computeValue (held[2 * v + k], 0x800000, 1.0f);
            }
        ++step;
    }
};

void runLfoBank (benchmark::State& state, int waveform, int sync)
{
    LfoBankRig rig (waveform, sync);
    for (auto _ : state)
    {
        rig.controlStep();
        benchmark::DoNotOptimize (rig.held);
    }
    // One voice here is both its LFOs.
    state.counters["per_voice_step"] = benchmark::Counter (128.0,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_LfoTriangleFree (benchmark::State& state) { runLfoBank (state, Lfo::triangle, 0); }
void BM_LfoTableFree (benchmark::State& state) { runLfoBank (state, Lfo::userTable, 0); }
void BM_LfoTableLocked (benchmark::State& state) { runLfoBank (state, Lfo::userTable, 1); }

BENCHMARK (BM_LfoTriangleFree);
BENCHMARK (BM_LfoTableFree);
BENCHMARK (BM_LfoTableLocked);
}
