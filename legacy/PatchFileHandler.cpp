/*
 * Recognises the old preset containers and copies what they carry into a PatchDataBuffer. The file
 * extension picks the reader, and the magic words and product identifiers inside the file then
 * decide the result code. Second-version chunks are copied as they stand, still compressed, while
 * first-version programs are decoded value by value and written into the slots of a bank image.
 * Readers consume the stream strictly forwards, so each step relies on the previous one having
 * read exactly its own bytes.
 */
#include "legacy/PatchFileHandler.h"

#include "legacy/ByteOrder.h"
#include "legacy/Version1Patch.h"
#include "platform/RegularFileReader.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <climits>

namespace tessel::legacy
{
    namespace
    {
        constexpr auto ccnk = fourCC ("CcnK");
        constexpr auto zen2 = fourCC ("Zen2");
        constexpr auto z2fx = fourCC ("Z2FX");
        constexpr auto ze2x = fourCC ("Ze2x");
        constexpr auto zeno = fourCC ("ZenO");
        constexpr auto oneZ = fourCC ("OneZ");

        // Reads exactly n bytes (in pieces, as a stream reads at most INT_MAX at a time).
        bool readExactly (juce::InputStream& stream, std::uint8_t* destination, std::uint64_t n)
        {
            while (n > 0)
            {
                // Pieces of at most 2^30 bytes fit the int that read() takes. A short read counts
                // as failure, though the bytes that did arrive stay in the destination.
                const int piece = int (std::min<std::uint64_t> (n, std::uint64_t (1) << 30));
                if (stream.read (destination, piece) != piece)
                    return false;
                destination += piece;
                n -= std::uint64_t (piece);
            }
            return true;
        }

        // The header words of a VST program or bank file, in file order.
        struct VstHeader
        {
            // The braces in from() fill the members in declaration order, so this order must match
            // the byte offsets 0, 4, 8 and so on up to 24.
            std::uint32_t chunkMagic, byteSize, fxMagic, version, fxID, fxVersion, count;

            static VstHeader from (const std::uint8_t* p) noexcept
            {
                return { readBigEndian32 (p), readBigEndian32 (p + 4), readBigEndian32 (p + 8), readBigEndian32 (p + 12),
                         readBigEndian32 (p + 16), readBigEndian32 (p + 20), readBigEndian32 (p + 24) };
            }
        };

        // An opaque chunk runs from chunkStart to the end of the file. The 32-bit chunk-size
        // field just before it is skipped unread: old products wrote it inconsistently, and
        // the read is bounded by the file's length and the largest usable chunk anyway. The buffer receives the chunk and
        // one zero byte.
        int readOpaqueChunk (juce::InputStream& stream, PatchDataBuffer& buffer, std::uint64_t chunkStart, int result)
        {
            const auto total = stream.getTotalLength();
            // At least one chunk byte must exist, which also keeps the subtraction of chunkStart
            // further down from wrapping.
            if (total < 0 || std::uint64_t (total) < chunkStart + 1)
                return LegacyPayload::damaged;

            std::uint8_t skipped[128 + 28];
            // The caller has already consumed its header, so the distance depends on the stream
            // position. A program file stands at 28 and skips 60 - 28 - 4 = 28 name bytes; a bank
            // file stands at 156 and skips none. A position too far on would wrap to a huge
            // unsigned number, which the size test below refuses.
            const auto skip = chunkStart - std::uint64_t (stream.getPosition()) - 4;
            std::uint8_t sizeField[4];
            if (skip > sizeof (skipped) || ! readExactly (stream, skipped, skip) || ! readExactly (stream, sizeField, 4))
                return LegacyPayload::damaged;

            // Only the start of a longer chunk can ever be used (see maxCompressedTextBytes).
            const std::uint64_t chunkBytes = std::min<std::uint64_t> (std::uint64_t (total) - chunkStart,
                                                                      PatchFileHandler::maxCompressedTextBytes);

            // allocate() zeroes the block, so the extra byte is already the closing zero. A
            // program file of 1060 bytes gives a chunk of 1000 and a buffer size of 1001.
            if (! buffer.allocate (chunkBytes + 1))
                return LegacyPayload::damaged;

            if (! readExactly (stream, buffer.data(), chunkBytes))
            {
                buffer.free();
                return LegacyPayload::damaged;
            }
            return result;
        }

        // One program of a bank or program file: header already read; name and values follow.
        bool readVersion1Program (juce::InputStream& stream, std::uint32_t count, Version1Patch& program)
        {
            // The order of the tests is the order in the file: the name has to be consumed before
            // the values. A wrong count stops before any value is read.
            return program.readName (stream) && count == Version1Patch::numParameters && program.read (stream, true);
        }
    }

    LegacyContainer containerForPath (const std::string& path)
    {
        // The search covers the whole path, so a dot in a folder name counts when the file name
        // has none: "a.b/c" yields ".b/c", which matches no container.
        const auto dot = path.rfind ('.');
        if (dot == std::string::npos)
            return LegacyContainer::none;

        std::string extension = path.substr (dot);
        // Folding only A to Z by hand keeps the result independent of the locale.
        for (auto& c : extension)
            if (c >= 'A' && c <= 'Z')
                c = char (c - 'A' + 'a');

        if (extension == ".fxp") return LegacyContainer::fxp;
        if (extension == ".fxb") return LegacyContainer::fxb;
        if (extension == ".aupreset") return LegacyContainer::auPreset;
        if (extension == ".pst") return LegacyContainer::pst;
        if (extension == ".tfx") return LegacyContainer::tfx;
        return LegacyContainer::none;
    }

    int PatchFileHandler::readFile (const std::string& path, PatchDataBuffer& buffer) const
    {
        if (path.empty())
            return LegacyPayload::version1Bank;

        const auto kind = containerForPath (path);
        if (kind == LegacyContainer::none)
            return LegacyPayload::version1Bank;

        // An absolute path replaces the working directory here; a relative one is resolved against
        // it.
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (juce::CharPointer_UTF8 (path.c_str())));
        platform::RegularFileInputStream in (file, maxFileBytes);
        if (! in.openedOk())
        {
            // A file that cannot be opened goes through the same reader as an empty one, so its
            // result code is the one that container kind gives for no data.
            static const char nothing = 0;
            juce::MemoryInputStream empty (&nothing, 0, false);
            return readContainer (kind, empty, buffer);
        }
        return readContainer (kind, in, buffer);
    }

    int PatchFileHandler::readContainer (LegacyContainer kind, juce::InputStream& stream, PatchDataBuffer& buffer) const
    {
        switch (kind)
        {
            case LegacyContainer::fxp: return readFxp (stream, buffer);
            case LegacyContainer::fxb: return readFxb (stream, buffer);
            case LegacyContainer::auPreset: return readAuPreset (stream, buffer);
            case LegacyContainer::pst: return readPst (stream, buffer);
            case LegacyContainer::tfx: return readTfx (stream, buffer);
            case LegacyContainer::none: break;
        }
        return LegacyPayload::version1Bank;
    }

    int PatchFileHandler::readFxp (juce::InputStream& stream, PatchDataBuffer& buffer) const
    {
        std::uint8_t bytes[28];
        if (! readExactly (stream, bytes, sizeof (bytes)))
            return LegacyPayload::damaged;

        const auto header = VstHeader::from (bytes);
        if (header.chunkMagic != ccnk)
            return LegacyPayload::damaged;

        // Header, 28-byte program name and chunk size, then the opaque chunk.
        if ((header.fxID == zen2 || header.fxID == z2fx) && header.fxMagic == fourCC ("FPCh"))
            return readOpaqueChunk (stream, buffer, 60, LegacyPayload::version2Patch);

        if (header.fxID == zeno && header.fxMagic == fourCC ("FxCk"))
        {
            Version1Patch program;
            // The bank image is allocated only after the whole program has been read, so a
            // truncated program leaves the buffer untouched. The other slots keep their "Empty"
            // records.
            if (! readVersion1Program (stream, header.count, program) || ! buffer.allocateBankImage())
                return LegacyPayload::damaged;
            program.copyToSlot (buffer.data(), 0);
            return LegacyPayload::version1Program;
        }
        return LegacyPayload::damaged;
    }

    int PatchFileHandler::readFxb (juce::InputStream& stream, PatchDataBuffer& buffer) const
    {
        // The 28 header bytes and 128 reserved bytes are read together, which leaves the stream at
        // the first program of a first-version bank.
        std::uint8_t bytes[156];
        if (! readExactly (stream, bytes, sizeof (bytes)))
            return LegacyPayload::damaged;

        const auto header = VstHeader::from (bytes);
        if (header.chunkMagic != ccnk)
            return LegacyPayload::damaged;

        // Header with its 128 reserved bytes and chunk size, then the opaque bank chunk.
        if (header.fxID == zen2 && header.fxMagic == fourCC ("FBCh"))
            return readOpaqueChunk (stream, buffer, 160, LegacyPayload::version2Bank);

        constexpr std::uint32_t programsInBank = 36;
        if (header.fxID == zeno && header.fxMagic == fourCC ("FxBk") && header.count == programsInBank)
        {
            if (! buffer.allocateBankImage())
                return LegacyPayload::damaged;

            // Each program carries its own 28-byte header, whose magic words, identifier and
            // parameter count must all match. The programs fill slots 0 to 35, and the last record
            // of the image stays "Empty".
            for (int j = 0; j < int (programsInBank); ++j)
            {
                std::uint8_t programBytes[28];
                if (! readExactly (stream, programBytes, sizeof (programBytes)))
                    return LegacyPayload::damaged;

                const auto program = VstHeader::from (programBytes);
                Version1Patch patch;
                if (program.chunkMagic != ccnk || program.fxMagic != fourCC ("FxCk") || program.fxID != zeno
                    || ! readVersion1Program (stream, program.count, patch))
                    return LegacyPayload::damaged;

                patch.copyToSlot (buffer.data(), j);
            }
            return LegacyPayload::version1Bank;
        }
        return LegacyPayload::damaged;
    }

    int PatchFileHandler::readPst (juce::InputStream& stream, PatchDataBuffer& buffer) const
    {
        // size (32), two 16-bit words, two 32-bit words, magic, identifier
        std::uint8_t header[24];
        if (! readExactly (stream, header, sizeof (header)))
            return LegacyPayload::damaged;

        // The magic is read big-endian whatever the file uses, and so reveals the byte order:
        // "fEvN" is "NvEf" with its four bytes reversed. Size and values are then read in the
        // order found.
        const auto magic = readBigEndian32 (header + 16);
        bool bigEndian;
        if (magic == fourCC ("fEvN"))
            bigEndian = false;
        else if (magic == fourCC ("NvEf"))
            bigEndian = true;
        else
            return LegacyPayload::damaged;

        // "ZenO" and "OneZ" are each other's byte reversal, so the test holds in either order.
        const auto identifier = readBigEndian32 (header + 20);
        const auto size = bigEndian ? readBigEndian32 (header) : readLittleEndian32 (header);
        // The size field counts what follows the 24-byte header: 120 values of 4 bytes and a
        // 28-byte name, 508 in all.
        constexpr std::uint32_t programBytes = Version1Patch::numParameters * 4 + Version1Patch::nameBytes;
        if ((identifier != zeno && identifier != oneZ) || size != programBytes)
            return LegacyPayload::damaged;

        Version1Patch program;
        // Here the values come before the name, the reverse of a VST program, so these calls
        // cannot be swapped.
        if (! program.read (stream, bigEndian) || ! program.readName (stream) || ! buffer.allocateBankImage())
            return LegacyPayload::damaged;

        program.copyToSlot (buffer.data(), 0);
        return LegacyPayload::version1Program;
    }

    int PatchFileHandler::readTfx (juce::InputStream& stream, PatchDataBuffer& buffer) const
    {
        constexpr unsigned errorFlag = 0x200;
        // The result starts as an error, and only an accepted chunk clears the flag; a file
        // without one is therefore damaged.
        unsigned flags = 0x204;

        for (;;)
        {
            // Chunk size, unused, chunk tag, product identifier, unused, section tag, 32 unused bytes.
            std::uint8_t header[56];
            if (! readExactly (stream, header, sizeof (header)))
                break;

            const auto size = readBigEndian32 (header);
            // The size includes the header, so the lower bound keeps the subtraction below from
            // wrapping. A size of 56 means an empty body.
            if (size < sizeof (header) || size > 20000)
                break;

            // The body goes to the start of the block: a size of 1056 reads 1000 bytes and leaves
            // the last 56 zero. Reading it also moves the stream past a chunk that the section
            // test then passes over.
            if (! buffer.allocate (size) || ! readExactly (stream, buffer.data(), size - sizeof (header)))
                break;

            if (readBigEndian32 (header + 8) != fourCC ("GMed"))
                break;
            if (readBigEndian32 (header + 20) != fourCC ("All "))
                continue;

            const auto product = readBigEndian32 (header + 12);
            if (product == zen2)
                flags |= 0x80;
            else if (product == z2fx || product == ze2x)
                flags |= 0x40;
            else
                break;
            // Nothing sets the flag again, so once a chunk is accepted, a later break, such as the
            // one at the end of the file, still reports a patch.
            flags &= ~errorFlag;
        }

        if ((flags & errorFlag) == 0)
            return LegacyPayload::version2Patch;

        // The buffer may hold the body of a rejected chunk by now, so it is emptied before failure
        // is reported.
        buffer.free();
        return LegacyPayload::damaged;
    }
}
