// A browser opened while the start still reads a full stored library: the click opens it
// at once, it says the library is loading, and its lists fill when the library is there.
// The instrument plays its first patch from the start.

#include "tests/editor/EditorTestSupport.h"
#include "tests/support/StoredLibrary.h"

#include "browser/Zen_PatchBrowser.h"

TEST (BrowserDuringTheStart, OpensAtOnceSaysTheLibraryIsLoadingAndFillsWhenItArrives)
{
    tessel::test::isolateHome();
    const int entries = tessel::test::writeLibraryAtItsCap();
    ASSERT_GT (entries, 100000);

    tessel::test::EditorHost host;
    auto& library = *host.processor->patchManager.library;
    ASSERT_TRUE (library.isLoading()) << "the instance was built without waiting for the library";
    EXPECT_EQ (host.processor->patchManager.getCurrentPatchName(), "First Light");

    host.openEditor();
    host.header().getBrowseButton().triggerClick();
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return (bool) host.instanceSettings()[tessel::settings::ids::isBrowserVisible]; }));
    auto& browser = host.container().getBrowser();
    EXPECT_TRUE (browser.isVisible());
    const auto& notice = browser.getPatchLibrary().getLoadingNotice();
    if (library.isLoading())
    {
        EXPECT_TRUE (notice.isVisible());
        EXPECT_EQ (notice.getText(), "Loading the patch library...");
    }

    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return ! library.isLoading(); }, 120000));
    EXPECT_FALSE (notice.isVisible());
    EXPECT_EQ (browser.getPatchLibrary().getPatchList().getNumRows(), library.getLibraryTree().getNumChildren());
    EXPECT_GT (library.getLibraryTree().getNumChildren(), 100000);
    EXPECT_EQ (host.processor->patchManager.getCurrentPatchName(), "First Light");
}
