#include "gui/tooltips/HoverTooltipWindow.h"

namespace tessel::gui
{
HoverTooltipWindow::HoverTooltipWindow (juce::Component& ownerToUse, int millisecondsBeforeTipAppears)
    : owner (ownerToUse), delayMs (millisecondsBeforeTipAppears)
{
    owner.addComponentListener (this);
    watchTopLevel();
}

HoverTooltipWindow::~HoverTooltipWindow()
{
    retireTimer.stopTimer();
    owner.removeComponentListener (this);
    if (watched != nullptr)
        watched->removeMouseListener (this);
    window.reset();
}

bool HoverTooltipWindow::hasTip (juce::Component* component)
{
    auto* client = dynamic_cast<juce::TooltipClient*> (component);
    return client != nullptr && client->getTooltip().isNotEmpty();
}

void HoverTooltipWindow::watchTopLevel()
{
    auto* topLevel = owner.getTopLevelComponent();
    if (topLevel != watched.getComponent())
    {
        if (watched != nullptr)
            watched->removeMouseListener (this);
        watched = topLevel;
        watched->addMouseListener (this, true);
    }
    update (juce::Desktop::getInstance().getMainMouseSource());
}

bool HoverTooltipWindow::isInsideWatched (const juce::Component* component) const
{
    return component != nullptr && watched != nullptr
           && (component == watched.getComponent() || watched->isParentOf (component));
}

void HoverTooltipWindow::update (const juce::MouseInputSource& source)
{
    // While the framework moves the mouse from one component to the next, the component
    // under the mouse is already the new one when the old one hears the exit.
    auto* under = source.getComponentUnderMouse();
    if (! source.canHover() || ! owner.isShowing() || ! isInsideWatched (under))
    {
        retireTimer.stopTimer();
        window.reset();
        return;
    }

    if (hasTip (under))
    {
        retireTimer.stopTimer();
        if (window == nullptr)
            window = std::make_unique<juce::TooltipWindow> (&owner, delayMs);
    }
    else if (window != nullptr && ! retireTimer.isTimerRunning())
    {
        retireTimer.startTimer (retireAfterMs);
    }
}

bool HoverTooltipWindow::retire()
{
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    if (! hasTip (source.getComponentUnderMouse()) || ! isInsideWatched (source.getComponentUnderMouse()))
        window.reset();
    return true;
}

void HoverTooltipWindow::mouseEnter (const juce::MouseEvent& e) { update (e.source); }
void HoverTooltipWindow::mouseMove (const juce::MouseEvent& e) { update (e.source); }
void HoverTooltipWindow::mouseExit (const juce::MouseEvent& e) { update (e.source); }
void HoverTooltipWindow::componentParentHierarchyChanged (juce::Component&) { watchTopLevel(); }
}
