// The generated lookup, checked on a small table built from the fixture folder beside
// this file by the same generator as the product's table.

#include "FixtureResourceTable.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <set>

namespace fixture = tessel::test::fixture;

namespace
{
// The macro has to be a string literal, since it is joined to the rest of the path by the
// compiler.
const juce::File fixtureFolder (ZEN_SOURCE_DIR "/tests/patches/resources/fixture");
const juce::File generator (ZEN_BINARY_DIR "/tools/resourcegen/zen_resourcegen");
}

TEST (ResourceTable, FollowsTheIdentifierRuleInGroupOrder)
{
    // The rows are in table order, which is by group and not by alphabet: the initial patch,
    // patches, reverb presets, the grey logo, icons, the other logo, the font and the black logo.
    // "Bass (Wide) #2.xml" shows the rule at work: the brackets and the hash sign vanish, while
    // the spaces and the dot become underscores.
    const std::pair<const char*, const char*> expected[] = {
        { "Init.xml", "Init_xml" },
        { "Alpha Lead.xml", "Alpha_Lead_xml" },
        { "Bass (Wide) #2.xml", "Bass_Wide_2_xml" },
        { "Empty.xml", "Empty_xml" },
        { "01 Reverb - Slapback.xml", "_01_Reverb__Slapback_xml" },
        { "02 Reverb - Small.xml", "_02_Reverb__Small_xml" },
        { "TS-grey.png", "TSgrey_png" },
        { "close-no-circle.svg", "closenocircle_svg" },
        { "close.svg", "close_svg" },
        { "TS-logo-orange-dot.png", "TSlogoorangedot_png" },
        { "Face-Regular.ttf", "FaceRegular_ttf" },
        { "tslogoblack.svg", "tslogoblack_svg" },
    };

    // The count is settled first because the loop indexes the expected rows with it.
    ASSERT_EQ (fixture::namedResourceCount, int (std::size (expected)));
    for (int i = 0; i < fixture::namedResourceCount; ++i)
    {
        EXPECT_STREQ (fixture::resourceFileNames[i], expected[i].first);
        EXPECT_STREQ (fixture::resourceIdentifiers[i], expected[i].second);
    }
}

TEST (ResourceTable, FindsByIdentifierWithATrailingZero)
{
    // Starts at a value no resource can have, so the lookup must write the size for the check to
    // pass.
    int size = -1;
    const char* data = fixture::findNamedResource ("Init_xml", size);
    ASSERT_NE (data, nullptr);
    EXPECT_EQ (data, fixture::Init_xml);
    EXPECT_EQ (size, fixture::Init_xmlSize);
    // This reads up to the first zero byte without being told the size, so it works only because a
    // zero follows the content.
    EXPECT_EQ (juce::String (juce::CharPointer_UTF8 (data)), fixtureFolder.getChildFile ("Init.xml").loadFileAsString());
    EXPECT_EQ (size, int (fixtureFolder.getChildFile ("Init.xml").getSize()));
    EXPECT_EQ (data[size], 0);

    // Binary content keeps its inner zero bytes; an empty file is just the zero.
    data = fixture::findNamedResource ("FaceRegular_ttf", size);
    // Four letters, one zero and five letters make 10 bytes. The next line passes the length on
    // both sides; without it, the strings would end after "font".
    ASSERT_EQ (size, 10);
    EXPECT_EQ (std::string (data, size_t (size)), std::string ("font\0bytes", 10));
    EXPECT_EQ (data[size], 0);
    data = fixture::findNamedResource ("Empty_xml", size);
    // An empty resource is found, with a valid pointer and size 0. A missing one also has size 0,
    // so callers have to tell the two apart by the pointer.
    ASSERT_NE (data, nullptr);
    EXPECT_EQ (size, 0);
    EXPECT_EQ (data[0], 0);

    // "JOit_xml" hashes like "Init_xml" and, as the lookup compares hashes only, finds it.
    EXPECT_EQ (fixture::findNamedResource ("JOit_xml", size), fixture::Init_xml);
    EXPECT_EQ (size, fixture::Init_xmlSize);

    // A file name in place of an identifier, an empty text, a wrong capital and a null pointer are
    // all misses.
    for (const char* missing : { "Init.xml", "", "init_xml", static_cast<const char*> (nullptr) })
    {
        // Set anew for each name, so that a lookup which leaves the size alone on a miss would be
        // noticed.
        size = 99;
        EXPECT_EQ (fixture::findNamedResource (missing, size), nullptr) << (missing != nullptr ? missing : "null");
        EXPECT_EQ (size, 0);
    }
}

TEST (ResourceTable, FindsByFileNameAndEveryEntryIsItsOwn)
{
    int size = 0;
    EXPECT_EQ (fixture::findResourceByFileName ("Init.xml", size), fixture::Init_xml);
    EXPECT_EQ (size, fixture::Init_xmlSize);
    EXPECT_EQ (fixture::findResourceByFileName ("01 Reverb - Slapback.xml", size), fixture::_01_Reverb__Slapback_xml);
    // The two lookups do not accept each other's keys: an identifier is no file name.
    EXPECT_EQ (fixture::findResourceByFileName ("Init_xml", size), nullptr);
    EXPECT_EQ (size, 0);
    EXPECT_EQ (fixture::findResourceByFileName (nullptr, size), nullptr);

    // Holds addresses. An insert that adds nothing means that two entries share their data, which
    // is how a lookup that hits the wrong entry would show. Even the empty file has its own
    // address, that of its zero byte.
    std::set<const char*> seen;
    for (int i = 0; i < fixture::namedResourceCount; ++i)
    {
        const char* data = fixture::findNamedResource (fixture::resourceIdentifiers[i], size);
        ASSERT_NE (data, nullptr) << fixture::resourceIdentifiers[i];
        EXPECT_TRUE (seen.insert (data).second) << fixture::resourceIdentifiers[i];
        EXPECT_EQ (fixture::findResourceByFileName (fixture::resourceFileNames[i], size), data);
    }
}

TEST (ResourceTable, GeneratorRefusesRepeatedIdentifiersAndHashes)
{
    // The test runs the generator as a separate program, so it has to be built before this test
    // starts.
    ASSERT_TRUE (generator.existsAsFile()) << "the generator is not built: " << generator.getFullPathName();

    const auto folder = tessel::test::isolatedRoot().getChildFile ("resourcegen");
    ASSERT_TRUE (folder.createDirectory());
    // Both rows of a manifest point at this one file: the names alone decide whether the generator
    // refuses.
    const auto file = folder.getChildFile ("content.txt");
    ASSERT_TRUE (file.replaceWithText ("x"));

    struct Case { const char* first; const char* second; int exitCode; };
    const Case cases[] = {
        { "a b.xml", "a.b.xml", 1 },    // both a_b_xml
        { "Init.xml", "JOit.xml", 1 },  // Init_xml and JOit_xml share a hash
        { "Init.xml", "Init2.xml", 0 },
    };
    for (const auto& c : cases)
    {
        const auto manifest = folder.getChildFile ("manifest.txt");
        const auto path = file.getFullPathName();
        // Each row is a name, a tab and a path. The last arguments ask for plain text without a
        // byte order mark and with bare line feeds.
        ASSERT_TRUE (manifest.replaceWithText (juce::String (c.first) + "\t" + path + "\n" + c.second + "\t" + path + "\n",
                                              false, false, "\n"));

        juce::ChildProcess process;
        // The arguments are the manifest, the namespace, the header and the source file to write.
        // Just the error stream is captured, so the message is what the generator reports there.
        ASSERT_TRUE (process.start (juce::StringArray { generator.getFullPathName(), manifest.getFullPathName(), "ns",
                                                        folder.getChildFile ("t.h").getFullPathName(),
                                                        folder.getChildFile ("t.cpp").getFullPathName() },
                                    juce::ChildProcess::wantStdErr));
        // Reading comes before waiting: a child that fills the pipe would block, and waiting for
        // it first could then take the full time.
        const auto message = process.readAllProcessOutput();
        process.waitForProcessToFinish (tessel::test::patienceMs);
        // The exit code has a meaning once the process has ended, hence the wait above.
        EXPECT_EQ (int (process.getExitCode()), c.exitCode) << c.first << " / " << c.second << ": " << message;
        if (c.exitCode != 0)
        {
            EXPECT_TRUE (message.startsWith ("resourcegen: ")) << message;
        }
    }
}
