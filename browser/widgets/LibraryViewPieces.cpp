/*
 * Draws the pane's edge line, keeps AND/OR toggles in step with their flags and stored state,
 * compares tags and creates choosers, of which the file chooser goes through a replaceable
 * factory.
 */
#include "browser/widgets/LibraryViewPieces.h"

namespace tessel::upb
{
namespace
{
FileChooserFactory& fileChooserFactory()
{
    // Built on first use and kept for the process; empty until setFileChooserFactory fills it.
    static FileChooserFactory factory;
    return factory;
}
}

void WhiteBorder::paint (juce::Graphics& g)
{
    const float x = (float) getWidth() - 2.0f;
    g.setColour (juce::Colour (0xffffffff));
    g.drawLine (x, 0.0f, x, (float) getHeight(), 2.0f);
}

void updateAndOrButton (juce::Button& button, bool& flag, juce::ValueTree guiState, const juce::Identifier& key)
{
    // Reads the state without flipping it, so the button must already have toggled. The tree is a
    // handle to shared data, so the write below reaches the caller's tree.
    flag = button.getToggleState();
    button.setButtonText (flag ? "AND" : "OR");
    if (key.isValid() && key.toString().isNotEmpty() && guiState.isValid())
        guiState.setProperty (key, flag, nullptr);
}

bool containsTag (const juce::StringArray& tags, const juce::String& tag)
{
    return tags.contains (tag, false);
}

std::unique_ptr<juce::FileChooser> makeDirectoryChooser (const juce::String& title, const juce::File& startFolder)
{
    return std::make_unique<juce::FileChooser> (title, startFolder, juce::String(), true);
}

std::unique_ptr<juce::FileChooser> makeFileChooser (const juce::String& title, const juce::File& start,
                                                    const juce::String& pattern)
{
    if (fileChooserFactory() != nullptr)
        return fileChooserFactory() (title, start, pattern);
    return std::make_unique<juce::FileChooser> (title, start, pattern, true);
}

void setFileChooserFactory (FileChooserFactory factory)
{
    fileChooserFactory() = std::move (factory);
}
}
