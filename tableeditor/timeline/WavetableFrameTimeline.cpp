/*
 * Keeps a row of key-source windows, a transport slider and a plus or minus button in step with
 * one table. setTable rebuilds the windows and binds the transport; from then on a transport
 * change runs setPosition, which picks the button, and a window's change message moves the
 * transport, which leads to setPosition as well. A window's own value changes go through
 * frameValueChanged, which pushes it off positions held by other sources. The table is not owned
 * and has to outlive its use here, or be replaced through setTable first.
 */
#include "tableeditor/timeline/WavetableFrameTimeline.h"

#include "engine/tables/TableBase.h"
#include "gui/skin/ArchiveImageSource.h"
#include "tableeditor/timeline/TableEditorGeometry.h"

#include <cmath>

namespace tessel::tables
{
namespace
{
juce::Image pointerImage (const char* name)
{
    return ArchiveImageSource::shared().getImage (juce::String ("Wavetable-3D/screen/") + name);
}

const juce::Rectangle<int> transportArea (358, 301, 1330, 65);
const juce::Rectangle<int> stripArea (328, 197, 1389, 104);

// The moving source is left out, so a window does not block the position it already holds.
bool isTaken (const TableBase& table, const SourceBase* moving, int position)
{
    for (auto* source : table.getSources())
        if (source != moving && source->getPosition() == position)
            return true;
    return false;
}
}

WavetableFrameTimeline::WavetableFrameTimeline (juce::AudioProcessorValueTreeState& parameterTree)
    : parameters (parameterTree),
      plusButton (pointerImage ("Position_Pointer_Plus.png"), pointerImage ("Position_Pointer_Plus.png")),
      minusButton (pointerImage ("Position_Pointer_Minus.png"), pointerImage ("Position_Pointer_Minus.png"))
{
    plusButton.setName ("+");
    minusButton.setName ("-");
    for (auto* button : { &plusButton, &minusButton })
    {
        const auto& image = button->getNormalImage();
        button->setSize (image.isValid() ? image.getWidth() : 0, image.isValid() ? image.getHeight() : 0);
    }

    addAndMakeVisible (transport);
    addAndMakeVisible (plusButton);
    addAndMakeVisible (minusButton);
    addAndMakeVisible (addFrameSlider);
    // With false the strip hears events on the timeline itself but not those on its other
    // children.
    addMouseListener (&addFrameSlider, false);

    transport.onValueChange = [this] { setPosition ((int) transport.getValue()); };
}

WavetableFrameTimeline::~WavetableFrameTimeline()
{
    // The strip is a member and is destroyed before the Component base, which would otherwise
    // still list it as a listener.
    removeMouseListener (&addFrameSlider);
    transport.attach (nullptr, nullptr);
}

int WavetableFrameTimeline::nearestFreePosition (const TableBase& table, const SourceBase* moving, int wanted)
{
    wanted = juce::jlimit (0, 255, wanted);
    // Searches outward, upper side first: if 100 and 101 are held and 99 is free, wanting 100
    // gives 99; were 101 free, it would win. A distance of 255 reaches both ends from any start.
    for (int distance = 0; distance <= 255; ++distance)
        for (int candidate : { wanted + distance, wanted - distance })
            if (candidate >= 0 && candidate <= 255 && ! isTaken (table, moving, candidate))
                return candidate;
    return wanted;   // every position is held by another source: cannot happen for a source of the table
}

void WavetableFrameTimeline::setTable (TableBase* newTable)
{
    // Set before the windows are built, because initFrameSelector calls resized, which does
    // nothing without a table.
    table = newTable;
    for (auto* slider : frameSliders)
    {
        slider->removeChangeListener (this);
        removeChildComponent (slider);
    }
    frameSliders.clear();
    if (table == nullptr)
    {
        transport.attach (nullptr, nullptr);
        return;
    }

    const int count = table->getNumSources();
    for (int i = 0; i < count; ++i)
    {
        auto* slider = initFrameSelector (table->getSource (i));
        // The first and last windows stay fixed; with a single source, its only window is both.
        if (i == 0 || i == count - 1)
            slider->setDraggable (false);
    }

    transport.attach (parameters.getParameter (table->getParameterID()), parameters.undoManager);
}

FramePositionSlider* WavetableFrameTimeline::initFrameSelector (SourceBase* source)
{
    auto* slider = new FramePositionSlider (source);
    slider->addChangeListener (this);

    // Goes behind windows at the same or a lower position: with windows at 0, 128 and 255, a
    // source at 64 is inserted at index 1. It must be in the array before resized, which places
    // only the windows listed there.
    int index = 0;
    while (index < frameSliders.size() && frameSliders[index]->getSource()->getPosition() <= source->getPosition())
        ++index;
    frameSliders.insert (index, slider);

    slider->onValueChange = [this, slider] { frameValueChanged (*slider); };
    addAndMakeVisible (slider);
    resized();
    return slider;
}

void WavetableFrameTimeline::frameValueChanged (FramePositionSlider& slider)
{
    if (table != nullptr)
    {
        const int wanted = (int) slider.getValue();
        const int free = nearestFreePosition (*table, slider.getSource(), wanted);
        // The value changes at once and the notification comes later, outside this callback. That
        // second pass finds the position free and stops, so the correction does not loop.
        if (free != wanted)
            slider.setValue (free, juce::sendNotificationAsync);
    }
    slider.refreshHitArea();
}

void WavetableFrameTimeline::setPosition (int position)
{
    // This also runs from the transport's own value callback. Setting an unchanged value sends
    // nothing, which ends the cycle.
    transport.setValue (position, juce::sendNotificationAsync);
    if (position == 0 || position == 255)
    {
        plusButton.setVisible (false);
        minusButton.setVisible (false);
        return;
    }

    const auto bounds = transport.getBounds();
    const int r = transport.getLookAndFeel().getSliderThumbRadius (transport);
    // Follows the pointer along the track, which is inset by the thumb radius at both ends. For a
    // transport 65 high, h2 is 32 and y is the top + 65 - 32 + 16 - 8, or 41 below the top.
    const int h2 = juce::jmin (bounds.getHeight(), (int) (bounds.getHeight() * 0.5));
    const int y = bounds.getY() + bounds.getHeight() - h2 + juce::jmax (h2, 0) / 2 - 8;
    const int centre = bounds.getX() + r
                     + (int) (transport.valueToProportionOfLength (transport.getValue())
                              * juce::jmax (bounds.getWidth() - 2 * r, 0));
    const auto halfWidth = (int) std::nearbyint (plusButton.getWidth() * 0.5);

    FramePositionSlider* atPosition = nullptr;
    if (table != nullptr)
        for (auto* slider : frameSliders)
            if (slider->getSource()->getPosition() == (int) transport.getValue())
                atPosition = slider;

    if (atPosition != nullptr)
    {
        plusButton.setVisible (false);
        minusButton.setTopLeftPosition (centre - halfWidth - 30, y);
        minusButton.setVisible (true);
        // Windows share the same bounds and can overlap, so the one at the transport is raised,
        // without taking keyboard focus.
        atPosition->toFront (false);
    }
    else
    {
        plusButton.setTopLeftPosition (centre + halfWidth + 30, y);
        plusButton.setVisible (true);
        minusButton.setVisible (false);
    }
}

void WavetableFrameTimeline::resized()
{
    if (table == nullptr)
        return;
    transport.setBounds (fromEditorCoordinates (*this, transportArea));
    // The windows and the add strip all cover the full strip. Their hit areas are refreshed after
    // each setBounds so that they match the new size.
    const auto strip = fromEditorCoordinates (*this, stripArea);
    addFrameSlider.setBounds (strip);
    addFrameSlider.refreshHitArea();
    for (auto* slider : frameSliders)
    {
        slider->setBounds (strip);
        slider->refreshHitArea();
    }
}

void WavetableFrameTimeline::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Synchronous, so when the value changes, setPosition has updated the buttons before this
    // returns.
    if (auto* slider = dynamic_cast<FramePositionSlider*> (source))
        transport.setValue (slider->getValue(), juce::sendNotificationSync);
}
}
