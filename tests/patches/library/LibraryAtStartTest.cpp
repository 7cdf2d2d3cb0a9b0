// The library at start, through the processor as a host creates it: instantiation no
// longer reads the patch folders. The first factory patch is there at once, the library
// completes on the message thread when its scan has ended (a patch saved meanwhile is not
// lost, even when the instance closes before the scan ends), unreadable files are counted
// on the error stream, and a processor destroyed mid-scan stops it and keeps what it
// found. A start from a stored library lists it at once, without asking about each of its
// files; entries whose file has gone are dropped afterwards.

#include "tests/patches/library/LibraryTestSupport.h"
#include "tests/processor/plugin/ProcessorTestSupport.h"
#include "tests/support/FactoryData.h"

#include "model/CompressedTreeFile.h"
#include "patches/library/ScanResult.h"
#include "platform/Folders.h"

#include <gtest/gtest.h>

using tessel::test::createProcessor;
using namespace tessel::test::library;

namespace
{
// Runs the message loop until every message posted before this call has been delivered.
void deliverPostedMessages()
{
    auto delivered = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([delivered] { *delivered = true; });
    ASSERT_TRUE (tessel::test::pumpUntil ([delivered] { return *delivered; }, 60000));
}

struct LibraryAtStart : ::testing::Test
{
    static constexpr int userPatches = 400;
    juce::File factory, user;

    void SetUp() override
    {
        tessel::test::isolateHome();
        factory = tessel::test::installFactoryPatches();
        user = tessel::platform::productDocumentsFolder().getChildFile ("User Patches");
        for (int i = 0; i < userPatches; ++i)
            writePatch (user, makePatch ("Mine " + juce::String (i), "Mine"), "Mine " + juce::String (i) + ".xml");
    }

    static int entriesIn (const juce::File& folder, const MDL_Manager& library)
    {
        int count = 0;
        for (const auto& entry : const_cast<MDL_Manager&> (library).getLibraryTree())
            if (juce::File (entry[ids::path].toString()).isAChildOf (folder))
                ++count;
        return count;
    }

    static float peakOfANote (Zentrova3AudioProcessor& processor)
    {
        processor.prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
        float peak = 0.0f;
        for (int block = 0; block < 20; ++block)
        {
            buffer.clear();
            processor.processBlock (buffer, midi);
            midi.clear();
            peak = std::max (peak, buffer.getMagnitude (0, 0, buffer.getNumSamples()));
        }
        return peak;
    }
};
}

TEST_F (LibraryAtStart, InstantiationPlaysTheFirstPatchAtOnceAndTheLibraryCompletesAfterwards)
{
    user.getChildFile ("Garbled.xml").replaceWithText ("<patch><metadata name=");
    const ErrorStreamCapture errors;

    auto processor = createProcessor();
    auto& manager = processor->patchManager;
    auto& library = *manager.library;
    const auto firstLight = factory.getChildFile ("First Light.xml").getFullPathName();

    // The user's folder is still being read: its entries can only come through the message
    // loop, which has not run since the processor was made.
    EXPECT_EQ (manager.getCurrentPatchName(), "First Light");
    EXPECT_EQ (manager.getCurrentPatchPath(), firstLight);
    EXPECT_EQ (entriesIn (factory, library), factory.findChildFiles (juce::File::findFiles, false, "*.xml").size());
    EXPECT_EQ (entriesIn (user, library), 0);
    EXPECT_TRUE (library.isRebuildingInBackground());
    EXPECT_GT (peakOfANote (*processor), 0.01f) << "the instrument plays meanwhile";

    // A patch saved while the folders are read is kept when the scan's result comes in.
    const juce::ValueTree form (ids::metadata, { { ids::name, "Saved Meanwhile" }, { ids::collection, "Mine" } });
    ASSERT_TRUE (manager.savePatch (form, user.getFullPathName(), false));

    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return ! library.isRebuildingInBackground(); }, 120000));
    EXPECT_EQ (entriesIn (user, library), userPatches + 1);
    EXPECT_EQ (manager.getCurrentPatchName(), "Saved Meanwhile");
    EXPECT_TRUE (library.isSelected (library.findEntryByPath (manager.getCurrentPatchPath())));
    EXPECT_EQ (library.getUnreadableFiles(), std::vector<juce::String> { user.getChildFile ("Garbled.xml").getFullPathName() });
    EXPECT_TRUE (errors.text().contains ("1 patch file could not be read and was skipped.")) << errors.text();

    // The file written is whole: the next instance uses it without a scan.
    processor.reset();
    auto next = createProcessor();
    EXPECT_EQ (next->patchManager.getCurrentPatchName(), "First Light");
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return ! next->patchManager.library->isCheckingFiles(); }));
    EXPECT_FALSE (next->patchManager.library->isRebuildingInBackground());
    EXPECT_EQ (entriesIn (user, *next->patchManager.library), userPatches + 1);
}

// The scan has ended and put its library in place, and the message thread has not taken it
// in yet when the musician saves: the library the rebuild lays down holds the save, at
// once (the instance does not read the whole library file again for its own rebuild's
// sake), and no listener ever hears of a library without it.
TEST_F (LibraryAtStart, APatchSavedAsTheScanEndsIsInTheLibraryTheRebuildLaysDown)
{
    const auto libraryFile = tessel::platform::productUserDataFolder().getChildFile ("Data/UPB_md_lib.tessel");
    auto processor = createProcessor();
    auto& manager = processor->patchManager;
    auto& library = *manager.library;
    ASSERT_TRUE (library.isRebuildingInBackground());
    ASSERT_GT (waitForRescanInPlace (libraryFile), 0);

    const auto saved = user.getChildFile ("Saved As It Ended.xml").getFullPathName();
    PresenceAtEachChange presence (library, saved);
    const juce::ValueTree form (ids::metadata, { { ids::name, "Saved As It Ended" }, { ids::collection, "Mine" } });
    ASSERT_TRUE (manager.savePatch (form, user.getFullPathName(), false));
    EXPECT_FALSE (library.isLoading()) << "the save made the instance read the library file again";

    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return ! library.isRebuildingInBackground(); }, 120000));
    EXPECT_EQ (entriesIn (user, library), userPatches + 1);
    EXPECT_EQ (manager.getCurrentPatchPath(), saved);
    EXPECT_TRUE (library.isSelected (library.findEntryByPath (saved)));
    ASSERT_FALSE (presence.held.empty());
    EXPECT_EQ (presence.held, std::vector<bool> (presence.held.size(), true)) << "a listener heard of the library without the save";
}

// A start without a library file rebuilds it in the background; an instance closed during
// that rebuild (a host that opens and closes instances as it scans its plug-ins) keeps what
// the scan found: whole, or marked incomplete, so that the next start lists it at once and
// completes it. Before, every such close left no library file, and every start scanned
// again from nothing.
TEST_F (LibraryAtStart, AnInstanceClosedDuringTheRebuildKeepsWhatTheScanFound)
{
    const auto libraryFile = tessel::platform::productUserDataFolder().getChildFile ("Data/UPB_md_lib.tessel");
    const int everyPatch = userPatches + factory.findChildFiles (juce::File::findFiles, false, "*.xml").size();
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        libraryFile.deleteFile();
        auto processor = createProcessor();
        ASSERT_TRUE (processor->patchManager.library->isRebuildingInBackground());
        processor.reset();   // waits for the scan's thread
        deliverPostedMessages();   // whatever it posted finds no library

        const auto stored = tessel::loadGzippedValueTree (libraryFile, tessel::treeLimits::library);
        ASSERT_TRUE (stored.isValid()) << "the close threw the rebuild's work away";
        if (stored[tessel::upb::scanning::watchedFolderProperty].toString() == "incomplete")
            EXPECT_LE (stored.getNumChildren(), everyPatch);
        else
            EXPECT_EQ (stored.getNumChildren(), everyPatch);
    }

    // Closed mid-scan for sure: the scan is held at its first user patch.
    libraryFile.deleteFile();
    std::atomic<bool> held { false };
    {
        juce::Array<juce::File> folders { factory, user };
        MDL_Manager library (libraryFile, nullptr);
        library.setScanFolders (&folders);
        library.setWatchedFolder (factory);
        library.startRebuildInBackground ([&held] (const juce::String& path)
        {
            if (path.contains ("Mine "))
            {
                held = true;
                while (! juce::Thread::currentThreadShouldExit())
                    juce::Thread::sleep (1);
            }
            return false;
        });
        ASSERT_TRUE (tessel::test::pumpUntil ([&] { return held.load(); }));
    }
    deliverPostedMessages();
    const auto partial = tessel::loadGzippedValueTree (libraryFile, tessel::treeLimits::library);
    ASSERT_TRUE (partial.isValid());
    EXPECT_EQ (partial[tessel::upb::scanning::watchedFolderProperty].toString(), "incomplete");
    EXPECT_GT (partial.getNumChildren(), 0);

    auto processor = createProcessor();
    auto& library = *processor->patchManager.library;
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return ! library.isLoading(); }));
    EXPECT_GE (library.getLibraryTree().getNumChildren(), partial.getNumChildren()) << "listed at once";
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return ! library.isRebuildingInBackground(); }, 120000));
    EXPECT_EQ (entriesIn (user, library), userPatches);
}

// A patch saved while the scan at start reads the files, and the instance closed before
// the scan's result was taken: the save is laid over the scan (it is newer than what the
// scan saw), and the next start lists it with every other patch.
TEST_F (LibraryAtStart, APatchSavedDuringTheScanIsListedAfterTheInstanceClosedBeforeTheScanEnded)
{
    const auto libraryFile = tessel::platform::productUserDataFolder().getChildFile ("Data/UPB_md_lib.tessel");
    const int filesPerScan = factory.findChildFiles (juce::File::findFiles, true, "*.xml").size()
                           + user.findChildFiles (juce::File::findFiles, true, "*.xml").size();

    // The scan asks the legacy test about every file, in order, on its own thread: it waits
    // at its last file until the save is made.
    struct Gate
    {
        std::atomic<int> calls { 0 };
        std::atomic<bool> atLastFile { false }, release { false };
    };
    auto gate = std::make_shared<Gate>();
    const MDL_Manager::LegacyTest gatedTest = [gate, filesPerScan] (const juce::String&)
    {
        if (gate->calls++ == filesPerScan - 1)
        {
            gate->atLastFile = true;
            while (! gate->release && ! juce::Thread::currentThreadShouldExit())
                juce::Thread::sleep (1);
        }
        return false;
    };

    const auto saved = user.getChildFile ("Saved Meanwhile.xml");
    {
        // The library as the patch manager sets it up at a start without a library file.
        juce::Array<juce::File> folders { factory, user };
        MDL_Manager library (libraryFile, nullptr);
        library.setScanFolders (&folders);
        library.setWatchedFolder (factory);
        library.startRebuildInBackground (gatedTest);
        ASSERT_TRUE (tessel::test::pumpUntil ([&] { return gate->atLastFile.load(); }));

        // A save, as the patch manager makes it: the file, then its entry.
        writePatch (user, makePatch ("Saved Meanwhile", "Mine"), saved.getFileName());
        ASSERT_TRUE (library.addPatchFile (saved.getFullPathName()));
        gate->release = true;
    }   // closed before the scan's result was taken
    deliverPostedMessages();

    auto processor = createProcessor();
    auto& library = *processor->patchManager.library;
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return ! library.isLoading() && ! library.isRebuildingInBackground(); }, 120000));
    EXPECT_TRUE (library.findEntryByPath (saved.getFullPathName()).isValid());
    EXPECT_EQ (entriesIn (user, library), userPatches + 1);
}

// A full library holds some 120,000 entries, each naming a file: a start neither reads
// them nor asks about each before the host gets its instance, which plays the first patch
// at once. The entries come in from a thread of their own; those whose file has gone are
// dropped on the message thread once the files were checked, and the library file is
// written once without them; a file that came back meanwhile keeps its entry.
TEST_F (LibraryAtStart, AStoredLibraryIsReadInTheBackgroundAndLosesTheEntriesOfGoneFilesAfterwards)
{
    const auto libraryFile = tessel::platform::productUserDataFolder().getChildFile ("Data/UPB_md_lib.tessel");
    const int factoryPatches = factory.findChildFiles (juce::File::findFiles, false, "*.xml").size();
    {
        auto first = createProcessor();
        ASSERT_TRUE (tessel::test::pumpUntil ([&] { return ! first->patchManager.library->isRebuildingInBackground(); }, 120000));
    }

    // Outside the program, between two starts: one file deleted, one moved away for a while.
    const auto gone = user.getChildFile ("Mine 1.xml"), back = user.getChildFile ("Mine 2.xml");
    const auto away = tessel::test::isolatedRoot().getChildFile ("Mine 2.xml");
    ASSERT_TRUE (gone.deleteFile());
    ASSERT_TRUE (back.moveFileTo (away));

    auto processor = createProcessor();
    auto& library = *processor->patchManager.library;
    RecordingLibraryListener listener;
    library.addListener (&listener);
    EXPECT_FALSE (library.isRebuildingInBackground());
    EXPECT_TRUE (library.isLoading());
    EXPECT_EQ (entriesIn (user, library), 0) << "the start waited for the library";
    EXPECT_EQ (processor->patchManager.getCurrentPatchName(), "First Light");

    ASSERT_TRUE (away.moveFileTo (back));
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return ! library.isCheckingFiles() && ! library.isWriting(); }));
    deliverPostedMessages();
    EXPECT_FALSE (library.findEntryByPath (gone.getFullPathName()).isValid());
    EXPECT_TRUE (library.findEntryByPath (back.getFullPathName()).isValid());
    EXPECT_EQ (entriesIn (user, library), userPatches - 1);
    EXPECT_EQ (listener.changeCount.load(), 2) << "the library came in, then lost an entry";
    EXPECT_EQ (tessel::loadGzippedValueTree (libraryFile, tessel::treeLimits::library).getNumChildren(),
               factoryPatches + userPatches - 1);
    library.removeListener (&listener);
}
