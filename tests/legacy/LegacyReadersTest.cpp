// Result codes and payloads of the five legacy container readers, over generated files.

#include "legacy/PatchFileHandler.h"
#include "legacy/Version1Patch.h"
#include "legacy/XmlObjects.h"
#include "tests/support/SpecialFiles.h"
#include "tests/support/TestEnvironment.h"
#include "testkit/LegacyFixtures.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tessel::legacy;
using namespace tessel::legacyfixtures;

namespace
{
    // Builds a path and creates nothing, so a test can also ask for a file that was never written.
    // The extension in the name matters, because readFile gets no other hint of which container to
    // expect.
    juce::File fixtureFile (const std::string& name)
    {
        return tessel::test::isolatedRoot().getChildFile ("legacy-readers").getChildFile (name);
    }

    // Writes the bytes under the given name, then reads them back through a fresh handler and
    // returns its result code. The write is checked with EXPECT_TRUE because ASSERT_TRUE cannot be
    // used in a function that returns a value, so after a failed write the read still runs and its
    // code describes whatever is at that path.
    int readBytes (const std::string& name, const Bytes& bytes, PatchDataBuffer& buffer)
    {
        const auto file = fixtureFile (name);
        EXPECT_TRUE (writeFile (file, bytes));
        return PatchFileHandler().readFile (file.getFullPathName().toStdString(), buffer);
    }

    // Copies the buffer into a Bytes so that the whole payload, its length included, is compared
    // in one EXPECT_EQ.
    Bytes readerPayloadOf (const PatchDataBuffer& buffer)
    {
        return Bytes (buffer.data(), buffer.data() + buffer.size());
    }

    // Gives the payload expected from the .fxp and .fxb readers, which is the chunk followed by
    // one zero byte. The argument is taken by value, so the shared chunk from patchChunk() is not
    // changed.
    Bytes withZero (Bytes b)
    {
        b.push_back (0);
        return b;
    }

    // Compressed once and shared, so the bytes written into a fixture and the bytes expected back
    // come from the same chunk. The reference stays valid for the whole run.
    const Bytes& patchChunk()
    {
        static const Bytes chunk = compressedPatch();
        return chunk;
    }

    // One row of the table: a file to write and what reading it must give. Contents and payload
    // are functions, so the bytes are built when the row runs and not while the table is being
    // filled.
    struct ReaderCase
    {
        const char* what;
        // Rows reuse names such as "a.fxp", so each one overwrites the file of the row before it
        // and the rows cannot run side by side in one folder.
        std::string fileName;
        std::function<Bytes()> bytes;
        // In the table 3 is a single second-version patch, 2 a second-version bank, 1 a
        // first-version program and -1 a refused file. 0 has two meanings: a first-version bank,
        // or a name without a legacy extension.
        int expectedCode;
        std::function<Bytes()> expectedPayload;   // null: not checked
    };

    // The vector parameter lets a row pass either a braced list of entries, as the rows with a
    // missing or empty key do, or the result of auPresetEntries.
    std::string auPreset (std::vector<PlistEntry> entries) { return auPresetText (entries); }

    std::vector<ReaderCase> readerCases()
    {
        // The .aupreset rows expect the bare chunk, while the .fxp and .fxb rows expect it with
        // the added zero. Neither lambda needs a capture, because the chunk is static.
        const auto chunk = [] { return patchChunk(); };
        const auto chunkAndZero = [] { return withZero (patchChunk()); };
        // The rows capture the bank and its payload by value. They run after this function has
        // returned, so a capture by reference would dangle.
        const auto v1 = version1Bank();
        const auto v1Payload = version1AuPayload (v1);

        // Many rows sit on a boundary. A .tfx chunk size counts its 56-byte header, so 19944
        // payload bytes give 20000 and pass, while 19945 give 20001 and fail. The .tfx buffer is
        // as long as that size, which leaves 56 zeros after the payload: 4 bytes become 60. For
        // .pst, 0xFC010000 is 508 (0x000001FC) with its bytes reversed. The .fxb cut at 156 + 20 *
        // 536 + 100 = 10976 falls 100 bytes into the program with index 20.
        return {
            // ".fxp"
            { "fxp second version", "a.fxp", [] { return fxpWithChunk ({ {}, patchChunk() }); }, 3, chunkAndZero },
            { "fxp second-version effect", "a.fxp", [] { return fxpWithChunk ({ { "CcnK", "FPCh", "Z2FX" }, patchChunk() }); }, 3, chunkAndZero },
            { "fxp version fields are not checked", "a.fxp", [] { return fxpWithChunk ({ { "CcnK", "FPCh", "Zen2", 99, 77 }, patchChunk() }); }, 3, chunkAndZero },
            { "fxp one-byte chunk", "a.fxp", [] { return fxpWithChunk ({ {}, Bytes { 0xAB } }); }, 3, [] { return Bytes { 0xAB, 0 }; } },
            { "fxp capital extension", "B.FXP", [] { return fxpWithChunk ({ {}, patchChunk() }); }, 3, chunkAndZero },
            { "fxp no chunk byte", "a.fxp", [] { return fxpWithChunk ({ {}, {} }); }, -1, nullptr },
            { "fxp truncated header", "a.fxp", [] { return truncated (fxpWithChunk ({ {}, patchChunk() }), 27); }, -1, nullptr },
            { "fxp empty file", "a.fxp", [] { return Bytes {}; }, -1, nullptr },
            { "fxp wrong chunk magic", "a.fxp", [] { return fxpWithChunk ({ { "CcnX" }, patchChunk() }); }, -1, nullptr },
            { "fxp wrong fx magic", "a.fxp", [] { return fxpWithChunk ({ { "CcnK", "FxCk", "Zen2" }, patchChunk() }); }, -1, nullptr },
            { "fxp foreign product", "a.fxp", [] { return fxpWithChunk ({ { "CcnK", "FPCh", "Abcd" }, patchChunk() }); }, -1, nullptr },
            { "fxp first version as chunk", "a.fxp", [] { return fxpWithChunk ({ { "CcnK", "FPCh", "ZenO" }, patchChunk() }); }, -1, nullptr },
            // The chunk-size field is never consulted: the chunk is the rest of the file.
            { "fxp chunk size beyond its file still reads to the end", "a.fxp",
              [] { return fxpWithChunk ({ {}, patchChunk(), false, std::uint32_t (patchChunk().size() + 1) }); }, 3, chunkAndZero },
            { "fxp chunk size 0xFFFFFFFF still reads to the end", "a.fxp",
              [] { return fxpWithChunk ({ {}, patchChunk(), false, 0xFFFFFFFFu }); }, 3, chunkAndZero },
            { "fxp chunk smaller than the file reads to the end", "a.fxp",
              [] { return fxpWithChunk ({ {}, patchChunk(), false, 5 }); }, 3, chunkAndZero },
            { "fxp first-version program", "a.fxp", [] { return fxpVersion1 (Version1Program::numbered (0)); }, 1, nullptr },
            { "fxp first version, 119 parameters", "a.fxp", [] { return fxpVersion1 ({}, { "CcnK", "FxCk", "ZenO", 1, 1, 119 }); }, -1, nullptr },
            { "fxp first version cut in its values", "a.fxp", [] { return truncated (fxpVersion1 ({}), 300); }, -1, nullptr },

            // ".fxb"
            { "fxb second-version bank", "a.fxb", [] { return fxbWithChunk ({ {}, patchChunk() }); }, 2, chunkAndZero },
            { "fxb second-version effect is refused", "a.fxb", [] { return fxbWithChunk ({ { "CcnK", "FBCh", "Z2FX" }, patchChunk() }); }, -1, nullptr },
            { "fxb no chunk byte", "a.fxb", [] { return fxbWithChunk ({ {}, {} }); }, -1, nullptr },
            { "fxb chunk size beyond its file still reads to the end", "a.fxb",
              [] { return fxbWithChunk ({ {}, patchChunk(), false, 0x7FFFFFFFu }); }, 2, chunkAndZero },
            { "fxb truncated header", "a.fxb", [] { return truncated (fxbWithChunk ({ {}, patchChunk() }), 155); }, -1, nullptr },
            { "fxb wrong chunk magic", "a.fxb", [] { return fxbWithChunk ({ { "KnCc" }, patchChunk() }); }, -1, nullptr },
            { "fxb first-version bank", "a.fxb", [v1] { return fxbVersion1 (v1); }, 0, nullptr },
            { "fxb first version, 35 programs", "a.fxb", [] { return fxbVersion1 (version1Bank (35)); }, -1, nullptr },
            { "fxb first version, programs of 100 parameters", "a.fxb",
              [v1] { return fxbVersion1 (v1, {}, { "CcnK", "FxCk", "ZenO", 1, 1, 100 }); }, -1, nullptr },
            { "fxb first version cut in program 20", "a.fxb", [v1] { return truncated (fxbVersion1 (v1), 156 + 20 * 536 + 100); }, -1, nullptr },

            // ".aupreset"
            { "aupreset second version", "a.aupreset", [] { return bytesOf (auPreset (auPresetEntries (base64 (patchChunk())))); }, 3, chunk },
            { "aupreset second-version effect", "a.aupreset",
              [] { return bytesOf (auPreset (auPresetEntries (base64 (patchChunk()), "z2fx", "aufx"))); }, 3, chunk },
            { "aupreset first-version bank", "a.aupreset",
              [v1Payload] { return bytesOf (auPreset (auPresetEntries (base64 (v1Payload, 64), "zeno"))); }, 0, nullptr },
            { "aupreset first-version payload one byte short", "a.aupreset",
              [v1Payload] { return bytesOf (auPreset (auPresetEntries (base64 (truncated (v1Payload, v1Payload.size() - 1)), "zeno"))); }, -1, nullptr },
            { "aupreset wrong manufacturer", "a.aupreset",
              [] { return bytesOf (auPreset (auPresetEntries (base64 (patchChunk()), "zen2", "aumu", "VST3"))); }, -1, nullptr },
            { "aupreset foreign subtype", "a.aupreset", [] { return bytesOf (auPreset (auPresetEntries (base64 (patchChunk()), "zen3"))); }, -1, nullptr },
            { "aupreset foreign type", "a.aupreset", [] { return bytesOf (auPreset (auPresetEntries (base64 (patchChunk()), "zen2", "aumi"))); }, -1, nullptr },
            { "aupreset identity key missing", "a.aupreset",
              [] { return bytesOf (auPreset ({ { "data", "data", "QUJD" }, plistInteger ("manufacturer", "VST "), plistInteger ("type", "aumu") })); },
              -1, nullptr },
            { "aupreset integer without text", "a.aupreset",
              [] { return bytesOf (auPreset ({ { "manufacturer", "integer", "" }, plistInteger ("subtype", "zen2"), plistInteger ("type", "aumu") })); },
              -1, nullptr },
            { "aupreset not XML", "a.aupreset", [] { return bytesOf ("bplist00 binary property list"); }, -1, nullptr },
            { "aupreset larger than any preset", "a.aupreset",
              [] { return bytesOf (auPreset (auPresetEntries (std::string (xml::maxTextBytes, 'A')))); }, -1, nullptr },
            { "aupreset truncated", "a.aupreset",
              [] { const auto text = auPreset (auPresetEntries (base64 (patchChunk()))); return bytesOf (text.substr (0, text.size() / 2)); },
              -1, nullptr },

            // ".pst"
            { "pst little-endian", "a.pst", [] { return pst ({}); }, 1, nullptr },
            { "pst big-endian", "a.pst", [] { return pst ({ true }); }, 1, nullptr },
            { "pst little-endian, identifier OneZ", "a.pst", [] { return pst ({ false, "OneZ" }); }, 1, nullptr },
            { "pst big-endian, identifier OneZ", "a.pst", [] { return pst ({ true, "OneZ" }); }, 1, nullptr },
            { "pst wrong magic", "a.pst", [] { return pst ({ false, "ZenO", "fEvX" }); }, -1, nullptr },
            { "pst foreign identifier", "a.pst", [] { return pst ({ false, "Zen2" }); }, -1, nullptr },
            { "pst size 507", "a.pst", [] { return pst ({ false, "ZenO", "", 507 }); }, -1, nullptr },
            { "pst size in the other byte order", "a.pst", [] { return pst ({ true, "ZenO", "", 0xFC010000u }); }, -1, nullptr },
            { "pst truncated", "a.pst", [] { return truncated (pst ({}), 500); }, -1, nullptr },

            // ".tfx"
            { "tfx one accepted chunk", "a.tfx", [] { return tfx ({ { "GMed", "Zen2", "All ", patchChunk() } }); }, 3,
              [] { auto b = patchChunk(); b.resize (b.size() + 56, 0); return b; } },
            { "tfx other sections first", "a.tfx",
              [] { return tfx ({ { "GMed", "Zen2", "Midi", Bytes (10, 7) }, { "GMed", "Ze2x", "All ", patchChunk() } }); }, 3, nullptr },
            { "tfx later chunk's payload stays", "a.tfx",
              [] { return tfx ({ { "GMed", "Zen2", "All ", patchChunk() }, { "GMed", "Zen2", "Midi", Bytes (4, 9) } }); }, 3,
              [] { auto b = Bytes (4, 9); b.resize (60, 0); return b; } },
            { "tfx no accepted chunk", "a.tfx", [] { return tfx ({ { "GMed", "Zen2", "Midi", patchChunk() } }); }, -1, [] { return Bytes {}; } },
            { "tfx foreign product", "a.tfx", [] { return tfx ({ { "GMed", "Abcd", "All ", patchChunk() } }); }, -1, [] { return Bytes {}; } },
            { "tfx wrong chunk tag", "a.tfx", [] { return tfx ({ { "GMex", "Zen2", "All ", patchChunk() } }); }, -1, [] { return Bytes {}; } },
            { "tfx chunk size above 20000", "a.tfx", [] { return tfx ({ { "GMed", "Zen2", "All ", Bytes (19945, 1) } }); }, -1, nullptr },
            { "tfx chunk size of 20000", "a.tfx", [] { return tfx ({ { "GMed", "Zen2", "All ", Bytes (19944, 1) } }); }, 3, nullptr },
            { "tfx chunk size below its header", "a.tfx", [] { return tfx ({ { "GMed", "Zen2", "All ", patchChunk(), 55 } }); }, -1, nullptr },
            { "tfx payload cut short", "a.tfx",
              [] { return tfx ({ { "GMed", "Zen2", "All ", patchChunk(), std::uint32_t (56 + patchChunk().size() + 1) } }); }, -1, nullptr },
            { "tfx truncated header", "a.tfx", [] { return truncated (tfx ({ { "GMed", "Zen2", "All ", {} } }), 50); }, -1, nullptr },

            // Not a legacy container
            { "other extension after .fxp", "a.fxp.bak", [] { return fxpWithChunk ({ {}, patchChunk() }); }, 0, nullptr },
            { "no extension", "fxp", [] { return fxpWithChunk ({ {}, patchChunk() }); }, 0, nullptr },
        };
    }
}

// Runs every row of the table through a real file. The checks are EXPECT, so one failing row does
// not hide the rows after it.
TEST (LegacyReaders, ResultCodesAndPayloads)
{
    for (const auto& c : readerCases())
    {
        // Since rows share file names, this text is what tells a failing row from its neighbours.
        SCOPED_TRACE (c.what);
        // A new buffer for each row keeps the payload of an earlier one from satisfying the
        // comparison below.
        PatchDataBuffer buffer;
        EXPECT_EQ (readBytes (c.fileName, c.bytes(), buffer), c.expectedCode);
        // A null function skips the comparison, whereas a function returning an empty Bytes
        // demands an empty buffer. Three of the refused .tfx rows use the second form to show that
        // nothing was stored.
        if (c.expectedPayload != nullptr)
        {
            EXPECT_EQ (readerPayloadOf (buffer), c.expectedPayload());
        }
    }
}

TEST (LegacyReaders, PathsWithoutAReadableFile)
{
    PatchFileHandler handler;
    PatchDataBuffer buffer;
    // An empty path has no extension, so it gives the same 0 as a file that is not a legacy
    // container, and not the -1 of a failed read.
    EXPECT_EQ (handler.readFile ("", buffer), 0);

    // A missing file reads as zero bytes: every reader fails its first check.
    for (const char* extension : { ".fxp", ".fxb", ".aupreset", ".pst", ".tfx" })
    {
        SCOPED_TRACE (extension);
        const auto missing = fixtureFile (std::string ("missing") + extension);
        EXPECT_EQ (handler.readFile (missing.getFullPathName().toStdString(), buffer), -1);
    }
}

// A valid header followed by a gigabyte of hole used to be read whole into memory; only
// the start of a chunk can ever be used, so a larger file is refused unread and the read
// of a chunk stops where its usable part ends. FIFOs and devices are never waited on.
TEST (LegacyReaders, HugeFilesFifosAndDevicesAreNeverReadWhole)
{
    // Writes a valid container and then sets its length. When the new size is larger, truncate
    // extends the file with zeros that need not take up disk space, which keeps the gigabyte
    // fixtures cheap.
    const auto sized = [] (const std::string& name, const Bytes& bytes, juce::int64 size)
    {
        const auto file = fixtureFile (name);
        EXPECT_TRUE (writeFile (file, bytes));
        EXPECT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) size), 0);
        return file.getFullPathName().toStdString();
    };
    // The same contents are accepted at their normal size, in the table above with 3 for .fxp and
    // 2 for .fxb, so a refusal below comes from the length alone.
    const auto fxp = fxpWithChunk ({ {}, patchChunk() });
    const auto fxb = fxbWithChunk ({ {}, patchChunk() });
    constexpr juce::int64 gigabyte = juce::int64 (1) << 30;

    PatchFileHandler handler;
    // Two files lie far above the cap and one is a single byte over it. Together with "cap.fxp"
    // further down, that last one pins the limit: maxFileBytes is accepted and maxFileBytes + 1 is
    // refused.
    for (const auto& path : { sized ("hole.fxp", fxp, gigabyte), sized ("hole.fxb", fxb, gigabyte),
                              sized ("over.fxp", fxp, PatchFileHandler::maxFileBytes + 1) })
    {
        SCOPED_TRACE (path);
        PatchDataBuffer buffer;
        EXPECT_EQ (handler.readFile (path, buffer), -1);
        // The header is valid, so an empty buffer shows that the refusal came before any of the
        // chunk was stored.
        EXPECT_EQ (buffer.size(), 0u);
    }

    // At the cap the file is read, its chunk only as far as it can be used, and the patch
    // text comes out whole.
    PatchDataBuffer buffer;
    ASSERT_EQ (handler.readFile (sized ("cap.fxp", fxp, PatchFileHandler::maxFileBytes), buffer), 3);
    // The extra byte is the zero that follows an .fxp chunk, as in withZero. The rest is the part
    // of the chunk that was kept, much of it zeros from the extended file.
    EXPECT_EQ (buffer.size(), PatchFileHandler::maxCompressedTextBytes + 1);
    PatchDataBuffer original;
    ASSERT_EQ (readBytes ("original.fxp", fxp, original), 3);
    // A zlib stream marks its own end, so the zeros behind it must not alter the text. The
    // unpadded file provides the text to compare with.
    EXPECT_EQ (buffer.inflateToString (xml::maxTextBytes), original.inflateToString (xml::maxTextBytes));

    const auto fifo = fixtureFile ("fifo.fxp");
    // This has to be an ASSERT: a missing file also reads as -1, so without the FIFO the check
    // below would pass and prove nothing. The same holds for the link to /dev/zero.
    ASSERT_TRUE (tessel::test::makeFifo (fifo));
    const auto zero = fixtureFile ("zero.fxb");
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (zero, true));
    // Opening a FIFO that has no writer can block for good, so the watchdog must exist before the
    // first read. The check after the loop then requires that the handler came back without its
    // help.
    const tessel::test::FifoWatchdog watchdog ({ fifo }, std::chrono::seconds (10));
    for (const auto& file : { fifo, zero })
        EXPECT_EQ (handler.readFile (file.getFullPathName().toStdString(), buffer), -1) << file.getFullPathName();
    EXPECT_FALSE (watchdog.hadToFreeAReader());
}

// The same program goes through .fxp and both byte orders of .pst, and each must produce the same
// record in slot 0.
TEST (LegacyReaders, FirstVersionProgramsAreClampedIntoTheBankImage)
{
    auto program = Version1Program::numbered (7);
    program.name = "A name longer than twenty-eight bytes";
    program.values[0] = 1.5f;
    program.values[1] = -0.25f;
    // NaN fails every ordered comparison, so a plain min/max clamp could let it through. The image
    // must hold 0 instead.
    program.values[2] = std::numeric_limits<float>::quiet_NaN();

    for (const auto& [fileName, bytes] : std::vector<std::pair<std::string, Bytes>> {
             { "v1.fxp", fxpVersion1 (program) }, { "v1le.pst", pst ({ false, "ZenO", "", 508, program }) },
             { "v1be.pst", pst ({ true, "OneZ", "", 508, program }) } })
    {
        SCOPED_TRACE (fileName);
        PatchDataBuffer buffer;
        ASSERT_EQ (readBytes (fileName, bytes, buffer), 1);
        // Even a single program yields the image of a whole bank. The size is asserted first
        // because fromSlot is handed a bare pointer and cannot check the length itself.
        ASSERT_EQ (buffer.size(), Version1Patch::bankImageBytes);

        const auto slot = Version1Patch::fromSlot (buffer.data(), 0);
        EXPECT_STREQ (slot.name.data(), "A name longer than twenty-e");   // 27 characters and the forced zero
        EXPECT_EQ (slot.params[0], 1.0f);
        EXPECT_EQ (slot.params[1], 0.0f);
        EXPECT_EQ (slot.params[2], 0.0f);
        // Values already in range must arrive exactly, which also shows that the byte order was
        // handled correctly in all three files.
        EXPECT_EQ (slot.params[3], program.values[3]);
        EXPECT_EQ (slot.params[119], program.values[119]);

        // The other records keep their initial state.
        const auto untouched = Version1Patch::fromSlot (buffer.data(), 36);
        EXPECT_STREQ (untouched.name.data(), "Empty");
        EXPECT_EQ (untouched.params[5], 0.0f);
    }
}

// A bank that fails partway returns -1 but leaves a full-sized image in the buffer. Callers must
// therefore go by the code, since a filled buffer does not mean success.
TEST (LegacyReaders, FirstVersionBankKeepsTheProgramsReadBeforeADamagedOne)
{
    auto bytes = fxbVersion1 (version1Bank());
    // The bank header takes 156 bytes and each program 536, so the program with index 5 starts at
    // 156 + 2680 = 2836 and the byte changed below is at 2844.
    const std::size_t program5 = 156 + 5 * 536;
    bytes[program5 + 8] = 'X';   // its "FxCk" becomes "XxCk"

    PatchDataBuffer buffer;
    ASSERT_EQ (readBytes ("damaged.fxb", bytes, buffer), -1);
    ASSERT_EQ (buffer.size(), Version1Patch::bankImageBytes);

    for (int j = 0; j < 5; ++j)
    {
        const auto expected = Version1Program::numbered (j);
        const auto slot = Version1Patch::fromSlot (buffer.data(), j);
        EXPECT_EQ (std::string (slot.name.data()), expected.name);
        EXPECT_EQ (slot.params[10], expected.values[10]);
    }
    // The damaged program's name and values are still intact in the file, but its record keeps the
    // initial state because the tag is checked before anything is stored.
    EXPECT_STREQ (Version1Patch::fromSlot (buffer.data(), 5).name.data(), "Empty");
}

TEST (LegacyReaders, FirstVersionBankFillsAll36Records)
{
    const auto programs = version1Bank();
    PatchDataBuffer buffer;
    // 0 is also the code for a file that is no container, so the records compared below are what
    // prove that the bank was read.
    ASSERT_EQ (readBytes ("bank.fxb", fxbVersion1 (programs), buffer), 0);

    for (int j = 0; j < 36; ++j)
    {
        const auto slot = Version1Patch::fromSlot (buffer.data(), j);
        EXPECT_EQ (std::string (slot.name.data()), programs[std::size_t (j)].name);
        EXPECT_EQ (slot.params[119], programs[std::size_t (j)].values[119]);
    }
    // The image has room beyond the 36 programs of a bank, and the record after the last one must
    // stay untouched.
    EXPECT_STREQ (Version1Patch::fromSlot (buffer.data(), 36).name.data(), "Empty");
}

TEST (LegacyReaders, ReadersWorkOnAnyStream)
{
    const auto bytes = fxpWithChunk ({ {}, patchChunk() });
    // The last argument, false, makes the stream refer to the bytes without copying them, so they
    // must outlive it.
    juce::MemoryInputStream stream (bytes.data(), bytes.size(), false);
    PatchDataBuffer buffer;
    // A stream has no file name to take an extension from, so the caller names the container. Code
    // and payload must match those of the same bytes read from a file.
    EXPECT_EQ (PatchFileHandler().readContainer (LegacyContainer::fxp, stream, buffer), 3);
    EXPECT_EQ (readerPayloadOf (buffer), withZero (patchChunk()));
}
