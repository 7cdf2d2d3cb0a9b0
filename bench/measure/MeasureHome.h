#pragma once

// The homes the program is measured in: a fresh folder of its own for HOME and the XDG
// folders, never the user's. Once entered, this process and every program it starts
// read and write there.
//
// - The factory bank: what scripts/install puts there for a build (the factory patches
//   and tables, the skin, the plug-in), nothing else.
// - A full library: the factory bank, a collection of 2,500 patches to export, and as
//   many small patches (in folders of 1,000) as the library file then has room for, every
//   file present; the library file as the last scan of these folders wrote it, so a
//   start finds it up to date and reads it whole.

#include "bench/micro/LibraryAtItsCap.h"

#include <juce_core/juce_core.h>

namespace tessel::measure
{
class Home
{
public:
    // A new folder below the temporary folder, removed with the object unless kept.
    explicit Home (const juce::String& kind);
    ~Home();

    // HOME and the XDG folders of this process point into the home from now on.
    void enter() const;

    const juce::File root;
    bool keep = false;
};

// Runs scripts/install for the build; false, with the script's output, when it failed.
bool installFactoryBank (const juce::File& sourceFolder, const juce::File& buildFolder, juce::String& failure);

// The full library (bench/micro/LibraryAtItsCap.h): filled in the entered home, the
// factory bank installed first.
using tessel::bench::exportedCollection;
using tessel::bench::exportedPatches;
using tessel::bench::fillLibraryToItsCap;
}
