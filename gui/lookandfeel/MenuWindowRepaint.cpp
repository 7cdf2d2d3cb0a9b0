/*
 * Keeps the screen rectangle that a menu window last occupied and, whenever the window moves,
 * resizes, changes visibility or is destroyed, asks the other showing desktop windows to repaint
 * that rectangle. The state is one rectangle per watcher, empty while nothing is on screen.
 */
#include "gui/lookandfeel/MenuWindowRepaint.h"

namespace tessel::gui
{
namespace
{
// Follows one menu window and deletes itself with it.
class MenuWindowWatcher : private juce::ComponentListener
{
public:
    explicit MenuWindowWatcher (juce::Component& window)
    {
        remember (window);
        window.addComponentListener (this);
    }

private:
    void remember (juce::Component& window)
    {
        // A hidden or off-desktop window stores an empty rectangle, which makes the next uncover
        // do nothing.
        shownArea = window.isVisible() && window.isOnDesktop() ? window.getScreenBounds() : juce::Rectangle<int>();
    }

    void uncover (juce::Component& window)
    {
        if (! shownArea.isEmpty())
            repaintWindowsUnder (shownArea, &window);
    }

    void componentMovedOrResized (juce::Component& window, bool, bool) override
    {
        // The old area has to be repainted before remember overwrites it with the new one.
        uncover (window);
        remember (window);
    }

    void componentVisibilityChanged (juce::Component& window) override
    {
        uncover (window);
        remember (window);
    }

    void componentBeingDeleted (juce::Component& window) override
    {
        uncover (window);
        window.removeComponentListener (this);
        delete this;
    }

    juce::Rectangle<int> shownArea;
};
}

void repaintBehindWhenClosed (juce::Component& menuWindow)
{
    // No owner keeps this pointer: the watcher registers itself with the window and is freed in
    // componentBeingDeleted.
    new MenuWindowWatcher (menuWindow);
}

void repaintWindowsUnder (juce::Rectangle<int> screenArea, const juce::Component* except)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* window = desktop.getComponent (i);
        if (window == nullptr || window == except || ! window->isShowing())
            continue;
        const auto local = window->getLocalArea (nullptr, screenArea).getIntersection (window->getLocalBounds());
        if (! local.isEmpty())
            window->repaint (local);
    }
}
}
