/*
 * Drives the caret's visibility from a timer tick and from caret moves, both of which ask the
 * owner about focus. A null owner counts as focused.
 */
#include "gui/widgets/FocusCaret.h"

namespace tessel::gui
{
FocusCaret::FocusCaret (juce::Component* keyFocusOwner)
    : juce::CaretComponent (keyFocusOwner), owner (keyFocusOwner)
{
    blink.onTick = [this]
    {
        if (! ownerHasFocus())
        {
            setVisible (false);
            return true;
        }
        setVisible (shouldBeShown() && ! isVisible());
        return false;
    };
}

bool FocusCaret::ownerHasFocus() const
{
    return owner == nullptr || owner->hasKeyboardFocus (false);
}

bool FocusCaret::shouldBeShown() const
{
    // A modal component that blocks the field hides the caret but does not stop the blink, since
    // ticks test focus alone; the caret returns once the block ends.
    return owner == nullptr || (owner->hasKeyboardFocus (false) && ! owner->isCurrentlyBlockedByAnotherModalComponent());
}

void FocusCaret::setCaretPosition (const juce::Rectangle<int>& characterArea)
{
    // As the framework's caret: a move restarts the blink with the caret shown.
    if (ownerHasFocus())
        blink.startTimer (blinkIntervalMs);
    else
        blink.stopTimer();

    setVisible (shouldBeShown());
    setBounds (characterArea.withWidth (2));
}
}
