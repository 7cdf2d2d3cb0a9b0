// The list header and the metadata display: tag order and cleaning, the hidden tags past
// the edge, first-line notes and their expansion, emptying on library changes, and the
// header's search layout.

#include "browser/lookandfeel/BrowserLookAndFeel.h"
#include "browser/panels/ListHeader.h"
#include "browser/panels/MetadataDisplay.h"

#include <gtest/gtest.h>

namespace
{
using namespace tessel::upb;

// A new tree on each call, so a test can change its entry without touching another's. The gap at
// types1 and the trailing comma in timbres0 are there for the tag checks.
juce::ValueTree entry()
{
    return juce::ValueTree ("Patch").setProperty ("name", "Deep Bass", nullptr)
                                    .setProperty ("author", "Mia", nullptr)
                                    .setProperty ("notes", "Mod wheel opens it\nSecond line", nullptr)
                                    .setProperty ("category", "Bass", nullptr)
                                    .setProperty ("types0", "Pluck", nullptr)
                                    .setProperty ("types2", "Mono", nullptr)
                                    .setProperty ("timbres0", "Lead, ", nullptr)
                                    .setProperty ("selected", true, nullptr);
}

struct MetadataPanel : ::testing::Test
{
    void SetUp() override
    {
        GUI_Base::propagateLookAndFeel (display, &lookAndFeel);
        display.setSize (1200, 200);
    }
    // The display lets go of the look and feel while both still exist.
    void TearDown() override { display.setLookAndFeel (nullptr); }

    // Declared before the display and so destroyed after it; a component must not outlive the look
    // and feel it points to.
    LookAndFeel lookAndFeel;
    MetadataDisplay display { nullptr };
};

TEST_F (MetadataPanel, ShowsAnEntryWithItsTagsInOrder)
{
    // The category comes first. The missing types1 leaves no blank between "Pluck" and "Mono", and
    // "Lead, " is still raw here; it is cleaned when shown.
    EXPECT_EQ (MetadataDisplay::tagsOf (entry()), juce::StringArray ("Bass", "", "Pluck", "Mono", "Lead, "));
    display.patchSelectionChanged (entry());
    EXPECT_EQ (display.nameValue.getText(), "Deep Bass");
    EXPECT_EQ (display.authorValue.getText(), "Mia");
    // The normal field shows the first line only, while the expanded one holds the whole text.
    EXPECT_EQ (display.notesValue.getText(), "Mod wheel opens it");
    EXPECT_EQ (display.expandedNotes.getText(), "Mod wheel opens it\nSecond line");

    const char* expected[] = { "Bass", "", "Pluck", "Mono", "Lead" };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (display.tags[(size_t) i].getText(), expected[i]) << i;

    // The empty types tag leaves a gap of the padding plus 10; the tags follow each other.
    const auto& empty = display.tags[1];
    EXPECT_EQ (empty.getWidth(), juce::roundToInt (lookAndFeel.getTagPadding() + 10.0f));
    EXPECT_EQ (empty.getX(), display.tags[0].getRight());
    EXPECT_EQ (display.tags[2].getX(), empty.getRight());
    // The tag row begins at 30% of the width, 360 of 1200.
    EXPECT_EQ (display.tags[0].getX(), juce::roundToInt (0.3 * 1200));

    display.libraryChanged ({});
    EXPECT_TRUE (display.nameValue.getText().isEmpty());
    EXPECT_TRUE (display.tags[0].getText().isEmpty());
    EXPECT_TRUE (display.notesValue.getText().isEmpty());

    // The display was emptied just above, so a name showing up now could only come from this
    // unselected entry.
    auto unselected = entry().setProperty ("selected", false, nullptr);
    display.patchSelectionChanged (unselected);
    EXPECT_TRUE (display.nameValue.getText().isEmpty());
}

TEST_F (MetadataPanel, TagsPastTheRightEdgeAreHiddenFromTheFirstThatDoesNotFit)
{
    juce::StringArray many;
    for (int i = 0; i < 25; ++i)
        many.add ("Tag" + juce::String (i));
    display.setTags (many);
    // Of the 25 tags given, those after "Tag19" are dropped.
    EXPECT_EQ (display.tags.back().getText(), "Tag19");

    bool hidden = false;
    for (const auto& tag : display.tags)
    {
        // Hidden here means placed at or past the right edge, x >= 1200, so isVisible would not
        // tell.
        const bool outOfSight = tag.getX() >= display.getWidth();
        EXPECT_TRUE (! hidden || outOfSight);   // once hidden, all later ones too
        hidden = hidden || outOfSight;
        if (! outOfSight)
        {
            // A tag in sight must fit whole; one that would be cut at the edge has to move out.
            EXPECT_LE (tag.getRight(), display.getWidth());
        }
    }
    // Without this the loop would also pass if all tags fitted and none was hidden.
    EXPECT_TRUE (hidden);
}

TEST_F (MetadataPanel, NotesExpandOnlyWhenTheFirstLineDoesNotFit)
{
    display.showEntry (entry());
    // The request is refused although the notes have a second line: only the width of the first
    // line counts.
    display.setNotesExpanded (true);
    EXPECT_FALSE (display.areNotesExpanded());   // "Mod wheel opens it" fits

    // 21 characters ten times make one line of 210, too long for the field.
    auto longNotes = entry().setProperty ("notes", juce::String::repeatedString ("a long line of notes ", 10), nullptr);
    display.showEntry (longNotes);
    display.setNotesExpanded (true);
    EXPECT_TRUE (display.areNotesExpanded());
    // The expanded notes replace the tags and their heading, which return on collapsing.
    EXPECT_FALSE (display.tags[0].isVisible());
    EXPECT_FALSE (display.tagsHeading.isVisible());
    display.setNotesExpanded (false);
    EXPECT_FALSE (display.areNotesExpanded());
    EXPECT_TRUE (display.tags[0].isVisible());
}

TEST (ListHeader, SearchFieldFillsTheMiddleHalfOnlyWithTheSearchFlag)
{
    ListHeader header ("Patch");
    header.setSize (400, 50);
    EXPECT_TRUE (header.textBar.getBounds().isEmpty());
    // The size was set before, so the setter has to lay the header out again itself.
    header.setShowsSearchBar (true);
    // A quarter of 400 on either side leaves 200; 10 above and below leave 30 of 50.
    EXPECT_EQ (header.textBar.getBounds(), juce::Rectangle<int> (100, 10, 200, 30));
    EXPECT_TRUE (header.isOpaque());
}
}
