#pragma once

// What makes a front-panel section lockable: a lock button, a translucent cover over the
// whole section while it is locked, and for the effects an on/off LED bound to the
// effect's state parameter.
//
// The lock is a per-instance setting (saved with the host state) under the section's lock
// key; the processor keeps the section's parameters from patch loads and automation while
// it is set. This class never touches parameters: the lock button only writes the flag
// (undoable, through the parameter tree's undo manager), and the cover and the button
// follow the flag from the tree, so a state restore, an undo or a redo shows at once.
// Message thread only.

#include "editor/frontpanel/Zen_GUI_Base.h"
#include "gui/alerts/AlertComponents.h"
#include "editor/frontpanel/sections/PanelControls.h"

class Zen_Lockable_Panel_Base : public juce::ValueTree::Listener,
                                public juce::ComponentListener
{
public:
    // stateParameterID empty: no LED.
    Zen_Lockable_Panel_Base (Zen_GUI_Base* owner, const juce::Identifier& lockKey, const juce::String& stateParameterID);
    ~Zen_Lockable_Panel_Base() override;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    bool isLocked() const;
    const juce::Identifier& getLockKey() const noexcept { return lockKey; }

    tessel::gui::TranslucentOverlay cover;
    Zen_GUI_Helpers::FX_State_Button stateButton;
    Zen_GUI_Helpers::Zen_Lock_Button lockButton;

protected:
    // Places the two buttons at their natural image size (design coordinates).
    void placeLockButtons (juce::Point<int> ledPosition, juce::Point<int> lockPosition);

private:
    void lockClicked();
    void showLock (bool locked);

    juce::Identifier lockKey;
    Zen_GUI_Base* owner;
    juce::ValueTree settings;
    bool hasLed = false;
};
