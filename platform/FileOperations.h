#pragma once

// File operations the product relies on, done the way a Linux desktop expects.

#include <juce_core/juce_core.h>

#include <functional>

namespace tessel::platform
{
    // Writes a file so that a crash never leaves it truncated: the content goes to a
    // hidden temporary sibling (".<name>.<process>.<n>.tmp"), every byte of it is checked
    // as written, synced and closed, and only then is it renamed over the target, which
    // therefore exists at every moment. Missing parent folders are created (by
    // createFolderIfMissing, so one that another process makes meanwhile is no failure).
    // On any failure (a full disk included) the target is left as it was, the temporary
    // sibling is removed, one line with the reason goes to the standard error stream and
    // false is returned.
    // The writer returns false to abandon the write. `beforeReplacing`, when given, runs
    // once the new content is safely on disk, just before the rename; false abandons (the
    // caller's decision: nothing is written to the error stream then).
    bool replaceFileAtomically (const juce::File& target,
                                const std::function<bool (juce::OutputStream&)>& writer,
                                const std::function<bool()>& beforeReplacing = {});

    bool replaceFileWithText (const juce::File& target, const juce::String& text);
    bool replaceFileWithData (const juce::File& target, const void* data, size_t numBytes);

    // Writes a copy that can always be made again (a cache file): through a temporary
    // sibling and a rename like the above, so no reader sees it half written, but without
    // waiting for the disk. After a power cut the file may be missing or shorter, so the
    // caller checks a copy (its size at least) before trusting it.
    bool replaceCacheFile (const juce::File& target, const void* data, size_t numBytes);

    // Moves a file or folder into the freedesktop trash ($XDG_DATA_HOME/Trash), with its
    // ".trashinfo" record, creating the trash folders when missing. A name already in the
    // trash gets a numbered suffix. Returns false (and a reason) when nothing was moved.
    bool moveToTrash (const juce::File& item, juce::String* failureReason = nullptr);

    // Puts a copy of a file into the trash, with its record, and leaves the file in place:
    // an overwrite keeps the old content in the trash without a moment with no file.
    bool copyToTrash (const juce::File& file, juce::String* failureReason = nullptr);

    // Opens the file manager on a folder (for a file: on the folder that holds it).
    // The opener is started with an argument vector, never through a shell; the message
    // thread reaps it when it ends, and no thread of ours waits for it. Message thread.
    // Returns false when it could not be started.
    bool revealInFileManager (const juce::File& item, const juce::String& opener = "xdg-open");

    // Opens an existing regular file in the desktop's viewer for its kind, the same way.
    // The opener may start and still fail (no program is set for the file's kind): once it
    // has ended, `whenEnded` (when given) is called on the message thread with whether it
    // exited with status 0. It is never called when false is returned, nor while the opener
    // runs (a viewer that stays open until the user closes it reports only then). An end
    // that cannot be known (the opener reaped elsewhere) counts as opened.
    bool openDocument (const juce::File& file, const juce::String& opener = "xdg-open",
                       std::function<void (bool opened)> whenEnded = {});
}
