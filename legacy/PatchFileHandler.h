#pragma once

// Readers of the preset containers that the product's first and second versions wrote:
// VST program and bank files (".fxp", ".fxb"), Audio Unit preset property lists
// (".aupreset"), ".pst" program files and ".tfx" settings files.
//
// A reader recognises which old product wrote the file and copies its payload into a
// PatchDataBuffer, reporting the payload's kind as a small integer code (LegacyPayload).
// It decodes nothing beyond the container. Readers never throw and keep no state; every
// size they take from a file is checked against the bytes the file really holds before
// anything is allocated or read, so a damaged or hostile file gives -1 and nothing else.
//
// Thread: any (the import runs on a worker thread). Files are read through the
// regular-file stream of platform/, capped at maxFileBytes; readContainer works on any
// stream, so memory works as well.

#include "legacy/PatchDataBuffer.h"
#include "legacy/XmlObjects.h"

#include <cstdint>
#include <string>

namespace juce
{
    class InputStream;
}

namespace tessel::legacy
{
    // Result codes of PatchFileHandler::readFile.
    namespace LegacyPayload
    {
        enum : int
        {
            damaged = -1,        // a legacy extension, but not an old product's file, unreadable or damaged
            version1Bank = 0,    // 36 first-version programs; also an empty path or a foreign extension
            version1Program = 1, // one first-version program in record 0 of the bank image
            version2Bank = 2,    // a second-version bank chunk followed by one zero byte
            version2Patch = 3,   // a second-version patch: zlib-compressed XML text
        };
    }

    enum class LegacyContainer
    {
        none,
        fxp,
        fxb,
        auPreset,
        pst,
        tfx,
    };

    // The container named by the text from the path's last "." on, with A..Z folded to a..z.
    LegacyContainer containerForPath (const std::string& path);

    class PatchFileHandler
    {
    public:
        // Reads the file at the full path (UTF-8). An empty path or an extension that is
        // none of the five gives 0 without touching the file or the buffer; a file that
        // cannot be opened reads as zero bytes, and so does anything but a regular file
        // (a FIFO or a device is never waited on) and a file larger than maxFileBytes.
        int readFile (const std::string& path, PatchDataBuffer& buffer) const;

        // Reads a container of the given kind from a stream positioned at its start.
        int readContainer (LegacyContainer kind, juce::InputStream& stream, PatchDataBuffer& buffer) const;

        int readFxp (juce::InputStream& stream, PatchDataBuffer& buffer) const;
        int readFxb (juce::InputStream& stream, PatchDataBuffer& buffer) const;
        int readAuPreset (juce::InputStream& stream, PatchDataBuffer& buffer) const;
        int readPst (juce::InputStream& stream, PatchDataBuffer& buffer) const;
        int readTfx (juce::InputStream& stream, PatchDataBuffer& buffer) const;

        // Turns a decoded first-version Audio Unit payload (36 records of 544 bytes: a
        // zero-ended name in 64 bytes, then 120 big-endian floats) into a bank image in
        // place. False, with the buffer freed, when the payload is shorter than that.
        static bool readVersion1BankData (PatchDataBuffer& buffer);

        // The most compressed text a second-version payload can hold that the import can
        // use: the import reads at most xml::maxTextBytes of inflated text, and zlib's own
        // bound for compressing n bytes (compressBound) is n + n/4096 + n/16384 + n/2^25
        // + 13, stored blocks included.
        static constexpr std::size_t maxCompressedTextBytes = xml::maxTextBytes + (xml::maxTextBytes >> 12)
                                                             + (xml::maxTextBytes >> 14) + (xml::maxTextBytes >> 25) + 13;

        // The largest container worth reading: a bank file's 160 header bytes and the
        // largest usable chunk. It covers the other kinds as well: a property list is at
        // most xml::maxTextBytes of text, a first-version bank 36 programs of 536 bytes
        // after its header, a ".pst" 532 bytes. A larger file is refused unread, so a
        // gigabyte of hole after a valid header costs nothing.
        static constexpr std::int64_t maxFileBytes = std::int64_t (160 + maxCompressedTextBytes);

        static constexpr std::size_t version1AuRecordBytes = 544;
        static constexpr std::size_t version1AuPayloadBytes = 36 * version1AuRecordBytes;
    };
}
