// The instances of one process share one library, as a DAW's tracks do: a second
// instance lists it at once without reading it again, what one instance does to the
// entries every instance hears, and each instance's selection stays its own.

#include "tests/patches/library/LibraryTestSupport.h"
#include "tests/processor/plugin/ProcessorTestSupport.h"
#include "tests/support/FactoryData.h"

#include "model/CompressedTreeFile.h"
#include "platform/Folders.h"

#include <gtest/gtest.h>

using tessel::test::createProcessor;
using namespace tessel::test::library;

namespace
{
struct SharedLibrary : ::testing::Test
{
    juce::File user;

    void SetUp() override
    {
        tessel::test::isolateHome();
        tessel::test::installFactoryPatches();
        user = tessel::platform::productDocumentsFolder().getChildFile ("User Patches");
        for (const auto* name : { "Mine A", "Mine B", "Mine C" })
            writePatch (user, makePatch (name, "Mine"), juce::String (name) + ".xml");
    }

    juce::String pathOf (const juce::String& name) const { return user.getChildFile (name + ".xml").getFullPathName(); }

    static std::unique_ptr<Zentrova3AudioProcessor> startInstance()
    {
        auto processor = createProcessor();
        auto& library = *processor->patchManager.library;
        EXPECT_TRUE (tessel::test::pumpUntil ([&] { return ! library.isRebuildingInBackground() && ! library.isCheckingFiles(); }));
        return processor;
    }
};
}

TEST_F (SharedLibrary, ASecondInstanceListsTheLibraryAtOnceAndSelectsOnItsOwn)
{
    startInstance();   // writes the library file, as a first start does
    const auto first = startInstance();
    auto& firstLibrary = *first->patchManager.library;
    const int entries = firstLibrary.getLibraryTree().getNumChildren();
    ASSERT_GT (entries, 3);

    const auto second = createProcessor();
    auto& secondLibrary = *second->patchManager.library;
    EXPECT_FALSE (secondLibrary.isLoading()) << "nothing to read: the library is there";
    EXPECT_EQ (secondLibrary.getLibraryTree(), firstLibrary.getLibraryTree()) << "one library, held once";
    EXPECT_EQ (second->patchManager.getCurrentPatchName(), "First Light");

    // A selection loads in its own instance only; its undo takes it back there.
    RecordingLibraryListener heardByFirst, heardBySecond;
    firstLibrary.addListener (&heardByFirst);
    secondLibrary.addListener (&heardBySecond);
    secondLibrary.setSelected (pathOf ("Mine B"), true);
    EXPECT_EQ (second->patchManager.getCurrentPatchName(), "Mine B");
    EXPECT_EQ (first->patchManager.getCurrentPatchName(), "First Light");
    EXPECT_EQ (heardByFirst.selections.size(), 0);
    EXPECT_FALSE (firstLibrary.isSelected (firstLibrary.findEntryByPath (pathOf ("Mine B"))));
    const auto firstLight = first->patchManager.getCurrentPatchPath();
    ASSERT_TRUE (second->undoManager.undo());
    EXPECT_TRUE (tessel::test::pumpUntil ([&] { return second->patchManager.getCurrentPatchPath() == firstLight; }));
    EXPECT_EQ (second->patchManager.getCurrentPatchName(), "First Light");

    // An entry's edit in one instance is not a selection in the other; a delete reaches
    // both instances' listeners.
    {
        const MDL_Manager::LocalEdit edit (secondLibrary);
        secondLibrary.findEntryByPath (pathOf ("Mine C")).setProperty (ids::alpha, 7, nullptr);
    }
    EXPECT_EQ (heardByFirst.selections.size(), 0);
    EXPECT_EQ (heardBySecond.selections.size(), 3) << "the selection, its undo, and the edit that reads as one";
    ASSERT_TRUE (firstLibrary.removePatchEntry (pathOf ("Mine A"), true, true));
    EXPECT_EQ (heardByFirst.changeCount.load(), 1);
    EXPECT_EQ (heardBySecond.changeCount.load(), 1);
    EXPECT_EQ (secondLibrary.getLibraryTree().getNumChildren(), entries - 1);

    firstLibrary.removeListener (&heardByFirst);
    secondLibrary.removeListener (&heardBySecond);
}

// The library outlives any one instance: the first closing leaves the second its library.
// The last one's close writes no more than the record of what is pending (the whole
// library file can take seconds, and a host waits for the close): the next start lists
// the library as the musician left it.
TEST_F (SharedLibrary, TheLastInstanceToCloseLeavesTheLibraryAsItWasLeft)
{
    auto first = startInstance();
    auto second = startInstance();
    first.reset();
    auto& library = *second->patchManager.library;
    EXPECT_TRUE (library.findEntryByPath (pathOf ("Mine A")).isValid());

    ASSERT_TRUE (library.removePatchEntry (pathOf ("Mine A"), true, true));
    {
        const MDL_Manager::LocalEdit edit (library);
        library.findEntryByPath (pathOf ("Mine B")).setProperty (ids::favourite, 1, nullptr);
    }
    library.saveLibraryInBackground();
    second.reset();   // the write of the library file may still be waiting

    const auto next = startInstance();
    auto& restarted = *next->patchManager.library;
    EXPECT_FALSE (restarted.findEntryByPath (pathOf ("Mine A")).isValid());
    ASSERT_TRUE (restarted.findEntryByPath (pathOf ("Mine B")).isValid());
    EXPECT_EQ (restarted.findEntryByPath (pathOf ("Mine B"))[ids::favourite].toString(), "1");
    EXPECT_TRUE (restarted.findEntryByPath (pathOf ("Mine C")).isValid());
}

// Instances come and go while the library's own work is due (the read of its file, the
// check of the entries' files, a write, each handing its result to the message thread):
// nothing of it reaches an instance or a library that is gone, and the last instance still
// finds every entry.
TEST_F (SharedLibrary, InstancesComeAndGoWhileTheLibraryIsReadCheckedAndWritten)
{
    startInstance();   // writes the library file, as a first start does
    for (int round = 0; round < 30; ++round)
    {
        SCOPED_TRACE (round);
        auto instance = createProcessor();   // the only one: it reads the file again
        if (round % 3 == 1)
            tessel::test::pumpFor (round % 7);
        if (round % 3 == 2)
            instance->patchManager.library->setSelected (pathOf ("Mine B"), true);
        instance.reset();
        if (round % 2 == 0)
            tessel::test::pumpFor (1);
    }
    const auto last = startInstance();
    for (const auto* name : { "Mine A", "Mine B", "Mine C" })
        EXPECT_TRUE (last->patchManager.library->findEntryByPath (pathOf (name)).isValid()) << name;
}
