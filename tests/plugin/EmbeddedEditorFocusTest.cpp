// Who gets the keys when a host opens and closes the editors of several instances in
// windows of its own, and when the musician clicks the host's own window. Each test runs in
// a process of its own on an X server of its own (Xvfb), once without a window manager and
// once under openbox, a small desktop window manager that focuses a window when it maps,
// falls back to another when the focused one closes, and focuses the window clicked. The
// click on the host's window also runs on a screen whose window manager quit: openbox
// leaves its window named on the root window, and that window is gone.
//
// A window manager reacts to a window mapped or closed when its turn comes: on a loaded
// machine that is after the musician's click into the editor. The tests make that late
// focus change themselves, right after the plug-in took the focus for the click, as such a
// window manager does (the focus to the host's window that holds the editor): the keys typed
// next must reach the clicked field.

#include "tests/support/FactoryData.h"
#include "tests/support/SharedHomePrograms.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

// Last: the X11 headers define macros that other headers must not see.
#include "tests/plugin/EmbeddingHost.h"
#include "tests/plugin/EmbeddedEditorPerson.h"
#include "tests/support/VirtualDisplays.h"

namespace
{
namespace design = tessel::test::editorDesign;
using tessel::test::EmbeddedEditorPerson;
using tessel::test::EmbeddingHost;

// The window manager's late focus change: to the host's window that holds the editor.
void windowManagerFocusesLate (Display* display, Window hostWindow)
{
    XSetInputFocus (display, hostWindow, RevertToPointerRoot, CurrentTime);
    XSync (display, False);
}

// The host's X error handler, which is the process's. A GTK host's ends the host at any error
// that reaches it, from whichever connection of the process; this one notes those of the
// plug-in's connections (every one but the host's own).
struct HostErrorHandler
{
    explicit HostErrorHandler (Display* host)
    {
        hostDisplay = host;
        errors().clear();
        previous = XSetErrorHandler (note);
    }

    ~HostErrorHandler() { XSetErrorHandler (previous); }

    static std::vector<std::string>& errors()
    {
        static std::vector<std::string> heard;
        return heard;
    }

private:
    static int note (Display* display, XErrorEvent* error)
    {
        if (display != hostDisplay)
            errors().push_back ("error " + std::to_string (error->error_code) + " for request " + std::to_string (error->request_code));
        return 0;
    }

    static inline Display* hostDisplay = nullptr;
    XErrorHandler previous = nullptr;
};

// Opens the instance's editor and waits for its view's window.
Window openEditor (EmbeddingHost& host, int instance, juce::Point<int> at)
{
    Window view = 0;
    if (host.open (instance, at))
        tessel::test::pumpUntil ([&] { return (view = host.viewWindow (instance)) != 0; });
    return view;
}

// Lets the mouse button go when the test ends, after the host has gone, on a connection of
// its own: a test that leaves it down would spoil the clicks of the next on the same screen.
struct ButtonLetGoAtTheEnd
{
    ~ButtonLetGoAtTheEnd()
    {
        if (auto* display = XOpenDisplay (nullptr))
        {
            XTestFakeButtonEvent (display, 1, False, CurrentTime);
            XCloseDisplay (display);
        }
    }
};

enum class Desktop
{
    bare,
    windowManager,
    windowManagerQuit
};

// Runs one of the tests below on a fresh X server, with or without a window manager;
// the test's output when it failed.
std::optional<juce::String> runOnOwnScreen (const std::string& test, Desktop desktop)
{
    const auto logs = tessel::test::isolatedRoot().getChildFile ("embedded-focus").getNonexistentChildFile (test, "");
    if (! logs.createDirectory().wasOk())
        return "no log folder";
    // Wide enough for two editors side by side.
    tessel::test::SmallScreen screen (3400, 1080, logs.getChildFile ("xvfb.log"));
    if (screen.getName().empty())
        return "no X server: " + logs.getChildFile ("xvfb.log").loadFileAsString();

    tessel::test::ChildProcess::Options options;
    options.environment.emplace_back ("DISPLAY", screen.getName());
    std::unique_ptr<tessel::test::ChildProcess> windowManager;
    // Keeps the server from resetting (and forgetting the root window's names) when the
    // window manager quits.
    std::unique_ptr<Display, int (*) (Display*)> held (nullptr, XCloseDisplay);
    if (desktop != Desktop::bare)
    {
        windowManager = std::make_unique<tessel::test::ChildProcess> (std::vector<std::string> { "openbox", "--sm-disable" },
                                                                      logs.getChildFile ("openbox.log"), options);
        if (! tessel::test::waitForWindowManager (screen.getName(), *windowManager))
            return "the window manager did not start: " + logs.getChildFile ("openbox.log").loadFileAsString();
    }
    if (desktop == Desktop::windowManagerQuit)
    {
        held.reset (XOpenDisplay (screen.getName().c_str()));
        if (held == nullptr || ! tessel::test::quitWindowManager (held.get(), *windowManager))
            return "the window manager did not quit";
    }

    const auto log = logs.getChildFile ("test.log");
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString();
    tessel::test::ChildProcess child ({ self, "--gtest_also_run_disabled_tests", "--gtest_filter=EmbeddedEditorFocus.DISABLED_" + test },
                                      log, options);
    // Far beyond what it takes: the bound only ends a child that hangs.
    const auto status = child.waitForExit (600000);
    const auto output = log.loadFileAsString();
    if (! status.has_value())
        return "it did not end:\n" + output;
    if (*status != 0 || ! output.contains ("[  PASSED  ] 1 test"))
        return output;
    // A debug build's framework says so when something of it is used wrongly (a timer
    // destroyed while it runs, off the message thread), also while the host tears down.
    if (output.contains ("JUCE Assertion failure"))
        return "the framework asserted:\n" + output;
    return std::nullopt;
}

bool openboxIsInstalled()
{
    return juce::File ("/usr/bin/openbox").existsAsFile();
}

// With the window manager quit too for a test that clicks outside the plug-in.
void runWithAndWithoutWindowManager (const std::string& test, bool alsoAfterTheWindowManagerQuit = false)
{
    if (const auto failure = runOnOwnScreen (test, Desktop::bare))
        ADD_FAILURE() << "without a window manager: " << *failure;
    if (! openboxIsInstalled())
        GTEST_SKIP() << "openbox is not installed (scripts/setup --tests installs it): ran without a window manager only";
    if (const auto failure = runOnOwnScreen (test, Desktop::windowManager))
        ADD_FAILURE() << "under openbox: " << *failure;
    if (alsoAfterTheWindowManagerQuit)
        if (const auto failure = runOnOwnScreen (test, Desktop::windowManagerQuit))
            ADD_FAILURE() << "after openbox quit: " << *failure;
}
}

// Rounds of a session with two tracks' editors side by side: a field of an editor just
// opened while another stays open, a field of an editor right after the other, which had the
// keys, closed, and a field of an editor opened again. Each click is followed by the window
// manager's late focus change for the window that mapped or closed before it.
TEST (EmbeddedEditorFocus, DISABLED_KeysReachAFieldAcrossEditorsOpenedAndClosed)
{
    tessel::test::installFactoryPatches();
    EmbeddingHost host (juce::File (ZEN_VST3_BUNDLE));
    ASSERT_TRUE (host.valid()) << "the module did not load";
    const auto first = 0, second = host.addInstance();
    ASSERT_GE (second, 0) << "no second instance";
    const juce::Point<int> firstPlace { 0, 0 }, secondPlace { 1700, 0 };

    const auto firstView = openEditor (host, first, firstPlace);
    ASSERT_NE (firstView, 0u) << "the first editor did not open";
    const EmbeddedEditorPerson person (host.getDisplay());
    ASSERT_TRUE (person.clickInEditor (firstView, design::browseButton));
    ASSERT_TRUE (person.clickInEditor (firstView, design::searchField));
    person.typeOver ("one");
    ASSERT_EQ (person.copiedText (host.getTopLevel (first)), "one");

    // The second editor maps while the first stays open: its save form's name.
    auto secondView = openEditor (host, second, secondPlace);
    ASSERT_NE (secondView, 0u) << "the second editor did not open";
    ASSERT_TRUE (person.clickInEditor (secondView, design::browseButton));
    ASSERT_TRUE (person.clickInEditor (secondView, design::saveButton));
    ASSERT_TRUE (person.clickInEditor (secondView, design::nameField));
    windowManagerFocusesLate (host.getDisplay(), host.getTopLevel (second));
    ASSERT_TRUE (person.focusIsIn (secondView)) << "the editor just opened lost the keys to its host's window";
    person.typeOver ("night pad");
    EXPECT_EQ (person.copiedText (host.getTopLevel (second)), "night pad") << "the name in the editor just opened";

    // The first editor takes the keys and closes; the second's field right after.
    ASSERT_TRUE (person.clickInEditor (firstView, design::searchField));
    host.close (first);
    ASSERT_TRUE (person.clickInEditor (secondView, design::nameField));
    windowManagerFocusesLate (host.getDisplay(), host.getTopLevel (second));
    ASSERT_TRUE (person.focusIsIn (secondView)) << "the editor beside the closed one lost the keys to its host's window";
    person.typeOver ("two");
    EXPECT_EQ (person.copiedText (host.getTopLevel (second)), "two") << "the name in the editor beside the closed one";

    // The second editor closes and opens again: its search.
    host.close (second);
    secondView = openEditor (host, second, secondPlace);
    ASSERT_NE (secondView, 0u) << "the second editor did not open again";
    ASSERT_TRUE (person.clickInEditor (secondView, design::browseButton));
    ASSERT_TRUE (person.clickInEditor (secondView, design::searchField));
    windowManagerFocusesLate (host.getDisplay(), host.getTopLevel (second));
    ASSERT_TRUE (person.focusIsIn (secondView)) << "the editor opened again lost the keys to its host's window";
    person.typeOver ("three");
    EXPECT_EQ (person.copiedText (host.getTopLevel (second)), "three") << "the search of the editor opened again";
}

// After typing into the plug-in, a click on the host's main window gives the host its keys:
// a space reaches the host (its transport), not the plug-in's search. The host ends at any
// X error, as a GTK host does, and without a window manager it hears nothing a window
// manager would say: its window asks for WM_TAKE_FOCUS, as the toolkits' windows do.
TEST (EmbeddedEditorFocus, DISABLED_AClickOnTheHostsWindowGivesTheHostItsKeys)
{
    tessel::test::installFactoryPatches();
    EmbeddingHost host (juce::File (ZEN_VST3_BUNDLE));
    ASSERT_TRUE (host.valid()) << "the module did not load";
    const auto view = openEditor (host, 0, { 0, 0 });
    ASSERT_NE (view, 0u) << "the editor did not open";
    const auto mainWindow = host.openMainWindow ({ 0, 900, 800, 150 });
    ASSERT_NE (mainWindow, 0u);
    const HostErrorHandler errorHandler (host.getDisplay());

    const EmbeddedEditorPerson person (host.getDisplay());
    ASSERT_TRUE (person.clickInEditor (view, design::browseButton));
    ASSERT_TRUE (person.clickInEditor (view, design::searchField));
    person.typeOver ("acid");
    ASSERT_EQ (person.copiedText (host.getTopLevel()), "acid");

    const bool windowManagerRuns = XGetSelectionOwner (host.getDisplay(), XInternAtom (host.getDisplay(), "WM_S0", False)) != None;
    person.clickAt (mainWindow, { 400, 75 });
    ASSERT_TRUE (person.focusLeaves (view)) << "the plug-in kept the keys";
    person.type (" ");
    XEvent event {};
    EXPECT_TRUE (tessel::test::pumpUntil ([&] { return XCheckTypedWindowEvent (host.getDisplay(), mainWindow, KeyPress, &event) == True; }))
        << "the space did not reach the host";
    if (! windowManagerRuns)
    {
        XSync (host.getDisplay(), False);
        const auto takeFocus = (long) XInternAtom (host.getDisplay(), "WM_TAKE_FOCUS", False);
        while (XCheckTypedWindowEvent (host.getDisplay(), mainWindow, ClientMessage, &event) == True)
            EXPECT_NE (event.xclient.data.l[0], takeFocus) << "the plug-in spoke for a window manager to the host's window";
    }

    ASSERT_TRUE (person.clickInEditor (view, design::searchField));
    EXPECT_EQ (person.copiedText (host.getTopLevel()), "acid") << "the space reached the plug-in";

    XSync (host.getDisplay(), False);
    for (const auto& error : HostErrorHandler::errors())
        ADD_FAILURE() << "the plug-in's " << error << " reached the host's X error handler, which ends a GTK host";
}

// Editors closed while their window's watch has work due, round after round on a busy
// machine: the watch's timer tick waits in the plug-in's message queue, and a press in the
// field, a press on the host's window and the focus moved to it wait on the watch's
// connection. The two instances' editors take turns closing and opening again, the other
// staying open (its watch goes on, and a new watch's connection may get the number of one
// just closed). Nothing of a closed editor's watch may run after it (a sanitizer build tells
// a use after its end), and the editor open at the end still keeps the keys. The runner
// also checks that the framework never asserted, up to the instances' release right after
// their editors closed.
TEST (EmbeddedEditorFocus, DISABLED_EditorsCloseWhileTheirWatchHasWorkDue)
{
    tessel::test::installFactoryPatches();
    const ButtonLetGoAtTheEnd letGo;
    EmbeddingHost host (juce::File (ZEN_VST3_BUNDLE));
    ASSERT_TRUE (host.valid()) << "the module did not load";
    const int instances[] = { 0, host.addInstance() };
    ASSERT_GE (instances[1], 0) << "no second instance";
    const juce::Point<int> places[] = { { 0, 0 }, { 1700, 0 } };
    Window views[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        views[i] = openEditor (host, instances[i], places[i]);
        ASSERT_NE (views[i], 0u) << "editor " << i << " did not open";
    }
    const EmbeddedEditorPerson person (host.getDisplay());
    for (const auto view : views)
        ASSERT_TRUE (person.clickInEditor (view, design::browseButton));

    const tessel::test::programs::BusyLoops load (tessel::test::programs::environmentNumber ("ZEN_TEST_BUSY_LOOPS_PER_CORE", 1), false);
    const int rounds = tessel::test::programs::environmentNumber ("ZEN_TEST_EDITOR_ROUNDS", 24);
    for (int round = 0; round < rounds; ++round)
    {
        SCOPED_TRACE (round);
        const int closing = round % 2;
        ASSERT_TRUE (person.clickInEditor (views[closing], design::searchField));
        person.clickAt (host.getTopLevel (instances[closing]), { 20, EmbeddingHost::barHeight / 2 });
        windowManagerFocusesLate (host.getDisplay(), host.getTopLevel (instances[closing]));
        // Without a message handled meanwhile: from a tick before the timer is due to
        // several after.
        juce::Thread::sleep ((round / 2) % 4 * 15);
        host.close (instances[closing]);
        tessel::test::pumpFor (30);

        // An editor opens with its browser closed.
        views[closing] = openEditor (host, instances[closing], places[closing]);
        ASSERT_NE (views[closing], 0u) << "editor " << closing << " did not open again";
        ASSERT_TRUE (person.clickInEditor (views[closing], design::browseButton));
    }

    ASSERT_TRUE (person.clickInEditor (views[1], design::searchField));
    person.typeOver ("after");
    EXPECT_EQ (person.copiedText (host.getTopLevel (instances[1])), "after") << "the search after the rounds";

    // The host closes both editors and releases the instances with the button still down
    // in the field of the editor it closes last: the framework's drag auto-repeat runs.
    ASSERT_TRUE (person.holdInEditor (views[1], design::searchField));
    host.close (instances[0]);
    host.close (instances[1]);
}

TEST (Vst3HostProcesses, KeysReachAFieldAcrossEditorsOpenedAndClosed)
{
    runWithAndWithoutWindowManager ("KeysReachAFieldAcrossEditorsOpenedAndClosed");
}

TEST (Vst3HostProcesses, AClickOnTheHostsWindowGivesTheHostItsKeys)
{
    runWithAndWithoutWindowManager ("AClickOnTheHostsWindowGivesTheHostItsKeys", true);
}

TEST (Vst3HostProcesses, EditorsCloseWhileTheirWatchHasWorkDue)
{
    runWithAndWithoutWindowManager ("EditorsCloseWhileTheirWatchHasWorkDue");
}
