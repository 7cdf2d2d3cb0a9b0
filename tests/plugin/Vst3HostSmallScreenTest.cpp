// The editor on a laptop's screen, through the framework's VST3 host. Many hosts build
// their plug-in window around the size the view reports and never ask its limits: that
// size has to fit the screen's free area, at the design's proportions, also when a larger
// screen left a larger size in the user settings.

#include "model/settings/SettingsIds.h"
#include "processor/plugin/Zentrova3AudioProcessor.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <iostream>
#include <memory>

// Last: the X11 headers define macros that other headers must not see.
#include "tests/plugin/PluginWindows.h"
#include "tests/support/VirtualDisplays.h"

namespace
{
namespace ids = tessel::settings::ids;

// What an instance on a large screen left in the user settings when the musician dragged
// its editor to this size.
void storeEditorSize (int width, int height)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    auto instance = std::make_unique<Zentrova3AudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    instance->userSettings->setProperty (ids::pluginWidth, width, nullptr);
    instance->userSettings->setProperty (ids::pluginHeight, height, nullptr);
    ASSERT_TRUE (instance->saveUserSettings());
}

// Loads the bundle, opens its editor as a host does and checks the size the view reports
// before its window shows (what a host that asks nothing takes), then the window shown.
// `proportions` is the width over the height the editor keeps.
void opensWithinTheScreen (double proportions)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, ZEN_VST3_BUNDLE);
    ASSERT_EQ (found.size(), 1);
    juce::String error;
    auto plugin = format.createInstanceFromDescription (*found[0], 48000.0, 256, error);
    ASSERT_NE (plugin, nullptr) << error;

    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    const auto reported = editor->getBounds();
    std::cout << "the view reports " << reported.getWidth() << "x" << reported.getHeight() << " on "
              << area.getWidth() << "x" << area.getHeight() << std::endl;
    EXPECT_LE (reported.getWidth(), area.getWidth());
    EXPECT_LE (reported.getHeight(), area.getHeight());
    EXPECT_NEAR (reported.getHeight(), reported.getWidth() / proportions, 1.0) << reported.toString();

    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);
    const tessel::test::WatchedDisplay screen;
    ASSERT_NE (screen.get(), nullptr);
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return tessel::test::pluginWindowIn (screen.get(), *editor) != 0; }))
        << "the plug-in's window did not appear";
    const auto shown = screen.boundsOf (tessel::test::hostWindowOf (*editor));
    EXPECT_TRUE (screen.userArea().contains (shown)) << shown.toString() << " on " << screen.userArea().toString();

    plugin->editorBeingDeleted (editor.get());
    editor.reset();
}
}

// Run in a process of their own on a small screen by the test below.
TEST (Vst3HostOnASmallScreen, DISABLED_TheEditorOpensAtTheStartSize)
{
    opensWithinTheScreen (2600.0 / 1313.0);
}

TEST (Vst3HostOnASmallScreen, DISABLED_TheEditorOpensAtASizeStoredOnALargerScreen)
{
    storeEditorSize (1800, 909);
    opensWithinTheScreen (1800.0 / 909.0);
}

// A laptop's screen of 1366 x 768 (the start size, 1560 x 787, is wider and, with a
// host's bars, higher), and a smaller one.
TEST (Vst3HostProcesses, TheEditorOpensWithinASmallScreen)
{
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString();
    for (const auto size : { juce::Point<int> (1366, 768), juce::Point<int> (1280, 720) })
    {
        const auto logs = tessel::test::isolatedRoot().getChildFile ("screen-" + juce::String (size.x) + "x" + juce::String (size.y));
        ASSERT_TRUE (logs.createDirectory().wasOk());
        tessel::test::SmallScreen screen (size.x, size.y, logs.getChildFile ("xvfb.log"));
        ASSERT_FALSE (screen.getName().empty()) << logs.getChildFile ("xvfb.log").loadFileAsString();

        for (const char* test : { "DISABLED_TheEditorOpensAtTheStartSize", "DISABLED_TheEditorOpensAtASizeStoredOnALargerScreen" })
        {
            tessel::test::ChildProcess::Options options;
            options.environment.emplace_back ("DISPLAY", screen.getName());
            const auto log = logs.getChildFile (juce::String (test) + ".log");
            tessel::test::ChildProcess child ({ self, "--gtest_also_run_disabled_tests",
                                                std::string ("--gtest_filter=Vst3HostOnASmallScreen.") + test },
                                              log, options);
            // Far beyond what it takes (2 s on an idle machine, under a minute at a load of
            // 60 on 8 cores): the bound only ends a child that hangs.
            const auto status = child.waitForExit (600000);
            const auto output = log.loadFileAsString();
            ASSERT_TRUE (status.has_value()) << test << " on " << size.toString() << " did not end:\n" << output;
            EXPECT_EQ (*status, 0) << test << " on " << size.toString() << ":\n" << output;
            EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test")) << test << " on " << size.toString() << ":\n" << output;
            for (const auto& line : juce::StringArray::fromLines (output))
                if (line.startsWith ("the view reports"))
                    std::cout << line << std::endl;
        }
    }
}
