// The editor a host gets: its size and scale, the layout of the design, the stored size
// and browser visibility, the first-patch branch of the one format that needs it, and the
// decoded images it leaves behind.

#include "gui/skin/DecodedImageCache.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/FactoryData.h"

namespace ids = tessel::settings::ids;
using tessel::test::EditorHost;
using tessel::test::EditorTest;

TEST_F (EditorTest, OpensAtTheStartSizeWithTheWholeDesignScaled)
{
    auto& editor = *host.editor;
    EXPECT_EQ (editor.getWidth(), 1560);
    EXPECT_EQ (editor.getHeight(), 787);
    EXPECT_EQ (host.container().getBounds(), juce::Rectangle<int> (0, 0, 2600, 1313));
    EXPECT_TRUE (editor.isResizable());

    auto* constrainer = editor.getConstrainer();
    EXPECT_EQ (constrainer->getMinimumWidth(), 520);
    EXPECT_EQ (constrainer->getMinimumHeight(), 262);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 2600.0 / 1313.0);
    const auto userArea = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    EXPECT_EQ (constrainer->getMaximumWidth(), (int) (0.97 * userArea.getWidth()));
    EXPECT_EQ (constrainer->getMaximumHeight(), (int) (0.97 * userArea.getHeight()));

    // Opening does not store a size: only the user's resizing does.
    EXPECT_EQ ((int) host.userSettings()[ids::pluginWidth], -1);
    EXPECT_EQ ((int) host.userSettings()[ids::pluginHeight], -1);
}

TEST_F (EditorTest, ScalesTheDesignToEveryWidthAndStoresTheSize)
{
    auto& editor = *host.editor;
    for (const auto& [width, height, scale] : { std::tuple { 1300, 656, 0.5f }, { 2600, 1313, 1.0f }, { 520, 262, 0.2f } })
    {
        editor.setSize (width, height);
        const auto transform = host.container().getTransform();
        EXPECT_FLOAT_EQ (transform.mat00, scale) << width;
        EXPECT_FLOAT_EQ (transform.mat11, scale) << width;
        EXPECT_EQ (host.container().getBounds(), juce::Rectangle<int> (0, 0, 2600, 1313));
        EXPECT_EQ ((int) host.userSettings()[ids::pluginWidth], width);
        EXPECT_EQ ((int) host.userSettings()[ids::pluginHeight], height);
    }
}

TEST (EditorSize, TheNextEditorOpensAtTheStoredSizeUnlessEitherSideIsUnset)
{
    EditorHost host;
    host.openEditor().setSize (1300, 656);
    EXPECT_EQ (host.openEditor().getBounds(), juce::Rectangle<int> (0, 0, 1300, 656));

    for (const auto& [w, h] : { std::pair { -1, 500 }, { 500, -1 } })
    {
        host.closeEditor();
        host.userSettings().setProperty (ids::pluginWidth, w, nullptr);
        host.userSettings().setProperty (ids::pluginHeight, h, nullptr);
        auto& editor = host.openEditor();
        EXPECT_EQ (editor.getWidth(), 1560);
        EXPECT_EQ (editor.getHeight(), 787);
    }
}

// The size an editor opens at, on screens of several free areas. Hosts build their window
// around it without asking the limits, with bars of their own above it.
TEST (EditorSize, OpensWithinTheFreeAreaAtTheDesignsProportions)
{
    struct Case
    {
        const char* what;
        int storedWidth, storedHeight;
        juce::Rectangle<int> freeArea;
        juce::Point<int> expected;
    };
    const Case cases[] = {
        { "the start size where it fits", -1, -1, { 1920, 1040 }, { 1560, 787 } },
        { "a stored size that fits, kept as it is", 1300, 656, { 1920, 1040 }, { 1300, 656 } },
        { "the start size on a laptop's screen", -1, -1, { 1366, 768 }, { 1322, 668 } },
        { "the start size on a screen under a panel", -1, 500, { 0, 27, 1366, 741 }, { 1269, 641 } },
        { "a size stored on a larger screen", 1800, 909, { 1280, 720 }, { 1227, 620 } },
        { "a wide screen of little height", 2600, 1313, { 3840, 900 }, { 1584, 800 } },
        { "a screen smaller than the minimum", -1, -1, { 500, 300 }, { 520, 263 } },
        { "a stored size below the minimum", 100, 50, { 1920, 1040 }, { 520, 263 } },
        { "a stored size of nothing", 0, 0, { 1920, 1040 }, { 520, 263 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Zentrova3AudioProcessorEditor::openingSize (c.storedWidth, c.storedHeight, c.freeArea), c.expected) << c.what;
}

TEST_F (EditorTest, LaysTheDesignOutBetweenHeaderAndFooter)
{
    auto& container = host.container();
    EXPECT_EQ (container.getFrame().getBounds(), juce::Rectangle<int> (0, 0, 2600, 1313));
    EXPECT_EQ (container.getFrontPanel().getBounds(), juce::Rectangle<int> (0, 73, 2600, 1200));
    EXPECT_EQ (container.getBrowserOverlay().getBounds(), juce::Rectangle<int> (0, 73, 2600, 1200));
    EXPECT_EQ (container.getBrowser().getBounds(), juce::Rectangle<int> (52, 103, 2494, 1092));
    EXPECT_EQ (host.header().getBounds(), juce::Rectangle<int> (0, 0, 2600, 73));
    EXPECT_EQ (host.footer().getBounds(), juce::Rectangle<int> (0, 1273, 2600, 40));

    // Bottom to top: frame, front panel, overlay, browser; the frame takes clicks only on its bars.
    const auto frame = container.getIndexOfChildComponent (&container.getFrame());
    const auto panel = container.getIndexOfChildComponent (&container.getFrontPanel());
    const auto overlay = container.getIndexOfChildComponent (&container.getBrowserOverlay());
    const auto browser = container.getIndexOfChildComponent (&container.getBrowser());
    EXPECT_TRUE (0 <= frame && frame < panel && panel < overlay && overlay < browser);
    EXPECT_TRUE (container.getFrame().hitTest (100, 30));
    EXPECT_FALSE (container.getFrame().hitTest (100, 600));
    EXPECT_TRUE (container.getFrame().hitTest (100, 1290));
}

TEST_F (EditorTest, BrowserFollowsTheInstanceSettingAndClosingTheEditorHidesIt)
{
    auto& container = host.container();
    EXPECT_FALSE (container.getBrowser().isVisible());

    host.instanceSettings().setProperty (ids::isBrowserVisible, true, nullptr);
    EXPECT_TRUE (container.getBrowser().isVisible());
    EXPECT_TRUE (container.getBrowserOverlay().isVisible());
    EXPECT_TRUE (host.header().getBrowseButton().getToggleState());

    host.closeEditor();
    EXPECT_FALSE ((bool) host.instanceSettings()[ids::isBrowserVisible]);
    EXPECT_FALSE (host.openEditor().getContainer().getBrowser().isVisible());
}

TEST (EditorState, ARestoredVisibleBrowserShowsInTheNextEditor)
{
    EditorHost host;
    host.instanceSettings().setProperty (ids::isBrowserVisible, true, nullptr);   // as a restored host state sets it
    auto& container = host.openEditor().getContainer();
    EXPECT_TRUE (container.getBrowser().isVisible());
    EXPECT_TRUE (container.getBrowserOverlay().isVisible());
}

// Decoded images stay while an editor is open, for the next one; the last editor to close
// lets go of every image it showed, so nothing keeps them (nor a timer for them) after it.
TEST (EditorImages, StayWhileAnEditorIsOpenAndGoWithTheLast)
{
    tessel::DecodedImageCache::releaseUnused();
    const auto before = tessel::DecodedImageCache::size();
    EditorHost first, second;
    first.openEditor();
    second.openEditor();
    const auto shown = tessel::DecodedImageCache::size();
    ASSERT_GT (shown, before) << "the editors showed no image";

    first.closeEditor();
    EXPECT_EQ (tessel::DecodedImageCache::size(), shown) << "an editor is still open";
    second.closeEditor();
    EXPECT_EQ (tessel::DecodedImageCache::size(), before) << "the last editor closed";
}

TEST (EditorFirstPatch, OnlyTheFormatWhoseProcessorSkipsItLoadsTheFirstPatchInTheEditor)
{
    // A home of its own: a library stored by an earlier test before the factory patches
    // were installed would serve until its rebuild in the background has ended.
    tessel::test::isolateHome();
    tessel::test::installFactoryPatches();

    EditorHost aax (juce::AudioProcessor::wrapperType_AAX);
    EXPECT_FALSE (tessel::gui::currentPatchTree (aax.processor->patchManager).isValid());
    aax.openEditor();
    EXPECT_TRUE (tessel::gui::currentPatchTree (aax.processor->patchManager).isValid());
    EXPECT_FALSE (aax.processor->patchManager.getCurrentPatchPath().isEmpty());

    // A patch already applied (a restored host state) stays.
    EditorHost restored (juce::AudioProcessor::wrapperType_AAX);
    const auto init = juce::File (restored.processor->patchManager.getInitPatchFile());
    restored.processor->patchManager.loadPatch (init);
    restored.openEditor();
    EXPECT_EQ (restored.processor->patchManager.getCurrentPatchPath(), init.getFullPathName());

    // Elsewhere the processor has loaded it; the editor changes nothing.
    EditorHost vst3;
    const auto before = vst3.processor->patchManager.getCurrentPatchPath();
    vst3.processor->patchManager.loadPatch (init);
    vst3.openEditor();
    EXPECT_FALSE (before.isEmpty());
    EXPECT_EQ (vst3.processor->patchManager.getCurrentPatchPath(), init.getFullPathName());
}
