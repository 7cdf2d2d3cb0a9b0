/*
 * Fills a panel of labels from one library entry. Selections and library changes both lead to
 * showEntry(), which empties the labels, remembers the entry's path, writes the texts and has
 * setTags() lay out the tags again. The notes live in two labels, notesValue with the first line
 * and expandedNotes with the whole text, and setNotesExpanded() shows the latter in place of the
 * tags.
 */
#include "browser/panels/MetadataDisplay.h"

#include "browser/lookandfeel/BrowserLookAndFeel.h"
#include "patches/patchfile/PatchIds.h"

namespace tessel::upb
{
MetadataDisplay::MetadataDisplay (MDL_Manager* libraryToUse) : library (libraryToUse)
{
    nameHeading.setText ("Patch Name", juce::dontSendNotification);
    authorHeading.setText ("Patch Author", juce::dontSendNotification);
    notesHeading.setText ("Patch Notes", juce::dontSendNotification);
    tagsHeading.setText ("Patch Tags", juce::dontSendNotification);

    for (auto* label : { &nameHeading, &authorHeading, &notesHeading, &tagsHeading })
        addAndMakeVisible (label);
    for (auto* label : { &nameValue, &authorValue, &notesValue })
        addAndMakeVisible (label);
    for (auto& tag : tags)
        addAndMakeVisible (tag);

    notesValue.hoverCallbacksEnabled = true;
    notesValue.onMouseEnter = [this] { setNotesExpanded (true); };
    notesValue.onMouseExit = [this] { setNotesExpanded (false); };

    expandedNotes.setJustificationType (juce::Justification::topLeft);
    expandedNotes.lowerText = true;
    // The expanded notes lie in front of notesValue. If they took the mouse, notesValue would get
    // a mouse exit, close them, get the mouse back and open them again, so the pointer has to pass
    // through.
    expandedNotes.setInterceptsMouseClicks (false, true);
    addChildComponent (expandedNotes);

    if (library != nullptr)
        library->addListener (this);
}

MetadataDisplay::~MetadataDisplay()
{
    if (library != nullptr)
        library->removeListener (this);
}

void MetadataDisplay::patchSelectionChanged (juce::ValueTree entry)
{
    if (MDL_Manager::isSelection (library, entry))
        showEntry (entry);
}

void MetadataDisplay::libraryChanged (juce::ValueTree)
{
    // A rescan replaces every entry and a removal may take the shown one: the patch stays
    // on show, as the library now reads it, for as long as the library still lists it.
    const auto entry = library != nullptr ? library->findEntryByPath (shownPath) : juce::ValueTree();
    if (entry.isValid())
        showEntry (entry);
    else
    {
        clear();
        // With the path forgotten, a later library change does not look for the removed patch
        // again.
        shownPath = {};
    }
}

juce::StringArray MetadataDisplay::tagsOf (const juce::ValueTree& entry)
{
    juce::StringArray list;
    list.add (entry[ids::category].toString());
    list.add (entry[ids::types].toString());
    // Only numbered keys that exist are added, so gaps close up: with just "types0" and "types3"
    // set, the two follow each other.
    for (const auto& name : { ids::types, ids::timbres })
        for (int i = 0; i < 10; ++i)
            if (const auto key = numberedId (name.toString(), i); entry.hasProperty (key))
                list.add (entry[key].toString());
    return list;
}

void MetadataDisplay::showEntry (const juce::ValueTree& entry)
{
    clear();
    shownPath = entry[ids::path].toString();
    nameValue.setText (entry[ids::name].toString(), juce::dontSendNotification);
    authorValue.setText (entry[ids::author].toString(), juce::dontSendNotification);
    setNotes (entry[ids::notes].toString());
    expandedNotes.setText (entry[ids::notes].toString(), juce::dontSendNotification);
    setTags (tagsOf (entry));
    // The mouse may already rest on the notes when the patch changes, without a new enter event,
    // so the expanded state is worked out again for the new text.
    setNotesExpanded (notesValue.isMouseOver());
}

void MetadataDisplay::clear()
{
    for (auto* label : { &nameValue, &authorValue, &notesValue })
        label->setText ({}, juce::dontSendNotification);
    for (auto& tag : tags)
        tag.setText ({}, juce::dontSendNotification);
}

void MetadataDisplay::setNotes (const juce::String& notes)
{
    // Either line-end character ends the first line: "Warm pad\r\nUse the wheel" gives "Warm pad".
    const int end = notes.indexOfAnyOf ("\r\n");
    notesValue.setText (end < 0 ? notes : notes.substring (0, end), juce::dontSendNotification);
}

void MetadataDisplay::setTags (const juce::StringArray& list)
{
    // StringArray returns an empty string for an index past its end, so a short list blanks the
    // remaining labels. Commas are dropped, so "Bass, " becomes "Bass".
    for (int i = 0; i < numTags; ++i)
        tags[(size_t) i].setText (list[i].removeCharacters (",").trim(), juce::dontSendNotification);
    resized();
}

void MetadataDisplay::setNotesExpanded (bool expanded)
{
    if (browserLookAndFeel == nullptr)
        return;
    // Only the first line is measured, so notes with a short first line stay closed even if more
    // lines follow.
    const bool show = expanded
                      && notesValue.getTextWidth() > (float) (notesValue.getWidth() - notesValue.getBorderSize().getRight());
    expandedNotes.setVisible (show);
    tagsHeading.setVisible (! show);
    for (auto& tag : tags)
        tag.setVisible (! show);
}

void MetadataDisplay::updateFonts()
{
    if (browserLookAndFeel == nullptr)
        return;
    for (auto* heading : { &nameHeading, &authorHeading, &notesHeading, &tagsHeading })
        heading->setFont (browserLookAndFeel->getHeaderFont());
    for (auto* label : { &nameValue, &authorValue, &notesValue, &expandedNotes })
        label->setFont (browserLookAndFeel->getListFont());
    for (auto& tag : tags)
        tag.setFont (browserLookAndFeel->getListFont());
}

void MetadataDisplay::refreshLayout()
{
    // The element type is spelled out because the list mixes Label and InfoLabel pointers, from
    // which none can be deduced.
    for (auto* label : std::initializer_list<juce::Label*> { &nameHeading, &authorHeading, &notesHeading, &tagsHeading,
                                                             &nameValue, &authorValue, &notesValue, &expandedNotes })
        label->repaint();
    for (auto& tag : tags)
        tag.repaint();
    resized();
}

void MetadataDisplay::paint (juce::Graphics& g)
{
    g.setColour (findColour (juce::ResizableWindow::backgroundColourId));
    g.fillRect (getLocalBounds().expanded (1));
}

void MetadataDisplay::resized()
{
    // At 600 by 100, c is 180, m 15, h 20, v 25 and g 5: the left column runs from 15 to 180, the
    // author heading starts at y 50, and the expanded notes, 95 high from y 10, are clipped to 90.
    const int W = getWidth(), H = getHeight();
    const int c = juce::roundToInt (0.3 * W), m = juce::roundToInt (0.025 * W);
    const int h = juce::roundToInt (0.2 * H), v = juce::roundToInt (0.25 * H), g = juce::roundToInt (0.05 * H);
    const int half = c / 2;

    // Every size is clipped to what is still free right and below of its position.
    const auto place = [W, H] (juce::Component& component, int x, int y, int width, int height) {
        component.setBounds (x, y, juce::jlimit (0, juce::jmax (0, W - x), width), juce::jlimit (0, juce::jmax (0, H - y), height));
    };
    const int leftWidth = juce::jmin (W, c) - m;
    place (nameHeading, m, 0, leftWidth, h);
    place (nameValue, m, h, leftWidth, v);
    place (authorHeading, m, h + v + g, leftWidth, h);
    place (authorValue, m, 2 * h + v + g, leftWidth, v);
    place (notesValue, c, h, W - c - half, v);
    place (expandedNotes, c, juce::roundToInt (0.1 * H), W - c - half, juce::roundToInt (0.95 * H));
    place (notesHeading, c, 0, W - c - 2 * half, h);
    place (tagsHeading, c, h + juce::roundToInt (0.3 * H), W - c - 2 * half, h);

    const float padding = browserLookAndFeel != nullptr ? browserLookAndFeel->getTagPadding() : 15.0f;
    const int tagY = juce::roundToInt (0.7 * H);
    int x = c;
    bool hidden = false;
    for (auto& tag : tags)
    {
        // With a padding of 15, a text 40 wide gives a tag of 65. In a panel 600 wide such tags
        // start at 180, the sixth ends at 570, and the seventh would reach 635 and is hidden.
        const int width = juce::roundToInt (tag.getTextWidth() + padding + 10.0f);
        // Tags never wrap: from the first that does not fit, they go out of sight.
        hidden = hidden || x + width > W;
        if (hidden)
        {
            // The tag is moved outside the panel instead of being made invisible, since
            // setNotesExpanded() switches the visibility of all tags together.
            tag.setBounds (2 * W, 2 * H, 0, 0);
            continue;
        }
        place (tag, x, tagY, width, v);
        x += width;
    }
}
}
