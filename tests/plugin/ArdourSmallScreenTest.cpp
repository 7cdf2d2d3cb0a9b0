// The plug-in's window in a real host on a laptop's screen: Ardour 7 (Debian's `ardour`)
// opens a session whose track plays the built plug-in with its editor shown, on a virtual
// screen of 1366 x 768. Ardour builds its window around the size the view reports (its own
// bar above the editor), never asking the editor's limits: the whole window has to lie on
// the screen, so the editor's resize corner can be reached. Ardour runs as
// tests/plugin/ArdourDesktop.h sets it up.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <iostream>

// Last: the X11 headers define macros that other headers must not see.
#include "tests/plugin/ArdourDesktop.h"

namespace daw = tessel::test::ardour;
using tessel::test::ChildProcess;

TEST (ArdourOnASmallScreen, ThePluginWindowLiesOnTheScreen)
{
    ASSERT_TRUE (daw::isInstalled()) << "Ardour 7 is not installed (scripts/setup --tests installs it)";
    daw::Home home;
    const auto installed = home.installPlugin();
    ASSERT_TRUE (installed.isEmpty()) << installed;
    const auto sessionFolder = home.root.getChildFile ("sessions/laptop");
    const auto made = home.makeSession (sessionFolder, 1);
    ASSERT_TRUE (made.isEmpty()) << made;

    tessel::test::SmallScreen screen (1366, 768, home.log ("xvfb"));
    ASSERT_FALSE (screen.getName().empty()) << home.log ("xvfb").loadFileAsString();
    tessel::test::WatchedDisplay display (screen.getName().c_str());
    ASSERT_NE (display.get(), nullptr);

    ChildProcess::Options gui;
    gui.environment = home.environment;
    gui.environment.emplace_back ("DISPLAY", screen.getName());
    // No announcements (no network), no splash screen.
    ChildProcess ardour ({ "ardour", "-a", "-n", sessionFolder.getFullPathName().toStdString() }, home.log ("ardour"), gui);
    const auto title = daw::Home::pluginWindowTitle();
    const auto window = display.waitForMappedWindow (title.toRawUTF8(), ardour.processId(), &ardour, daw::patienceMs);
    ASSERT_NE (window, 0u) << "Ardour showed no window \"" << title << "\":\n" << home.log ("ardour").loadFileAsString();

    // The plug-in's editor inside it.
    Window editor = 0;
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) daw::patienceMs;
    while ((editor = daw::editorWindowBelow (display.get(), window)) == 0 && juce::Time::getMillisecondCounter() < deadline
           && ardour.isRunning())
        juce::Thread::sleep (20);
    ASSERT_NE (editor, 0u) << "the plug-in showed no editor in Ardour's window:\n" << home.log ("ardour").loadFileAsString();
    XSync (display.get(), False);

    const auto area = display.userArea();
    const auto bounds = display.boundsOf (window);
    const auto view = display.boundsOf (editor);
    std::cout << "Ardour's plug-in window on " << area.getWidth() << "x" << area.getHeight() << ": " << bounds.getWidth() << "x"
              << bounds.getHeight() << " at (" << bounds.getX() << ", " << bounds.getY() << "), the editor " << view.getWidth()
              << "x" << view.getHeight() << std::endl;
    EXPECT_TRUE (area.contains (bounds)) << "the window " << bounds.toString() << " on " << area.toString();
    EXPECT_TRUE (area.contains (view)) << "the editor " << view.toString() << " on " << area.toString();

    ardour.signal (SIGTERM);
    EXPECT_TRUE (ardour.waitForExit (daw::patienceMs).has_value()) << "Ardour did not quit";
}
