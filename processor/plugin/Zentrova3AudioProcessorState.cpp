// The processor's host state and the user settings file it rewrites on every save.

#include "processor/plugin/Zentrova3AudioProcessor.h"

#include "model/settings/HostStateBlock.h"
#include "model/settings/Settings.h"
#include "model/settings/SettingsIds.h"
#include "model/MessageThreadTurn.h"
#include "model/StoredNumbers.h"
#include "patches/patchfile/PatchFile.h"
#include "patches/patchfile/PatchIds.h"

namespace ids = tessel::settings::ids;

namespace
{
// Whether a state's "parameter_data" sets any of the instrument's parameters as a patch
// load sets them: a "PARAM" whose "id" names a parameter that takes values from patches,
// with a value that is a finite number (text that is no number, such as "abc" or "",
// is none).
bool setsAParameter (const juce::ValueTree& parameterData, Zen_ValueTreeState& parameters)
{
    for (const auto& child : parameterData)
    {
        auto* parameter = parameters.getParameter (child[tessel::upb::ids::id].toString());
        if (parameter == nullptr || ! tessel::storedFiniteNumber (child[tessel::upb::ids::value]).has_value())
            continue;
        if (const auto* own = dynamic_cast<const ZentrovaParameter*> (parameter); own != nullptr && ! own->loadsFromPatch)
            continue;
        return true;
    }
    return false;
}
}

bool Zentrova3AudioProcessor::saveUserSettings()
{
    if (userSettings == nullptr)
        return false;

    return tessel::settings::saveUserSettings (*userSettings, *patchManager.getBrowserState(), midiCCManager.getState());
}

// "STATE": "metadata" (with "path"), "parameter_data", "chords" (only with chord memory
// on), "macro_data", "PerInstanceSettings", "wavetable_data".
void Zentrova3AudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    parameters.hostLink.noteHostThread();
    // A value the host wrote just before, still on its way with its next block.
    parameters.hostLink.awaitHostInput();

    // A host asks from a thread of its own; what the state and the settings file take (the
    // instance's trees; the browser state, brought up to date in place) is the message
    // thread's, so the save has its turn there: at the message thread's next point between
    // two pieces of work, not behind everything queued there.
    const tessel::MessageThreadTurn turn;

    // The host's view and the state it saves are those of the patch that plays.
    tellHostWhatPlays();
    saveUserSettings();

    juce::ValueTree state (ids::state);
    patchManager.getCurrentMetadata (state);

    if (auto* chordMemory = parameters.getParameter ("ChordMemory"); chordMemory != nullptr && chordMemory->getValue() > 0.5f)
        state.appendChild (parameters.getChords().createCopy(), nullptr);

    state.appendChild (macroManager.createMacroDataTree(), nullptr);
    state.appendChild (perInstanceSettings.createCopy(), nullptr);

    if (auto* voice = firstVoice.load())
        state.appendChild (tessel::plugin::createWavetableData (*voice).createCopy(), nullptr);

    if (const auto xml = state.createXml())
        tessel::settings::writeHostStateBlock (*xml, destData, tessel::upb::patchFileLimits);
}

// The reverb preset first (its values are the patch's to override), then the patch, then
// the other per-instance keys, so a restored lock applies after the patch.
//
// The block is read within a patch file's limits: it holds one patch and a few settings.
// A state that sets none of the parameters is refused, so the instance keeps its sound:
// every state an instance saves sets them all (also one saved before any patch was
// loaded, which has no "metadata"), while a state without them (an empty "STATE", a
// "PARAM" without an id, ids of another instrument, values that are no numbers) would
// put every parameter back to its default, clear the patch and play silence.
void Zentrova3AudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The standalone program keeps its state in its own settings file.
    if (juce::JUCEApplicationBase::createInstance != nullptr)
        return;

    parameters.hostLink.noteHostThread();
    const tessel::plugin::MessageThreadHold hold;
    const auto xml = tessel::settings::readHostStateBlock (data, sizeInBytes, tessel::upb::patchFileLimits);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (ids::state.toString()))
        return;

    const auto restored = juce::ValueTree::fromXml (*xml);
    if (! setsAParameter (restored.getChildWithName (tessel::upb::ids::parameterData), parameters))
        return;

    const auto saved = restored.getChildWithName (ids::perInstanceSettings);

    perInstanceSettings.setProperty (ids::reverbPreset, saved.getProperty (ids::reverbPreset), nullptr);

    patchManager.applyPatch (restored);

    for (int i = 0; i < saved.getNumProperties(); ++i)
        if (const auto name = saved.getPropertyName (i); name != ids::reverbPreset)
            perInstanceSettings.setProperty (name, saved.getProperty (name), nullptr);

    // The host restores its program parameter too, before or after this: no program
    // change loads a slot over the sound just restored.
    patchManager.programChange.stateRestored (patchManager.getCurrentPatchPath());
}
