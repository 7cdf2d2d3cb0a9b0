// The library at start, through the processor as a host creates it: instantiation no
// longer reads the patch folders. The first factory patch is there at once, the library
// completes on the message thread when its scan has ended (a patch saved meanwhile is not
// lost), unreadable files are counted on the error stream, and a processor destroyed
// mid-scan stops it and leaves no half-made library behind.

#include "tests/patches/library/LibraryTestSupport.h"
#include "tests/processor/plugin/ProcessorTestSupport.h"
#include "tests/support/FactoryData.h"

#include "model/CompressedTreeFile.h"
#include "platform/Folders.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using tessel::test::createProcessor;
using namespace tessel::test::library;

namespace
{
// What the process writes to its standard error stream while an instance lives.
class ErrorStreamCapture
{
public:
    ErrorStreamCapture()
    {
        std::fflush (stderr);
        saved = ::dup (STDERR_FILENO);
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
        ::dup2 (fd, STDERR_FILENO);
        ::close (fd);
    }

    ~ErrorStreamCapture()
    {
        std::fflush (stderr);
        ::dup2 (saved, STDERR_FILENO);
        ::close (saved);
    }

    juce::String text() const
    {
        std::fflush (stderr);
        return file.loadFileAsString();
    }

private:
    juce::File file { tessel::test::isolatedRoot().getChildFile ("stderr.txt") };
    int saved = -1;
};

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
    EXPECT_EQ (library.findEntryByPath (manager.getCurrentPatchPath())[ids::selected], juce::var (true));
    EXPECT_EQ (library.getUnreadableFiles(), std::vector<juce::String> { user.getChildFile ("Garbled.xml").getFullPathName() });
    EXPECT_TRUE (errors.text().contains ("1 patch file could not be read and was skipped.")) << errors.text();

    // The file written is whole: the next instance uses it without a scan.
    processor.reset();
    auto next = createProcessor();
    EXPECT_FALSE (next->patchManager.library->isRebuildingInBackground());
    EXPECT_EQ (entriesIn (user, *next->patchManager.library), userPatches + 1);
    EXPECT_EQ (next->patchManager.getCurrentPatchName(), "First Light");
}

TEST_F (LibraryAtStart, AProcessorDestroyedMidScanStopsTheScanAndKeepsNoPartialLibrary)
{
    const auto libraryFile = tessel::platform::productUserDataFolder().getChildFile ("Data/UPB_md_lib.tessel");
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        auto processor = createProcessor();
        ASSERT_TRUE (processor->patchManager.library->isRebuildingInBackground());
        processor.reset();   // waits for the scan's thread
        deliverPostedMessages();   // whatever it posted finds no library

        // Either the scan ended before the processor did, and its library is whole, or
        // nothing was written and the next start scans again.
        const auto stored = tessel::loadGzippedValueTree (libraryFile, tessel::treeLimits::library);
        if (stored.isValid())
        {
            EXPECT_EQ (stored.getNumChildren(), userPatches + factory.findChildFiles (juce::File::findFiles, false, "*.xml").size());
            libraryFile.deleteFile();
        }
    }

    auto processor = createProcessor();
    auto& library = *processor->patchManager.library;
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return ! library.isRebuildingInBackground(); }, 120000));
    EXPECT_EQ (entriesIn (user, library), userPatches);
}
