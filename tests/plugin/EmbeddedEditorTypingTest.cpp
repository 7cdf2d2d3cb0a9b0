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
#include "tests/plugin/EmbeddedEditorPerson.h"
#include "tests/support/VirtualDisplays.h"

namespace design = tessel::test::editorDesign;

// Run in a process of its own on an X server of its own by the test below.
TEST (EmbeddedEditor, DISABLED_KeysReachTheClickedTextField)
{
    tessel::test::installFactoryPatches();
    tessel::test::EmbeddingHost host (juce::File (ZEN_VST3_BUNDLE));
    ASSERT_TRUE (host.valid()) << "the module did not load";
    ASSERT_TRUE (host.open (0)) << "the editor's view did not open in the host's window";
    Window view = 0;
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return (view = host.viewWindow()) != 0; })) << "the view's window did not appear";

    // The window manager gives the host's window the focus at every click.
    const tessel::test::EmbeddedEditorPerson person (host.getDisplay());
    const auto hostWindow = host.getTopLevel();
    ASSERT_TRUE (person.clickInEditor (view, design::browseButton, hostWindow));

    ASSERT_TRUE (person.clickInEditor (view, design::searchField, hostWindow));
    person.typeOver ("acid");
    EXPECT_EQ (person.copiedText (hostWindow), "acid") << "the search field";

    ASSERT_TRUE (person.clickInEditor (view, design::saveButton, hostWindow));
    ASSERT_TRUE (person.clickInEditor (view, design::nameField, hostWindow));
    person.typeOver ("night pad");
    EXPECT_EQ (person.copiedText (hostWindow), "night pad") << "the save form's name";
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
    EXPECT_FALSE (output.contains ("JUCE Assertion failure")) << "the framework asserted (a debug build):\n" << output;
}
