#pragma once

// The row components of the browser's lists.
//
// A patch row shows the favourite heart, the alpha mark of curated factory patches and,
// on the selected row, the menu button; while the program-change slots are shown it
// takes its own clicks to mark rows and drags the marked patches onto slots. A
// collection row shows the menu button on the selected named collection. A slot row of
// the program-change list accepts patch drops and slot moves and offers "Clear".
//
// A drop copies what it carries (the patch names and paths, or the source slot) at the
// moment of the drop, so an assignment that first asks for a confirmation never goes
// back to a row component, which the list may have reused or deleted meanwhile.
//
// Message thread.

#include "browser/BrowserIcons.h"
#include "browser/widgets/TransformablePopup.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tessel::upb
{
class LookAndFeel;
class PatchLibrary_List;
class PatchLibrary_PatchList;

// The icons every row shares: drawn on first use and kept while any row holds them.
std::shared_ptr<BrowserIcons> sharedRowIcons();

// The rectangles of a patch row's three buttons for a row of the size (all empty when
// the row is smaller than a pixel): from the right edge a 4 % margin, the menu button
// (inset), the heart and the alpha mark, in slots of max(35, 7.5 % of the width).
struct PatchRowLayout
{
    juce::Rectangle<int> menu, favourite, alpha;
    static PatchRowLayout compute (int width, int height);
};

class PatchLibrary_Patch_ListRowComponent : public juce::Component
{
public:
    PatchLibrary_Patch_ListRowComponent (PatchLibrary_PatchList& list, int row);

    virtual void update (int newRow);
    virtual void layoutChildren();

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override { layoutChildren(); }

    std::shared_ptr<BrowserIcons> icons = sharedRowIcons();
    int row = -1;
    juce::ValueTree item;
    PatchLibrary_PatchList& list;
    juce::String dragDescription { "ProgramChange" };
    juce::ImageButton favouriteButton, alphaMark, menuButton;
    bool wasSelected = false;

    // The text the drag image shows: the name, with " + n more" for several marks.
    juce::String dragLabel() const;

private:
    void setIconColours (juce::Colour overlay);
};

class PatchLibrary_Collection_ListRowComponent : public juce::Component
{
public:
    PatchLibrary_Collection_ListRowComponent (PatchLibrary_List& list, int row);

    virtual void update (int newRow);
    void resized() override;

    std::shared_ptr<BrowserIcons> icons = sharedRowIcons();
    PatchLibrary_List& list;
    int row;
    juce::ImageButton menuButton;
};

// What a drop onto a program-change slot carries, copied when it lands.
struct SlotDrop
{
    juce::String description;       // "ProgramChange", "ProgramChangeMulti" or "Reorder"
    juce::StringArray names, paths;  // the dropped patches, in the patch list's order
    int sourceSlot = -1;             // "Reorder": the slot dragged from
    // The patch list the patches came from, whose marks a multiple drop clears (gone
    // when the list was deleted meanwhile).
    juce::Component::SafePointer<juce::Component> sourceList;

    // Reads the drag's source: a patch row (its patch, or every marked patch) or a slot
    // row. An unknown source gives an empty drop.
    static SlotDrop fromDrag (const juce::DragAndDropTarget::SourceDetails& details);
};

// The program-change list as its slot rows see it.
class ProgramChangeSlotTarget
{
public:
    virtual ~ProgramChangeSlotTarget() = default;
    // "ProgChangeSlots": children "Slot1".."Slot128" with "assigned_patch" and "path".
    virtual juce::ValueTree getSlotTree() = 0;
    virtual void assignToSlot (const SlotDrop& drop, int slot) = 0;
    virtual void assignToMultipleSlots (const SlotDrop& drop, int firstSlot) = 0;
    virtual void reorderSlots (const SlotDrop& drop, int slot) = 0;
    virtual void clearSlot (int slot) = 0;
    virtual LookAndFeel* getSlotLookAndFeel() = 0;
    // The editor's transform, which the browser hands to the list (identity until then).
    virtual juce::AffineTransform getSlotTransform() { return {}; }
};

class ProgramChangeComponent_ListRowComponent : public juce::Component, public juce::DragAndDropTarget
{
public:
    ProgramChangeComponent_ListRowComponent (ProgramChangeSlotTarget& list, juce::Component* owner, int row);

    // A reused row takes its new slot and the text height of the list's transform, which
    // is also the item height of its "Clear" menu.
    void update (int newRow);
    float currentTextHeight() const;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override {}
    void itemDropped (const SourceDetails&) override;

    ProgramChangeSlotTarget* list;
    TransformablePopup popup;
    juce::Component* owner;
    float textHeight = 0.0f;
    bool highlighted = false;
    int row;
    juce::String dragDescription { "Reorder" };

private:
    int popupRow = -1;
};

// An opaque image of the row's size with the text in white, for a drag.
juce::Image makeDragImage (int width, int height, const juce::String& text);
}
