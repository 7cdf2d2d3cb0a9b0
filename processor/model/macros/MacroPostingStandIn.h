#pragma once

// STAND-IN, to be replaced by the synth's event posting. It owns the four engine-side
// macros the way the synth will (attached to "macro1".."macro4", notifiers installed) and
// does for a macro event what the synth's posting will do: apply the macro value, then
// post every target it modulates with the target's engine value. Having no event queues
// yet, it records the re-posted targets per row (1 = message thread, 0 = any other thread)
// in lock-free rings that the message thread reads back.

#include "processor/model/ParameterIndex.h"
#include "processor/model/ParameterValue.h"
#include "processor/model/RealtimeHandoff.h"
#include "processor/model/macros/MacroParameter.h"

#include <array>
#include <memory>

class ZentrovaParameter;

namespace tessel
{
class MacroManager;

class MacroPostingStandIn
{
public:
    static constexpr int messageThreadRow = 1;
    static constexpr int otherThreadRow = 0;

    struct PostedEvent
    {
        int code = -1;
        ParameterValue value;
        int time = 0;
    };

    MacroPostingStandIn (juce::AudioProcessorValueTreeState& parameterTree, MacroManager& macroManager);

    // The macro part of the synth's posting: codes 819..822 apply the macro and post each
    // target; other codes are recorded as they are.
    void postEvent (int row, int code, ParameterValue value, int time);

    // Consumer side (message thread): the oldest recorded event of the row.
    bool popPosted (int row, PostedEvent& event);

    Zen_MacroParameter& getMacro (int i) { return *macros[(size_t) i]; }
    // Called from the owner's prepare step.
    void setSampleRate (float rate);

private:
    using Row = SpscFifo<PostedEvent, 4096>;

    std::array<std::unique_ptr<Zen_MacroParameter>, 4> macros;
    std::array<ZentrovaParameter*, (size_t) ParamIndex::NumIndexed> byIndex {};
    std::array<Row, 2> rows;
};
}
