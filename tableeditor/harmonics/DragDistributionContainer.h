#pragma once

// A container whose children can be swept with one drag: a transparent overlay on top
// takes every mouse event and hands it to the child under the pointer. When the pointer
// crosses into another child during a drag, the old child is released and the new one
// pressed, so sweeping across a row of faders sets each to the pointer's height. Holding
// Shift keeps the drag on the child where it started. Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessel::tables
{
class DragDistributionContainer : public juce::Component
{
public:
    DragDistributionContainer();
    ~DragDistributionContainer() override;

    // The first child other than the overlay whose bounds hold the point (left and top
    // edges inside), or null.
    juce::Component* findChildAt (juce::Point<int> position) const;
    juce::Component* getDragOwner() const noexcept { return dragOwner.getComponent(); }

    // The transparent child on top that takes the mouse.
    juce::Component& getOverlay() noexcept { return overlay; }

    void resized() override;

    // Events in this container's coordinates, as the overlay delivers them.
    void distributeMouseDown (const juce::MouseEvent&);
    void distributeMouseDrag (const juce::MouseEvent&);
    void distributeMouseUp (const juce::MouseEvent&);

private:
    class Overlay : public juce::Component
    {
    public:
        explicit Overlay (DragDistributionContainer& owner) : container (owner) {}

        void mouseDown (const juce::MouseEvent& e) override { container.distributeMouseDown (relative (e)); }
        void mouseDrag (const juce::MouseEvent& e) override { container.distributeMouseDrag (relative (e)); }
        void mouseUp (const juce::MouseEvent& e) override { container.distributeMouseUp (relative (e)); }
        void mouseMove (const juce::MouseEvent& e) override;
        void mouseEnter (const juce::MouseEvent& e) override;
        void mouseExit (const juce::MouseEvent& e) override;
        void mouseDoubleClick (const juce::MouseEvent& e) override;
        void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    private:
        juce::MouseEvent relative (const juce::MouseEvent& e) const { return e.getEventRelativeTo (&container); }
        juce::Component* target (const juce::MouseEvent& e) const;

        DragDistributionContainer& container;
    };

    juce::Component* childUnder (const juce::MouseEvent& e) const;

    Overlay overlay;
    juce::Component::SafePointer<juce::Component> dragOwner;
};
}
