#pragma once

// How the footer asks the user for a file: the native dialog, or whatever a test puts in
// its place. `done` gets the chosen file, or nothing when the user cancelled.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace tessel::gui
{
struct FileDialogRequest
{
    juce::String title;
    juce::File start;
    juce::String pattern;
    bool save = false;   // save (with a warning before overwriting) or open
};

using FileDialog = std::function<void (const FileDialogRequest&, std::function<void (const juce::File&)> done)>;

// The native dialog, held in `holder` (replacing an earlier one) until the next request
// or until the holder goes.
FileDialog nativeFileDialog (std::unique_ptr<juce::FileChooser>& holder);
}
