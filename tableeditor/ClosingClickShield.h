#pragma once

// Keeps the rest of a closing click away from what the closed panel covered.
//
// The table browser closes on a double-click on a row, the save form and the browser on a
// click on their buttons; the pointer then rests over the page they covered. A further
// press at that spot still counts as part of the same click for the framework (a
// triple-click), and without a guard it would stamp a shape into a key frame, grab a key
// frame's window or remove one.
//
// The shield lies over the pages, exactly where the overlay lies, and paints nothing.
// The editor arms it when the last of its panels closes. While armed it is hit only by a
// pointer that could still continue the click that closed the panel: within the
// framework's double-click time of the last press and within its position tolerance of
// that press. Such presses (with their releases and double-clicks) go nowhere, and each
// one extends the sequence as it does for the framework. The first time the pointer is
// somewhere or at a time that can no longer continue it, the shield disarms and every
// event passes to the page again. Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessel::tables
{
class ClosingClickShield : public juce::Component
{
public:
    ClosingClickShield();

    // The panel above the pages has just closed.
    void arm() noexcept { armed = true; }
    bool isArmed() const noexcept { return armed; }

    bool hitTest (int x, int y) override;

private:
    bool continuesLastPress (juce::Point<int> localPoint) const;

    bool armed = false;
};
}
