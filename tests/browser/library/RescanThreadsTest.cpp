// A rescan while the library view is open: the worker finds the files, but every change
// of the library tree, every listener and every list refill happens on the message
// thread. Run under ThreadSanitizer (build with -DZEN_SANITIZE=thread) it also shows that
// no tree is shared unguarded with the worker.

#include "browser/library/PatchLibrary.h"
#include "tests/browser/support/LibraryHome.h"

#include <gtest/gtest.h>

namespace
{
using tessel::test::browser::LibraryHome;
using namespace tessel::upb;

// Notes any change of the library tree made off the message thread.
struct TreeWatch : juce::ValueTree::Listener
{
    void note()
    {
        if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
            offMessageThread = true;
        ++changes;
    }
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { note(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { note(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { note(); }
    std::atomic<bool> offMessageThread { false };
    std::atomic<int> changes { 0 };
};

TEST (BrowserRescan, WorkerNeverChangesTreesOffTheMessageThread)
{
    LibraryHome home { { { "Seed", "User", "Pad", "Pad,", "Warm," } } };
    auto alerts = std::make_shared<tessel::gui::AlertManager> (home.parent);
    PatchLibrary view (home.manager().directories, home.manager(), home.manager().guiState,
                       tessel::gui::SharedPointerHandle<tessel::gui::AlertManager> (alerts));
    view.setSize (1000, 500);

    for (int i = 0; i < 150; ++i)
        tessel::test::library::writePatch (home.folder, tessel::test::library::makePatch ("Patch " + juce::String (i), i % 2 ? "User" : "Bank"),
                                        "Patch " + juce::String (i) + ".xml");

    TreeWatch libraryWatch, listWatch;
    home.library().getLibraryTree().addListener (&libraryWatch);
    view.getPatchList().getItems().addListener (&listWatch);
    tessel::test::library::RecordingLibraryListener libraryListener;
    home.library().addListener (&libraryListener);

    // Twice: the second rescan starts while the lists still hold the first one's entries.
    for (int round = 0; round < 2; ++round)
    {
        view.refreshFromPatchFiles();
        ASSERT_TRUE (view.isRescanning());
        ASSERT_TRUE (tessel::test::pumpUntil ([&] { return ! view.isRescanning(); }, 20000));
    }

    home.library().removeListener (&libraryListener);
    view.getPatchList().getItems().removeListener (&listWatch);
    home.library().getLibraryTree().removeListener (&libraryWatch);

    EXPECT_FALSE (libraryWatch.offMessageThread.load());
    EXPECT_FALSE (listWatch.offMessageThread.load());
    EXPECT_FALSE (libraryListener.calledOffMessageThread.load());
    EXPECT_GT (libraryWatch.changes.load(), 0);
    EXPECT_EQ (home.library().getLibraryTree().getNumChildren(), 151);
    EXPECT_EQ (view.getPatchList().getNumRows(), 151);
}
}
