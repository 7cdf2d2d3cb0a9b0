#pragma once

// File operations the product relies on, done the way a Linux desktop expects.

#include <juce_core/juce_core.h>

#include <functional>

namespace tessel::platform
{
    // Writes a file so that a crash never leaves it truncated: the content goes to a
    // hidden temporary sibling, is flushed to disk, and is renamed over the target.
    // Missing parent folders are created. On any failure the target is left as it was,
    // the temporary sibling is removed and false is returned.
    // The writer returns false to abandon the write.
    bool replaceFileAtomically (const juce::File& target,
                                const std::function<bool (juce::OutputStream&)>& writer);

    bool replaceFileWithText (const juce::File& target, const juce::String& text);
    bool replaceFileWithData (const juce::File& target, const void* data, size_t numBytes);

    // Moves a file or folder into the freedesktop trash ($XDG_DATA_HOME/Trash), with its
    // ".trashinfo" record, creating the trash folders when missing. A name already in the
    // trash gets a numbered suffix. Returns false (and a reason) when nothing was moved.
    bool moveToTrash (const juce::File& item, juce::String* failureReason = nullptr);

    // Opens the file manager on a folder (for a file: on the folder that holds it).
    // The opener is started with an argument vector, never through a shell, and is
    // detached so it outlives nothing of ours. Returns false when it could not be started.
    bool revealInFileManager (const juce::File& item, const juce::String& opener = "xdg-open");
}
