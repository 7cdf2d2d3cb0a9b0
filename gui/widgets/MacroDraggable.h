#pragma once

// The handle a macro is dragged from onto a knob to assign it. Pressing it also shows that
// macro's coronas through the shared GUI state tree.

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessel::gui
{
class MacroDraggable : public juce::Component
{
public:
    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;

    juce::String description;        // the drag source description: "macro1".."macro4"
    int macroIndex = 0;              // the macro's number, 1..4
    juce::ValueTree* stateTree = nullptr;
    juce::Colour colour { 0xff000000 };
};

// A drop shadow that follows a target component inside the target's parent.
class ShadowImageComponent : public juce::ImageComponent,
                             public juce::ComponentListener
{
public:
    explicit ShadowImageComponent (juce::Component& target);
    ~ShadowImageComponent() override;

    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void componentVisibilityChanged (juce::Component&) override;

private:
    juce::Component::SafePointer<juce::Component> target;
    juce::Image shadow;
};
}
