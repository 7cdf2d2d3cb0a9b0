// The plug-in's editor in a real host on a desktop without a window manager: Ardour 7
// (Debian's `ardour`) opens a session of four tracks playing the built plug-in, the first
// one's editor shown, on a virtual screen whose window manager the musician stopped for a
// bare session. openbox, quitting, leaves its window named on the root window, and that
// window is gone. Ardour, as every GTK program, ends at an X error it did not expect from any
// connection of its process, the plug-in's ones included.
//
// After typing into the editor's browser, the musician clicks Ardour's main window: Ardour
// goes on and has its keys back (it hears its shortcut for its locations window); without a
// window manager nothing else would give them back.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <utility>

// Last: the X11 headers define macros that other headers must not see.
#include "tests/plugin/ArdourDesktop.h"
#include "tests/plugin/EmbeddedEditorPerson.h"

namespace
{
namespace daw = tessel::test::ardour;
namespace design = tessel::test::editorDesign;
using tessel::test::ChildProcess;

// The largest top-level window of the process that is mapped, besides the one given: Ardour's
// main window (its editor or its mixer).
Window mainWindowOf (Display* display, long pid, Window besides)
{
    Window found = 0;
    int largest = 0;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
        return 0;
    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes {};
        if (children[i] != besides && tessel::testkit::windowProcess (display, children[i]) == pid
            && XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable
            && attributes.width * attributes.height > largest)
        {
            largest = attributes.width * attributes.height;
            found = children[i];
        }
    }
    if (children != nullptr)
        XFree (children);
    return found;
}

// The top-level window shown at a point of the screen.
Window topLevelAt (Display* display, juce::Point<int> point)
{
    int x = 0, y = 0;
    Window top = 0;
    const auto root = DefaultRootWindow (display);
    return XTranslateCoordinates (display, root, root, point.x, point.y, &x, &y, &top) != 0 ? top : 0;
}

// A point of the screen where the window is the top-level window shown, in the middle of the
// strip left of the other window (where Ardour lists its tracks), else of the strip above it.
std::optional<juce::Point<int>> pointOnlyOn (tessel::test::WatchedDisplay& display, Window window, Window other)
{
    const auto bounds = display.boundsOf (window), covered = display.boundsOf (other);
    const auto left = bounds.withRight (std::min (bounds.getRight(), covered.getX())).reduced (20);
    const auto above = bounds.withBottom (std::min (bounds.getBottom(), covered.getY())).reduced (20);
    for (const auto& strip : { left, above })
    {
        if (strip.isEmpty())
            continue;
        for (const auto fraction : { 0.5f, 0.4f, 0.6f, 0.3f, 0.7f })
        {
            const auto point = strip.getRelativePoint (0.5f, fraction);
            if (topLevelAt (display.get(), point) == window)
                return point;
        }
    }
    return std::nullopt;
}
}

TEST (ArdourOnABareDesktop, AClickOnArdourAfterTypingInTheBrowserGivesArdourItsKeys)
{
    ASSERT_TRUE (daw::isInstalled()) << "Ardour 7 is not installed (scripts/setup --tests installs it)";
    ASSERT_TRUE (juce::File ("/usr/bin/openbox").existsAsFile()) << "openbox is not installed (scripts/setup --tests installs it)";
    daw::Home home;
    const auto installed = home.installPlugin();
    ASSERT_TRUE (installed.isEmpty()) << installed;
    const auto sessionFolder = home.root.getChildFile ("sessions/four");
    const auto made = home.makeSession (sessionFolder, 4);
    ASSERT_TRUE (made.isEmpty()) << made;

    tessel::test::SmallScreen screen (1920, 1080, home.log ("xvfb"));
    ASSERT_FALSE (screen.getName().empty()) << home.log ("xvfb").loadFileAsString();
    // Held open for the whole test: the server keeps what openbox left.
    tessel::test::WatchedDisplay display (screen.getName().c_str());
    ASSERT_NE (display.get(), nullptr);

    ChildProcess::Options gui;
    gui.environment = home.environment;
    gui.environment.emplace_back ("DISPLAY", screen.getName());
    {
        ChildProcess windowManager ({ "openbox", "--sm-disable" }, home.log ("openbox"), gui);
        ASSERT_TRUE (tessel::test::waitForWindowManager (screen.getName(), windowManager)) << home.log ("openbox").loadFileAsString();
        ASSERT_TRUE (tessel::test::quitWindowManager (display.get(), windowManager)) << "openbox did not quit";
    }

    // No announcements (no network), no splash screen.
    ChildProcess ardour ({ "ardour", "-a", "-n", sessionFolder.getFullPathName().toStdString() }, home.log ("ardour"), gui);
    const auto title = daw::Home::pluginWindowTitle();
    const auto window = display.waitForMappedWindow (title.toRawUTF8(), ardour.processId(), &ardour, daw::patienceMs);
    ASSERT_NE (window, 0u) << "Ardour showed no window \"" << title << "\":\n" << home.log ("ardour").loadFileAsString();
    // The plug-in's own window, in the window Ardour embeds it in (mapped before it: a click
    // there is Ardour's).
    Window editor = 0;
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) daw::patienceMs;
    while ((editor = tessel::test::mappedWindowBelow (display.get(), window, 2)) == 0 && juce::Time::getMillisecondCounter() < deadline
           && ardour.isRunning())
        juce::Thread::sleep (20);
    ASSERT_NE (editor, 0u) << "the plug-in showed no editor in Ardour's window:\n" << home.log ("ardour").loadFileAsString();

    // The musician searches the browser.
    const tessel::test::EmbeddedEditorPerson person (display.get());
    ASSERT_TRUE (person.clickInEditor (editor, design::browseButton));
    ASSERT_TRUE (person.clickInEditor (editor, design::searchField));
    person.typeOver ("acid");
    const auto clipboard = XCreateSimpleWindow (display.get(), DefaultRootWindow (display.get()), 0, 0, 1, 1, 0, 0, 0);
    ASSERT_EQ (person.copiedText (clipboard), "acid");

    // A click on Ardour's main window, then its shortcut for its locations window.
    const auto mainWindow = mainWindowOf (display.get(), ardour.processId(), window);
    ASSERT_NE (mainWindow, 0u) << "Ardour shows no main window";
    const auto point = pointOnlyOn (display, mainWindow, window);
    ASSERT_TRUE (point.has_value()) << "the plug-in's window covers Ardour's";
    person.clickAt (DefaultRootWindow (display.get()), *point);
    ASSERT_TRUE (person.focusLeaves (editor)) << "the plug-in kept the keys";
    const auto alt = XKeysymToKeycode (display.get(), XK_Alt_L), l = XKeysymToKeycode (display.get(), XK_l);
    for (const auto& [code, press] : { std::pair { alt, True }, { l, True }, { l, False }, { alt, False } })
        XTestFakeKeyEvent (display.get(), code, press, CurrentTime);
    XFlush (display.get());
    EXPECT_NE (display.waitForMappedWindow ("Locations", ardour.processId(), &ardour, daw::patienceMs), 0u)
        << (ardour.isRunning() ? "Ardour did not hear its keys" : "Ardour ended:\n" + home.log ("ardour").loadFileAsString());

    ardour.signal (SIGTERM);
    EXPECT_TRUE (ardour.waitForExit (daw::patienceMs).has_value()) << "Ardour did not quit";
}
