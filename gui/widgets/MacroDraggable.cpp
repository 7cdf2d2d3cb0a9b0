/*
 * Draws and runs the macro drag handle, and paints a shadow for another component. The handle
 * writes its index to the shared tree on a press and starts a drag on movement. The shadow is
 * redrawn when its target moves or resizes, through a component listener.
 */
#include "gui/widgets/MacroDraggable.h"

#include "gui/macros/MacroGuiStateIds.h"

namespace tessel::gui
{
void MacroDraggable::paint (juce::Graphics& g)
{
    g.setColour (colour);
    // In a 30 x 20 component s = 16, left = 6 and top = 2, so the arrows start from (14, 10) and
    // reach 8 pixels each way.
    const float s = 0.8f * (float) getHeight(), left = 0.2f * (float) getWidth(), top = 0.1f * (float) getHeight();
    const juce::Point<float> c (left + s / 2.0f, top + s / 2.0f);
    for (const auto& end : { juce::Point<float> (c.x, top), juce::Point<float> (left + s, c.y),
                             juce::Point<float> (c.x, top + s), juce::Point<float> (left, c.y) })
        g.drawArrow ({ c, end }, 1.0f, 3.0f, 6.0f);
}

void MacroDraggable::mouseDown (const juce::MouseEvent&)
{
    if (stateTree != nullptr)
        stateTree->setProperty (macroids::coronasAreVisible, macroIndex, nullptr);
}

void MacroDraggable::mouseDrag (const juce::MouseEvent&)
{
    // This callback repeats as the mouse moves, so the active check keeps one gesture from
    // starting a second drag.
    if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this))
        if (! container->isDragAndDropActive())
            container->startDragging (description, this, juce::ScaledImage(), false);
}

ShadowImageComponent::ShadowImageComponent (juce::Component& t) : target (&t)
{
    setInterceptsMouseClicks (false, false);
    target->addComponentListener (this);
}

ShadowImageComponent::~ShadowImageComponent()
{
    if (target != nullptr)
        target->removeComponentListener (this);
    shadow = {};
}

void ShadowImageComponent::componentMovedOrResized (juce::Component& t, bool, bool)
{
    auto* parent = t.getParentComponent();
    if (parent == nullptr || parent->getWidth() <= 0 || parent->getHeight() <= 0)
        return;
    // The image has the parent's size because the shadow is drawn at the target's position in the
    // parent; this component has to cover the parent for the two to line up.
    shadow = juce::Image (juce::Image::ARGB, parent->getWidth(), parent->getHeight(), true);
    {
        juce::Graphics g (shadow);
        juce::DropShadow (juce::Colours::black, 35, { 0, 5 })
            .drawForRectangle (g, { t.getX() - 10, t.getY(), t.getWidth() + 20, t.getHeight() });
    }
    setImage (shadow);
}

void ShadowImageComponent::componentVisibilityChanged (juce::Component& t)
{
    setVisible (t.isVisible());
}
}
