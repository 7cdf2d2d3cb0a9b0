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
}
