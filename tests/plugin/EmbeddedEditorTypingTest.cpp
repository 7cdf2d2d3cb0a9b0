// Typing into the plug-in's text fields in a host that puts the editor's view into a plain
// window of its own, as a DAW built on another toolkit does, under a window manager that
// gives the input focus to the host's window at every click (before the click reaches the
// plug-in's window). The musician clicks the search field and types, then opens the save
// form, clicks its name field and types over the name; what the field holds is copied with
// Ctrl+A and Ctrl+C and read back from the display's clipboard.
//
// It runs on an X server of its own: the clicks and keys go through the server's pointer
// and input focus, as a person's do, and no other test's window can take them.

#include "tests/support/FactoryData.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <iostream>
#include <string>

// Last: the X11 headers define macros that other headers must not see.
#include "tests/plugin/EmbeddingHost.h"
#include "tests/support/VirtualDisplays.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace
{
using tessel::test::EmbeddingHost;

// Where the editor lays out what the test clicks, in its design of 2600 x 1313 units,
// scaled to the view's width: the header's Browse and Save buttons, the browser's search
// field, and the save form's name field.
const juce::Point<double> browseButton { 878, 37 }, saveButton { 1745, 37 }, searchField { 2160, 397 }, nameField { 2052, 537 };

class Person
{
public:
    Person (Display* d, Window host, Window v) : display (d), hostWindow (host), view (v) {}

    // A click at a point of the editor's design. The window manager first gives the input
    // focus to the host's window; the click then waits until the plug-in has taken the
    // focus for its window, as it does for every click it handles.
    bool click (juce::Point<double> design) const
    {
        XWindowAttributes attributes {};
        XGetWindowAttributes (display, view, &attributes);
        const auto scale = attributes.width / 2600.0;
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates (display, view, DefaultRootWindow (display), juce::roundToInt (design.x * scale),
                               juce::roundToInt (design.y * scale), &x, &y, &child);

        XSetInputFocus (display, hostWindow, RevertToParent, CurrentTime);
        XTestFakeMotionEvent (display, DefaultScreen (display), x, y, CurrentTime);
        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        XTestFakeButtonEvent (display, 1, False, CurrentTime);
        XFlush (display);
        return tessel::test::pumpUntil ([this] { return focusIsInTheView(); });
    }

    // Types the text over whatever the field holds (Ctrl+A first).
    void typeOver (const std::string& text) const
    {
        key (XK_a, true);
        for (const auto c : text)
            key (c == ' ' ? XK_space : (KeySym) c);
    }

    // What the focused field holds, copied to the clipboard with Ctrl+A and Ctrl+C (empty
    // when nothing was copied).
    juce::String copiedText() const
    {
        const auto clipboard = XInternAtom (display, "CLIPBOARD", False);
        XSetSelectionOwner (display, clipboard, hostWindow, CurrentTime);
        key (XK_a, true);
        key (XK_c, true);
        if (! tessel::test::pumpUntil ([&] { return XGetSelectionOwner (display, clipboard) != hostWindow; }))
            return {};

        const auto into = XInternAtom (display, "ZEN_COPIED", False);
        XConvertSelection (display, clipboard, XInternAtom (display, "UTF8_STRING", False), into, hostWindow, CurrentTime);
        XFlush (display);
        XEvent reply {};
        if (! tessel::test::pumpUntil ([&] { return XCheckTypedWindowEvent (display, hostWindow, SelectionNotify, &reply) == True; })
            || reply.xselection.property == None)
            return {};

        Atom type = 0;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        juce::String text;
        if (XGetWindowProperty (display, hostWindow, into, 0, 4096, True, AnyPropertyType, &type, &format, &count, &remaining, &data) == Success
            && data != nullptr)
        {
            text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) count);
            XFree (data);
        }
        return text;
    }

private:
    void key (KeySym symbol, bool withControl = false) const
    {
        const auto control = XKeysymToKeycode (display, XK_Control_L);
        const auto code = XKeysymToKeycode (display, symbol);
        if (withControl)
            XTestFakeKeyEvent (display, control, True, CurrentTime);
        XTestFakeKeyEvent (display, code, True, CurrentTime);
        XTestFakeKeyEvent (display, code, False, CurrentTime);
        if (withControl)
            XTestFakeKeyEvent (display, control, False, CurrentTime);
        XFlush (display);
    }

    bool focusIsInTheView() const
    {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus (display, &focus, &revert);
        return focus == view;
    }

    Display* display;
    Window hostWindow, view;
};
}

// Run in a process of its own on an X server of its own by the test below.
TEST (EmbeddedEditor, DISABLED_KeysReachTheClickedTextField)
{
    tessel::test::installFactoryPatches();
    EmbeddingHost host (juce::File (ZEN_VST3_BUNDLE));
    ASSERT_TRUE (host.valid()) << "the module did not load";
    ASSERT_TRUE (host.open()) << "the editor's view did not open in the host's window";
    Window view = 0;
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return (view = host.viewWindow()) != 0; })) << "the view's window did not appear";

    const Person person (host.getDisplay(), host.getTopLevel(), view);
    ASSERT_TRUE (person.click (browseButton));

    ASSERT_TRUE (person.click (searchField));
    person.typeOver ("acid");
    EXPECT_EQ (person.copiedText(), "acid") << "the search field";

    ASSERT_TRUE (person.click (saveButton));
    ASSERT_TRUE (person.click (nameField));
    person.typeOver ("night pad");
    EXPECT_EQ (person.copiedText(), "night pad") << "the save form's name";
}

TEST (Vst3HostProcesses, KeysReachTheClickedTextFieldInAHostsWindow)
{
    const auto logs = tessel::test::isolatedRoot().getChildFile ("embedded-typing");
    ASSERT_TRUE (logs.createDirectory().wasOk());
    tessel::test::SmallScreen screen (1920, 1080, logs.getChildFile ("xvfb.log"));
    ASSERT_FALSE (screen.getName().empty()) << logs.getChildFile ("xvfb.log").loadFileAsString();

    tessel::test::ChildProcess::Options options;
    options.environment.emplace_back ("DISPLAY", screen.getName());
    const auto log = logs.getChildFile ("typing.log");
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString();
    tessel::test::ChildProcess child ({ self, "--gtest_also_run_disabled_tests", "--gtest_filter=EmbeddedEditor.DISABLED_KeysReachTheClickedTextField" },
                                      log, options);
    // Far beyond what it takes: the bound only ends a child that hangs.
    const auto status = child.waitForExit (600000);
    const auto output = log.loadFileAsString();
    ASSERT_TRUE (status.has_value()) << "the typing test did not end:\n" << output;
    EXPECT_EQ (*status, 0) << output;
    EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output;
}
