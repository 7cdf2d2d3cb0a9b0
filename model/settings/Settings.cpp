/*
 * Builds the default settings trees and moves the user settings between memory and their file.
 * Loading starts from the defaults and lays stored values over them, so each early return still
 * hands back a complete tree. Saving assembles a new root from copies and leaves the live trees as
 * they are. The root and its first child share the type "user", so loading has to step from one
 * into the other.
 */
#include "model/settings/Settings.h"

#include "platform/Folders.h"
#include "model/CompressedTreeFile.h"
#include "model/settings/SettingsIds.h"

#include <iostream>

namespace tessel::settings
{
// These keys also act as the filter in loadUserSettings: a property without a default here is
// written by a save but dropped on the next load.
std::shared_ptr<juce::ValueTree> createDefaultUserSettings()
{
    auto tree = std::make_shared<juce::ValueTree> (ids::user, std::initializer_list<juce::NamedValueSet::NamedValue> {
        { ids::pluginWidth, -1 },
        { ids::pluginHeight, -1 },
        { ids::tableEditorWidth, -1 },
        { ids::tableEditorHeight, -1 },
    });

    tree->setProperty (ids::upbFontSize, 0, nullptr);
    tree->setProperty (ids::activeMidiChannel, 0, nullptr);
    tree->setProperty (ids::timeoutLength, 1, nullptr);
    tree->setProperty (ids::allowTailOffOnTransportStop, true, nullptr);
    tree->setProperty (ids::macroAmountAdjustmentModifier, 1, nullptr);
    tree->setProperty (ids::steppedVcoTuneModifier, 0, nullptr);
    return tree;
}

std::shared_ptr<juce::ValueTree> loadUserSettings()
{
    auto settings = createDefaultUserSettings();

    const auto path = getUserSettingsFile();
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return settings;

    const juce::File file (path);
    if (! file.existsAsFile())
        return settings;

    const auto stored = loadGzippedValueTree (file, treeLimits::settings).getChildWithName (ids::user);
    if (! stored.isValid())
        return settings;

    for (int i = 0; i < stored.getNumProperties(); ++i)
    {
        const auto name = stored.getPropertyName (i);
        // A file holding just pluginWidth 900 changes that key and leaves the other nine at their
        // defaults.
        if (settings->hasProperty (name))
            settings->setProperty (name, stored.getProperty (name), nullptr);
    }
    return settings;
}

bool saveUserSettings (const juce::ValueTree& userSettings, const juce::ValueTree& browserState,
                       const juce::ValueTree& midiMappings)
{
    juce::ValueTree root (ids::user);

    // A ValueTree refers to shared data, so without the copy the next line would set the flag in
    // the live settings too.
    auto user = userSettings.createCopy();
    user.setProperty (ids::isBrowserVisible, false, nullptr);
    root.appendChild (user, nullptr);

    if (browserState.isValid())
        root.appendChild (browserState.createCopy(), nullptr);

    // A copy writes the same bytes as the live tree would, without re-parenting the tree
    // that the MIDI-controller manager listens to.
    if (midiMappings.isValid())
        root.appendChild (midiMappings.createCopy(), nullptr);

    // Read back with the settings' limits: one beyond them would be read as no settings at
    // all, so the previous file stays instead.
    const auto path = getUserSettingsFile();
    // Stays empty when the path is not absolute, since the save is then skipped; the message adds
    // a reason only when the save gave one.
    juce::String refusal;
    const bool written = juce::File::isAbsolutePath (path)
                      && saveGzippedValueTree (root, juce::File (path), treeLimits::settings, &refusal);

    if (! written)
        std::cerr << "Zentrova3: could not write the user settings file " << path
                  << (refusal.isNotEmpty() ? " (" + refusal + ")" : juce::String()) << std::endl;

    return written;
}

juce::ValueTree createPerInstanceSettings()
{
    return juce::ValueTree (ids::perInstanceSettings, {
        { ids::isBrowserVisible, false },
        { ids::reverbPreset, 0 },
        { ids::delayLock, false },
        { ids::chorusLock, false },
        { ids::reverbLock, false },
        { ids::arpLock, false },
        { ids::chordLock, false },
    });
}

// Callers test the result with isAbsolutePath before making a juce::File, which expects an
// absolute path.
juce::String getUserSettingsFile()
{
    return platform::productUserDataFolder().getFullPathName() + "/Data/data.tessel";
}
}
