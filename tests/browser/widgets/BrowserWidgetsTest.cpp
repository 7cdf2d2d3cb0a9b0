// The browser's small widgets: text-bar limits, the search bar's clear button and field
// menu, the save menu's Tab order and suggestions, the audition note selector, the save
// button's quick-save mode and the triangle.

#include "browser/lookandfeel/BrowserLookAndFeel.h"
#include "browser/widgets/AuditionComponent.h"
#include "browser/widgets/BrowserWidgets.h"
#include "browser/widgets/SaveMenuWidgets.h"
#include "patches/manager/AuditionProcessor.h"
#include "tests/browser/support/PopupRecorder.h"
#include "tests/support/MouseEvents.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
using namespace tessel::upb;

// Reads back both the text and the list of reported texts, so a change callback that fires with
// the uncut text, or fires twice, shows up as a wrong list and not just a wrong final value.
TEST (TextBar, CutsATextOverItsLimitAndReportsOnlyTheCutText)
{
    TextBar bar;
    bar.maxLength = 15;
    juce::StringArray reported;
    bar.onTextChanged = [&] { reported.add (bar.getText()); };

    // Twenty letters against a limit of 15, so "p" to "t" must go.
    bar.setText ("abcdefghijklmnopqrst", true);
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return reported.size() > 0; }));
    // The wait above ends at the first report. Pumping a little longer gives a second, unwanted
    // report time to arrive before the list is compared.
    tessel::test::pumpFor (50);
    EXPECT_EQ (bar.getText(), "abcdefghijklmno");
    EXPECT_EQ (reported, juce::StringArray ("abcdefghijklmno"));
    EXPECT_FALSE (bar.isEmpty());

    // Within the limit, and emptied again.
    bar.setText ("", true);
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return reported.size() == 2; }));
    EXPECT_TRUE (bar.isEmpty());

    // The stored placeholder gains a leading space, so code that compares it must expect " Add
    // Author".
    bar.setPlaceholderText ("Add Author");
    EXPECT_EQ (bar.placeholderText, " Add Author");
}

TEST (TextBar, ShowsItsCountAgainstItsLimitInAStripTheTextNeverReaches)
{
    LookAndFeel lookAndFeel;
    TextBar notes;
    SearchBar search;
    notes.maxLength = 200;
    // The cast gives both list elements the same pointer type; without it the braced list mixes
    // TextBar* and SearchBar* and the loop does not compile.
    for (TextBar* bar : { &notes, static_cast<TextBar*> (&search) })
    {
        // The look and feel is declared before both bars, so it is destroyed after them and they
        // never hold a dangling pointer to it.
        bar->setBrowserLookAndFeel (&lookAndFeel);
        bar->updateFonts();
    }

    // The current count, not the limit; nothing while empty, nothing on the search field.
    EXPECT_EQ (notes.characterCountToShow(), 0);
    notes.setText ("Slow attack\nlong tail", false);
    // 11 characters, one line break and 9 more make 21, so a line break counts as a character.
    EXPECT_EQ (notes.characterCountToShow(), 21);
    search.setText ("pad", false);
    EXPECT_EQ (search.characterCountToShow(), 0);

    // At every size the text's viewport ends above the count's box, also after a resize.
    for (const auto& size : { juce::Point<int> (640, 132), juce::Point<int> (300, 62), juce::Point<int> (200, 36) })
    {
        SCOPED_TRACE (size.toString());
        notes.setSize (size.x, size.y);
        // The editor's text viewport is expected as its first child. The cast check below stops
        // the test if the child order ever changes, before the pointer is used.
        auto* viewport = notes.getChildComponent (0);
        ASSERT_NE (dynamic_cast<juce::Viewport*> (viewport), nullptr);
        // Y grows downwards, so a bottom edge at or above the count area's top means the two
        // cannot overlap.
        EXPECT_LE (viewport->getBottom(), lookAndFeel.getTextBarCountArea (notes, notes.getLocalBounds()).getY());
        // Without this, a viewport squeezed to nothing at the smallest size would still pass the
        // check above.
        EXPECT_GT (viewport->getHeight(), 0);
    }
    search.setSize (300, 62);
    // The order is top, left, bottom, right, so the wider 3 pixel edge is on the right.
    EXPECT_EQ (search.getBorder(), juce::BorderSize<int> (1, 1, 1, 3));
}

TEST (SearchBar, ClearButtonEmptiesAndNotifies)
{
    SearchBar bar;
    EXPECT_EQ (bar.maxLength, 15);
    int changes = 0;
    bar.setText ("pad", false);
    bar.onTextChanged = [&] { ++changes; };
    // Calls the button's handler directly, then waits for the callback, which need not have run by
    // the time the handler returns.
    bar.clearButton.onClick();
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return changes == 1; }));
    EXPECT_TRUE (bar.getText().isEmpty());
}

TEST (SearchBar, OptionsMenuTicksTheChosenFieldAndADismissClearsIt)
{
    // Must exist before a menu opens: its constructor installs the presenter that records menus
    // instead of showing them, and its destructor removes it.
    tessel::test::browser::PopupRecorder menus;
    SearchBar bar;
    juce::Array<int> reported;
    bar.onSearchOptionChanged = [&] (int id) { reported.add (id); };

    bar.optionsButton.onClick();
    ASSERT_NE (menus.last, nullptr);
    EXPECT_EQ (menus.last->getItemText (1), "Name");
    EXPECT_EQ (menus.last->getItemText (3), "Notes");
    // The recorder turns the text into the item's id, here 2, and delivers that as the menu's
    // result.
    menus.choose ("Author");
    EXPECT_EQ (bar.searchOption, 2);

    bar.optionsButton.onClick();
    EXPECT_TRUE (menus.last->isItemTicked (2));
    EXPECT_FALSE (menus.last->isItemTicked (1));
    // A dismissal delivers 0, which becomes the new search option, so the earlier choice is lost
    // rather than kept.
    menus.dismiss();
    EXPECT_EQ (bar.searchOption, 0);

    bar.optionsButton.onClick();
    for (int id = 1; id <= 3; ++id)
        EXPECT_FALSE (menus.last->isItemTicked (id));
    menus.dismiss();
    // The last dismissal reports 0 again although the option was already 0: reports are not
    // filtered for unchanged values.
    EXPECT_EQ (reported, juce::Array<int> (2, 0, 0));
}

TEST (TS_FocusTraverser, FollowsTheListAndStopsAtTheEnds)
{
    juce::Component collection, category, type, timbre, name, author, notes, macro1, macro2, macro3, macro4, stranger;
    // The stranger is left out of the list on purpose, to show what happens to a component the
    // traverser does not know.
    TS_FocusTraverser traverser ({ &collection, &category, &type, &timbre, &name, &author, &notes, &macro1, &macro2,
                                   &macro3, &macro4 });
    struct Case
    {
        juce::Component* from;
        juce::Component* next;
        juce::Component* previous;
    };
    // Each row gives a start, its next and its previous. The ends return themselves instead of
    // wrapping round, and so does the unlisted component.
    const Case cases[] = {
        { &timbre, &name, &type },
        { &macro4, &macro4, &macro3 },
        { &collection, &category, &collection },
        { &stranger, &stranger, &stranger },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (traverser.getNextComponent (c.from), c.next);
        EXPECT_EQ (traverser.getPreviousComponent (c.from), c.previous);
    }
    EXPECT_EQ (traverser.getAllComponents (nullptr).size(), 11u);
}

TEST (AutoFillComponent, SuggestsEachUserValueOnceInLibraryOrder)
{
    const auto factory = tessel::test::isolatedRoot().getChildFile ("factory");
    juce::ValueTree library ("MD_LIB");
    const auto add = [&] (const char* author, const char* collection, const juce::File& file) {
        library.appendChild (juce::ValueTree ("Patch").setProperty ("author", author, nullptr)
                                                      .setProperty ("collection", collection, nullptr)
                                                      .setProperty ("path", file.getFullPathName(), nullptr),
                             nullptr);
    };
    const auto user = tessel::test::isolatedRoot().getChildFile ("user");
    add ("Mia", "User", user.getChildFile ("a.xml"));
    add ("Factory Person", "Factory", factory.getChildFile ("b.xml"));
    add ("Mia", "Bank", user.getChildFile ("c.xml"));
    add ("", "User", user.getChildFile ("d.xml"));
    add ("Ole", "User", factory.getChildFile ("e.xml"));   // a user patch in the factory folder still counts
    // Mia appears twice but is listed once, the empty author is skipped, and the Factory
    // collection's patch in the factory folder is left out. The order is that of first appearance.
    EXPECT_EQ (AutoFillComponent::collectSuggestions (library, "author", factory), juce::StringArray ("Mia", "Ole"));

    tessel::test::browser::PopupRecorder menus;
    juce::Component owner;
    TextBar bar;
    AutoFillComponent autofill;
    autofill.initialise (owner, bar, "author", library, factory);
    EXPECT_TRUE (autofill.triangle.pointsDown);
    autofill.triangle.onClick();
    menus.choose ("Ole");
    EXPECT_EQ (bar.getText(), "Ole");
}

TEST (AuditionComponent, ShowsNoteNamesAndSetsTheAuditionNote)
{
    // The octave is the note divided by 12, less one: 61 gives 5 - 1 = 4 with remainder 1, so C#4.
    // 128 is past the last MIDI note and gives an empty name.
    const std::pair<int, const char*> names[] = { { 60, "C4" }, { 0, "C-1" }, { 61, "C#4" }, { 127, "G9" }, { 128, "" } };
    for (const auto& [note, name] : names)
        EXPECT_EQ (AuditionComponent::noteName (note), name) << note;

    tessel::test::browser::PopupRecorder menus;
    AuditionProcessor audition;
    audition.note = 48;
    AuditionComponent control (&audition);
    EXPECT_EQ (control.noteSelector.getValue(), 48.0);
    // Item ids are the note plus one, because a result of 0 already means a dismissed menu.
    EXPECT_EQ (control.noteSelector.popup.selectedId, 49);

    // "D#" of the sub-menu "Octave 2" is note 39.
    juce::MouseEvent rightClick = tessel::test::mouseAt (control.noteSelector, { 2.0f, 2.0f }, juce::ModifierKeys::rightButtonModifier);
    control.noteSelector.mouseUp (rightClick);
    ASSERT_NE (menus.last, nullptr);
    EXPECT_TRUE (menus.last->isItemTicked (49));
    // Delivered by id because "D#" occurs in several octaves, and the recorder's choose would take
    // the last match. Id 40 is note 39: 39 / 12 is 3 with remainder 3, hence D#2.
    menus.last->deliverResult (40);
    EXPECT_EQ (audition.note, 39);
    EXPECT_EQ (control.noteSelector.getTextFromValue (control.noteSelector.getValue()), "D#2");

    // A dismissed menu changes nothing; dragging the selector moves the note.
    control.noteSelector.mouseUp (rightClick);
    menus.dismiss();
    EXPECT_EQ (audition.note, 39);
    // The synchronous notification makes the listener run before the next line reads the note.
    control.noteSelector.setValue (72.0, juce::sendNotificationSync);
    EXPECT_EQ (audition.note, 72);

    int octaves = 0;
    // The iterator does not enter sub-menus by default, so only the top-level octave entries are
    // counted.
    for (juce::PopupMenu::MenuItemIterator it (control.noteSelector.popup.menu); it.next();)
        octaves += it.getItem().text.startsWith ("Octave ") ? 1 : 0;   // "Octave -1" .. "Octave 9"
    EXPECT_EQ (octaves, 11);
    // Id 128 is note 127, the highest one. Items carry the bare note name, since their sub-menu
    // already names the octave.
    EXPECT_EQ (control.noteSelector.popup.getItemText (128), "G");
    EXPECT_TRUE (control.noteSelector.popup.getItemText (129).isEmpty());
}

TEST (AltButton, ReadsQuickSaveWhileCtrlIsHeld)
{
    AltButton button;
    button.setSize (100, 30);
    button.mouseMove (tessel::test::mouseAt (button, { 5.0f, 5.0f }, juce::ModifierKeys::ctrlModifier));
    EXPECT_EQ (button.getButtonText(), "Quick Save");
    EXPECT_TRUE (button.isQuickSave);
    button.mouseMove (tessel::test::mouseAt (button, { 6.0f, 5.0f }));
    EXPECT_EQ (button.getButtonText(), "Save");
    button.mouseMove (tessel::test::mouseAt (button, { 5.0f, 5.0f }, juce::ModifierKeys::ctrlModifier));
    // Ctrl is still held as the mouse leaves, yet the button must return to plain Save: leaving
    // resets the mode whatever the modifiers are.
    button.mouseExit (tessel::test::mouseAt (button, { 5.0f, 5.0f }, juce::ModifierKeys::ctrlModifier));
    EXPECT_FALSE (button.isQuickSave);
    EXPECT_EQ (button.getButtonText(), "Save");
}

TEST (TriangleButton, PointsUpOrDownInsideItsBox)
{
    const auto up = TriangleButton::makeTrianglePath (10.0f, 25.0f, 45.0f, 20.0f, false);
    EXPECT_EQ (up.getBounds(), juce::Rectangle<float> (10.0f, 25.0f, 45.0f, 20.0f));
    // The two probes tell the directions apart: x 32.5 is the middle of the box (10 + 45 / 2),
    // near the tip, and (12, 44) lies just inside the lower left corner, which only an upward
    // triangle covers.
    EXPECT_TRUE (up.contains (32.5f, 27.0f));
    EXPECT_TRUE (up.contains (12.0f, 44.0f));
    const auto down = TriangleButton::makeTrianglePath (10.0f, 25.0f, 45.0f, 20.0f, true);
    EXPECT_TRUE (down.contains (32.5f, 43.0f));
    EXPECT_FALSE (down.contains (12.0f, 44.0f));
}
}

#include "browser/widgets/LibraryViewPieces.h"

namespace
{
TEST (LibraryViewPieces, AndOrToggleWritesItsCaptionAndTheGuiState)
{
    juce::ValueTree gui ("GUIProperties");
    juce::ToggleButton types;
    // Starts as the opposite of the untouched toggle, so the check below proves that the call
    // wrote the flag.
    bool flag = true;
    // With no property name, the flag and caption are still updated but nothing is written to the
    // tree.
    tessel::upb::updateAndOrButton (types, flag, gui, {});   // built from an "or" state
    EXPECT_FALSE (flag);
    EXPECT_EQ (types.getButtonText(), "OR");
    EXPECT_EQ (gui.getNumProperties(), 0);

    // Sends no notification, so the caption and property seen below can only come from the
    // explicit call.
    types.setToggleState (true, juce::dontSendNotification);
    tessel::upb::updateAndOrButton (types, flag, gui, "typeAndFilterState");
    EXPECT_EQ (types.getButtonText(), "AND");
    EXPECT_EQ (gui["typeAndFilterState"], juce::var (true));

    EXPECT_TRUE (tessel::upb::containsTag ({ "Bass", "Lead" }, "Lead"));
    // Tags match by exact case.
    EXPECT_FALSE (tessel::upb::containsTag ({ "Bass", "Lead" }, "lead"));
}
}
