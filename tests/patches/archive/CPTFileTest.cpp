#include "patches/archive/CPTFile.h"
#include "platform/Folders.h"
#include "tests/patches/archive/ArchiveTestSupport.h"
#include "tests/support/SpecialFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <sys/stat.h>

using tessel::tsl::CPTFile;
using tessel::tsl::CptWriter;
using tessel::tsl::Exception;
using namespace tessel::test::archive;

namespace
{
const size_t entrySizes[] = { 0, 1, 4095, 4096, 4097, 10000 };

CptWriter writerWithSizedEntries()
{
    CptWriter writer;
    writer.setInfo (juce::String::fromUTF8 ("Skin für Tests"));
    for (auto size : entrySizes)
    {
        const auto data = randomBytes (size, juce::int64 (size) + 1);
        EXPECT_TRUE (writer.addFile ("3D/sizes/entry" + juce::String (size) + ".bin", data.getData(), data.getSize()).wasOk());
    }
    return writer;
}

juce::MemoryBlock readWhole (tessel::tsl::Input& input, int chunk)
{
    juce::MemoryOutputStream out;
    std::vector<char> buffer (static_cast<size_t> (chunk));
    for (;;)
    {
        const int got = input.read (buffer.data(), chunk);
        out.write (buffer.data(), size_t (got));
        if (got < chunk)
            break;
    }
    return out.getMemoryBlock();
}

// Runs the constructor and hands back what it threw.
std::optional<Exception> openError (const juce::File& file)
{
    try
    {
        CPTFile archive (file);
        return std::nullopt;
    }
    catch (const Exception& e)
    {
        return e;
    }
}

// Offset of the first index entry of an archive whose info text has `infoLength` bytes.
size_t firstEntryOffset (size_t infoLength) { return 4128 + infoLength; }

bool contains (const juce::MemoryBlock& haystack, const juce::MemoryBlock& needle)
{
    const auto* h = static_cast<const char*> (haystack.getData());
    const auto* n = static_cast<const char*> (needle.getData());
    return std::search (h, h + haystack.getSize(), n, n + needle.getSize()) != h + haystack.getSize();
}

ino_t inodeOf (const juce::File& file)
{
    struct stat info {};
    ::stat (file.getFullPathName().toRawUTF8(), &info);
    return info.st_ino;
}
}

TEST (CPTFile, RoundTripsEntriesOfEverySizePlainAndEnciphered)
{
    for (const bool encipher : { false, true })
    {
        SCOPED_TRACE (encipher ? "enciphered" : "plain");
        auto writer = writerWithSizedEntries();
        if (encipher)
            writer.encipherWithSeed (0xC0FFEE11u);
        const auto bytes = build (writer);

        // Everything after the header block is whole blocks; the flag and seed say how.
        EXPECT_EQ (bytes.getSize() % 4096, 0u);
        EXPECT_EQ (bytes[0], encipher ? 1 : 0);

        const CPTFile archive (save (bytes));
        EXPECT_EQ (archive.getInfo(), juce::String::fromUTF8 ("Skin für Tests"));

        for (auto size : entrySizes)
        {
            SCOPED_TRACE (size);
            const auto expected = randomBytes (size, juce::int64 (size) + 1);
            const auto name = "3D/sizes/entry" + juce::String (size) + ".bin";

            // Whole reads and reads that straddle block boundaries give the same bytes.
            for (const int chunk : { 100000, 1000, 7 })
            {
                auto stream = archive.createInputStream (name);
                ASSERT_NE (stream, nullptr);
                EXPECT_EQ (stream->getSize(), size);
                EXPECT_EQ (readWhole (*stream, chunk), expected);
                EXPECT_TRUE (stream->isExhausted());
            }

            // An enciphered archive does not hold the entry in the clear.
            if (encipher && size >= 16)
            {
                EXPECT_FALSE (contains (bytes, expected));
            }
        }
    }
}

TEST (CPTFile, IndexHoldsFoldersWithIdsAndParents)
{
    CptWriter writer;
    const auto one = bytesOf ("1");
    ASSERT_TRUE (writer.addFile ("3D/knobs/knob.png", one.getData(), one.getSize()).wasOk());
    ASSERT_TRUE (writer.addFile ("3D/misc/led.png", one.getData(), one.getSize()).wasOk());
    ASSERT_TRUE (writer.addFile ("3D/knobs/pointer.png", one.getData(), one.getSize()).wasOk());
    const CPTFile archive (save (build (writer)));

    struct Expected { const char* name; bool folder; uint32_t id; uint32_t parent; };
    const Expected expected[] = {
        { "3D", true, 1, 0 }, { "3D/knobs", true, 2, 1 }, { "3D/knobs/knob.png", false, 3, 2 },
        { "3D/misc", true, 4, 1 }, { "3D/misc/led.png", false, 5, 4 }, { "3D/knobs/pointer.png", false, 6, 2 },
    };
    const auto& entries = archive.getEntries();
    ASSERT_EQ (entries.size(), std::size (expected));
    for (size_t i = 0; i < entries.size(); ++i)
    {
        EXPECT_EQ (entries[i].name, expected[i].name);
        EXPECT_EQ (entries[i].isFolder, expected[i].folder);
        EXPECT_EQ (entries[i].id, expected[i].id);
        EXPECT_EQ (entries[i].parentId, expected[i].parent);
        if (! entries[i].isFolder)
        {
            EXPECT_EQ (entries[i].offset % 4096, 0u);
        }
    }

    juce::StringArray names;
    archive.listDirectory ("3D/knobs", names);
    EXPECT_EQ (names, juce::StringArray ({ "3D/knobs/knob.png", "3D/knobs/pointer.png" }));
    archive.listDirectory ("3D/knobs/knob.png", names);   // a file lists nothing
    archive.listDirectory ("3d/knobs", names);            // names are case-sensitive
    EXPECT_EQ (names.size(), 2);

    EXPECT_TRUE (archive.isDirectory ("3D/misc"));
    EXPECT_FALSE (archive.isDirectory ("3D/misc/led.png"));
    EXPECT_TRUE (archive.exists ("3D/misc/led.png"));
    EXPECT_FALSE (archive.exists ("/3D/misc/led.png"));
    EXPECT_EQ (archive.createInputStream ("3D/misc/none.png"), nullptr);
}

TEST (CPTFile, EmptyPlainArchiveOpens)
{
    const CPTFile archive (save (build (CptWriter())));
    EXPECT_TRUE (archive.getEntries().empty());
    EXPECT_FALSE (archive.exists (""));
    EXPECT_FALSE (archive.exists ("3D"));
    juce::StringArray names;
    archive.listDirectory ("", names);
    EXPECT_TRUE (names.isEmpty());
}

TEST (CPTFile, HeaderValidationThrowsThePinnedErrors)
{
    struct Case
    {
        const char* what;
        std::function<void (juce::MemoryBlock&)> damage;
        const char* message;
        int line;
        int code;
    };
    const Case cases[] = {
        { "bad magic",      [] (auto& b) { b[4096] = 0; },                  "Not a valid CPT file",      33,  -64444 },
        { "version 5.1",    [] (auto& b) { putU16 (b, 4102, 1); },          "Wrong Version of CPT File", 47,  -64444 },
        { "version 6.0",    [] (auto& b) { putU16 (b, 4100, 6); },          "Wrong Version of CPT File", 47,  -64444 },
        { "INFO tag",       [] (auto& b) { b[4108] = 'i'; },                "Invalid CPT File",          447, -64444 },
        { "IDX! tag",       [] (auto& b) { b[4116] = 'X'; },                "Invalid CPT File",          482, -64444 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto bytes = build (CptWriter());
        c.damage (bytes);
        const auto error = openError (save (bytes));
        ASSERT_TRUE (error.has_value());
        EXPECT_EQ (error->message, c.message);
        EXPECT_EQ (error->line, c.line);
        EXPECT_EQ (error->code, c.code);
        EXPECT_EQ (error->sourceFile, "modules/TS_Shared_Lib/CPT/tslCPTFile");
    }

    // A FIFO in the archive's place used to block the opening for ever.
    const auto fifo = scratchFolder().getChildFile ("fifo.cpt5");
    fifo.deleteFile();
    ASSERT_TRUE (tessel::test::makeFifo (fifo));
    const tessel::test::FifoWatchdog watchdog ({ fifo }, std::chrono::seconds (10));

    for (const auto& missing : { scratchFolder().getChildFile ("none.cpt5"), scratchFolder(), fifo, juce::File ("/dev/zero") })
    {
        const auto error = openError (missing);
        ASSERT_TRUE (error.has_value());
        EXPECT_EQ (error->message, "Couldn't open file");
        EXPECT_EQ (error->line, 27);
        EXPECT_EQ (error->code, -69999);
    }
    EXPECT_FALSE (watchdog.hadToFreeAReader());
}

TEST (CPTFile, TruncatedAndAbsurdArchivesAreRefused)
{
    CptWriter writer;
    writer.setInfo ("abc");
    const auto data = randomBytes (5000, 3);
    ASSERT_TRUE (writer.addFile ("3D/a.bin", data.getData(), data.getSize()).wasOk());
    const auto good = build (writer);
    const auto entry0 = firstEntryOffset (3);                 // folder "3D"
    const auto entry1 = entry0 + 2 + 4 + 2 + 16;              // file "3D/a.bin"
    const auto entry1Offset = entry1 + 2 + 4 + 8;
    ASSERT_FALSE (openError (save (good)).has_value());
    const auto dataEnd = CPTFile (save (good)).getEntries()[1].offset + data.getSize();

    std::vector<std::pair<juce::String, juce::MemoryBlock>> cases;
    for (const size_t length : { size_t (0), size_t (3), size_t (4096), size_t (4101), size_t (4112),
                                 entry0 + 10, size_t (dataEnd - 1) })
        cases.emplace_back ("truncated to " + juce::String (length), juce::MemoryBlock (good.getData(), length));

    auto absurd = [&] (const juce::String& what, size_t offset, uint32_t value)
    {
        auto bytes = good;
        putU32 (bytes, offset, value);
        cases.emplace_back (what, bytes);
    };
    absurd ("info length", 4112, 0xFFFFFFF0u);
    absurd ("entry count", 4124 + 3, 0x7FFFFFFFu);
    absurd ("name length", entry0 + 2, 0xFFFFFFFFu);
    absurd ("entry offset", entry1Offset, 0xFFFFF000u);
    absurd ("entry size", entry1Offset + 4, 0x10000000u);
    absurd ("offset plus size wraps", entry1Offset + 4, 0xFFFFFFFFu);

    for (const auto& [what, bytes] : cases)
    {
        SCOPED_TRACE (what);
        const auto error = openError (save (bytes));
        ASSERT_TRUE (error.has_value());
        EXPECT_EQ (error->message, "Invalid CPT File");
        EXPECT_EQ (error->code, -64444);
        EXPECT_EQ (error->line, 482);
    }
}

TEST (CPTFile, ExtractsOnceIntoThePrivateTemporaryFolder)
{
    CptWriter writer;
    const auto png = randomBytes (6000, 9);
    const auto raw = bytesOf ("no extension");
    ASSERT_TRUE (writer.addFile ("3D/knobs/knob_pointer.png", png.getData(), png.getSize()).wasOk());
    ASSERT_TRUE (writer.addFile ("3D/misc.v2/raw", raw.getData(), raw.getSize()).wasOk());
    writer.encipherWithSeed (5);
    const CPTFile archive (save (build (writer)));

    const auto module = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFileNameWithoutExtension();
    const auto folder = tessel::platform::privateTempFolder().getChildFile (module);

    const auto extracted = archive.extractToTempFile ("3D/knobs/knob_pointer.png");
    EXPECT_EQ (extracted, folder.getChildFile ("3D/knobs/knob_pointer.tessel"));
    juce::MemoryBlock content;
    ASSERT_TRUE (extracted.loadFileAsData (content));
    EXPECT_EQ (content, png);

    // The copy is reused as it stands, never compared or rewritten.
    const auto inode = inodeOf (extracted);
    ASSERT_TRUE (extracted.appendText ("changed"));
    EXPECT_EQ (archive.extractToTempFile ("3D/knobs/knob_pointer.png"), extracted);
    EXPECT_EQ (inodeOf (extracted), inode);
    EXPECT_EQ (extracted.getSize(), juce::int64 (png.getSize() + 7));

    // The stem ends at the last dot, even in a folder name.
    const auto rawCopy = archive.extractToTempFile ("3D/misc.v2/raw");
    EXPECT_EQ (rawCopy, folder.getChildFile ("3D/misc.tessel"));
    EXPECT_EQ (rawCopy.loadFileAsString(), "no extension");

    EXPECT_EQ (archive.extractToTempFile ("3D/knobs/none.png"), juce::File());
    EXPECT_EQ (folder.getChildFile ("3D/knobs").getNumberOfChildFiles (juce::File::findFilesAndDirectories
                                                                         | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (folder.getChildFile ("3D/knobs").getNumberOfChildFiles (juce::File::findFiles, ".*"), 0);
}

TEST (CPTFile, ExtractionWritesNothingWhenTheArchiveShrankMeanwhile)
{
    CptWriter writer;
    const auto data = randomBytes (9000, 4);
    ASSERT_TRUE (writer.addFile ("late.png", data.getData(), data.getSize()).wasOk());
    const auto bytes = build (writer);
    const auto file = save (bytes);
    const CPTFile archive (file);

    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize() - 8192));
    EXPECT_EQ (archive.extractToTempFile ("late.png"), juce::File());

    const auto module = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFileNameWithoutExtension();
    EXPECT_FALSE (tessel::platform::privateTempFolder().getChildFile (module).getChildFile ("late.tessel").exists());

    // Once the archive file is gone, nothing is extracted at all.
    ASSERT_TRUE (file.deleteFile());
    EXPECT_EQ (archive.createInputStreamIfArchiveExists ("late.png"), nullptr);
    try
    {
        archive.createInputStream ("late.png");
        ADD_FAILURE() << "a stream opened on a deleted archive";
    }
    catch (const Exception& e)
    {
        EXPECT_EQ (e.message, "Couldn't open file");
        EXPECT_EQ (e.line, 37);
        EXPECT_EQ (e.code, -69999);
        EXPECT_EQ (e.sourceFile, "modules/TS_Shared_Lib/CPT/tslCPTFileInput");
    }
}

TEST (CPTFile, EntryNamesThatLeaveTheTemporaryFolderAreNotExtracted)
{
    // The writer refuses such names, so an archive is built with harmless ones of the same
    // length and its index edited, as a hostile archive would hold them.
    const std::pair<juce::String, juce::String> names[] = {
        { "zz/escape.png", "../escape.png" },
        { "xzen-escape-test.png", "/zen-escape-test.png" },
        { "zz/zz/zz/up.png", "zz/zz/../up.png" },
    };
    CptWriter writer;
    const auto data = bytesOf ("image");
    for (const auto& [harmless, hostile] : names)
        ASSERT_TRUE (writer.addFile (harmless, data.getData(), data.getSize()).wasOk());
    auto bytes = build (writer);

    auto* text = static_cast<char*> (bytes.getData());
    for (const auto& [harmless, hostile] : names)
    {
        const auto* at = std::search (text, text + bytes.getSize(), harmless.toRawUTF8(), harmless.toRawUTF8() + harmless.length());
        ASSERT_NE (at, text + bytes.getSize()) << harmless;
        std::copy (hostile.toRawUTF8(), hostile.toRawUTF8() + hostile.length(), text + (at - text));
    }
    const CPTFile archive (save (bytes));

    const auto module = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFileNameWithoutExtension();
    const auto temporary = tessel::platform::privateTempFolder();
    for (const auto& [harmless, hostile] : names)
    {
        ASSERT_NE (archive.createInputStreamIfArchiveExists (hostile), nullptr) << hostile;
        EXPECT_EQ (archive.extractToTempFile (hostile), juce::File()) << hostile;
    }
    EXPECT_FALSE (temporary.getChildFile ("escape.tessel").exists());
    EXPECT_FALSE (juce::File ("/zen-escape-test.tessel").exists());
    EXPECT_FALSE (temporary.getChildFile (module).getChildFile ("zz/up.tessel").exists());
}
