#include "gui/slider/Slider.h"

#include "gui/macros/MacroGuiStateIds.h"
#include "model/Numbers.h"
#include "model/parameters/MacroProcessorParameter.h"

namespace tessel::gui
{
namespace
{
    tessel::MacroProcessorParameter* asMacro (juce::RangedAudioParameter* p)
    {
        return dynamic_cast<tessel::MacroProcessorParameter*> (p);
    }
}

Slider::Slider() : MidiMappable_GUI_Base (static_cast<juce::Component&> (*this))
{
    setSliderStyle (juce::Slider::LinearVertical);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false);
    setVelocityModeParameters (1.0, 0, 0.0, true, juce::ModifierKeys::shiftModifier);
    setSliderSnapsToMousePosition (false);
}

Slider::~Slider()
{
    macroDragNotification.reset();
    timebaseSyncListener.reset();
    stopTimer();
    if (coronaTree != nullptr)
        coronaTree->removeListener (this);
}

void Slider::setModifier (int modifier, ModifierTest& test)
{
    switch (modifier)
    {
        case ctrl:        test = [] (const juce::ModifierKeys& k) { return k.isCtrlDown(); }; break;
        case rightButton: test = [] (const juce::ModifierKeys& k) { return k.isRightButtonDown(); }; break;
        case alt:         test = [] (const juce::ModifierKeys& k) { return k.isAltDown(); }; break;
        default: break;
    }
}

void Slider::setMacroAssigned (int index, bool assigned)
{
    if (juce::isPositiveAndBelow (index, 4))
        macroAssigned[(size_t) index] = assigned;
}

void Slider::setMacroAmount (int index, float amount)
{
    if (juce::isPositiveAndBelow (index, 4))
        macroAmounts[(size_t) index] = amount;
    repaint();
}

float Slider::getTotalMacroAmount() const
{
    return macroAmounts[0] + macroAmounts[1] + macroAmounts[2] + macroAmounts[3];
}

bool Slider::isAssignedToAnyMacro() const
{
    return macroAssigned[0] || macroAssigned[1] || macroAssigned[2] || macroAssigned[3];
}

void Slider::setCoronaTree (juce::ValueTree* tree)
{
    if (coronaTree != nullptr)
        coronaTree->removeListener (this);
    coronaTree = tree;
    if (coronaTree != nullptr)
        coronaTree->addListener (this);
}

void Slider::showCoronasForMacro (const juce::String& macroID)
{
    if (coronaTree == nullptr)
        return;
    if (const int i = macroIDs.indexOf (macroID); i >= 0)
        coronaTree->setProperty (macroids::coronasAreVisible, i + 1, nullptr);
}

juce::RangedAudioParameter* Slider::macroParameter (int index) const
{
    return valueTreeState != nullptr ? valueTreeState->getParameter (macroIDs[index]) : nullptr;
}

void Slider::assignToMacro (const juce::String& macroID)
{
    for (int i = 0; i < 4; ++i)
        if (macroAssigned[(size_t) i])
            removeFromMacro (macroIDs[i]);
    if (auto* macro = asMacro (macroParameter (macroIDs.indexOf (macroID))))
        macro->addMapping (getName());
}

void Slider::removeFromMacro (const juce::String& macroID)
{
    auto* macro = asMacro (macroParameter (macroIDs.indexOf (macroID)));
    if (macro == nullptr)
        return;
    // The macro re-announces its own value, so the engine lets go of the old amount at once.
    auto& hostParameter = static_cast<juce::AudioProcessorParameter&> (*macro);
    hostParameter.setValueNotifyingHost (hostParameter.getValue());
    macro->removeMapping (getName());   // brings the amount to 0 first
    repaint();
}

void Slider::setTimebaseSnapping (bool shouldSnap)
{
    timebaseSnapping = shouldSnap;
    if (shouldSnap)
        setValue (snapValue (getValue(), juce::Slider::absoluteDrag), juce::sendNotificationSync);
}

void Slider::setIsTimebaseSlider (bool timebase, juce::Array<float> values, juce::RangedAudioParameter* syncParameter)
{
    isTimebase = timebase;
    timebaseValues = std::move (values);
    if (syncParameter != nullptr)
    {
        timebaseSyncListener = std::make_unique<tessel::AsyncAudioParameterListener>();
        timebaseSyncListener->attachToParameter (syncParameter, [this] (float v) { setTimebaseSnapping (v != 0.0f); }, true);
    }
    setScrollWheelEnabled (false);
}

double Slider::snapValue (double attempted, juce::Slider::DragMode)
{
    const auto keys = currentModifiers();
    if (! isTimebase || ! timebaseSnapping || keys.isShiftDown() || timebaseValues.isEmpty())
        return isSteppedAdjustment (keys) ? std::floor (attempted) : attempted;

    const auto v = (float) attempted;
    if (v <= timebaseValues.getFirst())
        return timebaseValues.getFirst();
    if (v >= timebaseValues.getLast())
        return timebaseValues.getLast();

    // First entry not below the value.
    int lo = 0, hi = timebaseValues.size() - 1;
    while (lo < hi)
    {
        const int mid = (lo + hi) / 2;
        if (timebaseValues[mid] < v)
            lo = mid + 1;
        else
            hi = mid;
    }
    const float above = timebaseValues[lo], below = timebaseValues[lo - 1];
    if (tessel::approximatelyEqual (above, v))
        return above;
    if (tessel::approximatelyEqual (below, v))
        return below;
    return (v - below) < (above - v) ? below : above;   // a tie goes to the larger
}

void Slider::mouseDown (const juce::MouseEvent& e)
{
    if (macroModifierTest (currentModifiers()) && isAssignedToAnyMacro())
    {
        macroDragNotification = std::make_unique<juce::Slider::ScopedDragNotification> (*this);
        macroDragStartPosition = macroDragLastPosition = e.position;
        macroDragLastProportion = isRotary() ? 0.0 : 1.0 - e.position.y / (double) getHeight();
        return;
    }
    juce::Slider::mouseDown (e);
    sliderListeners.call ([this] (Listener& l) { l.sliderMouseDown (this); });
}

void Slider::mouseDrag (const juce::MouseEvent& e)
{
    if (macroFeaturesEnabled && macroModifierTest (currentModifiers()) && isAssignedToAnyMacro())
    {
        for (int i = 0; i < 4; ++i)
            if (macroAssigned[(size_t) i])
                showCoronasForMacro (macroIDs[i]);

        double proportion = 0.0;
        if (getSliderStyle() == juce::Slider::LinearVertical)
            proportion = 1.0 - e.position.y / (double) getHeight();
        else if (getSliderStyle() == juce::Slider::RotaryVerticalDrag)
            proportion = (macroDragStartPosition.y - e.position.y) / (double) getMouseDragSensitivity();

        const auto delta = (float) (proportion - macroDragLastProportion);
        macroDragLastProportion = proportion;
        for (int i = 0; i < 4; ++i)
            if (macroAssigned[(size_t) i])
                if (auto* macro = asMacro (macroParameter (i)))
                    macro->setMappingAmount (getName(), macro->getMappingAmount (getName()) + delta);
        macroDragLastPosition = e.position;
        repaint();
        return;
    }
    if (isEnabled())
        juce::Slider::mouseDrag (e);
}

void Slider::mouseUp (const juce::MouseEvent& e)
{
    if (macroDragNotification != nullptr)
    {
        macroDragNotification.reset();
        return;
    }
    juce::Slider::mouseUp (e);
}

void Slider::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (macroFeaturesEnabled && macroModifierTest (currentModifiers()))
    {
        for (int i = 0; i < 4; ++i)
            if (macroAssigned[(size_t) i])
                removeFromMacro (macroIDs[i]);
        return;
    }
    if (isEnabled())
        juce::Slider::mouseDoubleClick (e);
}

void Slider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    sliderListeners.call ([this] (Listener& l) { l.sliderMouseWheelMoved (this); });
    if (isEnabled())
        juce::Slider::mouseWheelMove (e, wheel);
    else
        juce::Component::mouseWheelMove (e, wheel);
}

void Slider::modifierKeysChanged (const juce::ModifierKeys& keys)
{
    if (coronaTree == nullptr)
        return;
    if (isMouseOver() && isAssignedToAnyMacro())
    {
        for (int i = 0; i < 4; ++i)
            if (macroAssigned[(size_t) i])
            {
                coronaTree->setProperty (macroids::coronasAreVisible, i + 1, nullptr);
                break;
            }
    }
    else if (! macroModifierTest (keys) && isMouseOver())
        coronaTree->setProperty (macroids::coronasAreVisible, 0, nullptr);
}

void Slider::setCoronaVisible (bool visible)
{
    if (coronaVisible != visible)
    {
        coronaVisible = visible;
        repaint();
    }
}

void Slider::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (coronaTree == nullptr || tree != *coronaTree || property != macroids::coronasAreVisible)
        return;
    const int n = tree[macroids::coronasAreVisible];
    setCoronaVisible (n == 5 || (n >= 1 && n <= 4 && macroAssigned[(size_t) n - 1]));
}

void Slider::itemDragEnter (const SourceDetails& details)
{
    if (! macroFeaturesEnabled)
        return;
    showCoronasForMacro (details.description.toString());
    dropHighlight = true;
    repaint();
}

void Slider::itemDragExit (const SourceDetails&)
{
    if (! macroFeaturesEnabled)
        return;
    dropHighlight = false;
    repaint();
}

void Slider::itemDropped (const SourceDetails& details)
{
    if (! macroFeaturesEnabled)
        return;
    dropHighlight = true;
    startTimer (100);
    if (const int i = macroIDs.indexOf (details.description.toString()); i >= 0 && ! macroAssigned[(size_t) i])
    {
        assignToMacro (macroIDs[i]);
        sliderListeners.call ([this] (Listener& l) { l.sliderMacroDropped (this); });
    }
    setCoronaVisible (true);
}

void Slider::timerCallback()
{
    if (blinkCount > 4 || isMouseButtonDown())
    {
        stopTimer();
        blinkCount = 0;
        dropHighlight = false;
    }
    else
    {
        ++blinkCount;
        dropHighlight = ! dropHighlight;
    }
    repaint();
}
}
