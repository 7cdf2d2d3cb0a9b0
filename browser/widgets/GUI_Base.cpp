/*
 * Hands the look-and-feel down a component tree by a recursive walk, and works out the text height
 * for menus drawn outside the browser's scaling.
 */
#include "browser/widgets/GUI_Base.h"

#include "browser/lookandfeel/BrowserLookAndFeel.h"

namespace tessel::upb
{
namespace
{
void handDown (juce::Component& component, LookAndFeel* lookAndFeel)
{
    if (auto* base = dynamic_cast<GUI_Base*> (&component))
    {
        // Stored before updateFonts runs, because the overrides re-read their fonts and colours
        // through this pointer.
        base->setBrowserLookAndFeel (lookAndFeel);
        base->updateFonts();
    }
    for (auto* child : component.getChildren())
        handDown (*child, lookAndFeel);
}
}

void GUI_Base::propagateLookAndFeel (juce::Component& component, LookAndFeel* lookAndFeel)
{
    component.setLookAndFeel (lookAndFeel);
    handDown (component, lookAndFeel);
}

float GUI_Base::baseTextHeight (const juce::AffineTransform& transform, const juce::Component* owner)
{
    // A uniform scale of 0.5 gives 25 here, and a fontScale of 1.2 then makes it 30.
    float height = 50.0f * transform.mat10 + 50.0f * transform.mat11 + transform.mat12;
    if (const auto* base = dynamic_cast<const GUI_Base*> (owner); base != nullptr && base->browserLookAndFeel != nullptr)
        height *= base->browserLookAndFeel->fontScale;
    return height;
}
}
