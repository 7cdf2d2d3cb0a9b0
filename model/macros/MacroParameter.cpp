/*
 * Turns moves of one host macro and edits of its mapping tree into modulation offsets on the
 * mapped targets. A host change stores the converted value as the pending target and signals it; a
 * tree edit publishes a new snapshot and signals through the message-thread notifier. In
 * Zen_MacroParameter, applyValue() answers a macro event by writing offsets from the snapshot and
 * returning the target indices. The two sides meet in the snapshot, the last value and the
 * mappings-changed flag. A host parameter must be in place before a value change arrives, because
 * the conversion uses it unchecked.
 */
#include "model/macros/MacroParameter.h"

#include "model/macros/MacroManager.h"
#include "model/parameters/MacroProcessorParameter.h"
#include "model/parameters/ZentrovaParameter.h"
#include "model/ThreadRole.h"

#include <cmath>

namespace tessel
{
MacroParameter::MacroParameter (juce::AudioProcessorValueTreeState& tree, MacroManager& manager)
    : macroManager (manager), parameterTree (tree)
{
}

MacroParameter::~MacroParameter()
{
    if (macro != nullptr)
        macro->getMappings().removeListener (this);
}

void MacroParameter::parameterValueChanged (int, float newValue)
{
    // The value goes in before the flag, so a reader that sees the flag raised also finds the new
    // value.
    pendingTarget.store (macroValueAt (newValue));
    pendingFlag.store (true);

    if (ThreadRole::isMessageThread())
    {
        if (messageThreadNotifier)
            messageThreadNotifier();
    }
    else
    {
        update (0.0f);
    }
}

void MacroParameter::attach (juce::AudioProcessorValueTreeState& tree, const juce::String& identifier)
{
    RampedQueueableParameter::attach (tree, identifier);

    // The old macro is let go while its pointer is still known; otherwise edits of its tree would
    // still arrive here.
    if (macro != nullptr)
        macro->getMappings().removeListener (this);

    macro = dynamic_cast<MacroProcessorParameter*> (hostParameter);
    if (macro == nullptr)
        return;

    // Published even without a notifier, where setMappings() would drop the tree, so the mappings
    // are ready once values are posted.
    front.publish (makeSnapshot (macro->getMappings()));
    if (messageThreadNotifier)
        messageThreadNotifier();
    macro->getMappings().addListener (this);
}

void MacroParameter::update (float)
{
    if (valueCallback)
        valueCallback (getNextValue());

    // A notifier that does not take the next value would never end the ramp, so post at
    // most once per step that is left.
    for (int stepsLeft = countdown; stepsLeft > 0 && countdown >= 1 && audioThreadNotifier; --stepsLeft)
        audioThreadNotifier();
}

void MacroParameter::applyMappings()
{
    const SnapshotPublisher<MacroMappingSnapshot>::ScopedRead snapshot (front);
    if (! snapshot)
        return;

    // Read once, so one pass uses the same macro value for every target: 0.5 with amounts 0.4 and
    // -0.2 gives offsets 0.2 and -0.1.
    const float value = lastValue.load();
    for (const auto& mapping : snapshot->mappings)
        setTarget (mapping.id, value * mapping.amount);
}

void MacroParameter::setMappings (const juce::ValueTree& mappingTree)
{
    if (! messageThreadNotifier || ! mappingTree.isValid())
        return;

    installMappings (mappingTree);
}

void MacroParameter::setTarget (const juce::String& identifier, float value)
{
    const auto& registry = macroManager.getParameterRegistry();
    const auto entry = registry.find (identifier);
    if (entry == registry.end() || entry->second.empty())
        return;

    // A sole candidate is taken whatever targetIndex says. Among several, an index outside the
    // list leaves chosen null, and no offset is set.
    const auto& candidates = entry->second;
    Parameter* chosen = nullptr;
    if (candidates.size() == 1)
        chosen = candidates.front();
    else if (juce::isPositiveAndBelow (targetIndex, (int) candidates.size()))
        chosen = candidates[(size_t) targetIndex];

    if (auto* ramped = dynamic_cast<RampedParameter*> (chosen))
        ramped->applyOffset (value);
}

void MacroParameter::valueTreePropertyChanged (juce::ValueTree& mapping, const juce::Identifier& property)
{
    if (property == MacroProcessorParameter::amountProperty)
        setMappings (mapping.getParent());
}

void MacroParameter::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&)
{
    setMappings (parent);
}

void MacroParameter::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    // The next snapshot no longer carries this mapping, so its offset is cleared here; otherwise
    // the target would keep the last one.
    setTarget (child.getProperty (MacroProcessorParameter::idProperty).toString(), 0.0f);
    setMappings (parent);
}

void MacroParameter::valueTreeRedirected (juce::ValueTree& tree)
{
    // The tree already holds the new mappings, so the targets to clear come from the last
    // published snapshot.
    if (const auto previous = front.latest())
        for (const auto& mapping : previous->mappings)
            setTarget (mapping.id, 0.0f);

    setMappings (tree);
}

std::shared_ptr<MacroMappingSnapshot> MacroParameter::makeSnapshot (const juce::ValueTree& mappingTree) const
{
    auto snapshot = std::make_shared<MacroMappingSnapshot>();
    snapshot->mappings.reserve ((size_t) juce::jmin (mappingTree.getNumChildren(), maxMacroTargets));

    for (const auto& mapping : mappingTree)
    {
        if ((int) snapshot->mappings.size() >= maxMacroTargets)
            break;
        snapshot->mappings.push_back ({ mapping.getProperty (MacroProcessorParameter::idProperty).toString(),
                                        (float) mapping.getProperty (MacroProcessorParameter::amountProperty) });
    }

    return snapshot;
}

void MacroParameter::installMappings (const juce::ValueTree& mappingTree)
{
    // The snapshot is out before the flag goes up, so whoever sees the flag reads the new
    // mappings. The notifier is called without a test: callers must have checked that it is set.
    front.publish (makeSnapshot (mappingTree));
    mappingsChanged.store (true);
    messageThreadNotifier();
}

float MacroParameter::macroValueAt (float normalised) const
{
    return hostParameter->getNormalisableRange().convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalised));
}
}

//==============================================================================
Zen_MacroParameter::Zen_MacroParameter (juce::AudioProcessorValueTreeState& tree, tessel::MacroManager& manager)
    : tessel::MacroParameter (tree, manager)
{
}

void Zen_MacroParameter::parameterValueChanged (int, float newValue)
{
    pendingTarget.store (macroValueAt (newValue));
    pendingFlag.store (true);

    const auto& notifier = tessel::ThreadRole::isMessageThread() ? messageThreadNotifier : audioThreadNotifier;
    if (notifier)
        notifier();
}

float Zen_MacroParameter::getNextValue()
{
    // Cleared before the value is read: a change that arrives in between raises the flag again. In
    // the opposite order its flag could be wiped while the old value is returned.
    pendingFlag.store (false);
    return pendingTarget.load();
}

void Zen_MacroParameter::setMappings (const juce::ValueTree& mappingTree)
{
    if (messageThreadNotifier)
        installMappings (mappingTree);
}

void Zen_MacroParameter::setTarget (const juce::String& identifier, float value)
{
    if (auto* target = dynamic_cast<ZentrovaParameter*> (parameterTree.getParameter (identifier)))
        target->setModulationOffset (value);
}

tessel::MacroTargetList Zen_MacroParameter::applyValue (float macroValue)
{
    if (! (macroValue == lastValue.load()))
    {
        // Stored first, because applyMappings() multiplies by the last value and takes no
        // argument.
        lastValue.store (macroValue);
        applyMappings();
    }
    else if (mappingsChanged.exchange (false))
    {
        // The exchange has lowered the flag before this pass, so mappings published meanwhile
        // raise it again for the next event.
        applyMappings();
    }

    const tessel::SnapshotPublisher<tessel::MacroMappingSnapshot>::ScopedRead snapshot (front);
    return snapshot ? snapshot->indices : tessel::MacroTargetList();
}

std::shared_ptr<tessel::MacroMappingSnapshot> Zen_MacroParameter::makeSnapshot (const juce::ValueTree& mappingTree) const
{
    auto snapshot = tessel::MacroParameter::makeSnapshot (mappingTree);

    // Mappings whose target is not an indexed parameter add no index, so positions in the two
    // lists need not match.
    for (const auto& mapping : snapshot->mappings)
        if (auto* target = dynamic_cast<ZentrovaParameter*> (parameterTree.getParameter (mapping.id)))
            snapshot->indices.add (target->getIndex());

    return snapshot;
}
