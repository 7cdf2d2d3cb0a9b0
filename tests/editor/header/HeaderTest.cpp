// The header bar: its layout at the design size, the browser's buttons, the favourite
// heart and the font scale handed to the browser.

#include "tests/editor/EditorTestSupport.h"
#include "tests/support/MouseClicks.h"
#include "tests/support/TestEnvironment.h"

#include "patches/patchfile/PatchIds.h"

namespace ids = tessel::settings::ids;
using tessel::test::EditorTest;

TEST_F (EditorTest, HeaderLayoutAtTheDesignSize)
{
    auto& header = host.header();
    // Bounds are x, y, width and height within the parent. The display ends at 976 + 650 = 1626,
    // exactly where the previous-patch button starts, so widening one means moving the other.
    const std::pair<juce::Component*, juce::Rectangle<int>> expected[] = {
        { &header.getParameterDisplay(), { 976, 15, 650, 44 } }, { &header.getLogo(), { 24, 16, 180, 41 } },
        { &header.getBrowseButton(), { 862, 18, 34, 37 } },      { &header.getFavouriteButton(), { 930, 11, 34, 51 } },
        { &header.getPrevButton(), { 1626, 11, 30, 51 } },       { &header.getNextButton(), { 1666, 11, 30, 51 } },
        { &header.getSaveButton(), { 1730, 11, 34, 51 } },       { &header.getSettingsButton(), { 2542, 11, 34, 51 } },
    };
    for (const auto& [component, bounds] : expected)
    {
        EXPECT_EQ (component->getBounds(), bounds) << component->getName();
        EXPECT_TRUE (component->isVisible());
    }
    // The name box runs from 915 to 1711 and so encloses the heart, the display and both patch
    // arrows, but not the browse or save button.
    EXPECT_EQ (header.getNameBoxArea(), juce::Rectangle<int> (915, 15, 796, 44));
    EXPECT_EQ (header.getPrevButton().getName(), "PrevPatch");
    EXPECT_EQ (header.getNextButton().getName(), "NextPatch");
}

TEST_F (EditorTest, BrowseAndSaveOpenTheLibraryAndTheSaveForm)
{
    auto& header = host.header();
    auto& browser = host.container().getBrowser();
    // Whether the browser is open is kept in the instance settings, so the test reads it there;
    // the component's own visibility follows and is checked separately further down.
    const auto shown = [this] { return (bool) host.instanceSettings()[ids::isBrowserVisible]; };

    // triggerClick only posts the click to the message queue, so the loop has to run before its
    // effect can be seen. The later steps call the handlers directly and need no wait.
    header.getBrowseButton().triggerClick();
    tessel::test::pumpFor (20);
    EXPECT_TRUE (shown());
    EXPECT_TRUE (header.getBrowseButton().getToggleState());

    // Save on the open library switches to the save form; Save again closes the browser.
    header.getSaveButton().triggerClick();
    tessel::test::pumpFor (20);
    EXPECT_TRUE (shown());
    EXPECT_TRUE (browser.isSaveMenuVisible());
    EXPECT_TRUE (header.getSaveButton().getToggleState());
    EXPECT_FALSE (header.getBrowseButton().getToggleState());

    // Browse on the save form returns to the library without closing.
    header.browseClicked();
    EXPECT_TRUE (shown());
    EXPECT_FALSE (browser.isSaveMenuVisible());
    EXPECT_TRUE (header.getBrowseButton().getToggleState());

    // The first call goes from the library to the save form, and the second, made on the form,
    // closes the browser.
    header.saveClicked();
    header.saveClicked();
    EXPECT_FALSE (shown());
    EXPECT_FALSE (browser.isVisible());

    // A closed browser opens straight on the save form.
    header.saveClicked();
    EXPECT_TRUE (shown());
    EXPECT_TRUE (browser.isSaveMenuVisible());

    // Ctrl quick-saves and leaves the browser as it is, open or closed.
    const auto saved = juce::ModifierKeys::currentModifiers;
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    for (const bool open : { true, false })
    {
        // Each round starts from a known state with the save form hidden, so a form that shows
        // afterwards can only come from the click.
        host.instanceSettings().setProperty (ids::isBrowserVisible, open, nullptr);
        browser.hideSaveMenu();
        header.saveClicked();
        EXPECT_EQ (shown(), open);
        EXPECT_FALSE (browser.isSaveMenuVisible());
    }
    juce::ModifierKeys::currentModifiers = saved;
}

TEST_F (EditorTest, AClickOnThePatchNameTogglesTheBrowserUnlessAMessageIsShown)
{
    auto& header = host.header();
    auto& display = header.getParameterDisplay();
    const auto inside = display.getBounds().getCentre(), outside = juce::Point<int> (10, 10);
    // The handler is called directly with a made-up release. The event carries both the release
    // and the press position, and counts as a drag when the two differ.
    const auto click = [&header] (juce::Point<int> down, juce::Point<int> up) {
        header.mouseUp (tessel::test::mouse::event (header, up, down, false, 1, down != up));
    };

    click (inside, inside);
    EXPECT_TRUE ((bool) host.instanceSettings()[ids::isBrowserVisible]);
    // A toggle here would close the browser opened by the first click. It stays open because the
    // press was outside the display, although the release was inside.
    click (outside, inside);   // pressed elsewhere
    EXPECT_TRUE ((bool) host.instanceSettings()[ids::isBrowserVisible]);
    click (inside, inside);
    EXPECT_FALSE ((bool) host.instanceSettings()[ids::isBrowserVisible]);

    // The browser is closed at this point, so a click that still toggled would open it and be
    // noticed.
    display.patchQuickSaved (host.processor->patchManager);
    click (inside, inside);
    EXPECT_FALSE ((bool) host.instanceSettings()[ids::isBrowserVisible]);
}

TEST_F (EditorTest, FontScaleFollowsTheUserSetting)
{
    // The setting stores the index of a choice, not the scale: index 3 gives 1.3. The open editor
    // picks the change up at once, without a reopening.
    host.userSettings().setProperty (ids::upbFontSize, 3, nullptr);
    EXPECT_FLOAT_EQ (host.container().getBrowser().getFontScale(), 1.3f);

    // A new editor takes the stored setting.
    EXPECT_FLOAT_EQ (host.openEditor().getContainer().getBrowser().getFontScale(), 1.3f);
}

TEST_F (EditorTest, TheHeartFollowsTheCurrentPatch)
{
    auto& heart = host.header().getFavouriteButton();
    auto& manager = host.processor->patchManager;
    ASSERT_TRUE (tessel::gui::currentPatchTree (manager).isValid());
    // A ValueTree is a handle to shared data, so writing to this metadata changes the patch the
    // manager holds, and that is what the heart listens to.
    auto metadata = tessel::gui::currentPatchTree (manager).getChildWithName (tessel::upb::ids::metadata);
    ASSERT_TRUE (metadata.isValid());

    // The heart is never clicked: its toggle state must change within the property call itself, as
    // no message loop runs in between.
    metadata.setProperty (tessel::upb::ids::favourite, true, nullptr);
    EXPECT_TRUE (heart.getToggleState());
    metadata.setProperty (tessel::upb::ids::favourite, false, nullptr);
    EXPECT_FALSE (heart.getToggleState());
}
