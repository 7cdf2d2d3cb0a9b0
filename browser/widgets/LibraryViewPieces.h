#pragma once

// Small pieces the library view and the save menu are built from: the white line at the
// right edge of a pane, the AND/OR toggles of the type and timbre filters, the tag test
// used while collecting tags, and the folder chooser of the folder menu. Message thread.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace tessel::upb
{
// A white line 2 pixels thick from (width - 2, 0) to (width - 2, height); the mouse
// passes through.
class WhiteBorder : public juce::Component
{
public:
    WhiteBorder() { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics&) override;
};

// The flag takes the toggle's state, the caption reads "AND" or "OR", and with a key the
// GUI-state tree's property of that name takes the flag.
void updateAndOrButton (juce::Button& button, bool& flag, juce::ValueTree guiState, const juce::Identifier& key);

// True when some element equals the text exactly (case-sensitive).
bool containsTag (const juce::StringArray& tags, const juce::String& tag);

// A folder chooser (no file patterns), owned by the caller, starting in the folder.
std::unique_ptr<juce::FileChooser> makeDirectoryChooser (const juce::String& title, const juce::File& startFolder);

// A file chooser for the title, start file and pattern (the save and collection
// choosers), owned by the caller. Tests replace the factory; empty restores the native one.
using FileChooserFactory = std::function<std::unique_ptr<juce::FileChooser> (const juce::String&, const juce::File&,
                                                                              const juce::String&)>;
std::unique_ptr<juce::FileChooser> makeFileChooser (const juce::String& title, const juce::File& start,
                                                    const juce::String& pattern);
void setFileChooserFactory (FileChooserFactory factory);
}
