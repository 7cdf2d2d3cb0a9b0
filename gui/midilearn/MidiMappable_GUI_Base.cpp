/*
 * Ties one control to the MIDI-controller manager, using the owner's component name as the key.
 * Requests go out from the overlay: focus by click sets the learn target and a double-click
 * removes the mapping. Results come back through the listener callbacks, which update
 * mappedController and the overlay's flag and repaint the owner. The name must therefore be set
 * before setMidiCCManager looks up the mapping.
 */
#include "gui/midilearn/MidiMappable_GUI_Base.h"

#include <cmath>

namespace tessel::gui
{
MidiMappable_GUI_Base::MidiMappable_GUI_Base (juce::Component& ownerToUse) : owner (ownerToUse), overlay (*this)
{
    // The learn target is chosen in focusGained, so an overlay that refused focus could never
    // select one.
    overlay.setWantsKeyboardFocus (true);
    // Added hidden; learnModeChanged shows it.
    owner.addChildComponent (overlay);
    overlay.setBounds (owner.getLocalBounds());
    owner.addComponentListener (this);
}

MidiMappable_GUI_Base::~MidiMappable_GUI_Base()
{
    // The owner must still be a live component here. Bases are destroyed in reverse order, so a
    // control has to list its component base before this class.
    owner.removeComponentListener (this);
    if (manager != nullptr)
        manager->removeListener (this);
    owner.removeChildComponent (&overlay);
}

void MidiMappable_GUI_Base::componentMovedOrResized (juce::Component&, bool, bool)
{
    overlay.setBounds (0, 0, owner.getWidth(), owner.getHeight());
}

void MidiMappable_GUI_Base::setMidiCCManager (tessel::MidiCCManager* newManager)
{
    if (manager != nullptr && manager != newManager)
        manager->removeListener (this);
    manager = newManager;
    if (manager != nullptr)
    {
        manager->addListener (this);
        // The callbacks report only later changes, so the current mapping is fetched once here.
        mappedController = manager->getMappedCC (owner.getName());
    }
    owner.repaint();
}

void MidiMappable_GUI_Base::clearMapping()
{
    // mappedController is left alone; it changes when mappingRemoved arrives.
    if (manager != nullptr)
        manager->removeMapping (owner.getName());
}

juce::uint8 MidiMappable_GUI_Base::overlayAlpha (float opacity)
{
    // Written as a negation so that NaN also gives 0 instead of reaching lround.
    if (! (opacity > 0.0f))
        return 0;
    if (opacity >= 1.0f)
        return 255;
    // Halves round away from zero: 0.5 gives 127.5, hence 128.
    return juce::uint8 (std::lround (opacity * 255.0f));
}

juce::Font MidiMappable_GUI_Base::overlayFont (const juce::String& text, float width, float startHeight)
{
    // The framework never makes a font lower than 0.1, so the shrinking stops there even
    // when the number cannot fit (a control of no width would otherwise never finish).
    float height = startHeight;
    juce::Font font (height, juce::Font::plain);
    while (std::ceil (font.getStringWidthFloat (text)) > width && height > 0.1f)
    {
        height -= 0.1f;
        font.setHeight (std::max (0.1f, height));
    }
    return font;
}

void MidiMappable_GUI_Base::paintOverlay (juce::Graphics& g, juce::Rectangle<float> area, float fontHeight)
{
    // Only -1 means unmapped; controller 0 is a real number and is drawn as "0".
    const juce::String text = mappedController == -1 ? juce::String ("--") : juce::String (mappedController);

    const auto font = overlayFont (text, area.getWidth(), fontHeight);
    g.setColour (juce::Colour (0xff808080).withAlpha (overlayAlpha (overlay.overlayOpacity)));
    g.fillRect (area);

    g.setColour (juce::Colour (overlay.isLearnTarget ? 0xff0000ff : 0xffffffff));
    g.setFont (font);
    g.drawText (text, area, juce::Justification::centred, true);
}

void MidiMappable_GUI_Base::learnModeChanged (bool learning)
{
    overlay.setVisible (learning);
    if (learning)
    {
        // Raised above the owner's other children so that it receives the clicks; false leaves the
        // keyboard focus where it is.
        overlay.toFront (false);
        if (manager != nullptr && manager->isLearnTarget (owner.getName()))
            overlay.isLearnTarget = true;
    }
    owner.repaint();
}

void MidiMappable_GUI_Base::learnTargetChanged (const juce::String& parameterIdentifier)
{
    const bool isTarget = parameterIdentifier == owner.getName();
    // Target changes concern one or two controls, so those whose state stays the same skip the
    // repaint.
    if (isTarget == overlay.isLearnTarget)
        return;
    overlay.isLearnTarget = isTarget;
    owner.repaint();
}

void MidiMappable_GUI_Base::mappingChanged (const juce::String& parameterIdentifier, int controller)
{
    if (parameterIdentifier != owner.getName())
        return;
    mappedController = controller;
    owner.repaint();
}

void MidiMappable_GUI_Base::mappingAdded (const juce::String& parameterIdentifier, int controller)
{
    mappingChanged (parameterIdentifier, controller);
}

void MidiMappable_GUI_Base::mappingRemoved (const juce::String& parameterIdentifier)
{
    if (parameterIdentifier != owner.getName())
        return;
    mappedController = -1;
    owner.repaint();
}

MidiMappable_GUI_Base::Overlay::Overlay (MidiMappable_GUI_Base& baseToUse) : base (&baseToUse) {}

void MidiMappable_GUI_Base::Overlay::mouseDoubleClick (const juce::MouseEvent&)
{
    if (base->manager != nullptr && base->manager->isLearning() && base->mappedController != -1)
        base->clearMapping();
}

void MidiMappable_GUI_Base::Overlay::focusGained (FocusChangeType cause)
{
    // Focus gained in other ways, such as by tabbing, does not change the learn target.
    if (cause == focusChangedByMouseClick && base->manager != nullptr)
        base->manager->setLearnTarget (base->owner.getName());
}

void MidiMappable_GUI_Base::Overlay::focusLost (FocusChangeType cause)
{
    if (cause == focusChangedByMouseClick)
        base->owner.repaint();
}
}
