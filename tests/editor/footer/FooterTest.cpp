// The footer: its layout, learn mode and the controller-layout buttons (with a scripted
// file dialog), undo and redo, and the tempo box with the clock source.

#include "tests/editor/EditorTestSupport.h"
#include "tests/support/MouseEvents.h"
#include "tests/support/TestEnvironment.h"

#include "model/midicc/MidiCCManager.h"

using tessel::test::EditorHost;
using tessel::test::EditorTest;

namespace
{
const juce::Identifier learn { "learn" };

// Answers every file request of the footer with the given file (none: cancelled).
struct ScriptedDialog
{
    juce::File answer;
    tessel::gui::FileDialogRequest lastRequest;
    int requests = 0;

    // The returned function holds a pointer to this object, so the ScriptedDialog must outlive
    // every request made through it. It reads `answer` when the request comes, so a test can
    // change the answer between two clicks without installing the function again. `done` runs
    // before the request returns, so the outcome can be checked straight after the click.
    tessel::gui::FileDialog function()
    {
        return [this] (const tessel::gui::FileDialogRequest& request, std::function<void (const juce::File&)> done) {
            lastRequest = request;
            ++requests;
            done (answer);
        };
    }
};

}

TEST (FooterLayout, RightBlockAndTempoBoxForPluginAndStandalone)
{
    for (const auto type : { juce::AudioProcessor::wrapperType_VST3, juce::AudioProcessor::wrapperType_Standalone })
    {
        // The wrapper type is given when the host is built, so each layout needs a host of its
        // own.
        EditorHost host (type);
        host.openEditor();
        auto& footer = host.footer();
        const bool standalone = type == juce::AudioProcessor::wrapperType_Standalone;
        SCOPED_TRACE (standalone ? "standalone" : "plug-in");

        // The right block is packed without gaps from x = 2560 leftwards: redo starts at 2520,
        // undo at 2480, then four buttons of 80 each down to 2160. A change to one width moves
        // everything to its left. Undo and redo differ in y (6 and 9) although they have the same
        // size.
        EXPECT_EQ (footer.getRedoButton().getBounds(), juce::Rectangle<int> (2520, 9, 40, 28));
        EXPECT_EQ (footer.getUndoButton().getBounds(), juce::Rectangle<int> (2480, 6, 40, 28));
        EXPECT_EQ (footer.getCCButton().getBounds(), juce::Rectangle<int> (2400, 0, 80, 40));
        EXPECT_EQ (footer.getClearButton().getBounds(), juce::Rectangle<int> (2320, 0, 80, 40));
        EXPECT_EQ (footer.getLoadButton().getBounds(), juce::Rectangle<int> (2240, 0, 80, 40));
        EXPECT_EQ (footer.getSaveButton().getBounds(), juce::Rectangle<int> (2160, 0, 80, 40));
        EXPECT_FALSE (footer.getTuningSlider().isVisible());
        EXPECT_FALSE (footer.getTuningButton().isVisible());
        EXPECT_TRUE (footer.getTempoSlider().isEnabled());

        if (standalone)
        {
            // Without the clock button and its label the tempo group starts at the left margin:
            // the icon covers 20 to 60 and the box follows at 60.
            EXPECT_EQ (footer.getTempoIconArea(), juce::Rectangle<float> (20, 8, 40, 24));
            EXPECT_EQ (footer.getTempoSlider().getBounds(), juce::Rectangle<int> (60, 2, 80, 36));
            EXPECT_FALSE (footer.getClockButton().isVisible());
            EXPECT_FALSE (footer.getClockLabel().isVisible());
        }
        else
        {
            // Here the clock button (20 to 60) and its label (60 to 100) come first, and after a
            // gap of 20 the tempo group follows, so the icon and the box sit exactly 100 further
            // right than in the standalone.
            EXPECT_EQ (footer.getClockButton().getBounds(), juce::Rectangle<int> (20, 5, 40, 30));
            EXPECT_EQ (footer.getClockLabel().getBounds(), juce::Rectangle<int> (60, 0, 40, 40));
            EXPECT_EQ (footer.getTempoIconArea(), juce::Rectangle<float> (120, 8, 40, 24));
            EXPECT_EQ (footer.getTempoSlider().getBounds(), juce::Rectangle<int> (160, 2, 80, 36));
        }
    }
}

TEST_F (EditorTest, LearnModeShowsTheLayoutButtonsAndUndoSwitchesItOff)
{
    auto& footer = host.footer();
    auto& cc = host.processor->midiCCManager;
    // True only when all three are visible; one hidden button is enough to make it false.
    const auto layoutButtonsShown = [&footer] {
        return footer.getClearButton().isVisible() && footer.getLoadButton().isVisible()
            && footer.getSaveButton().isVisible();
    };
    EXPECT_FALSE (layoutButtonsShown());

    footer.getCCButton().triggerClick();
    // triggerClick() only posts the click, so the message loop has to run before its effect can be
    // checked. The onClick() calls further down act at once and need no pumping.
    tessel::test::pumpFor (20);
    EXPECT_TRUE (cc.isLearning());
    EXPECT_TRUE (layoutButtonsShown());

    footer.getUndoButton().onClick();
    EXPECT_FALSE (cc.isLearning());
    EXPECT_FALSE (layoutButtonsShown());
    EXPECT_FALSE (footer.getCCButton().getToggleState());

    footer.getRedoButton().onClick();
    EXPECT_TRUE (cc.isLearning());

    // Learning switched off elsewhere releases the button too.
    cc.setLearnMode (false);
    // Nothing is pumped after setLearnMode(), so the footer has to follow within that call.
    EXPECT_FALSE (footer.getCCButton().getToggleState());
    EXPECT_FALSE (layoutButtonsShown());
}

TEST_F (EditorTest, UndoAndRedoReachTheInstrumentsUndoManager)
{
    // Counts up when performed and down when undone, so `state` tells which of the two ran last.
    // It writes through a reference, so the action must not be undone or redone once that variable
    // is gone.
    struct Step : juce::UndoableAction
    {
        int& state;
        explicit Step (int& s) : state (s) {}
        bool perform() override { ++state; return true; }
        bool undo() override { --state; return true; }
    };
    int state = 0;
    auto& undoManager = host.processor->undoManager;
    // A transaction of its own keeps the step from joining earlier actions, so one undo takes back
    // this step and nothing else. perform() takes ownership of the action and runs it at once,
    // which is why `state` is already 1 below.
    undoManager.beginNewTransaction();
    undoManager.perform (new Step (state));
    ASSERT_EQ (state, 1);

    // The buttons' own handlers, back to back: a timer running in between may start a new
    // transaction, which rightly ends what redo can bring back.
    host.footer().getUndoButton().onClick();
    EXPECT_EQ (state, 0);
    host.footer().getRedoButton().onClick();
    EXPECT_EQ (state, 1);
    EXPECT_EQ (host.footer().getUndoButton().getTooltip(), "Undo");
}

TEST_F (EditorTest, UndoAndRedoAnswerClicksAtEveryEditorSize)
{
    struct Step : juce::UndoableAction
    {
        int& state;
        explicit Step (int& s) : state (s) {}
        bool perform() override { ++state; return true; }
        bool undo() override { --state; return true; }
    };
    auto& editor = *host.editor;
    // The clicks below are handed to the editor's native window, so it has to be on screen first.
    host.showOnScreen();
    auto* constrainer = editor.getConstrainer();
    const std::pair<int, int> sizes[] = { { constrainer->getMinimumWidth(), constrainer->getMinimumHeight() },
                                          { 1560, 787 },
                                          { constrainer->getMaximumWidth(), constrainer->getMaximumHeight() } };
    for (const auto& [width, height] : sizes)
    {
        // As a corner drag leaves it, within the limits and at the design's proportions.
        editor.setBoundsConstrained (editor.getBounds().withSize (width, height));
        // Names the size the editor really got. The largest pair takes each side from the screen's
        // free area, so it need not have the design's proportions, and the constrained call may
        // settle on another size.
        SCOPED_TRACE (editor.getBounds().toString());

        int state = 0;
        auto& undoManager = host.processor->undoManager;
        // The step of the previous pass is still in the history, and the `state` it refers to no
        // longer exists. The new transaction makes sure that undo reaches only the step of this
        // pass.
        undoManager.beginNewTransaction();
        undoManager.perform (new Step (state));
        ASSERT_EQ (state, 1);

        auto& footer = host.footer();
        // The order matters: undo takes `state` from 1 to 0, and only then does redo have
        // something to bring back.
        for (auto* button : { &footer.getUndoButton(), &footer.getRedoButton() })
        {
            // The whole button lies clear of the window's resize corner; a click on its
            // middle, through the window, reaches it.
            const auto onScreen = editor.getLocalArea (button, button->getLocalBounds());
            for (auto* child : editor.getChildren())
                if (dynamic_cast<juce::ResizableCornerComponent*> (child) != nullptr)
                {
                    // Both areas are in the editor's coordinates, the button's after the design's
                    // scaling. At a width of 520 the scale is 0.2, so redo's right edge at 2560
                    // lands at 512, only 8 pixels from the window's edge.
                    EXPECT_FALSE (child->getBounds().intersects (onScreen)) << button->getTooltip() << " " << onScreen.toString();
                }
            const auto at = editor.getLocalPoint (button, button->getLocalBounds().getCentre().toFloat());
            // Move, press, release: the pointer first arrives with no button held, and the click
            // takes effect on the release. Nothing is pumped in between, so no timer can start a
            // new transaction between undo and redo.
            for (const auto mods : { juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::ModifierKeys() })
                tessel::test::pointerThroughWindow (*editor.getPeer(), at, mods);
            EXPECT_EQ (state, button == &footer.getUndoButton() ? 0 : 1) << button->getTooltip() << " at " << at.toString();
        }
    }
}

TEST_F (EditorTest, ClearAsksFirstAndNoKeepsEveryMapping)
{
    auto& cc = host.processor->midiCCManager;
    // assignMapping() maps to the current learn target, so the target has to be set first.
    cc.setLearnTarget ("Tempo");
    cc.assignMapping (20);
    ASSERT_EQ (cc.getState().getNumChildren(), 1);

    auto& alerts = host.container().getAlertManager();
    // "No" has to come first: it must leave the one mapping that "Yes" then clears.
    for (const auto* answer : { "No", "Yes" })
    {
        host.footer().clearClicked();
        ASSERT_EQ (alerts.getAlerts().size(), 1);
        auto* alert = dynamic_cast<tessel::gui::AlertWithButtons*> (alerts.getAlerts().getFirst());
        ASSERT_NE (alert, nullptr);
        bool pressed = false;
        for (auto* child : alert->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == answer)
            {
                // The click is only posted, so the alert is not closed while its children are
                // still being walked; the pumping below lets it act.
                button->triggerClick();
                pressed = true;
            }
        ASSERT_TRUE (pressed) << answer;
        // The next pass expects exactly one alert, so this one must be gone before it starts.
        ASSERT_TRUE (tessel::test::pumpUntil ([&alerts] { return alerts.getAlerts().isEmpty(); }));
        EXPECT_EQ (cc.getState().getNumChildren(), juce::String (answer) == "No" ? 1 : 0) << answer;
    }
}

TEST_F (EditorTest, SavedLayoutsAppearInTheLoadMenuWithTheActiveOneTicked)
{
    auto& cc = host.processor->midiCCManager;
    auto& footer = host.footer();
    ScriptedDialog dialog;
    // Takes the place of the real file dialog, so no window opens and each request is answered
    // within the click.
    footer.fileDialog = dialog.function();
    auto& alerts = host.container().getAlertManager();

    cc.setLearnTarget ("Tempo");
    cc.assignMapping (21);
    dialog.answer = cc.getMidiMappingFolder().getChildFile ("Bass.tscc");
    footer.saveClicked();
    EXPECT_EQ (dialog.lastRequest.title, "Save CC Mapping");
    EXPECT_TRUE (dialog.lastRequest.save);
    EXPECT_EQ (dialog.lastRequest.start, cc.getMidiMappingFolder());
    EXPECT_TRUE (dialog.answer.existsAsFile());
    ASSERT_EQ (alerts.getAlerts().size(), 1);

    cc.assignMapping (22);
    dialog.answer = cc.getMidiMappingFolder().getChildFile ("Lead.tscc");
    footer.saveClicked();
    // Makes "Bass" the active layout again after "Lead" was saved, which is what the ticks below
    // check. Layouts count from 0 here, whereas the menu's result for "Lead", the second one, is
    // 2.
    cc.selectMappingLayout (0);

    // Cancelling the dialog writes nothing and says nothing.
    const auto alertsBefore = alerts.getAlerts().size();
    dialog.answer = juce::File();
    footer.saveClicked();
    EXPECT_EQ (alerts.getAlerts().size(), alertsBefore);

    auto* menu = footer.getCCMenu();
    ASSERT_NE (menu, nullptr);
    // Rebuilds the menu so that it lists the layouts saved above.
    menu->refresh();
    juce::StringArray texts;
    juce::Array<int> ids;
    juce::Array<bool> ticks;
    // The three arrays are filled in step, separator included, so one index means the same item in
    // each: 0 is "Bass", 1 is "Lead", 2 the separator and 3 the import item.
    for (juce::PopupMenu::MenuItemIterator it (menu->getMenu()); it.next();)
    {
        const auto& item = it.getItem();
        texts.add (item.isSeparator ? "--" : item.text);
        ids.add (item.itemID);
        ticks.add (item.isTicked);
    }
    EXPECT_EQ (texts, juce::StringArray ({ "Bass", "Lead", "--", "Import CC map" }));
    EXPECT_EQ (ids.getLast(), 3);
    EXPECT_TRUE (ticks[0]);
    EXPECT_FALSE (ticks[1]);

    // Choosing the second applies it; the import item asks for a file and reports.
    menu->handleResult (2);
    EXPECT_EQ (cc.getState()["name"].toString(), "Lead");
    const auto outside = tessel::test::isolatedRoot().getChildFile ("Keys.tscc");
    // A copy under another name outside the mapping folder, so that the import really brings in a
    // file from elsewhere and the layouts grow from two to three.
    ASSERT_TRUE (cc.getMidiMappingFolder().getChildFile ("Lead.tscc").copyFileTo (outside));
    dialog.answer = outside;
    menu->handleResult (3);
    EXPECT_EQ (dialog.lastRequest.title, "Import CC Mapping");
    EXPECT_FALSE (dialog.lastRequest.save);
    EXPECT_EQ (cc.getLayouts().getNumChildren(), 3);
}

TEST_F (EditorTest, TheClockSourceHidesTheTempoBoxAndTheSwitchBringsItBack)
{
    auto& footer = host.footer();
    auto* source = host.processor->parameters.getParameter ("TempoExternal");
    source->setValueNotifyingHost (1.0f);
    // The label follows the parameter through the message loop, so its text is waited for before
    // the box is checked.
    ASSERT_TRUE (tessel::test::pumpUntil ([&footer] { return footer.getClockLabel().getText() == "ext"; }));
    EXPECT_FALSE (footer.getTempoSlider().isVisible());

    footer.getClockButton().triggerClick();
    ASSERT_TRUE (tessel::test::pumpUntil ([&footer] { return footer.getClockLabel().getText() == "int"; }));
    EXPECT_TRUE (footer.getTempoSlider().isVisible());
    // The button must write the choice back to the parameter, not merely change what the footer
    // shows.
    EXPECT_EQ (source->getValue(), 0.0f);
}

TEST_F (EditorTest, TheTempoBoxShowsThreeCharactersAndBpm)
{
    Zen_PluginFooterComponent::LF lf;
    auto* tempo = host.processor->parameters.getParameter ("Tempo");
    lf.tempoParameter = tempo;
    // The parameter takes a normalised value from 0 to 1, so the tempo is converted from its text
    // first; 120 itself would lie outside that range.
    tempo->setValueNotifyingHost (tempo->getValueForText ("120"));
    EXPECT_EQ (lf.getTempoText(), tempo->getText (tempo->getValue(), 100).substring (0, 3) + "bpm");
    // The line above compares with the parameter's own text and would hold for any tempo; this one
    // makes sure that 120 survived the conversion there and back.
    EXPECT_TRUE (lf.getTempoText().startsWith ("120"));
}
