/*
 * Builds the parameter tree, then keeps locks and chord data in step with it. Construction parses
 * the init patch and fills the index table before hostLink and writeOrder are attached. After
 * initListener, a settings change runs from lockListener through applyLockSetting to the locked
 * flags of a group's parameters. The chord lock also sets chordLocked, which loadChords and
 * clearChordMemory test before they touch the chord memory.
 */
#include "model/tree/Zen_ValueTreeState.h"

#include "model/parameterset/ParameterSet.h"
#include "model/settings/SettingsIds.h"

// The compiled-in resources (generated from resources/; see cmake/ZenResources.cmake).
#include "EmbeddedResourceTable.h"

namespace LockGroups = tessel::LockGroups;
namespace ParamIndex = tessel::ParamIndex;
namespace ParameterSet = tessel::ParameterSet;

namespace ids = tessel::settings::ids;

Zen_ValueTreeState::Zen_ValueTreeState (juce::AudioProcessor& processor, juce::UndoManager* undoManager,
                                        const juce::Identifier& stateType)
    : juce::AudioProcessorValueTreeState (processor, undoManager, stateType, createParameterLayout (undoManager)),
      chordMemory (undoManager)
{
    loadInitPatch();

    // The cast drops parameters of other types, and the range test keeps an index outside the
    // table from writing past the array. Slots that no parameter claims stay null.
    for (const auto& child : state)
        if (auto* parameter = dynamic_cast<ZentrovaParameter*> (getParameter (child.getProperty (ids::id).toString())))
            if (parameter->getIndex() >= 0 && parameter->getIndex() < ParamIndex::NumIndexed)
                parametersByIndex[static_cast<size_t> (parameter->getIndex())] = parameter;

    chordMemory.clear();
    hostLink.attach (processor);
    writeOrder.attach (processor.getParameters());
}

Zen_ValueTreeState::~Zen_ValueTreeState() = default;

Zen_ValueTreeState::ParameterLayout Zen_ValueTreeState::createParameterLayout (juce::UndoManager* undoManager)
{
    return ParameterSet::createLayout (undoManager);
}

void Zen_ValueTreeState::loadInitPatch()
{
    int size = 0;
    const char* data = tessel::resources::findResourceByFileName ("Init.xml", size);
    if (data == nullptr || size <= 0)
        return;

    if (const auto xml = juce::parseXML (juce::String::fromUTF8 (data, size)))
        initPatch = juce::ValueTree::fromXml (*xml);
}

void Zen_ValueTreeState::initListener (juce::ValueTree* tree)
{
    perInstanceSettings = tree;
    lockListener.attachTo (*tree);
    lockListener.onPropertyChanged = [this] (juce::ValueTree& changed, const juce::Identifier& property)
    {
        applyLockSetting (changed, property);
    };
}

void Zen_ValueTreeState::applyLockSetting (juce::ValueTree& tree, const juce::Identifier& property)
{
    const auto* group = LockGroups::findGroup (property);
    if (group == nullptr)
        return;

    // A property that has been removed reads as a void value, which converts to false, so removing
    // a lock key unlocks its group.
    const bool locked = tree.getProperty (property);
    setParametersLocked (*group, locked);

    // The chord memory is not a parameter, so the locked flags cannot protect it; this flag does
    // that for loadChords and clearChordMemory.
    if (property == ids::chordLock)
        chordLocked.exchange (locked);
}

void Zen_ValueTreeState::setParametersLocked (const LockGroups::Group& group, bool locked)
{
    // An identifier with no parameter behind it gives null and is skipped, so the rest of the
    // group is still set.
    for (int i = 0; i < group.count; ++i)
        if (auto* parameter = dynamic_cast<ZentrovaParameter*> (getParameter (group.identifiers[i])))
            parameter->locked = locked;
}

void Zen_ValueTreeState::loadChords (juce::ValueTree chords)
{
    if (chordLocked.load())
        return;

    // Pitch order when "ArpeggioOrder" shows its first choice.
    int orderMode = KeyboardDescriptor::PressOrder;
    // getValue is normalised to 0..1: 0.0 selects PitchOrder, while 0.5 or a missing parameter
    // leaves PressOrder. The value is read now, so ArpeggioOrder must be set before the chords are
    // loaded.
    if (auto* order = getParameter ("ArpeggioOrder"); order != nullptr && order->getValue() < 0.5f)
        orderMode = KeyboardDescriptor::PitchOrder;

    chordMemory.loadChords (chords, orderMode);
}

void Zen_ValueTreeState::clearChordMemory()
{
    if (! chordLocked.load())
        chordMemory.clear();
}
