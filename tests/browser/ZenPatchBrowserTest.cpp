// The product's browser inside the editor: its layout with every clamp, the views that
// survive closing the editor, the program-change button by wrapper, and the quick-save
// confirmation that "OK & Hide" turns off for good.

#include "tests/browser/support/LibraryHome.h"
#include "tests/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using zen::test::browser::LibraryHome;
using tessel::upb::PatchLibrary;

TEST (ZenPatchBrowser, LayoutClampsEveryPane)
{
    zen::test::isolateHome();
    zen::test::EditorHost host;
    host.openEditor();
    auto& browser = host.container().getBrowser();

    struct Case
    {
        int width, height;
        juce::Rectangle<int> library, bar, macros, metadata, logo;
    };
    const Case cases[] = {
        { 20, 20, { 10, 10, 0, 0 }, { 10, 10, 0, 0 }, { 40, 30, 0, 0 }, { 30, 30, 0, 0 }, { 70, 70, 0, 0 } },
        { 300, 200, { 10, 190, 280, 0 }, { 10, 190, 280, 0 }, { 320, 30, 0, 140 }, { 310, 30, 0, 140 }, { 70, 70, 160, 60 } },
        { 1200, 320, { 10, 260, 1180, 0 }, { 10, 260, 1180, 50 }, { 360, 30, 740, 210 }, { 1150, 30, 20, 210 }, { 70, 70, 200, 130 } },
        { 1500, 800, { 10, 260, 1480, 410 }, { 10, 670, 1480, 120 }, { 360, 30, 740, 210 }, { 1150, 30, 320, 210 }, { 70, 70, 200, 130 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        browser.setSize (c.width, c.height);
        EXPECT_EQ (browser.getPatchLibrary().getBounds(), c.library);
        EXPECT_EQ (browser.getBottomBar().getBounds(), c.bar);
        EXPECT_EQ (browser.getMacroSection().getBounds(), c.macros);
        EXPECT_EQ (browser.getMetadataDisplay().getBounds(), c.metadata);
        EXPECT_EQ (browser.getLogo().getBounds(), c.logo);
        EXPECT_EQ (browser.getSaveMenu().getBounds(), c.library);
        EXPECT_EQ (browser.getDirectoryMenu().getBounds(), c.library);
    }
}

TEST (ZenPatchBrowser, ViewsComeBackWithTheNextEditor)
{
    zen::test::isolateHome();
    zen::test::EditorHost host (juce::AudioProcessor::wrapperType_Standalone);
    host.openEditor().getContainer().getBrowser().showSaveMenu();
    host.openEditor();
    auto& browser = host.container().getBrowser();
    EXPECT_TRUE (browser.getSaveMenu().isVisible());
    EXPECT_TRUE (browser.getBottomBar().saveButton.isVisible());
    EXPECT_FALSE (browser.getBottomBar().randomButton.isVisible());

    browser.hideSaveMenu();
    browser.getBottomBar().programChangeButton.triggerClick();
    ASSERT_TRUE (zen::test::pumpUntil ([&] { return browser.getPatchLibrary().isProgramChangeVisible(); }, 2000));
    host.openEditor();
    EXPECT_TRUE (host.container().getBrowser().getPatchLibrary().isProgramChangeVisible());
    EXPECT_TRUE (host.container().getBrowser().getBottomBar().programChangeButton.isVisible());

    // The plug-in has no program-change button.
    zen::test::EditorHost plugin (juce::AudioProcessor::wrapperType_VST3);
    plugin.openEditor();
    EXPECT_EQ (plugin.container().getBrowser().getBottomBar().programChangeButton.getParentComponent(), nullptr);
}

TEST (ZenPatchBrowser, OkAndHideStopsAskingAlsoInTheNextEditor)
{
    LibraryHome home { { { "Keys", "User", "Keys", "Keys,", "Warm," } } };
    zen::test::EditorHost host (juce::AudioProcessor::wrapperType_Standalone);
    host.openEditor();
    auto& manager = host.processor->patchManager;
    manager.refreshLibrary (nullptr);
    manager.library->setSelected (home.pathOf ("Keys"), true);
    ASSERT_EQ (manager.getCurrentPatchPath(), home.pathOf ("Keys"));

    auto& browser = host.container().getBrowser();
    auto& alerts = browser.getAlertManager();
    browser.getSaveMenu().formTree.setProperty ("name", "Keys", nullptr).setProperty ("collection", "User", nullptr);
    browser.doQuickSave();
    ASSERT_EQ (alerts.getAlerts().size(), 1);
    zen::test::browser::pressAlertButton (alerts, "OK & Hide");
    EXPECT_FALSE (static_cast<bool> (manager.getBrowserState()->getChildWithName ("QsConfimationState")["state"]));

    host.openEditor();
    auto& again = host.container().getBrowser();
    again.getSaveMenu().formTree.setProperty ("name", "Keys", nullptr).setProperty ("collection", "User", nullptr);
    again.doQuickSave();
    EXPECT_TRUE (again.getAlertManager().getAlerts().isEmpty());
    EXPECT_TRUE (home.folder.getChildFile ("Keys.xml").existsAsFile());
}
}
