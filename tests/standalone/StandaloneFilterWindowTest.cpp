// The main window: where it opens, what it stores, and how it resizes around the editor.
// Runs under Xvfb; the expected places follow the screen the tests run on.

#include "editor/frontpanel/Zen_KeyboardComponent.h"
#include "editor/header/Zen_PluginHeaderComponent.h"
#include "standalone/StandaloneFilterWindow.h"
#include "standalone/StandaloneSettings.h"
#include "testkit/FakeAudioDevice.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace
{
using tessel::StandaloneFilterWindow;
namespace keys = tessel::standalonekeys;

tessel::StandalonePluginHolder::DeviceTypesHook windowFakeDevices()
{
    return [] (juce::AudioDeviceManager& manager)
    { manager.addAudioDeviceType (std::make_unique<tessel::test::FakeAudioIODeviceType>()); };
}

std::unique_ptr<StandaloneFilterWindow> makeWindow (juce::PropertySet* settings)
{
    auto window = std::make_unique<StandaloneFilterWindow> ("Zentrova3", juce::Colours::black, settings, juce::String(),
                                                            juce::Array<StandaloneFilterWindow::PluginInOuts>(),
                                                            windowFakeDevices());
    window->onQuit = [] {};
    return window;
}

// Input as the X server delivers it to a window of this process: the framework's own
// handling (the window coming to the front and taking the focus, the focus events that
// follow) runs as it does for a user.
void sendToWindow (juce::Component& window, XEvent event, long mask)
{
    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    event.xany.window = (Window) window.getPeer()->getNativeHandle();
    XSendEvent (display, event.xany.window, True, mask, &event);
    XCloseDisplay (display);
}

void pressEscapeIn (juce::Component& window)
{
    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    XEvent event {};
    event.xkey.type = KeyPress;
    event.xkey.keycode = XKeysymToKeycode (display, XK_Escape);
    event.xkey.same_screen = True;
    XCloseDisplay (display);
    sendToWindow (window, event, KeyPressMask);
    event.xkey.type = KeyRelease;
    sendToWindow (window, event, KeyReleaseMask);
}

void pressLeftButtonIn (juce::Component& window, juce::Point<int> positionInWindow, bool down)
{
    XEvent event {};
    event.xbutton.type = down ? ButtonPress : ButtonRelease;
    event.xbutton.x = positionInWindow.x;
    event.xbutton.y = positionInWindow.y;
    event.xbutton.state = down ? 0 : Button1Mask;
    event.xbutton.button = Button1;
    event.xbutton.same_screen = True;
    sendToWindow (window, event, down ? ButtonPressMask : ButtonReleaseMask);
}

template <typename Type>
Type* findIn (juce::Component& parent)
{
    if (auto* found = dynamic_cast<Type*> (&parent))
        return found;
    for (auto* child : parent.getChildren())
        if (auto* found = findIn<Type> (*child))
            return found;
    return nullptr;
}

juce::Rectangle<int> userArea()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
}

TEST (StandaloneFilterWindow, PlacesItselfFromTheStoredPosition)
{
    const auto area = userArea();
    const int w = 800, h = 600;
    const auto centred = juce::Rectangle<int> (area.getCentreX() - w / 2, area.getCentreY() - h / 2, w, h);

    struct Case
    {
        const char* what;
        std::optional<int> x, y;
        int width, height;
        juce::Point<int> expected;
    };
    const Case cases[] = {
        { "nothing stored", {}, {}, w, h, centred.getPosition() },
        { "x of -100", -100, 50, w, h, centred.getPosition() },
        { "y of -100", 50, -100, w, h, centred.getPosition() },
        { "inside", 100, 120, w, h, { area.getX() + 100, area.getY() + 120 } },
        { "off the right and bottom", area.getRight() - 100, area.getBottom() - 50, w, h,
          { area.getRight() - w, area.getBottom() - h } },
        { "off the left and top", area.getX() - 300, area.getY() - 200, w, h, area.getPosition() },
        { "larger than the display", 400, 300, area.getWidth() + 200, area.getHeight() + 100, area.getPosition() },
    };

    for (const auto& c : cases)
    {
        juce::PropertySet settings;
        if (c.x)
            settings.setValue (keys::windowX, *c.x);
        if (c.y)
            settings.setValue (keys::windowY, *c.y);
        EXPECT_EQ (StandaloneFilterWindow::placeWindow (&settings, c.width, c.height).getPosition(), c.expected) << c.what;
    }

    EXPECT_EQ (StandaloneFilterWindow::placeWindow (nullptr, w, h), centred);
}

TEST (StandaloneFilterWindow, ShowsTheEditorAndStoresStateAndPosition)
{
    // A stored place where the whole window fits on this screen.
    const auto size = makeWindow (nullptr)->getBounds().getBottomRight() - makeWindow (nullptr)->getPosition();
    const juce::Point<int> offset (juce::jmin (150, juce::jmax (0, userArea().getWidth() - size.x) / 2),
                                   juce::jmin (90, juce::jmax (0, userArea().getHeight() - size.y) / 2));
    juce::PropertySet settings;
    settings.setValue (keys::windowX, userArea().getX() + offset.x);
    settings.setValue (keys::windowY, userArea().getY() + offset.y);
    {
        auto window = makeWindow (&settings);
        auto* content = window->getMainContentComponent();
        ASSERT_NE (content, nullptr);
        ASSERT_NE (content->getEditor(), nullptr);
        EXPECT_EQ (content->getBounds().getWidth(), content->getEditor()->getWidth());
        EXPECT_EQ (content->getHeight(), content->getEditor()->getHeight());   // no notice for an instrument
        EXPECT_FALSE (content->isNoticeShowing());
        EXPECT_EQ (window->getPosition(), userArea().getPosition() + offset);
        EXPECT_TRUE (window->isOnDesktop());

        window->closeButtonPressed();
        EXPECT_TRUE (settings.containsKey (keys::filterState));
        EXPECT_FALSE (settings.containsKey (keys::audioSetup));

        window->setTopLeftPosition (userArea().getPosition() + juce::Point<int> (210, 170));
    }
    EXPECT_EQ (settings.getIntValue (keys::windowX), userArea().getX() + 210);
    EXPECT_EQ (settings.getIntValue (keys::windowY), userArea().getY() + 170);
    EXPECT_TRUE (settings.containsKey (keys::audioSetup));
    EXPECT_TRUE (settings.containsKey (keys::shouldMuteInput));
}

TEST (StandaloneFilterWindow, ExitLeavesEveryKeyInTheFileOnDisk)
{
    const auto options = tessel::standaloneSettingsOptions();
    {
        juce::PropertiesFile settings (options);
        auto window = makeWindow (&settings);
        window->closeButtonPressed();
        window = nullptr;
        settings.saveIfNeeded();
    }

    juce::PropertiesFile reread (options);
    for (const auto* key : { keys::audioSetup, keys::shouldMuteInput, keys::filterState, keys::windowX, keys::windowY })
        EXPECT_TRUE (reread.containsKey (key)) << key;
    EXPECT_TRUE (reread.getFile().getFullPathName().endsWith ("/Tessel/Zentrova3/Zentrova3.settings"));
}

TEST (StandaloneFilterWindow, OpensWithItsWholeFrameInsideTheUserArea)
{
    const auto area = userArea();
    {
        // First start: centred, frame included.
        auto window = makeWindow (nullptr);
        ASSERT_TRUE (window->isResizable());
        const auto bounds = window->getBounds();
        EXPECT_LE (std::abs (bounds.getCentreX() - area.getCentreX()), 1) << bounds.toString();
        EXPECT_LE (std::abs (bounds.getCentreY() - area.getCentreY()), 1) << bounds.toString();
    }

    // Restored from a place next to the bottom right corner: pulled in with its frame.
    juce::PropertySet settings;
    settings.setValue (keys::windowX, area.getRight() - 10);
    settings.setValue (keys::windowY, area.getBottom() - 10);
    auto window = makeWindow (&settings);
    const auto bounds = window->getBounds();
    EXPECT_EQ (bounds.getRight(), juce::jmax (area.getRight(), area.getX() + bounds.getWidth())) << bounds.toString();
    EXPECT_EQ (bounds.getBottom(), juce::jmax (area.getBottom(), area.getY() + bounds.getHeight())) << bounds.toString();
}

TEST (StandaloneFilterWindow, GrowingPastTheScreenStopsAtTheUserAreaKeepingTheEditorsProportions)
{
    const auto area = userArea();
    auto window = makeWindow (nullptr);
    auto* editor = window->getMainContentComponent()->getEditor();
    ASSERT_NE (editor, nullptr);
    editor->setResizable (true, false);
    editor->setResizeLimits (200, 100, 8000, 4000);
    editor->getConstrainer()->setFixedAspectRatio (2.0);
    editor->setSize (400, 200);
    window->setResizable (true, false);
    window->setTopLeftPosition (area.getCentre() - juce::Point<int> (window->getWidth(), window->getHeight()) / 2);

    const auto start = window->getBounds();
    const auto border = window->getMainContentComponent()->computeBorder();

    struct Case
    {
        const char* what;
        juce::Rectangle<int> requested;
        bool top, left, bottom, right;
    };
    const Case cases[] = {
        { "bottom right corner", start.withSize (start.getWidth() + 4000, start.getHeight() + 2000), false, false, true, true },
        { "top left corner", start.withLeft (area.getX() - 4000).withTop (area.getY() - 2000), true, true, false, false },
        { "right edge", start.withRight (area.getRight() + 4000), false, false, false, true },
        { "bottom edge", start.withBottom (area.getBottom() + 3000), false, false, true, false },
    };

    for (const auto& c : cases)
    {
        window->setBounds (start);
        window->getConstrainer()->setBoundsForComponent (window.get(), c.requested, c.top, c.left, c.bottom, c.right);
        const auto now = window->getBounds();
        EXPECT_TRUE (area.contains (now)) << c.what << ": " << now.toString() << " in " << area.toString();
        EXPECT_GT (now.getWidth(), start.getWidth()) << c.what;
        const auto inner = border.subtractedFrom (now);
        EXPECT_NEAR ((double) inner.getWidth() / inner.getHeight(), 2.0, 0.02) << c.what;
        // The edges that were not dragged stay.
        EXPECT_EQ (c.left ? now.getRight() : now.getX(), c.left ? start.getRight() : start.getX()) << c.what;
        EXPECT_EQ (c.top ? now.getBottom() : now.getY(), c.top ? start.getBottom() : start.getY()) << c.what;
    }
}

TEST (StandaloneFilterWindow, DraggingAnEdgeKeepsTheOppositeEdgeAfterTheEditorConstrainsTheSize)
{
    auto window = makeWindow (nullptr);
    auto* editor = window->getMainContentComponent()->getEditor();
    ASSERT_NE (editor, nullptr);
    editor->setResizable (true, false);
    editor->setResizeLimits (200, 150, 4000, 3000);
    editor->getConstrainer()->setFixedAspectRatio (2.0);
    editor->setSize (600, 300);
    window->setResizable (true, false);

    const auto start = window->getBounds();
    const auto border = window->getMainContentComponent()->computeBorder();

    struct Case
    {
        const char* what;
        juce::Rectangle<int> requested;
        bool top, left, bottom, right;
    };
    const Case cases[] = {
        { "left edge", start.withLeft (start.getX() - 101), false, true, false, false },
        { "top edge", start.withTop (start.getY() - 53), true, false, false, false },
        { "right edge", start.withRight (start.getRight() + 77), false, false, false, true },
        { "bottom edge", start.withBottom (start.getBottom() + 41), false, false, true, false },
    };

    for (const auto& c : cases)
    {
        window->setBounds (start);
        window->getConstrainer()->setBoundsForComponent (window.get(), c.requested, c.top, c.left, c.bottom, c.right);
        const auto now = window->getBounds();
        const auto inner = border.subtractedFrom (now);
        EXPECT_NEAR ((double) inner.getWidth() / inner.getHeight(), 2.0, 0.02) << c.what;
        // The edge opposite the dragged one stays where it was.
        const auto [kept, was] = c.left ? std::pair (now.getRight(), start.getRight())
                               : c.top  ? std::pair (now.getBottom(), start.getBottom())
                               : c.right ? std::pair (now.getX(), start.getX())
                                         : std::pair (now.getY(), start.getY());
        EXPECT_EQ (kept, was) << c.what;
        EXPECT_NE (now.getWidth(), start.getWidth()) << c.what;
    }
}

TEST (StandaloneFilterWindow, OffersTheDevicePageThroughTheShell)
{
    auto window = makeWindow (nullptr);
    tessel::gui::StandaloneShell& shell = *window;
    auto page = shell.createAudioSettingsPage();
    ASSERT_NE (page, nullptr);
    EXPECT_NE (page->getMidiChannelBox(), nullptr);
}

TEST (StandaloneFilterWindow, AKeyClickedRightAfterTheSettingsDialogClosesWithEscapeSoundsWhileHeld)
{
    auto window = makeWindow (nullptr);
    window->setVisible (true);
    auto* device = dynamic_cast<tessel::test::FakeAudioIODevice*> (
        window->getStandaloneHolder()->getDeviceManager().getCurrentAudioDevice());
    ASSERT_NE (device, nullptr);
    auto* editor = window->getMainContentComponent()->getEditor();
    auto* header = findIn<Zen_PluginHeaderComponent> (*editor);
    auto* keyboard = findIn<Zen_KeyboardComponent> (*editor);
    ASSERT_TRUE (header != nullptr && keyboard != nullptr);
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return window->getPeer() != nullptr && keyboard->isShowing(); }));
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE (device->render (256));

    header->getSettingsButton().triggerClick();
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return header->getSettingsWindow() != nullptr && header->getSettingsWindow()->isShowing(); }));
    auto* dialog = header->getSettingsWindow();
    pressEscapeIn (*dialog);
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return ! dialog->isVisible(); }));

    // The press as the X server delivers it; the focus events of the window's activation
    // arrive while the key is held.
    const auto onKey = window->getLocalPoint (
        keyboard, keyboard->getRectangleForKey (60).getCentre().withY (0.8f * (float) keyboard->getHeight()).toInt());
    pressLeftButtonIn (*window, onKey, true);
    tessel::test::pumpFor (300);

    EXPECT_TRUE (keyboard->isNoteDrawnDown (60));
    float loudest = 0.0f;
    for (int i = 0; i < 4; ++i)
    {
        ASSERT_TRUE (device->render (256));
        loudest = juce::jmax (loudest, device->getOutputs().getMagnitude (0, 256));
    }
    EXPECT_GT (loudest, 0.001f) << "the held key is silent";

    // Letting go ends the note.
    pressLeftButtonIn (*window, onKey, false);
    ASSERT_TRUE (tessel::test::pumpUntil ([&] {
        device->render (256);
        return ! keyboard->isNoteDrawnDown (60);
    }));
}
}

// Later test files of the same build unit use the framework's KeyPress.
#undef KeyPress
#undef KeyRelease
