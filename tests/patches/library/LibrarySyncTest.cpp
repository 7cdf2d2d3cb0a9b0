// Instances side by side: a DAW's tracks in one process, a standalone beside them in
// another, all keeping one library file. No write of one instance drops what another
// wrote: saves, edits and deletes of each survive the writes of the others.

#include "tests/patches/library/LibraryTestSupport.h"
#include "tests/processor/plugin/ProcessorTestSupport.h"
#include "tests/support/Programs.h"

#include "model/CompressedTreeFile.h"
#include "patches/library/LibraryFile.h"
#include "patches/library/LibrarySync.h"
#include "platform/Folders.h"

#include <gtest/gtest.h>

#include <cstdlib>

using tessel::test::createProcessor;
using namespace tessel::test::library;

namespace
{
juce::File libraryFile()
{
    return tessel::platform::productUserDataFolder().getChildFile ("Data/UPB_md_lib.tessel");
}

juce::StringArray namesIn (const juce::ValueTree& library)
{
    juce::StringArray names;
    for (const auto& entry : library)
        names.add (entry[ids::name].toString());
    names.sort (false);
    return names;
}

juce::StringArray namesInFile() { return namesIn (tessel::loadGzippedValueTree (libraryFile(), tessel::treeLimits::library)); }

std::unique_ptr<Zentrova3AudioProcessor> startInstance()
{
    auto processor = createProcessor();
    auto& library = *processor->patchManager.library;
    EXPECT_TRUE (tessel::test::pumpUntil ([&] { return ! library.isRebuildingInBackground() && ! library.isCheckingFiles(); }));
    return processor;
}

// What the browser's save does: the patch file, then the library file.
void save (Zentrova3AudioProcessor& processor, const juce::String& name)
{
    auto& manager = processor.patchManager;
    const juce::ValueTree form (ids::metadata, { { ids::name, name }, { ids::collection, "User" } });
    ASSERT_TRUE (manager.savePatch (form, manager.getUserPatchFolder().getFullPathName(), false)) << name;
    ASSERT_TRUE (manager.library->saveLibrary());
}

// The variables that name the home, for a child process to share it.
constexpr const char* homeVariables[] = { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR" };

juce::String sharedName (const char* variable) { return juce::String ("ZEN_TEST_SHARED_") + variable; }
}

TEST (InstancesSideBySide, ASaveKeepsWhatAnotherInstanceSavedInTheSameProcess)
{
    tessel::test::isolateHome();
    auto first = startInstance();
    auto second = startInstance();

    save (*second, "From B");
    ASSERT_TRUE (namesInFile().contains ("From B"));

    save (*first, "From A");
    EXPECT_EQ (namesInFile(), juce::StringArray ({ "From A", "From B" }));
    EXPECT_EQ (namesIn (first->patchManager.library->getLibraryTree()), juce::StringArray ({ "From A", "From B" }))
        << "the instance that wrote lists what the other saved";

    // The next start lists both without a rescan.
    first.reset();
    second.reset();
    const auto restarted = startInstance();
    EXPECT_EQ (namesIn (restarted->patchManager.library->getLibraryTree()), juce::StringArray ({ "From A", "From B" }));
}

// The other instance: a process of its own in the home of the test that starts it.
TEST (InstancesSideBySide, DISABLED_SavesFromAnotherProcess)
{
    for (const auto* variable : homeVariables)
        if (const char* value = std::getenv (sharedName (variable).toRawUTF8()))
            ::setenv (variable, value, 1);
    ASSERT_NE (std::getenv (sharedName ("HOME").toRawUTF8()), nullptr) << "run by ASaveKeepsWhatAnotherProcessSaved";

    const auto instance = startInstance();
    save (*instance, "From B");
}

TEST (InstancesSideBySide, ASaveKeepsWhatAnotherProcessSaved)
{
    tessel::test::isolateHome();
    const auto instance = startInstance();
    save (*instance, "From A");

    for (const auto* variable : homeVariables)
        if (const char* value = std::getenv (variable))
            ::setenv (sharedName (variable).toRawUTF8(), value, 1);
    const auto run = tessel::test::runOwnTest ("InstancesSideBySide.DISABLED_SavesFromAnotherProcess", 120000);
    for (const auto* variable : homeVariables)
        ::unsetenv (sharedName (variable).toRawUTF8());
    ASSERT_TRUE (tessel::test::passedAlone (run)) << run.output;
    ASSERT_EQ (namesInFile(), juce::StringArray ({ "From A", "From B" })) << "the other process kept this one's save";

    // What a browser does as it opens: this instance lists the other's save.
    auto& library = *instance->patchManager.library;
    library.adoptChangesFromFile();
    EXPECT_TRUE (tessel::test::pumpUntil ([&] { return namesIn (library.getLibraryTree()).contains ("From B"); }));

    save (*instance, "Again A");
    EXPECT_EQ (namesInFile(), juce::StringArray ({ "Again A", "From A", "From B" }));
}

namespace
{
// One entry per patch name, in a folder that exists only as text.
juce::ValueTree entryOf (const juce::String& name, const juce::String& favourite = "0")
{
    return juce::ValueTree (ids::libraryEntry, { { ids::name, name },
                                                 { ids::collection, "User" },
                                                 { ids::favourite, favourite },
                                                 { ids::path, "/nowhere/" + name + ".xml" } });
}

juce::ValueTree libraryOf (std::initializer_list<juce::ValueTree> entries)
{
    juce::ValueTree library (ids::library);
    for (const auto& entry : entries)
        library.appendChild (entry.createCopy(), nullptr);
    return library;
}

juce::String describe (const std::vector<juce::ValueTree>& entries)
{
    juce::StringArray parts;
    for (const auto& entry : entries)
        parts.add (entry[ids::name].toString() + (entry[ids::favourite].toString() == "1" ? "*" : ""));
    return parts.joinIntoString (" ");
}
}

// The merge of one instance's library (ours) with the file another wrote (theirs), over
// what the two last agreed on: "*" marks a favourite. The patch files are not there, so
// an entry one side removed stays gone whatever the other did to it, unless the other
// changed it.
TEST (LibraryMerge, KeepsEachSidesChanges)
{
    struct Case
    {
        const char* what;
        juce::ValueTree base, ours, theirs;
        const char* written;
        const char* foreign;   // what ours takes in: +added ~changed -removed
    };
    const auto a = entryOf ("A"), b = entryOf ("B"), c = entryOf ("C");
    const auto aLiked = entryOf ("A", "1");
    const Case cases[] = {
        { "they added", libraryOf ({ a }), libraryOf ({ a }), libraryOf ({ a, b }), "A B", "+B" },
        { "we added", libraryOf ({ a }), libraryOf ({ a, b }), libraryOf ({ a }), "A B", "" },
        { "both added", libraryOf ({ a }), libraryOf ({ a, b }), libraryOf ({ a, c }), "A B C", "+C" },
        { "they removed", libraryOf ({ a, b }), libraryOf ({ a, b }), libraryOf ({ a }), "A", "-B" },
        { "we removed", libraryOf ({ a, b }), libraryOf ({ a }), libraryOf ({ a, b }), "A", "" },
        { "they edited", libraryOf ({ a, b }), libraryOf ({ a, b }), libraryOf ({ aLiked, b }), "A* B", "~A" },
        { "we edited", libraryOf ({ a, b }), libraryOf ({ aLiked, b }), libraryOf ({ a, b }), "A* B", "" },
        { "we removed what they edited", libraryOf ({ a, b }), libraryOf ({ b }), libraryOf ({ aLiked, b }), "B A*", "+A" },
        { "they removed what we edited, its file gone", libraryOf ({ a, b }), libraryOf ({ aLiked, b }), libraryOf ({ b }),
          "B", "-A" },
        { "both edited: the writer's wins", libraryOf ({ a }), libraryOf ({ entryOf ("A", "2") }), libraryOf ({ aLiked }),
          "A", "" },
    };

    for (const auto& test : cases)
    {
        LibraryBase base;
        base.takeAll (test.base, {});
        const auto merged = mergeLibraries (test.ours, test.ours, base, test.theirs);
        EXPECT_EQ (describe (merged.entries), juce::String (test.written)) << test.what;

        juce::StringArray foreign;
        for (const auto& change : merged.foreign)
            foreign.add ((change.kind == ForeignChange::Kind::added ? "+" : change.kind == ForeignChange::Kind::changed ? "~" : "-")
                         + juce::File (change.path).getFileNameWithoutExtension());
        EXPECT_EQ (foreign.joinIntoString (" "), juce::String (test.foreign)) << test.what;

        // A file that did not change (or could not be read) takes nothing away.
        EXPECT_EQ (describe (mergeLibraries (test.ours, test.ours, base, {}).entries), describe ({ test.ours.begin(), test.ours.end() }))
            << test.what;
    }
}

// An entry the file lacks although both sides agreed on it: dropped where it was removed
// on purpose (its patch file gone, or a removal mark), kept where its file is there and
// nothing says it was removed (a write that did not merge lost it).
TEST (LibraryMerge, AnEntryGoneFromTheFileIsDroppedOnlyWhereItWasRemovedOnPurpose)
{
    struct Case
    {
        const char* what;
        bool fileThere, marked, weEdited;
        const char* written;
        const char* foreign;
    };
    const Case cases[] = {
        { "its file gone", false, false, false, "A", "-B" },
        { "its file there, marked", true, true, false, "A", "-B" },
        { "its file there, unmarked: lost, kept", true, false, false, "A B", "" },
        { "its file there, marked, edited here", true, true, true, "A B*", "" },
        { "its file gone, edited here", false, false, true, "A", "-B" },
    };
    const auto a = entryOf ("A"), b = entryOf ("B");
    for (const auto& test : cases)
    {
        LibraryBase base;
        base.takeAll (libraryOf ({ a, b }), {});
        const auto ours = libraryOf ({ a, test.weEdited ? entryOf ("B", "1") : b });
        std::unordered_set<juce::String> marks;
        if (test.marked)
            marks.insert (b[ids::path].toString());
        const auto merged = mergeLibraries (ours, ours, base, libraryOf ({ a }), marks,
                                            [&] (const juce::String& path) { return test.fileThere && path == b[ids::path].toString(); });
        EXPECT_EQ (describe (merged.entries), juce::String (test.written)) << test.what;
        juce::StringArray foreign;
        for (const auto& change : merged.foreign)
            foreign.add ((change.kind == ForeignChange::Kind::removed ? "-" : "+") + juce::File (change.path).getFileNameWithoutExtension());
        EXPECT_EQ (foreign.joinIntoString (" "), juce::String (test.foreign)) << test.what;
    }
}

// A full file keeps what it held before it takes what is new.
TEST (LibraryMerge, AFullFileKeepsWhatItHeld)
{
    const auto a = entryOf ("A"), b = entryOf ("B"), c = entryOf ("C");
    LibraryBase base;
    base.takeAll (libraryOf ({ a }), {});
    const auto merged = mergeLibraries (libraryOf ({ a, c }), libraryOf ({}), base, libraryOf ({ a, b }));

    auto limits = tessel::treeLimits::library;
    limits.maxNodes = 3;   // the root and two entries
    const ErrorStreamCapture errors;
    const auto file = libraryFileTree (merged.root, merged.entries, merged.heldByFile, limits);
    EXPECT_EQ (namesIn (file), juce::StringArray ({ "A", "B" }));
    EXPECT_TRUE (errors.text().contains ("C.xml")) << errors.text();
}
