/*
 * Turns macro movements into events for the parameters they modulate. A macro's notifier calls
 * postEvent with the macro's own code; the value is applied, and each target's resulting engine
 * value is queued in the row of the notifying thread, for popPosted to read.
 */
#include "processor/model/macros/MacroPostingStandIn.h"

#include "processor/model/parameters/ZentrovaParameter.h"
#include "processor/model/parameterset/ParameterSet.h"

namespace tessel
{
MacroPostingStandIn::MacroPostingStandIn (juce::AudioProcessorValueTreeState& parameterTree, MacroManager& macroManager)
{
    // Slots without a parameter, or with one of another type, stay null, and postEvent skips them.
    for (int index = 0; index < ParamIndex::NumIndexed; ++index)
        if (ParameterSet::hasParameter (index))
            byIndex[(size_t) index] = dynamic_cast<ZentrovaParameter*> (
                parameterTree.getParameter (ParameterSet::names[index].identifier));

    for (int i = 0; i < (int) macros.size(); ++i)
    {
        auto& macro = macros[(size_t) i];
        macro = std::make_unique<Zen_MacroParameter> (parameterTree, macroManager);
        macro->attach (parameterTree, ParameterSet::macroIdentifiers[i]);

        const int code = ParamIndex::Macro1 + i;
        auto* m = macro.get();
        // The raw pointer stays valid because this object owns the macro; the row is fixed here,
        // by notifier, not looked up at posting time.
        macro->setMessageThreadNotifier ([this, m, code] { postEvent (messageThreadRow, code, ParameterValue (m->getNextValue()), 0); });
        macro->setAudioThreadNotifier ([this, m, code] { postEvent (otherThreadRow, code, ParameterValue (m->getNextValue()), 0); });
    }
}

void MacroPostingStandIn::postEvent (int row, int code, ParameterValue value, int time)
{
    // Any row other than messageThreadRow lands in ring 0.
    auto& recorded = rows[row == messageThreadRow ? 1 : 0];

    if (code < ParamIndex::Macro1 || code > ParamIndex::Macro4)
    {
        recorded.push ({ code, value, time });
        return;
    }

    // With Macro1 at 819, code 821 picks slot 2. Engine values are read after this call, so they
    // include the new macro value.
    const auto targets = macros[(size_t) (code - ParamIndex::Macro1)]->applyValue (value.f);
    for (const int index : targets)
        if (juce::isPositiveAndBelow (index, ParamIndex::NumIndexed) && byIndex[(size_t) index] != nullptr)
            recorded.push ({ index, byIndex[(size_t) index]->getEngineValue(), time });
}

bool MacroPostingStandIn::popPosted (int row, PostedEvent& event)
{
    return rows[row == messageThreadRow ? 1 : 0].pop (event);
}

void MacroPostingStandIn::setSampleRate (float rate)
{
    for (auto& macro : macros)
        macro->setSampleRate (rate);
}
}
