#pragma once

// The maker's generic patch manager: owner of the current patch, the metadata library,
// the browser state, audition and program change. Its listeners (synth, editor parts,
// browser, table editor) hear before and after a patch changes.
//
// The synth listens to this manager and the manager keeps a plain pointer to the synth:
// the one pair of classes in the instrument core that name each other. The manager side
// only ever forward-declares the synth.

#include <juce_core/juce_core.h>

namespace tessel::upb
{
class PatchManager
{
public:
    // Every callback has an empty default; listeners are called most recently added first.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        // Before a patch's data are applied.
        virtual void patchAboutToChange (PatchManager&) {}
        // After the current patch was replaced.
        virtual void patchChanged (PatchManager&) {}
        // After a save wrote over the current patch's own file.
        virtual void patchQuickSaved (PatchManager&) {}
        // A warning for the user.
        virtual void showWarning (juce::String) {}
    };

    virtual ~PatchManager() = default;

    juce::ListenerList<Listener> listeners;
};
}
