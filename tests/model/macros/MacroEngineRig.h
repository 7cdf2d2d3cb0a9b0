#pragma once

// The engine side of the four macros, wired the way the synth wires them, without the
// synth: each engine macro follows "macroN"; its notifiers hand the macro's value straight
// to applyValue() (row 1 from the message thread, row 0 from any other thread) and record
// every target handed back with the target's engine value, which is what the synth's
// posting queues. Rows are single-producer rings read back on the message thread.

#include "model/ParameterIndex.h"
#include "model/ParameterValue.h"
#include "model/RealtimeHandoff.h"
#include "model/macros/MacroManager.h"
#include "model/macros/MacroParameter.h"
#include "model/parameters/MacroProcessorParameter.h"
#include "model/parameterset/ParameterSet.h"
#include "tests/model/ParameterSetHost.h"

#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace tessel::test
{
class MacroEngineRig
{
public:
    static constexpr int messageThreadRow = 1;
    static constexpr int otherThreadRow = 0;

    struct Posted
    {
        int index = -1;         // the target's parameter index
        ParameterValue value;   // its engine value as posted
    };

    MacroEngineRig() : manager (host.state)
    {
        for (int index = 0; index < ParamIndex::NumIndexed; ++index)
            if (ParameterSet::hasParameter (index))
                byIndex[(size_t) index] = &host.get (ParameterSet::names[index].identifier);

        for (size_t i = 0; i < engine.size(); ++i)
        {
            auto& macro = engine[i];
            macro = std::make_unique<Zen_MacroParameter> (host.state, manager);
            macro->attach (host.state, ParameterSet::macroIdentifiers[i]);
            auto* m = macro.get();
            macro->setMessageThreadNotifier ([this, m] { post (messageThreadRow, *m); });
            macro->setAudioThreadNotifier ([this, m] { post (otherThreadRow, *m); });
        }
    }

    // The host side of macro n (1..4) and its engine side.
    Zen_MacroProcessorParameter& macro (int n) { return host.get<Zen_MacroProcessorParameter> (ParameterSet::macroIdentifiers[n - 1]); }
    Zen_MacroParameter& engineMacro (int n) { return *engine[(size_t) n - 1]; }

    // Everything posted on the row since the last call, oldest first.
    std::vector<Posted> takePosted (int row)
    {
        std::vector<Posted> posted;
        Posted event;
        while (rows[(size_t) row].pop (event))
            posted.push_back (event);
        return posted;
    }

    ParameterSetHost host;
    tessel::MacroManager manager;

private:
    void post (int row, Zen_MacroParameter& macro)
    {
        for (const int index : macro.applyValue (macro.getNextValue()))
            rows[(size_t) row].push ({ index, byIndex[(size_t) index]->getEngineValue() });
    }

    std::array<ZentrovaParameter*, (size_t) ParamIndex::NumIndexed> byIndex {};
    std::array<tessel::SpscFifo<Posted, 4096>, 2> rows;
    std::array<std::unique_ptr<Zen_MacroParameter>, 4> engine;   // stops posting first
};
}
