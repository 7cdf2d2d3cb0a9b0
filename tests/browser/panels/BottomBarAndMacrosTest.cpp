// The bottom bar's three layouts, its audition state kept in the shared GUI state, and
// the macro strip's captions and knob places.

#include "browser/panels/BottomBar.h"
#include "browser/panels/MacroSection.h"
#include "patches/manager/AuditionProcessor.h"
#include "tests/browser/support/LibraryHome.h"

#include <gtest/gtest.h>

namespace
{
using namespace tessel::upb;

// Captions come back in the fixed order of this list, not in the order on screen, so a test can
// compare them with one literal array. The check is isVisible plus a parent, since the bar is
// never put on the desktop and isShowing would be false throughout.
juce::StringArray visibleButtons (BottomBar& bar)
{
    juce::StringArray names;
    for (auto* button : std::initializer_list<juce::Button*> { &bar.initButton, &bar.previousButton, &bar.nextButton, &bar.closeButton,
                                                               &bar.randomButton, &bar.programChangeButton, &bar.saveButton,
                                                               &bar.clearButton })
        if (button->isVisible() && button->getParentComponent() != nullptr)
            names.add (button->getButtonText());
    // The audition control is not among the buttons above, so it is appended last under a fixed
    // name; expected lists must end with it.
    if (bar.auditionControl.isVisible())
        names.add ("Audition");
    return names;
}

TEST (BottomBar, LayoutsShowTheirButtons)
{
    // Every layout is checked with and without the program change button, on a fresh bar each
    // time.
    for (bool programChange : { true, false })
    {
        BottomBar bar (nullptr, programChange);
        bar.setSize (1000, 100);

        bar.showLibraryLayout();
        auto library = juce::StringArray ("Init Patch", "Prev", "Next", "Close", "Random", "Prog Change", "Audition");
        if (! programChange)
            library.removeString ("Prog Change");
        EXPECT_EQ (visibleButtons (bar), library);

        bar.showSaveMenuLayout();
        EXPECT_EQ (visibleButtons (bar), juce::StringArray ("Init Patch", "Prev", "Next", "Close", "Save", "Clear Boxes"));
        // Save and Clear take over the places of two library buttons. This must hold also for the
        // bar built without program change, so that button needs bounds even while it is hidden.
        EXPECT_EQ (bar.saveButton.getBounds(), bar.programChangeButton.getBounds());
        EXPECT_EQ (bar.clearButton.getBounds(), bar.randomButton.getBounds());

        bar.showDirectoryMenuLayout();
        EXPECT_EQ (visibleButtons (bar), juce::StringArray ("Close"));
    }

    BottomBar bar (nullptr);
    bar.setSize (800, 100);
    // m 10, v 25, b 80, s 30, t 224.
    EXPECT_EQ (bar.initButton.getBounds(), juce::Rectangle<int> (10, 25, 60, 50));
    // Prev starts at b = 80 and is s = 30 wide, so Next starts at 80 + 30 = 110 without a gap.
    EXPECT_EQ (bar.previousButton.getBounds(), juce::Rectangle<int> (80, 25, 30, 50));
    EXPECT_EQ (bar.nextButton.getBounds(), juce::Rectangle<int> (110, 25, 30, 50));
    EXPECT_EQ (bar.closeButton.getBounds(), juce::Rectangle<int> (374, 25, 60, 50));
    // Placed from the right: 800 - 10 - 60 = 730. Random is one step of 80 further left, at 650.
    EXPECT_EQ (bar.programChangeButton.getBounds(), juce::Rectangle<int> (730, 25, 60, 50));
    EXPECT_EQ (bar.randomButton.getBounds(), juce::Rectangle<int> (650, 25, 60, 50));
    // The control ends at 540 + 90 = 630, which leaves 20 before Random.
    EXPECT_EQ (bar.auditionControl.getBounds(), juce::Rectangle<int> (540, 25, 90, 50));
}

TEST (BottomBar, AuditionStateLivesInTheSharedTree)
{
    tessel::test::isolateHome();
    tessel::test::manager::ManagerHost host;
    auto gui = std::make_shared<juce::ValueTree> ("GUIProperties");
    // Set before the bar exists, so the bar has to read the present value in setGuiProperties and
    // cannot rely on a change callback.
    gui->setProperty ("auditionModeActive", true, nullptr);

    {
        BottomBar bar (&host.manager.audition);
        bar.setGuiProperties (gui);
        EXPECT_TRUE (bar.auditionControl.auditionButton.getToggleState()) << "a reopened editor shows it at once";
        EXPECT_TRUE (host.manager.audition.active.load());

        // triggerClick only posts a message, so the message loop must run before the tree can
        // change.
        bar.auditionControl.auditionButton.triggerClick();
        ASSERT_TRUE (tessel::test::pumpUntil ([&] { return ! static_cast<bool> ((*gui)["auditionModeActive"]); }));
        EXPECT_FALSE (host.manager.audition.active.load());
    }
    // The value is false by now, so this is a real change that would reach a listener the
    // destroyed bar had left behind.
    gui->setProperty ("auditionModeActive", true, nullptr);   // no bar listening any more
}

TEST (MacroSection, CaptionsFollowTheSelectedPatchAndKnobsSitAtEighths)
{
    MacroSection macros (nullptr);
    const auto captions = [&] {
        juce::StringArray texts;
        for (auto& knob : macros.knobs)
            texts.add (knob.caption.getText());
        return texts;
    };
    EXPECT_EQ (captions(), juce::StringArray ("MACRO 1", "MACRO 2", "MACRO 3", "MACRO 4"));

    juce::ValueTree entry ("Patch");
    // Labels 1 and 4 are missing and label 3 is empty; both cases fall back to "Macro n".
    entry.setProperty ("selected", true, nullptr).setProperty ("macro_label2", "Cutoff", nullptr).setProperty ("macro_label3", "", nullptr);
    macros.patchSelectionChanged (entry);
    EXPECT_EQ (captions(), juce::StringArray ("Macro 1", "Cutoff", "Macro 3", "Macro 4"));

    macros.setSize (800, 200);
    int i = 0;
    for (auto& knob : macros.knobs)
    {
        // A quarter of 800 is 200 and its middle 100, so the centres lie one pixel right of the
        // eighths: 101, 301, 501 and 701.
        EXPECT_EQ (knob.getBounds().getCentreX(), 101 + 200 * i);
        EXPECT_EQ (knob.getWidth(), 160);
        EXPECT_EQ (knob.caption.getBounds().getCentreX(), knob.getBounds().getCentreX());
        // The increment belongs in the last check: the centres above count from 0, the names from
        // 1.
        EXPECT_EQ (knob.getName(), "Macro" + juce::String (++i));
    }
}
}
