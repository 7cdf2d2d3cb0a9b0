#pragma once

// The panel that shows the name, author, notes and tags of the patch selected in the
// metadata library. It follows the library by itself: a selection shows the entry; after
// a change of the library (a rescan, a removal) it shows that patch's entry as the library
// now holds it, or empties when the library no longer lists the patch. Notes show their
// first line; hovering shows the whole notes over the tag area when that line does not
// fit. Message thread.

#include "browser/widgets/BrowserWidgets.h"
#include "patches/library/MDL_Manager.h"

#include <array>

namespace tessel::upb
{
class MetadataDisplay : public GUI_Base, public juce::Component, public MDL_Manager::Listener
{
public:
    static constexpr int numTags = 20;

    explicit MetadataDisplay (MDL_Manager* library);
    ~MetadataDisplay() override;

    void patchSelectionChanged (juce::ValueTree entry) override;
    void libraryChanged (juce::ValueTree entry) override;

    void showEntry (const juce::ValueTree& entry);
    void clear();
    void setNotes (const juce::String& notes);
    void setTags (const juce::StringArray& tags);
    void setNotesExpanded (bool expanded);
    bool areNotesExpanded() const { return expandedNotes.isVisible(); }

    // The tags an entry shows, in order: "category", "types", "types0".."types9",
    // "timbres0".."timbres9" (a missing "category" or "types" gives an empty tag).
    static juce::StringArray tagsOf (const juce::ValueTree& entry);

    void updateFonts() override;
    void refreshLayout();
    void paint (juce::Graphics&) override;
    void resized() override;

    MDL_Manager* library;
    juce::Label nameHeading, authorHeading, notesHeading, tagsHeading;
    InfoLabel nameValue, authorValue, notesValue, expandedNotes;
    std::array<InfoLabel, numTags> tags;

private:
    // The "path" of the entry on show, by which it is found again after a library change.
    juce::String shownPath;
};
}
