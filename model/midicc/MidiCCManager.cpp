/*
 * Keeps controller mappings in a tree and turns incoming controller values into parameter values.
 * Edits go through the tree, whose callbacks publish a new ControllerMap and tell the listeners,
 * so an undo takes the same path as an edit. handleControllerMessage() reads only the published
 * map. Learning runs the other way: collectLearnMessages() puts controller numbers into a ring,
 * and timerCallback() assigns them to the learn target. Zen_MidiCCManager overrides assigning and
 * removing so that paired delay lengths change together.
 */
#include "model/midicc/MidiCCManager.h"

#include "model/CompressedTreeFile.h"
#include "model/Numbers.h"
#include "model/settings/SettingsIds.h"

namespace
{
namespace ids = tessel::settings::ids;

// The normalised value a controller value gives a parameter of this range: a switch turns
// on from 64, a range centred on 0 is centred exactly at 64, anything else is linear.
float normalisedControllerValue (const juce::NormalisableRange<float>& range, int value)
{
    using tessel::approximatelyEqual;

    if (approximatelyEqual (range.start, 0.0f) && approximatelyEqual (range.end, 1.0f)
        && approximatelyEqual (range.interval, 1.0f))
        return value > 63 ? 1.0f : 0.0f;

    // Linear scaling would give 64 / 127, about 0.504, which is just off the centre of a range
    // such as -12 to 12.
    if (approximatelyEqual (range.start + range.end, 0.0f) && value == 64)
        return 0.5f;

    // Divided by 127, the highest controller value, so that the end of the range can be reached: 0
    // gives 0, 32 about 0.252 and 127 exactly 1.
    return (float) value / 127.0f;
}
}

namespace tessel
{
MidiCCManager::MidiCCManager (juce::AudioProcessorValueTreeState& tree, const juce::String& userSettingsFilePath,
                              const juce::String& initialLearnTarget)
    : layouts ("CCLayouts"),
      state (ids::midiCC),
      parameterTree (&tree),
      undoManager (tree.undoManager)
{
    // Runs before the listener is added, so these first values cause no callback. Called from a
    // constructor, it is this class's version that runs, even if a derived class overrides it.
    initialiseState (initialLearnTarget);
    state.addListener (this);

    if (juce::File::isAbsolutePath (userSettingsFilePath))
    {
        const juce::File settingsFile (userSettingsFilePath);
        if (settingsFile.existsAsFile())
        {
            const auto saved = loadGzippedValueTree (settingsFile, treeLimits::settings).getChildWithName (ids::midiCC);
            // Replaces the whole tree, learn target included. The listener stays registered, but
            // no child callbacks come for mappings that arrive this way, so they are published
            // explicitly below.
            if (saved.isValid())
                state = saved.createCopy();
        }
    }

    publishMappings();
    rescanMappingLayouts();
    // The saved tree may have learn mode on; this brings the property back in line with the
    // learning flag, which starts false.
    state.setProperty (ids::ccLearn, false, nullptr);
}

MidiCCManager::~MidiCCManager()
{
    stopTimer();
    state.removeListener (this);
}

void MidiCCManager::initialiseState (const juce::String& learnTarget)
{
    state.setProperty (ids::ccInstrument, instrumentName, nullptr);
    state.setProperty (ids::ccLearn, false, nullptr);
    state.setProperty (ids::ccLearnTarget, learnTarget, nullptr);
}

void MidiCCManager::setSampleRate (float rate)
{
    sampleRate.store (rate);
}

//==============================================================================
void MidiCCManager::setLearnMode (bool shouldLearn)
{
    beginNewTransaction();
    // The flag read by the audio thread is set in the tree callback, so undoing this step switches
    // learning too.
    state.setProperty (ids::ccLearn, shouldLearn, undoManager);
}

void MidiCCManager::setLearnTarget (const juce::String& parameterIdentifier)
{
    state.setProperty (ids::ccLearnTarget, parameterIdentifier, nullptr);
}

bool MidiCCManager::isLearnTarget (const juce::String& parameterIdentifier) const
{
    return state.getProperty (ids::ccLearnTarget).toString() == parameterIdentifier;
}

void MidiCCManager::collectLearnMessages (const juce::MidiBuffer& midi)
{
    if (! learning.load())
        return;

    // Status bytes 0xB0 to 0xBF are controller messages; the mask drops the channel, so learning
    // listens to all 16. The length test comes first because the controller number is in the
    // second byte.
    for (const auto event : midi)
        if (event.numBytes >= 2 && (event.data[0] & 0xF0) == 0xB0)
            learnedControllers.push (event.data[1] & 0x7F);
}

void MidiCCManager::timerCallback()
{
    // Only what is there now: a controller streaming faster than the timer assigns must
    // not keep the message thread in here.
    int controller = 0;
    // Learning is tested again for each number, since an assignment may lead a listener to switch
    // it off.
    for (auto ready = learnedControllers.size(); ready > 0 && learning.load() && learnedControllers.pop (controller); --ready)
        assignMapping (controller);
}

void MidiCCManager::learnModeSwitched (bool on)
{
    // Set before the ring is emptied, so a block that starts after learning is switched off adds
    // nothing more.
    learning.store (on);

    // Whatever is in the ring belongs to an earlier learning session (a block that was
    // collecting while learning was being switched off): it is never assigned.
    discardLearnedControllers();

    if (on)
        startTimer (1);
    else
        stopTimer();

    listeners.call ([on] (Listener& l) { l.learnModeChanged (on); });
}

void MidiCCManager::discardLearnedControllers()
{
    int controller = 0;
    while (learnedControllers.pop (controller))
    {
    }
}

//==============================================================================
void MidiCCManager::assignMapping (int controller)
{
    beginNewTransaction();
    bind (state.getProperty (ids::ccLearnTarget).toString(), controller);
}

void MidiCCManager::removeMapping (const juce::String& parameterIdentifier)
{
    beginNewTransaction();
    unbind (parameterIdentifier);
}

void MidiCCManager::removeAllMappings()
{
    beginNewTransaction();
    // The children go one at a time, so the map is republished and the listeners are told once per
    // mapping, all within one undo step.
    state.removeAllChildren (undoManager);
}

int MidiCCManager::getMappedCC (const juce::String& parameterIdentifier) const
{
    const auto mapping = findMapping (parameterIdentifier);
    return mapping.isValid() ? ControllerMap::controllerOf (mapping.getProperty (ids::ccController)) : -1;
}

void MidiCCManager::handleControllerMessage (int, int controller, int value)
{
    if (! juce::isPositiveAndBelow (controller, ControllerMap::numControllers))
        return;

    // Offsets and targets come from the same snapshot, so a mapping change during the loop cannot
    // pair old bounds with new targets.
    const SnapshotPublisher<ControllerMap>::ScopedRead map (controllerMap);
    if (! map)
        return;

    // The offsets have one entry more than there are controllers, so controller + 1 is valid for
    // 127 as well. Equal bounds mean that nothing is mapped, and the loop does not run.
    const auto end = map->first[(size_t) controller + 1];
    for (auto i = map->first[(size_t) controller]; i < end; ++i)
    {
        auto* parameter = map->targets[i];
        // Worked out for each parameter, as one value can mean different things: 64 gives 1 for a
        // switch but about 0.504 for a range of 0 to 10.
        const float normalised = normalisedControllerValue (parameter->getNormalisableRange(), value);
        if (auto* sink = valueSink.load())
            sink->setFromAudioThread (*parameter, normalised);
        else
            parameter->setValueNotifyingHost (normalised);
    }
}

void MidiCCManager::bind (const juce::String& parameterIdentifier, int controller)
{
    auto mapping = findMapping (parameterIdentifier);
    if (mapping.isValid())
    {
        // Changed in place, so the mapping keeps its position among the children and with it its
        // turn when several parameters share a controller.
        mapping.setProperty (ids::ccController, controller, undoManager);
        return;
    }

    // Filled without undo while still detached: appending is then the one undoable change, and the
    // added callback finds both properties set.
    mapping = juce::ValueTree (ids::ccMapping);
    mapping.setProperty (ids::id, parameterIdentifier, nullptr);
    mapping.setProperty (ids::ccController, controller, nullptr);
    state.appendChild (mapping, undoManager);
}

void MidiCCManager::unbind (const juce::String& parameterIdentifier)
{
    const auto mapping = findMapping (parameterIdentifier);
    if (mapping.isValid())
        state.removeChild (mapping, undoManager);
}

juce::ValueTree MidiCCManager::findMapping (const juce::String& parameterIdentifier) const
{
    return state.getChildWithProperty (ids::id, parameterIdentifier);
}

void MidiCCManager::beginNewTransaction()
{
    if (undoManager != nullptr)
        undoManager->beginNewTransaction();
}

void MidiCCManager::publishMappings()
{
    controllerMap.publish (ControllerMap::build (state, *parameterTree));
}

//==============================================================================
void MidiCCManager::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree == state)
    {
        if (property == ids::ccLearn)
            learnModeSwitched ((bool) state.getProperty (ids::ccLearn));
        else if (property == ids::ccLearnTarget)
        {
            const auto target = state.getProperty (ids::ccLearnTarget).toString();
            listeners.call ([&target] (Listener& l) { l.learnTargetChanged (target); });
        }
        return;
    }

    // Only the number and identifier of a direct child go into the map; other changes need no new
    // one.
    if (tree.getParent() != state || (property != ids::ccController && property != ids::id))
        return;

    publishMappings();

    // A changed identifier republishes the map but calls no listener.
    if (property == ids::ccController)
    {
        const auto identifier = tree.getProperty (ids::id).toString();
        const int controller = ControllerMap::controllerOf (tree.getProperty (ids::ccController));
        listeners.call ([&identifier, controller] (Listener& l) { l.mappingChanged (identifier, controller); });
    }
}

void MidiCCManager::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (parent != state)
        return;

    publishMappings();
    const auto identifier = child.getProperty (ids::id).toString();
    const int controller = ControllerMap::controllerOf (child.getProperty (ids::ccController));
    listeners.call ([&identifier, controller] (Listener& l) { l.mappingAdded (identifier, controller); });
}

void MidiCCManager::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (parent != state)
        return;

    publishMappings();
    // The child has left the tree but still carries its properties, so the identifier can be read
    // from it.
    const auto identifier = child.getProperty (ids::id).toString();
    listeners.call ([&identifier] (Listener& l) { l.mappingRemoved (identifier); });
}

void MidiCCManager::valueTreeChildOrderChanged (juce::ValueTree& parent, int, int)
{
    // The order of the children is the order in which one controller sets its parameters.
    if (parent == state)
        publishMappings();
}
}

//==============================================================================
juce::String Zen_MidiCCManager::delayLengthPartner (const juce::String& parameterIdentifier)
{
    static const char* const pairs[][2] = { { "DelayLengthLeft", "DelayLengthLeftSync" },
                                            { "DelayLengthRight", "DelayLengthRightSync" } };
    // Searched both ways, so either name of a pair gives the other: "DelayLengthRightSync" gives
    // "DelayLengthRight". The names must match exactly, case included.
    for (const auto& pair : pairs)
    {
        if (parameterIdentifier == pair[0])
            return pair[1];
        if (parameterIdentifier == pair[1])
            return pair[0];
    }
    return {};
}

// timerCallback() calls this through the virtual method, so learned controllers are paired as
// well.
void Zen_MidiCCManager::assignMapping (int controller)
{
    const auto target = getState().getProperty (ids::ccLearnTarget).toString();
    const auto partner = delayLengthPartner (target);
    if (partner.isNotEmpty())
    {
        // Both forms of the delay time form one undoable step.
        beginNewTransaction();
        bind (target, controller);
        bind (partner, controller);
    }

    // For a pair, the target already has this number and nothing changes here; for any other
    // target, this does the whole assignment.
    tessel::MidiCCManager::assignMapping (controller);
}

void Zen_MidiCCManager::removeMapping (const juce::String& parameterIdentifier)
{
    const auto partner = delayLengthPartner (parameterIdentifier);
    if (partner.isNotEmpty())
    {
        beginNewTransaction();
        // Either half may be unmapped; unbind() passes over an identifier it does not find.
        unbind (parameterIdentifier);
        unbind (partner);
    }

    // Does the whole removal for an identifier without a partner. After a pair, with one mapping
    // per identifier, nothing is left to remove.
    tessel::MidiCCManager::removeMapping (parameterIdentifier);
}
