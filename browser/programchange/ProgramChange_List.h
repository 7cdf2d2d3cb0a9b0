#pragma once

// The 128 program-change slots of the library view. A slot holds one patch (its list
// name and file path); a MIDI program change p loads the patch of slot p + 1 through the
// patch manager's program-change processor.
//
// The slots live in the shared browser state ("ProgChangeSlots", children Slot1 ..
// Slot128 in slot order), so they are saved with the user settings and the host state.
// The list edits that tree only; the audio thread never sees it (the program-change
// processor publishes its own snapshot of the slots whenever the tree changes).
//
// Patches are dropped from the patch list, one or several at once; a slot dragged onto
// another moves its patch there. A drop that would overwrite an assigned slot asks first
// while "ProgChangeOverwriteState" is true; the question carries the drop it was asked
// for, so the answer completes exactly that drop.
//
// Message thread.

#include "browser/lists/ListRowComponents.h"
#include "browser/widgets/GUI_Base.h"
#include "gui/SharedPointerHandle.h"

#include <memory>

namespace tessel::gui { class AlertManager; }

namespace tessel::upb
{
class PatchManager;

class ProgramChange_List : public GUI_Base,
                           public juce::ListBox,
                           public juce::ListBoxModel,
                           public ProgramChangeSlotTarget
{
public:
    static constexpr int numSlots = 128;

    ProgramChange_List (tessel::gui::SharedPointerHandle<tessel::gui::AlertManager> alerts, PatchManager* patchManager);
    ~ProgramChange_List() override;

    // The three drops a slot row accepts, with the slot index it was dropped on.
    void assignToSlot (const SlotDrop& drop, int slotIndex) override;
    void assignToMultipleSlots (const SlotDrop& drop, int slotIndex) override;
    void reorderSlots (const SlotDrop& drop, int slotIndex) override;
    // Replaces the slot by a fresh empty one of the same name.
    void clearSlot (int slotIndex) override;
    void clearAllSlots();
    bool isSlotAssigned (int slotIndex) const;
    // Row height from the look-and-feel, content update, repaint.
    void refresh();

    juce::ValueTree getSlotTree() override { return slots; }
    LookAndFeel* getSlotLookAndFeel() override { return browserLookAndFeel; }
    // The editor's transform, from which the rows take their text height.
    juce::AffineTransform getSlotTransform() override { return browserTransform; }
    void setBrowserTransform (const juce::AffineTransform& transform);
    void updateFonts() override;
    void resized() override;

    // juce::ListBoxModel
    int getNumRows() override { return numSlots; }
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    juce::Component* refreshComponentForRow (int row, bool isRowSelected, juce::Component* existing) override;

    std::shared_ptr<juce::ValueTree> browserState;
    juce::ValueTree slots;
    tessel::gui::SharedPointerHandle<tessel::gui::AlertManager> alertManager;
    PatchManager* patchManager;
    int dropRow = -1;
    SlotDrop lastDrop;
    juce::AffineTransform browserTransform;

private:
    bool overwriteNeedsConfirmation() const;
    // Asks before overwriting; `carryOut` runs after "OK" or "OK & Hide".
    void confirmOverwrite (std::function<void()> carryOut);
    void writeSlot (int slotIndex, const juce::String& name, const juce::String& path);
    void completeSingle (const SlotDrop& drop, int slotIndex);
    void completeMultiple (const SlotDrop& drop, int slotIndex);
    void completeReorder (int sourceSlot, int slotIndex);

    std::shared_ptr<ProgramChange_List*> self { std::make_shared<ProgramChange_List*> (this) };

    JUCE_DECLARE_NON_COPYABLE (ProgramChange_List)
};
}
