#pragma once

// Reading files that come from outside: patches, tables, collections, mapping files,
// the data archive, settings, imported audio and old products' files.
//
// Every such read goes through here, so every reader keeps two promises:
//  - only a regular file (or a symbolic link to one) is read. A FIFO, a socket or a
//    device is refused without blocking: the file is opened non-blocking, and the kind
//    is checked on the opened descriptor, so a name swapped for a FIFO between a check
//    and the open changes nothing. ("/dev/zero" reports a size of 0 and never ends; a
//    FIFO blocks its reader until some writer comes.)
//  - at most the reader's cap is read. A file larger than the cap is refused before a
//    byte is read, and a file that grows while it is read is read only up to the size
//    it had when it was opened.

#include <juce_core/juce_core.h>

#include <cstdio>

namespace tessel::platform
{
    // An input stream over a regular file, opened as above. `getTotalLength` is the file's
    // size when it was opened (at most the cap); reading stops there. Any thread.
    class RegularFileInputStream final : public juce::InputStream
    {
    public:
        RegularFileInputStream (const juce::File& file, juce::int64 maxBytes);
        ~RegularFileInputStream() override;

        bool openedOk() const noexcept { return descriptor >= 0; }

        // Why the file was not opened ("not a regular file", "larger than ..."), for the
        // reader's own error message; empty when it was.
        const juce::String& getFailureReason() const noexcept { return failureReason; }

        juce::int64 getTotalLength() override { return size; }
        bool isExhausted() override { return position >= size; }
        int read (void* destination, int maxBytesToRead) override;
        juce::int64 getPosition() override { return position; }
        bool setPosition (juce::int64 newPosition) override;

    private:
        int descriptor = -1;
        juce::int64 size = 0;
        juce::int64 position = 0;
        juce::String failureReason;

        JUCE_DECLARE_NON_COPYABLE (RegularFileInputStream)
    };

    // Reads a whole regular file of at most maxBytes into `content` (replacing what it
    // held). Returns false, with a reason when asked, for a missing or unreadable file, a
    // folder, anything but a regular file, or a file larger than maxBytes.
    bool readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& content,
                          juce::String* failureReason = nullptr);

    // The same for a C stream, for readers built on stdio: a "rb" stream over a regular
    // file of at most maxBytes, which the caller closes, or null (with a reason when asked).
    std::FILE* openRegularStdioFile (const juce::File& file, juce::int64 maxBytes, juce::String* failureReason = nullptr);
}
