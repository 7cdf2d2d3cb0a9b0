/*
 * Follows one window's visibility changes and adds or removes its desktop peer to match. Showing
 * is handled at once, hiding later through the message queue.
 */
#include "gui/widgets/PeerlessWhileHidden.h"

namespace tessel::gui
{
void PeerlessWhileHidden::watch (juce::TopLevelWindow* window)
{
    if (watched != nullptr)
        watched->removeComponentListener (this);
    watched = window;
    if (window != nullptr)
        window->addComponentListener (this);
}

void PeerlessWhileHidden::componentVisibilityChanged (juce::Component& component)
{
    auto* window = dynamic_cast<juce::TopLevelWindow*> (&component);
    if (window == nullptr || window != watched.getComponent())
        return;

    if (window->isVisible())
    {
        // A window placed inside a parent component needs no peer of its own.
        if (! window->isOnDesktop() && window->getParentComponent() == nullptr)
            window->addToDesktop();
        return;
    }

    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<juce::TopLevelWindow> (window)]
    {
        // By now the window may have been deleted or shown again; either way it is left alone.
        if (safe != nullptr && ! safe->isVisible() && safe->isOnDesktop())
            safe->removeFromDesktop();
    });
}
}
