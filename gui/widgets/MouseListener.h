/*
 * Lets an owner react to another component's mouse events by setting functions instead of deriving
 * a listener. Each override tests its function before the call, because calling an empty
 * std::function throws. Registration is left to the owner: nothing here calls addMouseListener(),
 * while the destructor takes the listener off the target.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tessel
{
// Forwards each mouse callback of the component it listens to to a function, when set.
class MouseListener : public juce::MouseListener
{
public:
    ~MouseListener() override
    {
        // A SafePointer turns null when its component is deleted, so the listener may outlive the
        // component.
        if (target != nullptr)
            target->removeMouseListener (this);
    }

    std::function<void (const juce::MouseEvent&)> onMouseMove, onMouseEnter, onMouseExit, onMouseDown, onMouseDrag,
        onMouseUp, onMouseDoubleClick;
    std::function<void (const juce::MouseEvent&, const juce::MouseWheelDetails&)> onMouseWheelMove;
    std::function<void (const juce::MouseEvent&, float)> onMouseMagnify;
    // Set this to the component the listener was added to; otherwise the destructor cannot
    // unregister it and the component keeps a dangling pointer.
    juce::Component::SafePointer<juce::Component> target;

    void mouseMove (const juce::MouseEvent& e) override        { if (onMouseMove) onMouseMove (e); }
    void mouseEnter (const juce::MouseEvent& e) override       { if (onMouseEnter) onMouseEnter (e); }
    void mouseExit (const juce::MouseEvent& e) override        { if (onMouseExit) onMouseExit (e); }
    void mouseDown (const juce::MouseEvent& e) override        { if (onMouseDown) onMouseDown (e); }
    void mouseDrag (const juce::MouseEvent& e) override        { if (onMouseDrag) onMouseDrag (e); }
    void mouseUp (const juce::MouseEvent& e) override          { if (onMouseUp) onMouseUp (e); }
    void mouseDoubleClick (const juce::MouseEvent& e) override { if (onMouseDoubleClick) onMouseDoubleClick (e); }
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& w) override
    {
        if (onMouseWheelMove)
            onMouseWheelMove (e, w);
    }
    void mouseMagnify (const juce::MouseEvent& e, float scale) override
    {
        if (onMouseMagnify)
            onMouseMagnify (e, scale);
    }
};
}
