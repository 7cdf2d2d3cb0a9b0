#pragma once

// The text caret of our look-and-feels: it looks and blinks as the framework's caret does
// (every 380 ms, while its text field has the keyboard focus), but its blink timer runs only
// while the field has the focus. The framework's caret keeps ticking in every editable field
// of every open panel, focused or not, hidden or not.
//
// Message thread.

#include "gui/Timer.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessel::gui
{
class FocusCaret : public juce::CaretComponent
{
public:
    static constexpr int blinkIntervalMs = 380;

    explicit FocusCaret (juce::Component* keyFocusOwner);

    // The text field calls this whenever the caret moves and when it gains or loses focus.
    void setCaretPosition (const juce::Rectangle<int>& characterArea) override;

    bool isBlinking() const noexcept { return blink.isTimerRunning(); }

private:
    bool ownerHasFocus() const;
    bool shouldBeShown() const;

    juce::Component* owner;
    tessel::Timer blink;
};
}
