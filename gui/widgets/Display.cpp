/*
 * Turns mouse input into slider values and renders the current value as glowing text. A press
 * records the start of the gesture, and what it records depends on dragEnabled. Dragging then
 * derives each value from that start, while a click without dragging steps by one on release.
 * Painting reads getValue() afresh, so the handlers only set the value and request a repaint.
 */
#include "gui/widgets/Display.h"

namespace tessel::gui
{
Display::Display()
{
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setMouseClickGrabsKeyboardFocus (false);
}

Display::~Display() = default;

void Display::mouseDown (const juce::MouseEvent& e)
{
    if (! clickEnabled || ! isEnabled())
        return;
    if (dragEnabled)
    {
        mouseDownPosition = e.position;
        valueAtMouseDown = getValue();
    }
    else
    {
        mouseIsDown = true;
        // Integer division: at height 25 the limit is 12, so y = 11.5 steps up and y = 12 steps
        // down.
        clickedUpperHalf = e.position.y < (float) (getHeight() / 2);
    }
}

void Display::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragEnabled || ! isEnabled())
        return;
    // Created on the first movement, so a plain click reports no drag; mouseUp ends it by
    // destroying it.
    if (dragNotification == nullptr)
        dragNotification = std::make_unique<juce::Slider::ScopedDragNotification> (*this);
    lastDragPosition = e.position;
    const auto moved = valueAtMouseDown + (double) (mouseDownPosition.y - e.position.y) / 10.0;
    // The cast drops the fraction: from 5, 27 pixels upward gives 7.7, stored as 7.
    setValue ((double) (int) juce::jlimit (getMinimum(), getMaximum(), moved), juce::sendNotificationAsync);
    repaint();
}

void Display::mouseUp (const juce::MouseEvent&)
{
    mouseIsDown = false;
    if (clickEnabled && isEnabled())
    {
        auto v = getValue();
        if (! dragEnabled && ! clickStepDisabled)
            v += clickedUpperHalf ? 1.0 : -1.0;
        setValue (juce::jlimit (getMinimum(), getMaximum(), v), juce::sendNotificationAsync);
        repaint();
    }
    dragNotification.reset();
}

void Display::mouseDoubleClick (const juce::MouseEvent&)
{
    if (clickEnabled && dragEnabled)
        repaint();
}

void Display::paint (juce::Graphics& g)
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    cachedImage = juce::Image (juce::Image::ARGB, getWidth(), getHeight(), true);
    {
        // This scope ends the drawing context before the glow reads the image.
        juce::Graphics ig (cachedImage);
        ig.fillAll (findColour (juce::Label::backgroundColourId));
        text = juce::String (getValue());
        if (text.endsWith (".0"))
            text = text.dropLastCharacters (2);
        ig.setFont (font.withHeight (getTextHeight() * fontScale));
        ig.setColour (findColour (juce::Label::textColourId));
        ig.drawText (text, 0, 0, getWidth(), getHeight(), juce::Justification::centred, true);
    }
    juce::GlowEffect glow;
    glow.setGlowProperties (glowRadius, glowColour, {});
    juce::Image glowed (juce::Image::ARGB, getWidth(), getHeight(), true);
    {
        juce::Graphics gg (glowed);
        glow.applyEffect (cachedImage, gg, 0.8f, 0.3f);
    }
    cachedImage = glowed;
    if (! g.getClipBounds().isEmpty())
        g.drawImageAt (cachedImage, 0, 0);
}
}
