#pragma once

// The two settings trees of an instance and the user settings file.
//
// User settings ("user"): preferences shared by every instance on the machine, loaded
// once when a processor is built and written back on every state save and when it is
// destroyed. Only the ten keys created here are ever read back, so keys of other
// versions neither appear nor disappear.
//
// Per-instance settings ("PerInstanceSettings"): browser visibility, reverb preset and
// the five lock flags of one instance; they travel inside its host state.
//
// The file ("<user data>/Tessel/Zentrova3/Data/data.tessel") is a compressed tree file
// whose root "user" holds, in order: a copy of the user settings (with "isBrowserVisible"
// false), the patch browser's state "UPB_Props" when there is one, and the MIDI-controller
// mappings "MIDICC". The patch manager and the MIDI-controller manager read their own
// children themselves. Every instance rewrites the whole file: the last writer wins.
//
// Message thread only.

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace tessel::settings
{
    // A new "user" tree with the ten defaults.
    std::shared_ptr<juce::ValueTree> createDefaultUserSettings();

    // The defaults, with every known key the file's "user" child holds laid over them.
    // A missing, unreadable or corrupt file leaves the defaults.
    std::shared_ptr<juce::ValueTree> loadUserSettings();

    // Writes the file from the instance's trees (see above), replacing it atomically.
    // Returns false (and writes one line to the standard error stream, since no alert can
    // be shown from here) when it could not be written; the previous file then stays.
    bool saveUserSettings (const juce::ValueTree& userSettings, const juce::ValueTree& browserState,
                           const juce::ValueTree& midiMappings);

    // A new "PerInstanceSettings" tree with the seven defaults.
    juce::ValueTree createPerInstanceSettings();

    // The full path of the user settings file. When the user's data folder cannot be
    // found the folder part is empty and the rest of the path stays.
    juce::String getUserSettingsFile();
}
