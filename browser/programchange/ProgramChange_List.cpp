/*
 * Shows the program-change slots as list rows and carries out the drops made on them. A drop
 * enters through assignToSlot(), assignToMultipleSlots() or reorderSlots(), which either calls its
 * complete method at once or hands it to confirmOverwrite() to run after the answer. The complete
 * methods edit the slots tree, a handle that shares its data with the browser state, and then
 * refresh the rows. Without a browser state that tree is invalid and drops change nothing. The
 * edits pass no undo manager, so they cannot be undone.
 */
#include "browser/programchange/ProgramChange_List.h"
#include "browser/lookandfeel/PixelRounding.h"

#include "browser/lists/PatchLibrary_PatchList.h"
#include "browser/lookandfeel/BrowserLookAndFeel.h"
#include "gui/alerts/AlertManager.h"
#include "patches/manager/PatchManager.h"
#include "patches/patchfile/PatchIds.h"

namespace tessel::upb
{
namespace
{
    const juce::String emptySlot { "Empty" };
    const juce::String overwriteQuestion {
        "The current drag operation will overwrite pre-existing slots. Do you want to continue?\n"
        "Press OK & Hide to to not show this message again when this plugin is reopened."
    };

}

ProgramChange_List::ProgramChange_List (tessel::gui::SharedPointerHandle<tessel::gui::AlertManager> alerts,
                                        PatchManager* manager)
    : juce::ListBox ({}, nullptr),
      alertManager (std::move (alerts)),
      patchManager (manager)
{
    if (patchManager != nullptr)
    {
        browserState = patchManager->getBrowserState();
        if (browserState != nullptr)
            slots = browserState->getChildWithName (ids::progChangeSlots);
    }
    // The ListBox base is built before the ListBoxModel base, so it starts without a model and
    // gets this one here, once slots is set.
    setModel (this);
    setMultipleSelectionEnabled (false);
}

// Clearing the shared pointer tells an overwrite answer still to come that the list is gone. The
// model is detached because the ListBox base outlives the ListBoxModel base.
ProgramChange_List::~ProgramChange_List()
{
    *self = nullptr;
    setModel (nullptr);
}

bool ProgramChange_List::isSlotAssigned (int slotIndex) const
{
    // An index out of range gives an invalid child and counts as unassigned. The name alone
    // decides, not the path.
    const auto slot = slots.getChild (slotIndex);
    return slot.isValid() && slot[ids::assignedPatch].toString() != emptySlot;
}

bool ProgramChange_List::overwriteNeedsConfirmation() const
{
    if (browserState == nullptr)
        return false;
    // A missing flag or a missing property means the question is asked; only a stored false turns
    // it off.
    const auto flag = browserState->getChildWithName (ids::progChangeOverwriteState);
    return ! flag.isValid() || static_cast<bool> (flag.getProperty (ids::state, true));
}

void ProgramChange_List::confirmOverwrite (std::function<void()> carryOut)
{
    // Without an alert manager the drop is abandoned and carryOut does not run.
    if (! alertManager)
        return;

    auto weak = std::weak_ptr<ProgramChange_List*> (self);
    alertManager->showAlert ("WARNING", overwriteQuestion,
                             [weak, carryOut] (tessel::gui::AlertWithButtons*, juce::TextButton* button) {
                                 auto owner = weak.lock();
                                 // A null button is treated like "Cancel". The lock keeps only the
                                 // shared pointer alive, not the list, hence the second null test.
                                 if (owner == nullptr || *owner == nullptr || button == nullptr)
                                     return;
                                 // Answers are told apart by their button text, so these strings
                                 // must match the labels passed to showAlert().
                                 const auto answer = button->getButtonText();
                                 if (answer == "Cancel")
                                     return;
                                 if (answer == "OK & Hide" && (*owner)->browserState != nullptr)
                                 {
                                     auto flag = (*owner)->browserState->getOrCreateChildWithName (ids::progChangeOverwriteState,
                                                                                                   nullptr);
                                     flag.setProperty (ids::state, false, nullptr);
                                 }
                                 carryOut();
                             },
                             { "OK", "OK & Hide", "Cancel" });
}

void ProgramChange_List::writeSlot (int slotIndex, const juce::String& name, const juce::String& path)
{
    auto slot = slots.getChild (slotIndex);
    if (! slot.isValid())
        return;
    // Tree listeners are called after each property, so after the first they see the new name
    // beside the old path.
    slot.setProperty (ids::assignedPatch, name, nullptr);
    slot.setProperty (ids::path, path, nullptr);
}

void ProgramChange_List::assignToSlot (const SlotDrop& drop, int slotIndex)
{
    dropRow = slotIndex;
    lastDrop = drop;
    if (! slots.getChild (slotIndex).isValid() || drop.names.isEmpty())
        return;

    if (isSlotAssigned (slotIndex) && overwriteNeedsConfirmation())
    {
        // The callback holds its own copies of the drop and the index, because another drop may
        // replace lastDrop before the answer comes.
        auto weak = std::weak_ptr<ProgramChange_List*> (self);
        confirmOverwrite ([weak, drop, slotIndex] {
            if (auto owner = weak.lock(); owner != nullptr && *owner != nullptr)
                (*owner)->completeSingle (drop, slotIndex);
        });
        return;
    }
    completeSingle (drop, slotIndex);
}

void ProgramChange_List::completeSingle (const SlotDrop& drop, int slotIndex)
{
    writeSlot (slotIndex, drop.names[0], drop.paths[0]);
    refresh();
}

void ProgramChange_List::assignToMultipleSlots (const SlotDrop& drop, int slotIndex)
{
    dropRow = slotIndex;
    lastDrop = drop;

    // One question covers the whole drop. Indices past the last slot count as unassigned and
    // cannot raise it.
    bool overwrites = false;
    for (int k = 0; k < drop.names.size(); ++k)
        overwrites = overwrites || isSlotAssigned (slotIndex + k);

    if (overwrites && overwriteNeedsConfirmation())
    {
        auto weak = std::weak_ptr<ProgramChange_List*> (self);
        confirmOverwrite ([weak, drop, slotIndex] {
            if (auto owner = weak.lock(); owner != nullptr && *owner != nullptr)
                (*owner)->completeMultiple (drop, slotIndex);
        });
        return;
    }
    completeMultiple (drop, slotIndex);
}

// Three patches dropped on index 126 fill Slot127 and Slot128, and the third goes nowhere.
void ProgramChange_List::completeMultiple (const SlotDrop& drop, int slotIndex)
{
    // Patches that would land past the last slot are left out.
    for (int k = 0; k < drop.names.size(); ++k)
        if (juce::isPositiveAndBelow (slotIndex + k, slots.getNumChildren()))
            writeSlot (slotIndex + k, drop.names[k], drop.paths[k]);

    if (auto* source = dynamic_cast<PatchLibrary_PatchList*> (drop.sourceList.getComponent()))
        source->clearMultiDrag();
    refresh();
}

void ProgramChange_List::reorderSlots (const SlotDrop& drop, int slotIndex)
{
    dropRow = slotIndex;
    lastDrop = drop;
    const int source = drop.sourceSlot;
    // A slot dropped on itself must stop here: completeReorder() would copy it onto itself and
    // then clear it, losing the patch.
    if (source == slotIndex || ! slots.getChild (source).isValid() || ! slots.getChild (slotIndex).isValid())
        return;

    if (isSlotAssigned (slotIndex) && overwriteNeedsConfirmation())
    {
        auto weak = std::weak_ptr<ProgramChange_List*> (self);
        confirmOverwrite ([weak, source, slotIndex] {
            if (auto owner = weak.lock(); owner != nullptr && *owner != nullptr)
                (*owner)->completeReorder (source, slotIndex);
        });
        return;
    }
    completeReorder (source, slotIndex);
}

// This is a move, not a swap: the target's former patch is replaced and the source becomes empty.
// Both slots are looked up again, as the tree may have changed while the question was open.
void ProgramChange_List::completeReorder (int sourceSlot, int slotIndex)
{
    auto target = slots.getChild (slotIndex);
    const auto from = slots.getChild (sourceSlot);
    if (! target.isValid() || ! from.isValid())
        return;
    // Only properties are copied, so the target keeps its type, which is its slot name.
    target.copyPropertiesFrom (from, nullptr);
    clearSlot (sourceSlot);
}

void ProgramChange_List::clearSlot (int slotIndex)
{
    if (! juce::isPositiveAndBelow (slotIndex, slots.getNumChildren()))
        return;
    // Names count from 1, so index 0 becomes Slot1. The new node goes in at the old index, because
    // a slot's position is its number. Handles to the old node no longer reach the tree.
    juce::ValueTree fresh (ids::slotPrefix + juce::String (slotIndex + 1));
    fresh.setProperty (ids::assignedPatch, emptySlot, nullptr);
    fresh.setProperty (ids::path, juce::String(), nullptr);
    slots.removeChild (slotIndex, nullptr);
    slots.addChild (fresh, slotIndex, nullptr);
    refresh();
}

void ProgramChange_List::clearAllSlots()
{
    for (int i = 0; i < numSlots; ++i)
        clearSlot (i);
    refresh();
}

void ProgramChange_List::refresh()
{
    if (browserLookAndFeel != nullptr)
        setRowHeight (juce::jmax (1, browserLookAndFeel->getRowHeight()));
    updateContent();
    repaint();
}

void ProgramChange_List::updateFonts()
{
    if (browserLookAndFeel != nullptr)
        setRowHeight (juce::jmax (1, browserLookAndFeel->getRowHeight()));
    updateContent();
}

void ProgramChange_List::resized()
{
    juce::ListBox::resized();
    // A width of 400 gives a thickness of 10; a list so narrow that it rounds to 0 takes the
    // look-and-feel's default.
    const int thickness = r (0.025 * getWidth());
    getViewport()->setScrollBarThickness (thickness > 0 ? thickness : getLookAndFeel().getDefaultScrollbarWidth());
}

void ProgramChange_List::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    const auto slot = slots.getChild (row);
    if (browserLookAndFeel == nullptr || ! slot.isValid())
        return;
    browserLookAndFeel->drawProgramChangeRow (row, g, width, height, slot[ids::assignedPatch].toString(),
                                              slot.getType().toString(), rowIsSelected);
}

void ProgramChange_List::setBrowserTransform (const juce::AffineTransform& transform)
{
    browserTransform = transform;
    updateContent();
}

juce::Component* ProgramChange_List::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    auto* component = dynamic_cast<ProgramChangeComponent_ListRowComponent*> (existing);
    // The list box hands over ownership of the existing component, so one of another type has to
    // be deleted here. A fitting one is reused and only pointed at its new row.
    if (component == nullptr)
    {
        delete existing;
        component = new ProgramChangeComponent_ListRowComponent (*this, this, row);
    }
    component->update (row);
    return component;
}
}
