#pragma once

// What a listener of the patch manager hears (PatchManager::Listener), in a header of its
// own: the synth and the interface include this one, not the whole manager.

#include <juce_core/juce_core.h>

namespace tessel::upb
{
class PatchManager;

// Every callback has an empty default; listeners are called most recently added first.
class PatchManagerListener
{
public:
    virtual ~PatchManagerListener() = default;
    // Before a patch's data are applied.
    virtual void patchAboutToChange (PatchManager&) {}
    // After the current patch was replaced.
    virtual void patchChanged (PatchManager&) {}
    // After a save wrote over the current patch's own file.
    virtual void patchQuickSaved (PatchManager&) {}
    // A warning for the user.
    virtual void showWarning (juce::String) {}
    // A patch file could not be loaded and the current patch stays; the manager's
    // takeLoadFailures says which and why.
    virtual void patchLoadFailed (PatchManager&) {}
};
}
