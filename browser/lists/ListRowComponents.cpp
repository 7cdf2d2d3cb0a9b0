/*
 * Draws the rows of the patch, collection and program slot lists and carries drags onto the slots.
 * Row components are reused: update() points one at another row and refreshes what depends on it,
 * so a stored row number holds only until the next call. A drag starts with a description string;
 * SlotDrop::fromDrag turns its source component into names and paths or a slot number, and the
 * slot row hands these to its ProgramChangeSlotTarget. The strings must therefore agree between
 * the code that starts, accepts and handles a drag.
 */
#include "browser/lists/ListRowComponents.h"
#include "browser/lookandfeel/PixelRounding.h"

#include "browser/lists/PatchLibrary_PatchList.h"
#include "browser/lookandfeel/BrowserLookAndFeel.h"
#include "browser/widgets/GUI_Base.h"
#include "patches/patchfile/PatchIds.h"

namespace tessel::upb
{
namespace
{

// The button keeps its size and scales the images to fit. JUCE shows the down image for a
// toggled-on button too, so it doubles as the favourite button's "on" look.
void setIcon (BrowserIcons& icons, juce::ImageButton& button, int normalIcon, juce::Colour normal, int overIcon,
              juce::Colour over, int downIcon, juce::Colour down)
{
    button.setImages (false, true, true, icons.get (normalIcon), 1.0f, normal, icons.get (overIcon), 1.0f, over,
                      icons.get (downIcon), 1.0f, down);
}

// Mouse drags arrive repeatedly, so a call made while a drag is under way is ignored, as is one
// from a row outside any drag container.
void startDrag (juce::Component& source, const juce::String& description, const juce::String& label)
{
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (&source);
    if (container == nullptr || container->isDragAndDropActive())
        return;
    const int w = source.getWidth(), h = source.getHeight();
    // The image is shrunk to 0.9 and then declared to have two pixels per point: a 300 by 20 row
    // gives 270 by 18 pixels, shown as 135 by 9.
    const auto image = makeDragImage (w, h, label).rescaled (juce::jmax (1, r (0.9 * w)), juce::jmax (1, r (0.9 * h)));
    container->startDragging (description, &source, juce::ScaledImage (image, 2.0), false);
}
}

// The cache is a weak pointer, so the icons live as long as someone holds the result and are made
// again after the last holder is gone.
std::shared_ptr<BrowserIcons> sharedRowIcons()
{
    static std::weak_ptr<BrowserIcons> cache;
    auto icons = cache.lock();
    if (icons == nullptr)
    {
        icons = std::make_shared<BrowserIcons>();
        cache = icons;
    }
    return icons;
}

juce::Image makeDragImage (int width, int height, const juce::String& text)
{
    juce::Image image (juce::Image::RGB, juce::jmax (1, width), juce::jmax (1, height), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    g.setColour (juce::Colour (0xffffffff));
    g.setFont (juce::Font (0.8f * (float) image.getHeight()));
    g.drawText (text, image.getBounds(), juce::Justification::centredLeft, true);
    return image;
}

//==============================================================================
PatchRowLayout PatchRowLayout::compute (int width, int height)
{
    PatchRowLayout layout;
    if (width < 1 || height < 1)
        return layout;
    // Space is handed out from the right edge: margin, menu, favourite, alpha. At 800 by 40 the
    // margin is 32 and each cell is 60 wide, which starts the menu cell at 708, the favourite at
    // 648 and the alpha mark at 588.
    int c = width - juce::jmin (width, r (0.04 * width));
    const int a = juce::jmax (35, r (0.075 * width));
    const int d = r (0.1 * a), e = r (0.1 * height);
    const int h = juce::jmax (0, height - 2 * e);

    // Each cell takes at most what is left, so a narrow row gets shrunken or empty cells but no
    // negative positions.
    const int s1 = juce::jmin (c, a);
    c -= s1;
    layout.menu = { c + d, e + d, juce::jmax (0, s1 - 2 * d), juce::jmax (0, h - 2 * d) };
    const int s2 = juce::jmin (c, a);
    c -= s2;
    layout.favourite = { c, e, s2, h };
    const int s3 = juce::jmin (c, a);
    layout.alpha = { c - s3, e, s3, h };
    return layout;
}

//==============================================================================
PatchLibrary_Patch_ListRowComponent::PatchLibrary_Patch_ListRowComponent (PatchLibrary_PatchList& listToUse, int rowToShow)
    : list (listToUse)
{
    const juce::Colour white (0xffffffff), grey (0xff808080);
    setIcon (*icons, favouriteButton, 1, white, 1, grey, 0, white);
    favouriteButton.setClickingTogglesState (true);
    // The new state goes straight into the patch's tree node. The item is read at click time, so
    // the handler stays right when the component moves to another row.
    favouriteButton.onClick = [this] {
        if (item.isValid())
            item.setProperty (listids::favourite, favouriteButton.getToggleState(), nullptr);
    };
    addAndMakeVisible (favouriteButton);

    setIcon (*icons, alphaMark, 2, white, 2, white, 2, white);
    alphaMark.setInterceptsMouseClicks (false, false);
    addChildComponent (alphaMark);

    setIcon (*icons, menuButton, 3, juce::Colours::black, 3, grey, 3, juce::Colours::black);
    menuButton.onClick = [this] { list.showPopup (row); };
    addChildComponent (menuButton);

    update (rowToShow);
}

void PatchLibrary_Patch_ListRowComponent::setIconColours (juce::Colour overlay)
{
    const juce::Colour grey (0xff808080);
    setIcon (*icons, favouriteButton, 1, overlay, 1, grey, 0, overlay);
    setIcon (*icons, alphaMark, 2, overlay, 2, overlay, 2, overlay);
}

void PatchLibrary_Patch_ListRowComponent::update (int newRow)
{
    row = newRow;
    // A row past the end gives an invalid item, which reads as not favourite and without an alpha
    // mark.
    item = list.getItems().getChild (row);

    // The list box selects rows from clicks that pass through; in program-change mode
    // the row takes them itself, to mark and drag.
    setInterceptsMouseClicks (list.programChangeMode, true);

    const bool isSelectedRow = list.getSelectedRow (0) == row && list.isRowSelected (row);
    const bool selected = ! list.programChangeMode && isSelectedRow;
    // Images are set again only for a row that is or was selected; the others still have the white
    // icons they were built with.
    if (wasSelected || selected)
    {
        setIconColours (selected ? juce::Colours::black : juce::Colours::white);
        menuButton.setVisible (selected);
    }
    // No notification is sent, or showing the stored state would run onClick and write it back.
    favouriteButton.setToggleState (static_cast<bool> (item[listids::favourite]), juce::dontSendNotification);
    alphaMark.setVisible (item.hasProperty (listids::alpha));
    wasSelected = isSelectedRow;
    layoutChildren();
    repaint();
}

void PatchLibrary_Patch_ListRowComponent::layoutChildren()
{
    const auto layout = PatchRowLayout::compute (getWidth(), getHeight());
    if (layout.favourite.isEmpty() && layout.menu.isEmpty())
        return;
    menuButton.setBounds (layout.menu);
    favouriteButton.setBounds (layout.favourite);
    alphaMark.setBounds (layout.alpha);
}

void PatchLibrary_Patch_ListRowComponent::paint (juce::Graphics& g)
{
    auto* lookAndFeel = list.getBrowserLookAndFeel();
    if (lookAndFeel == nullptr)
        return;
    // The item is looked up again because the list may have been reordered since the last update.
    // An item no longer in it gives -1 and is drawn unselected.
    const int index = list.getItems().indexOf (item);
    const bool selected = index >= 0 && list.isRowSelected (index) && ! list.programChangeMode;
    lookAndFeel->drawPatchRowText (g, getWidth(), getHeight(), list.programChangeMode, selected,
                                   PatchLibrary_List::getItemText (item));
    if (list.programChangeMode && static_cast<bool> (item[listids::multidrag]))
    {
        g.setColour (juce::Colour (0xffffffff));
        g.drawRoundedRectangle (3.0f, 3.0f, (float) juce::jmax (0, getWidth() - 6), (float) juce::jmax (0, getHeight() - 6),
                                8.0f, 2.0f);
    }
}

void PatchLibrary_Patch_ListRowComponent::mouseDown (const juce::MouseEvent& e)
{
    if (list.programChangeMode)
        list.markRowForClick (row, e.mods);
}

// With three rows marked, the label is this row's name plus " + 2 more", since the row itself is
// one of the three.
juce::String PatchLibrary_Patch_ListRowComponent::dragLabel() const
{
    const int marked = list.getNumMultiDragItems();
    const auto name = PatchLibrary_List::getItemText (item);
    return marked > 1 ? name + " + " + juce::String (marked - 1) + " more" : name;
}

void PatchLibrary_Patch_ListRowComponent::mouseDrag (const juce::MouseEvent&)
{
    if (! item.isValid())
        return;
    const int marked = list.getNumMultiDragItems();
    // While rows are marked, an unmarked one cannot be dragged, as the drop would carry the marked
    // patches and not this one. With no marks, or this row as the only one, the drag is a single
    // "ProgramChange".
    if (marked > 0 && ! static_cast<bool> (item[listids::multidrag]))
        return;
    dragDescription = marked > 1 ? "ProgramChangeMulti" : "ProgramChange";
    startDrag (*this, dragDescription, dragLabel());
}

//==============================================================================
PatchLibrary_Collection_ListRowComponent::PatchLibrary_Collection_ListRowComponent (PatchLibrary_List& listToUse, int rowToShow)
    : list (listToUse), row (rowToShow)
{
    setIcon (*icons, menuButton, 3, juce::Colours::black, 3, juce::Colour (0xff555555), 3, juce::Colours::black);
    menuButton.onClick = [this] { list.showPopup (row); };
    addChildComponent (menuButton);
    // Clicks pass through to the list box, which does the selecting, while the menu button still
    // gets its own.
    setInterceptsMouseClicks (false, true);
    update (rowToShow);
}

void PatchLibrary_Collection_ListRowComponent::update (int newRow)
{
    row = newRow;
    // In the collection list row 0 is "ALL", which is not a collection of its own, so it gets no
    // menu.
    menuButton.setVisible (row > 0 && list.getSelectedRow (0) == row);
    resized();
}

// Works as for patch rows but without the 35 pixel minimum: at 400 by 20 the cell is 30 wide and
// ends at 384, leaving a button at 357, 5 of 24 by 10.
void PatchLibrary_Collection_ListRowComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    const int m = juce::jmin (w, r (0.04 * w));
    const int c = w - m;
    const int a = r (0.075 * w);
    const int s = juce::jmin (c, a);
    const int d = r (0.1 * a), e = r (0.1 * h);
    menuButton.setBounds (c - s + d, e + d, juce::jmax (0, s - 2 * d), juce::jmax (0, h - 2 * e - 2 * d));
}

//==============================================================================
SlotDrop SlotDrop::fromDrag (const juce::DragAndDropTarget::SourceDetails& details)
{
    SlotDrop drop;
    drop.description = details.description.toString();

    // The source may have been deleted during the drag; then both casts fail and the drop carries
    // just its description.
    if (auto* patchRow = dynamic_cast<PatchLibrary_Patch_ListRowComponent*> (details.sourceComponent.get()))
    {
        drop.sourceList = &patchRow->list;
        if (drop.description == "ProgramChangeMulti")
        {
            for (const auto& marked : patchRow->list.getMultiDragTree())
            {
                drop.names.add (PatchLibrary_List::getItemText (marked));
                drop.paths.add (PatchLibrary_List::getItemPath (marked));
            }
        }
        else
        {
            drop.names.add (PatchLibrary_List::getItemText (patchRow->item));
            drop.paths.add (PatchLibrary_List::getItemPath (patchRow->item));
        }
    }
    else if (auto* slotRow = dynamic_cast<ProgramChangeComponent_ListRowComponent*> (details.sourceComponent.get()))
    {
        drop.sourceSlot = slotRow->row;
    }
    return drop;
}

ProgramChangeComponent_ListRowComponent::ProgramChangeComponent_ListRowComponent (ProgramChangeSlotTarget& listToUse,
                                                                                  juce::Component* ownerToUse, int rowToShow)
    : list (&listToUse), owner (ownerToUse), row (rowToShow)
{
    popup.target = owner;
    popup.addItem ("Clear", [this] {
        if (popupRow >= 0)
            list->clearSlot (popupRow);
    });
}

float ProgramChangeComponent_ListRowComponent::currentTextHeight() const
{
    return GUI_Base::baseTextHeight (list->getSlotTransform(), owner);
}

void ProgramChangeComponent_ListRowComponent::update (int newRow)
{
    row = newRow;
    // The text height depends on the list's transform, so it is read again here and at each mouse
    // press, before the menu can open.
    textHeight = currentTextHeight();
    popup.itemHeight = textHeight;
}

void ProgramChangeComponent_ListRowComponent::paint (juce::Graphics& g)
{
    if (auto* lookAndFeel = list->getSlotLookAndFeel())
        lookAndFeel->drawDropHighlight (g, highlighted, getLocalBounds());
}

void ProgramChangeComponent_ListRowComponent::mouseDown (const juce::MouseEvent& e)
{
    textHeight = currentTextHeight();
    popup.itemHeight = textHeight;
    if (e.mods.isCtrlDown() || e.mods.isPopupMenu())
    {
        highlighted = true;
        // The menu clears the slot it was opened on, even if this row shows another by then.
        popupRow = row;
        // The menu answers after this call has returned, when the row may be gone, hence the safe
        // pointer. The highlight is taken off whatever was chosen.
        juce::Component::SafePointer<ProgramChangeComponent_ListRowComponent> self (this);
        popup.showPopupMenu ([self] (int) {
            if (self != nullptr)
            {
                self->highlighted = false;
                self->repaint();
            }
        });
        repaint();
    }
}

void ProgramChangeComponent_ListRowComponent::mouseDrag (const juce::MouseEvent&)
{
    const auto slot = list->getSlotTree().getChild (row);
    const auto assigned = slot[ids::assignedPatch].toString();
    // An unassigned slot holds the text "Empty" and cannot be dragged; otherwise the assigned text
    // becomes the drag label.
    if (! slot.isValid() || assigned == "Empty")
        return;
    startDrag (*this, dragDescription, assigned);
}

// Accepts the same three descriptions that itemDropped handles; a new kind of drag has to be added
// in both.
bool ProgramChangeComponent_ListRowComponent::isInterestedInDragSource (const SourceDetails& details)
{
    const auto description = details.description.toString();
    return description == "ProgramChange" || description == "ProgramChangeMulti" || description == "Reorder";
}

void ProgramChangeComponent_ListRowComponent::itemDragEnter (const SourceDetails&)
{
    highlighted = true;
    repaint();
}

void ProgramChangeComponent_ListRowComponent::itemDragExit (const SourceDetails&)
{
    highlighted = false;
    repaint();
}

// The highlight is cleared here because JUCE may not call itemDragExit after a drop.
void ProgramChangeComponent_ListRowComponent::itemDropped (const SourceDetails& details)
{
    const auto drop = SlotDrop::fromDrag (details);
    const int target = row;
    highlighted = false;
    repaint();

    if (drop.description == "ProgramChange")
        list->assignToSlot (drop, target);
    else if (drop.description == "ProgramChangeMulti")
        list->assignToMultipleSlots (drop, target);
    else if (drop.description == "Reorder")
        list->reorderSlots (drop, target);
}
}
