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
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Last: the X11 headers define macros that other headers must not see.
#include "tests/plugin/ArdourDesktop.h"
#include "tests/plugin/EmbeddedEditorPerson.h"

namespace
{
namespace daw = tessel::test::ardour;
namespace design = tessel::test::editorDesign;
using tessel::test::ChildProcess;

// The largest top-level window of the process that is mapped, besides those given: Ardour's
// main window (its editor or its mixer). Under a window manager, a top-level window lies in
// the manager's frame.
Window mainWindowOf (Display* display, long pid, const std::vector<Window>& besides)
{
    Window found = 0;
    int largest = 0;
    const auto consider = [&] (Window window)
    {
        XWindowAttributes attributes {};
        if (std::find (besides.begin(), besides.end(), window) == besides.end() && tessel::testkit::windowProcess (display, window) == pid
            && XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable
            && attributes.width * attributes.height > largest)
        {
            largest = attributes.width * attributes.height;
            found = window;
        }
    };
    const auto children = [display] (Window parent)
    {
        std::vector<Window> list;
        Window root = 0, grandparent = 0, *windows = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, parent, &root, &grandparent, &windows, &count) != 0)
        {
            list.assign (windows, windows + count);
            if (windows != nullptr)
                XFree (windows);
        }
        return list;
    };
    for (const auto top : children (DefaultRootWindow (display)))
    {
        consider (top);
        for (const auto client : children (top))
            consider (client);
    }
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
    const auto mainWindow = mainWindowOf (display.get(), ardour.processId(), { window });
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

namespace
{
// Waits until the condition holds, or Ardour ended, or the patience ran out.
bool waitWhileRunning (ChildProcess& ardour, const std::function<bool()>& condition)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) daw::patienceMs;
    while (! condition())
    {
        if (! ardour.isRunning() || juce::Time::getMillisecondCounter() >= deadline)
            return false;
        juce::Thread::sleep (20);
    }
    return true;
}

bool isViewable (Display* display, Window window)
{
    XWindowAttributes attributes {};
    return XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

// The musician's window manager: openbox, started on the screen, waited for until it
// manages it.
std::unique_ptr<ChildProcess> startOpenbox (daw::Home& home, const ChildProcess::Options& gui, const std::string& screen, int time)
{
    auto windowManager = std::make_unique<ChildProcess> (std::vector<std::string> { "openbox", "--sm-disable" },
                                                         home.log ("openbox-" + juce::String (time)), gui);
    if (! tessel::test::waitForWindowManager (screen, *windowManager))
        return nullptr;
    return windowManager;
}
}

// A session of four tracks on a desktop whose window manager the musician stops and starts
// again: three tracks' editors open, taken one after the other. For each, openbox quits (taking
// down the frames it had put around Ardour's windows), the editor is moved while nothing
// manages the screen, its browser searched with clicks on Ardour's window and its transport
// key between; openbox comes back, puts its frames around the windows again, and the
// musician closes the editor's window through it: Ardour hides the window, the editor still
// in it, and openbox takes down that window's frame. The plug-in hears of every frame going
// while it goes, and asks about the host's windows then; Ardour, which ends at any X error
// of its process, goes on: at the end it still hears its shortcut for its locations window.
TEST (ArdourOnABareDesktop, ArdourGoesOnWhenItsPluginWindowsAreClosedThroughAWindowManagerBack)
{
    ASSERT_TRUE (daw::isInstalled()) << "Ardour 7 is not installed (scripts/setup --tests installs it)";
    ASSERT_TRUE (juce::File ("/usr/bin/openbox").existsAsFile()) << "openbox is not installed (scripts/setup --tests installs it)";
    constexpr int editors = 3;
    daw::Home home;
    const auto installed = home.installPlugin();
    ASSERT_TRUE (installed.isEmpty()) << installed;
    const auto sessionFolder = home.root.getChildFile ("sessions/four");
    const auto made = home.makeSession (sessionFolder, 4, editors);
    ASSERT_TRUE (made.isEmpty()) << made;

    tessel::test::SmallScreen screen (1920, 1080, home.log ("xvfb"));
    ASSERT_FALSE (screen.getName().empty()) << home.log ("xvfb").loadFileAsString();
    tessel::test::WatchedDisplay display (screen.getName().c_str());
    ASSERT_NE (display.get(), nullptr);
    auto* x = display.get();
    const auto root = DefaultRootWindow (x);

    ChildProcess::Options gui;
    gui.environment = home.environment;
    gui.environment.emplace_back ("DISPLAY", screen.getName());
    int windowManagerTimes = 0;
    auto windowManager = startOpenbox (home, gui, screen.getName(), windowManagerTimes++);
    ASSERT_NE (windowManager, nullptr) << home.log ("openbox-0").loadFileAsString();

    ChildProcess ardour ({ "ardour", "-a", "-n", sessionFolder.getFullPathName().toStdString() }, home.log ("ardour"), gui);
    const auto ended = [&] { return "Ardour ended:\n" + home.log ("ardour").loadFileAsString(); };
    Window windows[editors] = {}, views[editors] = {};
    for (int i = 0; i < editors; ++i)
    {
        const auto title = daw::Home::pluginWindowTitle (i + 1);
        windows[i] = display.waitForMappedWindow (title.toRawUTF8(), ardour.processId(), &ardour, daw::patienceMs);
        ASSERT_NE (windows[i], 0u) << "Ardour showed no window \"" << title << "\":\n" << home.log ("ardour").loadFileAsString();
        ASSERT_TRUE (waitWhileRunning (ardour, [&] { return (views[i] = tessel::test::mappedWindowBelow (x, windows[i], 2)) != 0; }))
            << "the plug-in showed no editor in Ardour's window " << i;
    }
    const auto mainWindow = mainWindowOf (x, ardour.processId(), { std::begin (windows), std::end (windows) });
    ASSERT_NE (mainWindow, 0u) << "Ardour shows no main window";
    const tessel::test::EmbeddedEditorPerson person (x);
    const auto framed = [&] (int from)
    {
        for (int i = from; i < editors; ++i)
            if (tessel::test::parentOf (x, windows[i]) == root)
                return false;
        return tessel::test::parentOf (x, mainWindow) != root;
    };
    ASSERT_TRUE (waitWhileRunning (ardour, [&] { return framed (0); })) << ended();

    const auto closeWindow = XInternAtom (x, "_NET_CLOSE_WINDOW", False);
    for (int i = 0; i < editors; ++i)
    {
        SCOPED_TRACE (i);
        ASSERT_TRUE (tessel::test::quitWindowManager (x, *windowManager)) << "openbox did not quit";

        // This editor over Ardour's main window, the others out of its way (below it).
        for (int other = i + 1; other < editors; ++other)
            XMoveWindow (x, windows[other], 400, 1000);
        XMoveWindow (x, windows[i], 400, 120);
        XRaiseWindow (x, windows[i]);
        ASSERT_TRUE (person.clickInEditor (views[i], design::browseButton)) << (ardour.isRunning() ? "" : ended());
        const auto mixer = pointOnlyOn (display, mainWindow, windows[i]);
        ASSERT_TRUE (mixer.has_value()) << "the plug-in's window covers Ardour's";
        person.clickAt (root, *mixer);
        person.type (" ");
        for (const auto& [left, top] : { std::pair { 460, 160 }, { 420, 140 } })
        {
            XMoveWindow (x, windows[i], left, top);
            ASSERT_TRUE (person.clickInEditor (views[i], design::searchField)) << (ardour.isRunning() ? "" : ended());
            person.typeOver ("acid");
            const auto onArdour = pointOnlyOn (display, mainWindow, windows[i]);
            ASSERT_TRUE (onArdour.has_value()) << "the plug-in's window covers Ardour's";
            person.clickAt (root, *onArdour);
            person.type (" ");
        }

        windowManager = startOpenbox (home, gui, screen.getName(), windowManagerTimes++);
        ASSERT_NE (windowManager, nullptr) << "openbox did not come back";
        ASSERT_TRUE (waitWhileRunning (ardour, [&] { return framed (i); })) << ended();

        // The musician closes the editor's window through openbox: Ardour hides it and openbox
        // takes its frame down.
        XEvent close {};
        close.xclient.type = ClientMessage;
        close.xclient.window = windows[i];
        close.xclient.message_type = closeWindow;
        close.xclient.format = 32;
        close.xclient.data.l[0] = CurrentTime;
        close.xclient.data.l[1] = 2;   // from the musician
        XSendEvent (x, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &close);
        XFlush (x);
        ASSERT_TRUE (waitWhileRunning (ardour, [&] { return ! isViewable (x, windows[i]) && tessel::test::parentOf (x, windows[i]) == root; }))
            << ended();
    }

    // A click on Ardour's main window, then its shortcut for its locations window.
    const auto point = pointOnlyOn (display, mainWindow, mainWindow);
    person.clickAt (root, point.value_or (display.boundsOf (mainWindow).getCentre()));
    // openbox gives it the keys for the click when its turn comes.
    ASSERT_TRUE (person.focusIsIn (mainWindow)) << (ardour.isRunning() ? "Ardour's main window did not get the keys" : ended());
    const auto alt = XKeysymToKeycode (x, XK_Alt_L), l = XKeysymToKeycode (x, XK_l);
    for (const auto& [code, press] : { std::pair { alt, True }, { l, True }, { l, False }, { alt, False } })
        XTestFakeKeyEvent (x, code, press, CurrentTime);
    XFlush (x);
    EXPECT_NE (display.waitForMappedWindow ("Locations", ardour.processId(), &ardour, daw::patienceMs), 0u)
        << (ardour.isRunning() ? "Ardour did not hear its keys" : ended());

    ardour.signal (SIGTERM);
    EXPECT_TRUE (ardour.waitForExit (daw::patienceMs).has_value()) << "Ardour did not quit";
}
