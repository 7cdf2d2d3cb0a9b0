/*
 * Checks how a patch is built as a value tree, and how it reaches the disk and comes back. The
 * tree tests start from createEmptyPatch and let parseUserInputtedMetadata fold a save form into
 * the metadata child. The file tests write such trees into fresh scratch folders, then look at the
 * raw bytes, at the tree read back and at what else is left in the folder. Refused writes count as
 * much as good ones: an old file has to survive them, and an overwrite has to leave the old
 * content in the trash. The last test covers how a patch name becomes a file name.
 */
#include "patches/patchfile/PatchFile.h"
#include "patches/patchfile/PatchIds.h"
#include "patches/patchfile/PatchTree.h"
#include "platform/Folders.h"
#include "tests/support/FolderEvents.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace tessel::upb;

namespace
{
// A name that is taken gets a number, so a second "golden" becomes "golden2". Tests that count the
// entries of their folder rely on starting with an empty one.
juce::File scratch (const juce::String& name)
{
    auto folder = tessel::test::isolatedRoot().getChildFile ("scratch").getNonexistentChildFile (name, {}, false);
    folder.createDirectory();
    return folder;
}

// The names come in the order the properties were added, which is also the order of the attributes
// in the XML.
juce::StringArray propertyNames (const juce::ValueTree& tree)
{
    juce::StringArray names;
    for (int i = 0; i < tree.getNumProperties(); ++i)
        names.add (tree.getPropertyName (i).toString());
    return names;
}

// The returned tree shares its node with the patch, so setting a property on it changes the patch
// itself. Without a metadata child it is an invalid tree, whose properties read as empty.
juce::ValueTree metadataOf (const juce::ValueTree& patch) { return patch.getChildWithName (ids::metadata); }
}

TEST (PatchTree, EmptyPatchAndDefaultMetadata)
{
    const auto patch = createEmptyPatch();
    ASSERT_EQ (patch.getType(), ids::patch);
    // The checks below go by position, so a wrong count ends the test here.
    ASSERT_EQ (patch.getNumChildren(), 3);
    EXPECT_EQ (patch.getChild (0).getType(), ids::metadata);
    EXPECT_EQ (patch.getChild (1).getType(), ids::parameterData);
    // Neither count can be negative, so a sum of 0 means no properties and no children.
    EXPECT_EQ (patch.getChild (1).getNumProperties() + patch.getChild (1).getNumChildren(), 0);

    const auto macros = patch.getChild (2);
    EXPECT_EQ (macros.getType(), ids::macroData);
    ASSERT_EQ (macros.getNumChildren(), 4);
    // Macros count from 1 and children from 0: child 0 is "macro1", named "Macro 1".
    for (int n = 1; n <= 4; ++n)
    {
        EXPECT_EQ (macros.getChild (n - 1).getType().toString(), "macro" + juce::String (n));
        EXPECT_EQ (macros.getChild (n - 1)["name"].toString(), "Macro " + juce::String (n));
    }

    const auto metadata = metadataOf (patch);
    // Joined into one string, this checks the set of properties and their order at once. The
    // golden file below depends on the same order.
    EXPECT_EQ (propertyNames (metadata).joinIntoString (" "),
               "name author collection notes category types timbres favourite instrument instrument-version");
    EXPECT_EQ (metadata["favourite"].toString(), "0");
    EXPECT_EQ (metadata["instrument"].toString(), "Zentrova3");
    EXPECT_EQ (metadata["instrument-version"].toString(), "1.0.2");
}

TEST (PatchTree, SaveFormTagsJoinInIndexOrder)
{
    struct Case { std::vector<const char*> tags; const char* joined; };
    // Each tag that is not empty is followed by a comma, the last one included, and empty slots
    // add nothing. In the first case slot 0 gives "Poly,", slot 1 is skipped and slot 2 gives
    // "Pad,". The third case shows that a gap does not end the search: slot 9 is read after nine
    // empty ones.
    const Case cases[] = {
        { { "Poly", "", "Pad" }, "Poly,Pad," },
        { {}, "" },
        { { "", "", "", "", "", "", "", "", "", "Last" }, "Last," },
        { { "A", "B", "C", "D", "E", "F", "G", "H", "I", "J" }, "A,B,C,D,E,F,G,H,I,J," },
    };

    for (const auto& c : cases)
    {
        juce::ValueTree input ("IVT");
        // The form has one property per slot, "types0" to "types9" at most here.
        for (size_t i = 0; i < c.tags.size(); ++i)
        {
            // Both groups get the same tags under their own names, so one expected string serves
            // for the two results.
            input.setProperty ("types" + juce::String ((int) i), c.tags[i], nullptr);
            input.setProperty ("timbres" + juce::String ((int) i), c.tags[i], nullptr);
        }

        auto patch = createEmptyPatch();
        parseUserInputtedMetadata (patch, input);
        const auto metadata = metadataOf (patch);
        EXPECT_EQ (metadata["types"].toString(), c.joined);
        EXPECT_EQ (metadata["timbres"].toString(), c.joined);
        // The question mark stands for exactly one character, so "types0" matches while the joined
        // "types" does not. The numbered slots of the form must not end up in the patch.
        for (const auto& name : propertyNames (metadata))
            EXPECT_FALSE (name.matchesWildcard ("types?", false) || name.matchesWildcard ("timbres?", false)) << name;
    }
}

TEST (PatchTree, SaveFormKeepsDefaultsDropsPathAndOverridesGivenValues)
{
    // setProperty returns the tree, which allows the chain; the null argument means that no undo
    // manager records the change.
    juce::ValueTree input ("IVT");
    input.setProperty ("name", "Brass 2.5", nullptr)
         .setProperty ("author", "", nullptr)                    // empty: default stays
         .setProperty ("path", "/somewhere/else.xml", nullptr)   // never reaches the file
         .setProperty ("macro_label1", "Cutoff", nullptr)
         .setProperty ("alpha", 3, nullptr);

    auto patch = createEmptyPatch();
    parseUserInputtedMetadata (patch, input);
    auto metadata = metadataOf (patch);
    EXPECT_EQ (metadata["name"].toString(), "Brass 2.5");
    EXPECT_EQ (metadata["author"].toString(), "");
    EXPECT_FALSE (metadata.hasProperty ("path"));
    EXPECT_EQ (metadata["instrument"].toString(), "Zentrova3");
    EXPECT_EQ (metadata["instrument-version"].toString(), "1.0.2");
    EXPECT_EQ (metadata["macro_label1"].toString(), "Cutoff");
    // The form held the number 3. The test asks for the type, because toString would give "3" for
    // a number as well.
    EXPECT_TRUE (metadata["alpha"].isString()) << "copied as text";

    // A fresh patch keeps the first form's values out of this check. A form that brings its own
    // instrument and version replaces the defaults that the first form, without them, left alone.
    juce::ValueTree foreign ("IVT");
    foreign.setProperty ("instrument", "Other", nullptr).setProperty ("instrument-version", "9", nullptr);
    auto other = createEmptyPatch();
    parseUserInputtedMetadata (other, foreign);
    EXPECT_EQ (metadataOf (other)["instrument"].toString(), "Other");
    EXPECT_EQ (metadataOf (other)["instrument-version"].toString(), "9");
}

TEST (PatchFile, SmallPatchGoldenBytes)
{
    juce::ValueTree input ("IVT");
    // "types0" is given in its form shape, and turns up in the expected bytes as types="Poly,".
    input.setProperty ("name", "Init", nullptr)
         .setProperty ("author", "Tessel", nullptr)
         .setProperty ("collection", "User", nullptr)
         .setProperty ("types0", "Poly", nullptr);
    auto patch = createEmptyPatch();
    parseUserInputtedMetadata (patch, input);
    // The parameter is added straight to the tree, since the form carries metadata alone. It gives
    // parameter_data a child and so an opening and a closing tag.
    patch.getChildWithName (ids::parameterData)
         .appendChild (juce::ValueTree ("PARAM").setProperty ("id", "FilterFreq", nullptr)
                                                 .setProperty ("value", 0.5, nullptr),
                       nullptr);

    const auto file = scratch ("golden").getChildFile ("Init.xml");
    ASSERT_TRUE (writePatchXml (patch, file));

    // The exact layout is fixed here: CRLF line ends, a blank line after the declaration, two
    // spaces per level, and long attribute lists wrapped and aligned under the first attribute.
    // The number 0.5 is written without padding.
    const char* expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "\r\n"
        "<patch>\r\n"
        "  <metadata name=\"Init\" author=\"Tessel\" collection=\"User\" notes=\"\" category=\"\"\r\n"
        "            types=\"Poly,\" timbres=\"\" favourite=\"0\" instrument=\"Zentrova3\"\r\n"
        "            instrument-version=\"1.0.2\"/>\r\n"
        "  <parameter_data>\r\n"
        "    <PARAM id=\"FilterFreq\" value=\"0.5\"/>\r\n"
        "  </parameter_data>\r\n"
        "  <macro_data>\r\n"
        "    <macro1 name=\"Macro 1\"/>\r\n"
        "    <macro2 name=\"Macro 2\"/>\r\n"
        "    <macro3 name=\"Macro 3\"/>\r\n"
        "    <macro4 name=\"Macro 4\"/>\r\n"
        "  </macro_data>\r\n"
        "</patch>\r\n";

    // The file is read as raw bytes so that no conversion of line ends or encoding can hide a
    // difference.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString(), juce::String (expected));
    // The length is compared too, since a text comparison alone could miss a zero byte and
    // whatever follows it.
    EXPECT_EQ (bytes.getSize(), std::strlen (expected));
}

TEST (PatchFile, WriteReadRoundTrip)
{
    auto patch = createEmptyPatch();
    auto metadata = metadataOf (patch);
    // The two escaped bytes are one accented letter in UTF-8. Together with the quotes, the angle
    // brackets and the ampersand they cover the characters that need care inside an XML attribute.
    const juce::String name (juce::CharPointer_UTF8 ("Zo\xc3\xab <\"Pad\"> & more"));
    // An XML reader may turn a raw line break in an attribute into a space, so the line break in
    // the notes has to be written in a form that survives.
    metadata.setProperty ("name", name, nullptr)
            .setProperty ("notes", "line one\nline two", nullptr)
            .setProperty ("alpha", "1", nullptr);
    // Index 2 puts the new child before macro_data, which moves to index 3. The last check of this
    // test finds it at 2 again, so the order of children is kept.
    patch.addChild (juce::ValueTree ("chords").setProperty ("root", 60, nullptr), 2, nullptr);
    juce::ValueTree tables ("wavetable_data");
    tables.appendChild (juce::ValueTree ("Table").setProperty ("data", "AAEC", nullptr), nullptr);
    patch.appendChild (tables, nullptr);

    const auto file = scratch ("roundtrip").getChildFile ("p.xml");
    ASSERT_TRUE (writePatchXml (patch, file));
    const auto xml = readPatchXml (file);
    // The pointer is dereferenced next, so a failed read has to end the test here.
    ASSERT_NE (xml, nullptr);
    // The root went in as the number 60 and comes back as the text "60". The comparison therefore
    // sends the original through XML in memory as well, so that both sides hold text.
    const auto back = juce::ValueTree::fromXml (*xml);

    // Properties come back as text; the structure and every value survive.
    EXPECT_TRUE (back.isEquivalentTo (juce::ValueTree::fromXml (*patch.createXml())));
    EXPECT_EQ (metadataOf (back)["name"].toString(), name);
    EXPECT_EQ (metadataOf (back)["notes"].toString(), "line one\nline two");
    EXPECT_EQ (back.getChild (2).getType().toString(), "chords");
}

// Broken text, a missing file, a folder and a file without a path all give a null pointer, so a
// caller needs one check for all four.
TEST (PatchFile, UnreadableInputsReadAsNothing)
{
    const auto folder = scratch ("unreadable");
    const auto garbage = folder.getChildFile ("garbage.xml");
    ASSERT_TRUE (garbage.replaceWithText ("this is not <xml"));

    EXPECT_EQ (readPatchXml (garbage), nullptr);
    EXPECT_EQ (readPatchXml (folder.getChildFile ("missing.xml")), nullptr);
    EXPECT_EQ (readPatchXml (folder), nullptr);
    EXPECT_EQ (readPatchXml (juce::File()), nullptr);

    // Another root still converts; readers find children by type.
    const auto other = folder.getChildFile ("other.xml");
    // The root is "preset" instead of "patch", and the metadata is still found under it. Reading
    // does not insist on the name of the root.
    ASSERT_TRUE (other.replaceWithText ("<preset><metadata name=\"x\"/></preset>"));
    const auto xml = readPatchXml (other);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (juce::ValueTree::fromXml (*xml).getChildWithName (ids::metadata)["name"].toString(), "x");
}

TEST (PatchFile, FailedWritesReportAndLeaveTheOldFile)
{
    // This folder starts empty and is used for all the refusals, so the counts at the end also
    // show that none of them left anything behind.
    const auto folder = scratch ("failing");
    const auto patch = createEmptyPatch();

    // The folder of a patch is chosen by the user; a missing one is not invented.
    const auto inMissingFolder = folder.getChildFile ("gone/p.xml");
    EXPECT_FALSE (writePatchXml (patch, inMissingFolder));
    EXPECT_FALSE (inMissingFolder.getParentDirectory().exists());

    EXPECT_FALSE (writePatchXml (patch, folder)) << "a folder is not a patch file";
    // An invalid tree has no type and so no XML element to write.
    EXPECT_FALSE (writePatchXml (juce::ValueTree(), folder.getChildFile ("invalid.xml")));
    EXPECT_FALSE (writePatchXml (patch, juce::File()));

    const auto existing = folder.getChildFile ("keep.xml");
    ASSERT_TRUE (existing.replaceWithText ("old"));
    // The refusal must come before the old file is touched, which is why its content is read
    // afterwards.
    EXPECT_FALSE (writePatchXml (juce::ValueTree(), existing));
    EXPECT_EQ (existing.loadFileAsString(), "old");
    // The first count ignores hidden entries and the second includes them, so a temporary file
    // with a leading dot would show up in the second. Both find keep.xml alone.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1) << "no temporary left";
}

TEST (PatchFile, OverwriteKeepsTheOldFileInTheTrash)
{
    const auto folder = scratch ("overwrite");
    const auto file = folder.getChildFile ("Lead.xml");
    ASSERT_TRUE (file.replaceWithText ("old content"));

    auto patch = createEmptyPatch();
    metadataOf (patch).setProperty ("name", "Lead", nullptr);
    // Watching starts after the old file is in place and before the overwrite, so the events cover
    // the overwrite and nothing earlier.
    tessel::test::FolderEvents events (folder);
    ASSERT_TRUE (events.isWatching());
    ASSERT_TRUE (writePatchXmlKeepingOldInTrash (patch, file));
    // Moving the old file away first and writing the new one afterwards would leave a moment
    // without "Lead.xml", and the name would be listed here.
    EXPECT_FALSE (events.namesThatLeft().contains ("Lead.xml")) << "the patch must exist at every moment";

    EXPECT_EQ (file.loadFileAsString(), patchToXmlText (patch));
    const auto trashed = tessel::platform::commonDataFolder().getChildFile ("Trash/files");
    // The pattern allows for a number that the trash may add to a name already taken. The count of
    // 1 holds as long as no other test sharing this trash puts a "Lead" patch there.
    EXPECT_EQ (trashed.findChildFiles (juce::File::findFiles, false, "Lead*.xml").size(), 1);
    bool found = false;
    for (const auto& f : trashed.findChildFiles (juce::File::findFiles, false, "Lead*.xml"))
        found = found || f.loadFileAsString() == "old content";
    EXPECT_TRUE (found);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1) << "nothing staged is left";
}

// patchFileFor answers with a file inside the folder or with an empty path, and never with a
// repaired name.
TEST (PatchFile, FileNameRule)
{
    const auto folder = scratch ("names");

    // The whole name, dots included, followed by the extension: "Brass 2.5" never lands
    // on the file of "Brass 2".
    EXPECT_EQ (patchFileFor (folder, "Brass 2.5"), folder.getChildFile ("Brass 2.5.xml"));
    EXPECT_EQ (patchFileFor (folder, "Pad"), folder.getChildFile ("Pad.xml"));
    EXPECT_EQ (patchFileFor (folder, "v1.2.3"), folder.getChildFile ("v1.2.3.xml"));
    // A dot at the end of the name stays, next to the dot of the extension.
    EXPECT_EQ (patchFileFor (folder, "Pad."), folder.getChildFile ("Pad..xml"));

    // Names that would leave the folder, or name the folder itself, give no file at all.
    // A leading dot would hide the file, and ".a" and ".b" would both become ".xml".
    for (const auto* name : { "", ".", "..", "../x", "a/b", "a\\b", "/tmp/x", "~", "~/x", "~user", ".x", ".hidden pad" })
    {
        // An empty full path is how "no file" is told, so callers have to test for it before
        // writing.
        EXPECT_TRUE (patchFileFor (folder, name).getFullPathName().isEmpty()) << name;
        // The second condition leaves the empty name out: whatever isSafeFileName says about it,
        // the line above already shows that it gives no file.
        EXPECT_FALSE (isSafeFileName (name) && juce::String (name).isNotEmpty()) << name;
    }
    // A good name is not enough: without a folder there is no file either.
    EXPECT_TRUE (patchFileFor ({}, "Pad").getFullPathName().isEmpty());
}
