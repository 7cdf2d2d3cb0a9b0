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

    // The base text height of a widget that is drawn outside the browser's own scaling
    // (a menu on the desktop): the y coordinate of the point (50, 50) under the editor's
    // transform, times the browser font scale when the widget's owner is a browser widget
    // that has its look-and-feel. 50 with the identity and a scale of 1.
    static float baseTextHeight (const juce::AffineTransform& transform, const juce::Component* owner);

protected:
    LookAndFeel* browserLookAndFeel = nullptr;
};
}
