#pragma once

// The first base of every browser widget: a pointer to the browser's look-and-feel, which
// the browser hands down its panes (propagateLookAndFeel), and updateFonts, which a widget
// overrides to re-read its fonts and colours when it gets one or its font scale changes.
// The look-and-feel is owned by the browser and outlives every widget. Message thread.

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessel::upb
{
class LookAndFeel;

class GUI_Base
{
public:
    virtual ~GUI_Base() = default;
    virtual void updateFonts() {}

    LookAndFeel* getBrowserLookAndFeel() const noexcept { return browserLookAndFeel; }
    void setBrowserLookAndFeel (LookAndFeel* lookAndFeel) noexcept { browserLookAndFeel = lookAndFeel; }

    // Hands the look-and-feel to the component itself (as its framework look-and-feel, so
    // menus, scroll bars and buttons draw with it) and to every GUI_Base at or below it,
    // each of which then re-reads its fonts.
    static void propagateLookAndFeel (juce::Component& component, LookAndFeel* lookAndFeel);

protected:
    LookAndFeel* browserLookAndFeel = nullptr;
};
}
