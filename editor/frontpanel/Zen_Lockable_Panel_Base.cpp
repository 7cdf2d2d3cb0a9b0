/*
 * Keeps a section's lock display in step with one flag in the per-instance settings. A click
 * writes the flag, and the tree's change callback then updates the cover and the button, the same
 * path an undo takes. The cover and buttons are children of the owner, since this class is no
 * component itself.
 */
#include "editor/frontpanel/Zen_Lockable_Panel_Base.h"


// The owner is dereferenced at once, so it can't be null, and it must still be alive when the
// destructor unregisters from it.
Zen_Lockable_Panel_Base::Zen_Lockable_Panel_Base (Zen_GUI_Base* ownerToUse, const juce::Identifier& key,
                                                  const juce::String& stateParameterID)
    : lockKey (key), owner (ownerToUse), settings (ownerToUse->getPerInstanceSettings())
{
    cover.opacity = 0.4f;
    cover.cornerSize = 0.0f;
    cover.repaint();

    owner->addChildComponent (cover);
    settings.addListener (this);

    const bool locked = isLocked();
    lockButton.setToggleState (locked, juce::dontSendNotification);
    cover.setVisible (locked);

    owner->addAndMakeVisible (lockButton);
    lockButton.onClick = [this] { lockClicked(); };

    hasLed = stateParameterID.isNotEmpty();
    if (hasLed)
        stateButton.attachToParameter (owner, owner->getParameters(), stateParameterID);

    owner->addComponentListener (this);
}

Zen_Lockable_Panel_Base::~Zen_Lockable_Panel_Base()
{
    settings.removeListener (this);
    owner->removeComponentListener (this);
}

bool Zen_Lockable_Panel_Base::isLocked() const
{
    // A flag that was never written counts as unlocked.
    return static_cast<bool> (settings.getProperty (lockKey, false));
}

void Zen_Lockable_Panel_Base::lockClicked()
{
    lockButton.setToggleState (! lockButton.getToggleState(), juce::dontSendNotification);
    auto* undo = owner->getParameters().undoManager;
    // A transaction of its own lets one undo step revert just the lock, not the edit before it.
    if (undo != nullptr)
        undo->beginNewTransaction();
    settings.setProperty (lockKey, lockButton.getToggleState(), undo);
}

void Zen_Lockable_Panel_Base::showLock (bool locked)
{
    lockButton.setToggleState (locked, juce::dontSendNotification);
    cover.setVisible (locked);
}

void Zen_Lockable_Panel_Base::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Listeners also hear changes in child trees, so the tree is compared as well as the key.
    if (property == lockKey && tree == settings)
        showLock (static_cast<bool> (tree.getProperty (lockKey, false)));
}

void Zen_Lockable_Panel_Base::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    // The cover lies in the owner's local coordinates, so a move alone changes nothing.
    if (! wasResized)
        return;
    cover.setBounds (owner->getLocalBounds());
    // The order matters: the cover goes above the section's controls, then the lock button above
    // the cover, so that it can still be clicked to unlock.
    cover.toFront (false);
    lockButton.toFront (false);
}

void Zen_Lockable_Panel_Base::placeLockButtons (juce::Point<int> led, juce::Point<int> lock)
{
    if (hasLed)
        stateButton.setBounds (owner->imageButtonArea (led.x, led.y, stateButton));
    lockButton.setBounds (owner->imageButtonArea (lock.x, lock.y, lockButton));
}
