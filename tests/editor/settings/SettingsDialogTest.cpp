// The settings dialog: its rows and what they store, its layout and title per format,
// the Settings button's toggling, the Manual button, and how the dialog wires the
// standalone program's device page (from a stand-in program window on the desktop; the
// program's own page in its own dialog is tested with the standalone program).

#include "tests/editor/EditorTestSupport.h"
#include "tests/support/DrawnGlyphs.h"
#include "tests/support/TestEnvironment.h"

#include "editor/settings/PluginSettingsDialogue.h"
#include "platform/FileOperations.h"
#include "platform/Folders.h"

namespace ids = tessel::settings::ids;
using namespace tessel::gui;
using tessel::test::EditorHost;

namespace
{
// A standalone program's main window as far as the dialog sees it.
struct FakeShell : juce::Component, StandaloneShell
{
    // A device page that does no audio work but records what the dialog does to it: whether the
    // channel box was removed, and which settings it was told about.
    struct Page : AudioSettingsPage
    {
        // The box is shared, because the dialog asks for it through getMidiChannelBox and may hold
        // on to it alongside the page.
        std::shared_ptr<juce::ComboBox> box = std::make_shared<juce::ComboBox>();
        bool removed = false;
        juce::Array<juce::Identifier> heard;

        Page()
        {
            // Item ids start at 1, since JUCE keeps 0 for no selection. Channel n has id n + 1 and
            // stands at index n, so the index equals the channel and 0 means ALL: channel 16 has
            // id 17 and index 16.
            box->addItem ("ALL", 1);
            for (int channel = 1; channel <= 16; ++channel)
                box->addItem (juce::String (channel), channel + 1);
            addAndMakeVisible (*box);
        }
        std::shared_ptr<juce::ComboBox> getMidiChannelBox() override { return box; }
        void removeMidiChannelBox() override
        {
            // This only takes the box off the page; the shared pointer keeps it alive for anyone
            // who still holds it.
            removeChildComponent (box.get());
            removed = true;
        }
        // The standalone test counts on this height, both for the page itself and for the rows
        // placed below it.
        int getPreferredHeight() override { return 300; }
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override { heard.add (property); }
    };

    // Points to the page created last without owning it. The caller of createAudioSettingsPage
    // owns the page, so the pointer is good only as long as that dialog lives, and null means no
    // page was ever asked for.
    Page* lastPage = nullptr;
    std::unique_ptr<AudioSettingsPage> createAudioSettingsPage() override
    {
        auto page = std::make_unique<Page>();
        lastPage = page.get();
        return page;
    }

    FakeShell()
    {
        // The shell has to be on the desktop, as that is where the dialog looks for a program
        // window. Tests therefore create it before they open the settings.
        setSize (200, 100);
        addToDesktop (0);
    }
};

// Opens the settings the way the header does and returns the window, which the header keeps.
juce::DialogWindow* openSettings (EditorHost& host)
{
    host.header().showSettingsDialogue();
    return host.header().getSettingsWindow();
}

// The window must hold a settings dialog as its content, because the result of the cast is used
// without a check.
PluginSettingsDialogue& dialogueOf (juce::DialogWindow& window)
{
    return *dynamic_cast<PluginSettingsDialogue*> (window.getContentComponent());
}
}

TEST (SettingsDialog, LayoutAndTitlePerFormat)
{
    const std::pair<juce::AudioProcessor::WrapperType, const char*> formats[] = {
        { juce::AudioProcessor::wrapperType_VST3, "Zentrova3 (VST3) - v1.0.2" },
        { juce::AudioProcessor::wrapperType_Undefined, "Zentrova3 (Undefined) - v1.0.2" },
        { juce::AudioProcessor::wrapperType_AAX, "Zentrova3 (AAX) - v1.0.2" },
    };
    for (const auto& [type, title] : formats)
    {
        EditorHost host (type);
        host.openEditor();
        auto* window = openSettings (host);
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (window->getName(), "Settings");
        EXPECT_TRUE (window->isVisible());
        EXPECT_EQ (dialogueOf (*window).getTitleLabel().getText(), title);

        // The content as the button builds it (the desktop's window frame may add to it).
        auto built = host.header().makeSettingsDialogue();
        auto& dialogue = *built;
        // The margins are 24: title, Manual button and settings area all end at x = 576, which is
        // 600 - 24, and the settings area ends at 134 + 180 = 314, which is 338 - 24.
        EXPECT_EQ (dialogue.getWidth(), 600);
        EXPECT_EQ (dialogue.getHeight(), 338);
        EXPECT_EQ (dialogue.getTitleLabel().getBounds(), juce::Rectangle<int> (218, 24, 358, 30));
        EXPECT_EQ (dialogue.getManualButton().getBounds(), juce::Rectangle<int> (487, 54, 89, 28));
        EXPECT_EQ (dialogue.getSettingsWindow().getBounds(), juce::Rectangle<int> (24, 134, 552, 180));
        // A plugin's device belongs to its host, so there is no audio page in these formats.
        EXPECT_EQ (dialogue.getSettingsWindow().getAudioSettingsPage(), nullptr);

        const auto& rows = dialogue.getSettingsWindow().getSettingsComponent().getRows();
        // The loop below places rows at a pitch of 36 with a height of 24, which leaves gaps of
        // 12; the fifth row starts at 144. Adding a row changes this count and may change the
        // dialog's height.
        ASSERT_EQ (rows.size(), 5);
        for (int i = 0; i < rows.size(); ++i)
            EXPECT_EQ (rows[i]->getBounds(), juce::Rectangle<int> (276, 36 * i, 248, 24)) << i;
        EXPECT_EQ (rows[1]->label.getText(), "Patch browser font scale:");
    }
    // A number outside the known wrapper types still gives a title, with nothing between the
    // brackets.
    EXPECT_EQ (PluginSettingsDialogue::makeTitle ((juce::AudioProcessor::WrapperType) 42), "Zentrova3 () - v1.0.2");
}

TEST (SettingsDialog, ManualOpensTheInstalledManualOrSaysWhyNot)
{
    const auto manual = PluginSettingsDialogue::getManualFile();
    EXPECT_EQ (manual, tessel::platform::productCommonDataFolder().getChildFile ("README.md"));

    // Stand-ins for xdg-open, which starts and may then give up (exit 4: the action failed).
    const auto openers = tessel::test::isolatedRoot().getChildFile ("manual openers");
    ASSERT_TRUE (openers.createDirectory());
    // Writes a small shell script and returns its path, or an empty string if writing it or making
    // it executable failed. Every call takes a new file name, so no earlier script is overwritten.
    const auto writeOpener = [&openers] (const juce::String& body)
    {
        const auto opener = openers.getNonexistentChildFile ("opener", {}, false);
        // The file is written without a byte order mark and with plain line feeds, as the system
        // recognises a script only when #! are its very first bytes.
        const bool written = opener.replaceWithText ("#!/bin/sh\n" + body + "\n", false, false, "\n")
                          && opener.setExecutePermission (true);
        return written ? opener.getFullPathName() : juce::String();
    };

    struct Case
    {
        const char* what;
        bool installed;
        const char* opener;      // the stand-in's script; null: nothing can be started
        const char* alertSays;   // null: no alert
    };
    // The last two cases fail at different moments and so have different messages: with no viewer
    // the start itself fails, while exit 4 is reported only after a successful start.
    const Case cases[] = {
        { "installed", true, "exit 0", nullptr },
        { "not installed", false, "exit 0", "The manual is not installed" },
        { "no viewer", true, nullptr, "No program could be started to show the manual" },
        { "the opener gives up", true, "exit 4", "No program could show the manual" },
    };

    EditorHost host;
    host.openEditor();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Every case starts without a manual, so a file left by the case before cannot make it
        // look installed.
        manual.deleteFile();
        if (c.installed)
        {
            ASSERT_TRUE (manual.getParentDirectory().createDirectory() && manual.replaceWithText ("# Zentrova3\n"));
        }
        const auto opener = c.opener != nullptr ? writeOpener (c.opener) : juce::String ("/nonexistent/opener");
        ASSERT_TRUE (opener.isNotEmpty());

        auto dialogue = host.header().makeSettingsDialogue();
        juce::Array<juce::File> opened;
        bool started = false, ended = false;
        dialogue->openManual = [&] (const juce::File& file, std::function<void (bool)> whenEnded)
        {
            opened.add (file);
            started = tessel::platform::openDocument (file, opener, [&ended, whenEnded] (bool succeeded)
            {
                ended = true;
                whenEnded (succeeded);
            });
            return started;
        };
        dialogue->getManualButton().triggerClick();
        tessel::test::pumpFor (50);
        // If nothing was started there is no end to wait for. This covers both the missing viewer
        // and the missing manual.
        if (started)
        {
            EXPECT_TRUE (tessel::test::pumpUntil ([&ended] { return ended; })) << "the opener's end is reported";
        }

        // Without an installed manual the dialog must not even try to open it, so the hook is
        // never called and the list stays empty.
        EXPECT_EQ (opened, c.installed ? juce::Array<juce::File> { manual } : juce::Array<juce::File>());
        auto* alerts = dialogue->getAlerts();
        // The holder of the alerts may not exist yet or may be empty; both mean that no alert was
        // raised.
        if (c.alertSays == nullptr)
        {
            EXPECT_TRUE (alerts == nullptr || alerts->getAlerts().isEmpty());
            continue;
        }
        ASSERT_NE (alerts, nullptr);
        ASSERT_EQ (alerts->getAlerts().size(), 1);
        const auto* alert = alerts->getAlerts()[0];
        EXPECT_EQ (alert->title, "Manual");
        EXPECT_TRUE (alert->message.startsWith (c.alertSays)) << alert->message;
        EXPECT_TRUE (alert->message.contains (manual.getFullPathName())) << alert->message;
        EXPECT_TRUE (alert->isVisible());
        // The alert is shown within the dialog's own area.
        EXPECT_TRUE (dialogue->getLocalBounds().contains (alert->getBounds()));

        // The path, too long for one line, breaks only after its separators: every folder's
        // name stands whole on one line.
        const auto drawn = tessel::test::drawnGlyphs (*alerts->getAlerts()[0]);
        // The search goes on after the last match, so a folder name that occurs twice in the path
        // is matched to its own place each time.
        size_t next = 0;
        for (const auto& name : juce::StringArray::fromTokens (manual.getFullPathName(), "/", {}))
        {
            // The path starts with a separator, which makes the first token empty.
            if (name.isEmpty())
                continue;
            const auto found = tessel::test::findText (drawn, name, next);
            ASSERT_TRUE (found.has_value()) << name;
            // The box encloses all glyphs of the name. If the name ran over two lines, the box
            // would be taller than the font height of its last glyph.
            EXPECT_LE (found->box.getHeight(), drawn[found->end - 1].fontHeight) << name << " is broken across lines";
            next = found->end;
        }
    }

    // Closed while its opener still runs: the opener's late failure finds no dialog.
    {
        const auto release = openers.getChildFile ("release");
        // The script waits for the release file, which lets the test decide when it fails. It
        // gives up after 1000 rounds of 0.01 s, about ten seconds, so it ends even if the test
        // stops early.
        const auto opener = writeOpener ("n=0\nwhile [ ! -e '" + release.getFullPathName()
                                         + "' ] && [ $n -lt 1000 ]; do sleep 0.01; n=$((n+1)); done\nexit 4");
        ASSERT_TRUE (manual.replaceWithText ("# Zentrova3\n"));
        auto dialogue = host.header().makeSettingsDialogue();
        bool started = false, ended = false;
        dialogue->openManual = [&] (const juce::File& file, std::function<void (bool)> whenEnded)
        {
            started = tessel::platform::openDocument (file, opener, [&ended, whenEnded] (bool succeeded)
            {
                // Here the dialog's callback runs before the flag is set, so once the wait below
                // succeeds the callback has already run without its dialog.
                whenEnded (succeeded);
                ended = true;
            });
            return started;
        };
        dialogue->getManualButton().triggerClick();
        ASSERT_TRUE (tessel::test::pumpUntil ([&started] { return started; }));
        // The order matters: the dialog goes first and the script is released after that, so the
        // failure is sure to arrive late.
        dialogue.reset();
        ASSERT_TRUE (release.create().wasOk());
        EXPECT_TRUE (tessel::test::pumpUntil ([&ended] { return ended; }));
    }
    // The manual lies in the product's common folder, outside this test's own one, so it is
    // removed for the tests that follow.
    manual.deleteFile();
}

TEST (SettingsDialog, RowsStoreTheChosenIndexAndTheModifiersSwap)
{
    EditorHost host;
    host.openEditor();
    auto& settings = host.userSettings();
    // The settings are stored before the dialog opens, because the rows take their first selection
    // from them. The two modifiers start on different choices, 1 and 0.
    settings.setProperty (ids::upbFontSize, 7, nullptr);
    settings.setProperty (ids::macroAmountAdjustmentModifier, 1, nullptr);
    settings.setProperty (ids::steppedVcoTuneModifier, 0, nullptr);

    auto& component = dialogueOf (*openSettings (host)).getSettingsWindow().getSettingsComponent();
    auto* fontScale = component.findRow (ids::upbFontSize);
    EXPECT_EQ (fontScale->getSelectedItemIndex(), -1);   // out of range: nothing chosen
    // The synchronous notification makes the row store its index before the call returns. From
    // there the change reaches the open browser, where index 2 gives a scale of 1.2.
    fontScale->setSelectedItemIndex (2, juce::sendNotificationSync);
    EXPECT_EQ ((int) settings[ids::upbFontSize], 2);
    EXPECT_FLOAT_EQ (host.container().getBrowser().getFontScale(), 1.2f);

    // Index 0 is already taken by the other modifier, so that one must move to the index given up
    // here: from 1 and 0 to 0 and 1.
    component.findRow (ids::macroAmountAdjustmentModifier)->setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ ((int) settings[ids::macroAmountAdjustmentModifier], 0);
    // The other modifier's change may come later than the call, so the test runs the message loop
    // until it is stored and only then looks at its row.
    ASSERT_TRUE (tessel::test::pumpUntil ([&settings] { return (int) settings[ids::steppedVcoTuneModifier] == 1; }));
    EXPECT_EQ (component.findRow (ids::steppedVcoTuneModifier)->getSelectedItemIndex(), 1);
}

TEST (SettingsDialog, TheSettingsButtonTogglesAndEveryOpeningIsFresh)
{
    EditorHost host;
    host.openEditor();
    auto* first = openSettings (host);
    auto* firstDialogue = first->getContentComponent();
    EXPECT_TRUE (first->isVisible());

    host.header().getSettingsButton().triggerClick();
    tessel::test::pumpFor (20);
    // Closing hides the window but keeps the object, so the header still returns the same pointer.
    EXPECT_EQ (host.header().getSettingsWindow(), first);
    EXPECT_FALSE (first->isVisible());
    EXPECT_FALSE (first->isOnDesktop()) << "the hidden window keeps no native window ticking";

    host.header().getSettingsButton().triggerClick();
    tessel::test::pumpFor (20);
    auto* second = host.header().getSettingsWindow();
    ASSERT_NE (second, nullptr);
    EXPECT_TRUE (second->isVisible());
    // The first dialog's pointer is only compared here and never followed, as that dialog may be
    // gone by now.
    EXPECT_NE (second->getContentComponent(), firstDialogue);
}

TEST (SettingsDialog, StandaloneShowsTheProgramsDevicePageWithTheMidiChannel)
{
    // Declared before the host, the shell is on the desktop when the dialog looks for it and is
    // destroyed after the host.
    FakeShell shell;
    EditorHost host (juce::AudioProcessor::wrapperType_Standalone);
    host.openEditor();
    host.userSettings().setProperty (ids::activeMidiChannel, 3, nullptr);

    openSettings (host);
    // Building a second dialog asks the shell for a second page, so lastPage now belongs to this
    // dialog and not to the one in the window.
    auto built = host.header().makeSettingsDialogue();
    auto& dialogue = *built;
    EXPECT_EQ (dialogue.getHeight(), 700);
    EXPECT_EQ (dialogue.getTitleLabel().getText(), "Zentrova3 (Standalone) - v1.0.2");
    EXPECT_TRUE (dialogue.getViewport().isVisible());
    EXPECT_EQ (dialogue.getViewport().getViewedComponent(), &dialogue.getSettingsWindow());

    auto* page = shell.lastPage;
    ASSERT_NE (page, nullptr);
    EXPECT_EQ (dialogue.getSettingsWindow().getAudioSettingsPage(), page);
    EXPECT_FALSE (page->removed);
    EXPECT_EQ (page->getHeight(), 300);
    // The rows start below the page: its height of 300 plus a gap of 24.
    EXPECT_EQ (dialogue.getSettingsWindow().getSettingsComponent().getY(), 324);

    // The box shows the stored channel and stores the user's choice, without telling the page.
    EXPECT_EQ (page->box->getSelectedItemIndex(), 3);
    // Anything the page heard while the dialog was being set up is dropped, so the check below
    // concerns the user's choice alone.
    page->heard.clear();
    page->box->setSelectedItemIndex (16, juce::sendNotificationSync);
    EXPECT_EQ ((int) host.userSettings()[ids::activeMidiChannel], 16);
    EXPECT_FALSE (page->heard.contains (ids::activeMidiChannel));

    // The page hears the other settings.
    host.userSettings().setProperty (ids::timeoutLength, ((int) host.userSettings()[ids::timeoutLength] + 1) % 5, nullptr);
    EXPECT_TRUE (page->heard.contains (ids::timeoutLength));
}

TEST (SettingsDialog, StandaloneWithoutAChannelSettingHasNoChannelChooser)
{
    FakeShell shell;
    EditorHost host (juce::AudioProcessor::wrapperType_Standalone);
    host.openEditor();
    // The setting is removed once the editor is open and before the dialog is built, since it is
    // the dialog that decides whether the page keeps its channel box.
    host.userSettings().removeProperty (ids::activeMidiChannel, nullptr);
    openSettings (host);
    ASSERT_NE (shell.lastPage, nullptr);
    EXPECT_TRUE (shell.lastPage->removed);
}

TEST (SettingsDialog, PluginsNeverAskAProgramWindowForAPage)
{
    // A program window is present on purpose: the null pointer at the end then shows that the
    // format kept the dialog from asking, not that there was no one to ask.
    FakeShell shell;
    EditorHost host (juce::AudioProcessor::wrapperType_VST3);
    host.openEditor();
    openSettings (host);
    EXPECT_EQ (shell.lastPage, nullptr);
}
