// A listed patch whose file was cut short after the library read it, met as a musician
// meets it: a click in the browser, the header's arrows, a program change with the editor
// open or closed. Nothing loads, the musician is told which patch and why (the alert
// holding its texts however many failed, at any editor size), and the browser stays on
// the patch that plays.

#include "patches/patchfile/PatchIds.h"
#include "tests/browser/support/LibraryHome.h"
#include "tests/browser/support/ListClicks.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/DrawnGlyphs.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using tessel::test::browser::LibraryHome;
namespace ids = tessel::upb::ids;

struct PatchLoadFailure : ::testing::Test
{
    LibraryHome home { { { "Keys", "User", "Keys", "Keys,", "Warm," },
                         { "Part 7", "User", "Lead", "Lead,", "Bright," },
                         { "Solo Lead", "User", "Lead", "Lead,", "Dark," } } };
    tessel::test::EditorHost host { juce::AudioProcessor::wrapperType_Standalone };
    tessel::upb::PatchManager& manager = host.processor->patchManager;

    void SetUp() override
    {
        manager.refreshLibrary (nullptr);
        manager.library->setSelected (home.pathOf ("Keys"), true);
        ASSERT_EQ (manager.getCurrentPatchName(), "Keys");
    }

    // Cuts a listed patch's file short, as a crash or a sync tool leaves it.
    void cutShort (const juce::String& name) const
    {
        const juce::File file (home.pathOf (name));
        const auto whole = file.loadFileAsString();
        ASSERT_TRUE (file.replaceWithText (whole.substring (0, whole.length() / 2)));
    }

    Zen_PatchBrowser& browser() { return host.container().getBrowser(); }
    tessel::upb::PatchLibrary_PatchList& patchList() { return browser().getPatchLibrary().getPatchList(); }
    int rowOf (const juce::String& name) { return patchList().getItems().indexOf (patchList().findItemByPath (home.pathOf (name))); }
    juce::String nameAtRow (int row) { return patchList().getItems().getChild (row)["ListData"].toString(); }

    // The alert the editor shows (dismissed once read), or empty after a while without one.
    juce::String alertShown()
    {
        auto& alerts = browser().getAlertManager();
        tessel::test::pumpUntil ([&] { return ! alerts.getAlerts().isEmpty(); }, 2000);
        if (auto* alert = tessel::test::browser::newestAlert (alerts))
        {
            const auto onEditor = host.editor->getLocalArea (alert, alert->getLocalBounds());
            EXPECT_FALSE (onEditor.isEmpty());
            EXPECT_TRUE (host.editor->getLocalBounds().contains (onEditor)) << onEditor.toString();
        }
        const auto text = tessel::test::browser::alertText (alerts);
        tessel::test::browser::dismissAll (alerts);
        return text;
    }

    // Every pane of the browser shows the patch, and only its row is highlighted.
    void expectBrowserOn (const juce::String& name)
    {
        EXPECT_EQ (patchList().getSelectedRowsAsVar(), juce::var (juce::Array<juce::var> { rowOf (name) }));
        EXPECT_EQ (browser().getMetadataDisplay().nameValue.getText(), name);
        EXPECT_EQ (browser().getSaveMenu().formTree[ids::name].toString(), name);
    }

    // A MIDI program change to the slot, in one block of an audio thread, as a keyboard sends it.
    void programChange (int program)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::programChange (1, program), 0);
        std::thread audio ([&] {
            juce::AudioBuffer<float> buffer (2, 256);
            host.processor->processBlock (buffer, midi);
        });
        audio.join();
    }
};

TEST_F (PatchLoadFailure, AClickOnItSaysWhyAndTheBrowserStaysOnThePatchThatPlays)
{
    host.openEditor().setVisible (true);
    host.header().getBrowseButton().triggerClick();
    ASSERT_TRUE (tessel::test::pumpUntil ([this] { return browser().isVisible(); }));
    cutShort ("Part 7");

    tessel::test::browser::clickRow (patchList(), rowOf ("Part 7"));
    const auto text = alertShown();
    EXPECT_TRUE (text.startsWith ("ERROR|The patch 'Part 7' could not be loaded: its file is damaged or unreadable ("))
        << text;
    EXPECT_TRUE (text.endsWith (").\n" + home.pathOf ("Part 7") + "\nThe patch playing is 'Keys'.")) << text;
    EXPECT_EQ (manager.getCurrentPatchName(), "Keys");
    expectBrowserOn ("Keys");

    // Asked again, it says so again.
    tessel::test::browser::clickRow (patchList(), rowOf ("Part 7"));
    EXPECT_TRUE (alertShown().startsWith ("ERROR|The patch 'Part 7' could not be loaded"));
    expectBrowserOn ("Keys");

    // A listed patch whose file was deleted since the library looked.
    ASSERT_TRUE (juce::File (home.pathOf ("Solo Lead")).deleteFile());
    tessel::test::browser::clickRow (patchList(), rowOf ("Solo Lead"));
    EXPECT_EQ (alertShown(), "ERROR|The patch 'Solo Lead' could not be loaded: its file is no longer there.\n"
                                 + home.pathOf ("Solo Lead") + "\nThe patch playing is 'Keys'.");
    expectBrowserOn ("Keys");
}

// One press of an arrow passes a patch that does not load, as the browser is open or closed;
// when no other patch loads, the patch that plays stays and the alert names every one tried.
TEST_F (PatchLoadFailure, TheHeaderArrowsStepPastItInOnePress)
{
    host.openEditor().setVisible (true);
    cutShort ("Part 7");
    const int count = patchList().getItems().getNumChildren();
    ASSERT_EQ (count, 3);
    const int broken = rowOf ("Part 7");
    const auto before = nameAtRow ((broken + count - 1) % count), after = nameAtRow ((broken + 1) % count);

    struct Case
    {
        bool browserOpen;
        bool next;
        juce::String from, to;
    };
    const Case cases[] = { { false, true, before, after }, { false, false, after, before },
                           { true, true, before, after }, { true, false, after, before } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.browserOpen ? "open " : "closed ") + (c.next ? "next" : "previous"));
        if (browser().isVisible() != c.browserOpen)
        {
            host.header().getBrowseButton().triggerClick();
            ASSERT_TRUE (tessel::test::pumpUntil ([&] { return browser().isVisible() == c.browserOpen; }));
        }
        manager.library->setSelected (home.pathOf (c.from), true);
        ASSERT_EQ (manager.getCurrentPatchName(), c.from);

        (c.next ? host.header().getNextButton() : host.header().getPrevButton()).triggerClick();
        EXPECT_TRUE (alertShown().startsWith ("ERROR|The patch 'Part 7' could not be loaded"));
        EXPECT_EQ (manager.getCurrentPatchName(), c.to);
        expectBrowserOn (c.to);
    }

    // The other file deleted meanwhile: no patch but the playing one loads.
    ASSERT_TRUE (juce::File (home.pathOf ("Solo Lead")).deleteFile());
    manager.library->setSelected (home.pathOf ("Keys"), true);
    host.header().getNextButton().triggerClick();
    const auto text = alertShown();
    EXPECT_EQ (manager.getCurrentPatchName(), "Keys");
    EXPECT_TRUE (text.startsWith ("ERROR|These patches could not be loaded:\n")) << text;
    EXPECT_TRUE (text.contains ("\nPart 7: its file is damaged or unreadable (")) << text;
    EXPECT_TRUE (text.contains ("\nSolo Lead: its file is no longer there\n")) << text;
    EXPECT_TRUE (text.endsWith ("\nThe patch playing is 'Keys'.")) << text;
    expectBrowserOn ("Keys");
}

// A program change, from a keyboard or the host, while the editor is open says so at once;
// while none is open, the next editor says so.
TEST_F (PatchLoadFailure, AProgramChangeToItIsToldInTheEditor)
{
    host.processor->prepareToPlay (48000.0, 256);
    auto slot = manager.browserState->getChildWithName (ids::progChangeSlots).getChild (4);
    slot.setProperty (ids::path, home.pathOf ("Part 7"), nullptr).setProperty (ids::assignedPatch, "Part 7", nullptr);
    cutShort ("Part 7");

    for (const bool editorOpen : { true, false })
    {
        SCOPED_TRACE (editorOpen ? "editor open" : "no editor");
        if (editorOpen)
            host.openEditor().setVisible (true);
        else
            host.closeEditor();

        programChange (4);
        ASSERT_TRUE (tessel::test::pumpUntil ([&] { return manager.programChange.currentSlot.isValid(); }));
        manager.programChange.currentSlot = {};
        EXPECT_EQ (manager.getCurrentPatchName(), "Keys");

        if (! editorOpen)
            host.openEditor().setVisible (true);
        EXPECT_TRUE (alertShown().startsWith ("ERROR|The patch 'Part 7' could not be loaded")) << "not a word";
        expectBrowserOn ("Keys");
    }
}
}

// Many patches with long names and paths that do not load: the alert says which (the
// first few, and how many more) and which patch plays, every word of it inside its box
// and clear of the title and the button, at the editor's start size and its smallest.
TEST_F (PatchLoadFailure, TheAlertHoldsItsTextsHoweverManyFailed)
{
    juce::StringArray lost;
    for (int i = 1; i <= 20; ++i)
    {
        lost.add ("Lost Texture Over The Harbour At Dawn " + juce::String (i).paddedLeft ('0', 2));
        tessel::test::browser::writeSpecPatch (home.folder, { lost[i - 1].toRawUTF8(), "User" });
    }
    manager.refreshLibrary (nullptr);
    manager.library->setSelected (home.pathOf ("Keys"), true);
    for (const auto& name : lost)
        cutShort (name);
    cutShort ("Part 7");
    ASSERT_TRUE (juce::File (home.pathOf ("Solo Lead")).deleteFile());

    struct Case
    {
        const char* what;
        bool manyInOnePress;   // else one click on a row
        int width, height;
    };
    const Case cases[] = {
        { "many, start size", true, Zentrova3AudioProcessorEditor::startWidth, Zentrova3AudioProcessorEditor::startHeight },
        { "many, smallest size", true, Zentrova3AudioProcessorEditor::minimumWidth, Zentrova3AudioProcessorEditor::minimumHeight },
        { "one, smallest size", false, Zentrova3AudioProcessorEditor::minimumWidth, Zentrova3AudioProcessorEditor::minimumHeight },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto& editor = host.openEditor();
        editor.setSize (c.width, c.height);
        editor.setVisible (true);
        ASSERT_EQ (editor.getWidth(), c.width);
        auto& alerts = browser().getAlertManager();
        if (c.manyInOnePress)
            host.header().getNextButton().triggerClick();
        else
        {
            host.header().getBrowseButton().triggerClick();
            ASSERT_TRUE (tessel::test::pumpUntil ([this] { return browser().isVisible(); }));
            tessel::test::browser::clickRow (patchList(), rowOf (lost[0]));
        }
        ASSERT_TRUE (tessel::test::pumpUntil ([&] { return ! alerts.getAlerts().isEmpty(); }));
        auto* alert = dynamic_cast<tessel::gui::AlertWithButtons*> (tessel::test::browser::newestAlert (alerts));
        ASSERT_NE (alert, nullptr);
        EXPECT_EQ (manager.getCurrentPatchName(), "Keys");

        // What must be read: the title, the first failure, how many more, the patch that plays.
        const auto firstName = alert->message.fromFirstOccurrenceOf (c.manyInOnePress ? "\n" : "'", false, false)
                                   .upToFirstOccurrenceOf (c.manyInOnePress ? ":" : "'", false, false);
        ASSERT_TRUE (lost.contains (firstName)) << alert->message;
        juce::StringArray texts { firstName, "The patch playing is 'Keys'." };
        if (c.manyInOnePress)
            texts.add ("and " + juce::String (lost.size() + 2 - 3) + " more.");   // the press stepped past all 22, 3 are named
        else
            texts.add (juce::File (home.pathOf (firstName)).getFileName());

        const auto drawn = tessel::test::drawnGlyphs (*alert);
        const auto title = tessel::test::findText (drawn, "ERROR");
        ASSERT_TRUE (title.has_value());
        const auto button = alert->buttons[0]->getBounds().toFloat();
        for (const auto& text : texts)
        {
            const auto found = tessel::test::findText (drawn, text, title->end);
            EXPECT_TRUE (found.has_value()) << "not drawn whole: " << text << "\n" << alert->message;
        }
        for (size_t i = 0; i < drawn.size(); ++i)
        {
            const auto& box = drawn[i].box;
            ASSERT_TRUE (alert->getLocalBounds().toFloat().contains (box)) << "outside the box: " << box.toString();
            if (i >= title->end)
            {
                ASSERT_FALSE (box.intersects (title->box) || box.intersects (button)) << "over the title or the button: " << box.toString();
            }
        }
        tessel::test::browser::dismissAll (alerts);
    }
}
