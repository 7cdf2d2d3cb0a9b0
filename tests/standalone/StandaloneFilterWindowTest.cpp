// The main window: where it opens, what it stores, and how it resizes around the editor.
// Runs under Xvfb; the expected places follow the screen the tests run on.

#include "editor/frontpanel/Zen_KeyboardComponent.h"
#include "editor/header/Zen_PluginHeaderComponent.h"
#include "model/settings/SettingsIds.h"
#include "processor/plugin/Zentrova3AudioProcessor.h"
#include "standalone/AudioMidiSettingsWindow.h"
#include "standalone/StandaloneFilterWindow.h"
#include "standalone/StandaloneSettings.h"
#include "testkit/FakeAudioDevice.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <iostream>

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace
{
using tessel::StandaloneFilterWindow;
namespace keys = tessel::standalonekeys;

tessel::StandalonePluginHolder::DeviceTypesHook windowFakeDevices()
{
    return [] (juce::AudioDeviceManager& manager)
    {
        tessel::test::FakeDeviceOptions options;
        options.outputNames = { "Fake Output", "Other Output" };
        manager.addAudioDeviceType (std::make_unique<tessel::test::FakeAudioIODeviceType> (options));
    };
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

void giveFocusAsAWindowManager (juce::Component& window)
{
    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    XSetInputFocus (display, (Window) window.getPeer()->getNativeHandle(), RevertToParent, CurrentTime);
    XSync (display, False);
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

// Moves the pointer with the left button held, as a drag does.
void dragLeftButtonIn (juce::Component& window, juce::Point<int> positionInWindow)
{
    XEvent event {};
    event.xmotion.type = MotionNotify;
    event.xmotion.x = positionInWindow.x;
    event.xmotion.y = positionInWindow.y;
    event.xmotion.state = Button1Mask;
    event.xmotion.same_screen = True;
    sendToWindow (window, event, PointerMotionMask);
}

// While it lives, the test process counts as the standalone program: the framework's
// application factory is set, as the program's entry point sets it (the instrument then
// plays only the active MIDI channel).
struct AsTheProgram
{
    AsTheProgram() { juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; }; }
    ~AsTheProgram() { juce::JUCEApplicationBase::createInstance = nullptr; }
};

// The program's window on the screen with the editor, its header, its keyboard and the fake
// device it plays on, as a user finds it.
struct ShownWindow
{
    explicit ShownWindow (juce::PropertySet* settings = nullptr) : window (makeWindow (settings))
    {
        window->setVisible (true);
        editor = window->getMainContentComponent()->getEditor();
        header = findIn<Zen_PluginHeaderComponent> (*editor);
        keyboard = findIn<Zen_KeyboardComponent> (*editor);
        device = dynamic_cast<tessel::test::FakeAudioIODevice*> (
            window->getStandaloneHolder()->getDeviceManager().getCurrentAudioDevice());
        shown = header != nullptr && keyboard != nullptr && device != nullptr
                && tessel::test::pumpUntil ([&] { return window->getPeer() != nullptr && keyboard->isShowing(); });
    }

    // Opens the settings dialog with the header's gear and returns its audio and MIDI page.
    //
    // The framework asks for the focus only for a window the server has mapped already, and
    // with the time of the last input it saw, which the server ignores when it is older
    // than the last focus change: on a loaded machine a dialog can show without the focus.
    // A window manager gives a window it maps the focus; here the test does.
    //
    // The dialog is ready for a key once the framework has told its focus listeners (the
    // main window among them) that the focus is in it: it tells them on a later message,
    // and a dialog closed before then would be a focus change that nobody heard of.
    tessel::gui::AudioMidiSettingsWindow* openSettings()
    {
        struct FocusHeard : juce::FocusChangeListener
        {
            FocusHeard() { juce::Desktop::getInstance().addFocusChangeListener (this); }
            ~FocusHeard() override { juce::Desktop::getInstance().removeFocusChangeListener (this); }
            void globalFocusChanged (juce::Component* c) override { topLevel = c != nullptr ? c->getTopLevelComponent() : nullptr; }
            juce::Component* topLevel = nullptr;
        } heard;

        header->getSettingsButton().triggerClick();
        auto lastAsked = juce::Time::getMillisecondCounter();
        if (! tessel::test::pumpUntil ([&]
            {
                auto* dialog = header->getSettingsWindow();
                if (dialog == nullptr || ! dialog->isShowing() || dialog->getPeer() == nullptr)
                    return false;
                if (dialog->getPeer()->isFocused() && heard.topLevel == dialog)
                    return true;
                if (! dialog->getPeer()->isFocused() && juce::Time::getMillisecondCounter() - lastAsked > 500)
                {
                    giveFocusAsAWindowManager (*dialog);
                    lastAsked = juce::Time::getMillisecondCounter();
                }
                return false;
            }))
            return nullptr;
        return findIn<tessel::gui::AudioMidiSettingsWindow> (*header->getSettingsWindow());
    }

    // Closes the dialog with Esc and waits until the window has the focus back.
    //
    // Without a window manager the program asks for the focus back itself; the X server
    // can ignore that request on a loaded machine (see openSettings), and a window manager
    // would give it, so after a while the test does what a window manager would.
    bool closeSettingsWithEscape()
    {
        auto* dialog = header->getSettingsWindow();
        pressEscapeIn (*dialog);
        if (! tessel::test::pumpUntil ([&] { return ! dialog->isVisible(); }))
            return false;
        if (tessel::test::pumpUntil ([&] { return window->getPeer()->isFocused(); }, 3000))
            return true;
        std::cerr << "the window did not take the focus back by itself: given it as a window manager would\n";
        giveFocusAsAWindowManager (*window);
        return tessel::test::pumpUntil ([&] { return window->getPeer()->isFocused(); });
    }

    juce::Point<int> pointOnKey (int note) const
    {
        return window->getLocalPoint (keyboard, keyboard->getRectangleForKey (note).getCentre().withY (0.8f * (float) keyboard->getHeight()).toInt());
    }

    // The loudest output sample over a few blocks.
    float render (int blocks = 4)
    {
        float loudest = 0.0f;
        for (int i = 0; i < blocks; ++i)
            if (device->render (256))
                loudest = juce::jmax (loudest, device->getOutputs().getMagnitude (0, 256));
        return loudest;
    }

    AsTheProgram program;
    std::unique_ptr<StandaloneFilterWindow> window;
    juce::AudioProcessorEditor* editor = nullptr;
    Zen_PluginHeaderComponent* header = nullptr;
    Zen_KeyboardComponent* keyboard = nullptr;
    tessel::test::FakeAudioIODevice* device = nullptr;
    bool shown = false;
};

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

TEST (StandaloneFilterWindow, AKeyClickedAfterTheSettingsDialogClosesWithEscapeTakesTheFocusAndSoundsWhileHeld)
{
    ShownWindow shown;
    ASSERT_TRUE (shown.shown);
    shown.render (8);

    ASSERT_NE (shown.openSettings(), nullptr);
    // The program's window gets the focus back, as a window manager would give it (the
    // tests run without one).
    ASSERT_TRUE (shown.closeSettingsWithEscape()) << "the window did not get the focus back";

    // The first press, as the X server delivers it, plays the key and gives the keyboard
    // the keyboard focus for the computer keys.
    const auto onKey = shown.pointOnKey (60);
    pressLeftButtonIn (*shown.window, onKey, true);
    EXPECT_TRUE (tessel::test::pumpUntil ([&] { return shown.keyboard->isNoteDrawnDown (60) && shown.keyboard->hasKeyboardFocus (false); }))
        << "drawn down " << shown.keyboard->isNoteDrawnDown (60) << ", focused " << shown.keyboard->hasKeyboardFocus (false);
    EXPECT_GT (shown.render(), 0.001f) << "the held key is silent";

    // Letting go ends the note.
    pressLeftButtonIn (*shown.window, onKey, false);
    ASSERT_TRUE (tessel::test::pumpUntil ([&] {
        shown.device->render (256);
        return ! shown.keyboard->isNoteDrawnDown (60);
    }));
}

TEST (StandaloneFilterWindow, TheOnScreenKeyboardSoundsOnEveryActiveMidiChannel)
{
    ShownWindow shown;
    ASSERT_TRUE (shown.shown);
    shown.render (8);
    const auto onKey = shown.pointOnKey (60);

    // Chosen on the settings page as a musician does, then the key clicked.
    for (const auto* channel : { "2", "16", "ALL" })
    {
        auto* page = shown.openSettings();
        ASSERT_NE (page, nullptr) << channel;
        auto box = page->getMidiChannelBox();
        ASSERT_NE (box, nullptr);
        int id = 0;
        for (int i = 0; i < box->getNumItems(); ++i)
            if (box->getItemText (i) == channel)
                id = box->getItemId (i);
        box->setSelectedId (id, juce::sendNotificationSync);
        ASSERT_TRUE (shown.closeSettingsWithEscape()) << channel;

        pressLeftButtonIn (*shown.window, onKey, true);
        ASSERT_TRUE (tessel::test::pumpUntil ([&] { return shown.keyboard->isNoteDrawnDown (60); })) << channel;
        EXPECT_GT (shown.render(), 0.001f) << "channel " << channel << ": the held key is silent";
        pressLeftButtonIn (*shown.window, onKey, false);
        ASSERT_TRUE (tessel::test::pumpUntil ([&] {
            shown.device->render (256);
            return ! shown.keyboard->isNoteDrawnDown (60);
        })) << channel;
    }

    // A key held while the channel changes is let go, not left hanging on the old channel.
    auto& userSettings = *dynamic_cast<Zentrova3AudioProcessor&> (*shown.window->getStandaloneHolder()->getProcessor()).userSettings;
    pressLeftButtonIn (*shown.window, onKey, true);
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return shown.keyboard->isNoteDrawnDown (60); }));
    userSettings.setProperty (tessel::settings::ids::activeMidiChannel, 5, nullptr);
    EXPECT_TRUE (tessel::test::pumpUntil ([&] {
        shown.device->render (256);
        return ! shown.keyboard->isNoteDrawnDown (60);
    }));
    pressLeftButtonIn (*shown.window, onKey, false);
    EXPECT_TRUE (tessel::test::pumpUntil ([&] { return ! shown.keyboard->isMouseButtonDown(); }));
}

TEST (StandaloneFilterWindow, TheEditorsResizeCornerDraggedPastTheScreenStopsAtTheUserArea)
{
    tessel::test::isolateHome();   // the editor at its first size
    ShownWindow shown;
    ASSERT_TRUE (shown.shown);
    auto* corner = findIn<juce::ResizableCornerComponent> (*shown.editor);
    ASSERT_NE (corner, nullptr);

    // Near the right edge, with a little room to grow; on a screen that the window's first
    // size nearly fills, the window is made smaller first.
    const auto area = userArea();
    if (shown.window->getWidth() > area.getWidth() - 80 || shown.window->getHeight() > area.getHeight() - 80)
    {
        const auto scale = std::min ((area.getWidth() - 80.0) / shown.window->getWidth(),
                                     (area.getHeight() - 80.0) / shown.window->getHeight());
        shown.window->setSize (juce::roundToInt (shown.window->getWidth() * scale),
                               juce::roundToInt (shown.window->getHeight() * scale));
    }
    shown.window->setTopLeftPosition (area.getRight() - shown.window->getWidth() - 40, area.getY() + 10);
    const auto start = shown.window->getBounds();
    ASSERT_TRUE (area.contains (start)) << start.toString();

    // The corner dragged far beyond the screen's bottom-right corner, as X delivers it.
    const auto grip = shown.window->getLocalPoint (corner, corner->getLocalBounds().getCentre());
    pressLeftButtonIn (*shown.window, grip, true);
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return corner->isMouseButtonDown(); }));
    dragLeftButtonIn (*shown.window, grip + juce::Point<int> (3000, 2000));
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return shown.window->getWidth() > start.getWidth(); }));
    pressLeftButtonIn (*shown.window, grip + juce::Point<int> (3000, 2000), false);
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return ! corner->isMouseButtonDown(); }));

    const auto now = shown.window->getBounds();
    EXPECT_TRUE (area.contains (now)) << now.toString() << " in " << area.toString();
    EXPECT_EQ (now.getPosition(), start.getPosition());
    const auto inner = shown.window->getMainContentComponent()->computeBorder().subtractedFrom (now);
    EXPECT_NEAR ((double) inner.getWidth() / inner.getHeight(), 1560.0 / 787.0, 0.01);
    EXPECT_EQ (shown.editor->getWidth(), inner.getWidth());
}

TEST (StandaloneFilterWindow, ADeviceChosenOnAFullDiskShowsAnAlertAndKeepsThePreviousFile)
{
    tessel::test::isolateHome();
    tessel::StandaloneSettingsFile settings;
    settings.onWriteFailure = [] (const juce::File& file) { tessel::alertSettingsNotSaved (file); };
    settings.setValue (keys::windowX, 123);
    ASSERT_TRUE (settings.savePending());
    const auto before = settings.getFile().loadFileAsString();

    ShownWindow shown (&settings);
    ASSERT_TRUE (shown.shown);
    auto* page = shown.openSettings();
    ASSERT_NE (page, nullptr);
    auto* outputs = page->getDeviceSelector().getDevicePanel()->getOutputDeviceBox();
    ASSERT_NE (outputs, nullptr);

    // The disk is full when the musician picks the other output.
    const tessel::test::FileSizeLimit fullDisk (64);
    outputs->setSelectedId (2, juce::sendNotificationSync);
    ASSERT_EQ (shown.window->getStandaloneHolder()->getDeviceManager().getCurrentAudioDevice()->getName(), "Other Output");

    // The choice is kept at once; the write a moment later fails and says so.
    const auto findAlert = []() -> juce::AlertWindow*
    {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
                return alert;
        return nullptr;
    };
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return findAlert() != nullptr; })) << "no alert";
    EXPECT_EQ (findAlert()->getName(), "WARNING");
    EXPECT_EQ (settings.getFile().loadFileAsString(), before);
    EXPECT_TRUE (settings.hasPendingChanges());
    delete findAlert();
}
}

// Later test files of the same build unit use the framework's KeyPress.
#undef KeyPress
#undef KeyRelease
