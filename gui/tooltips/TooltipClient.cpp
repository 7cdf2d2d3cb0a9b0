#include "gui/tooltips/TooltipClient.h"

namespace tessel::gui
{
TooltipClient::~TooltipClient()
{
    // Last added first, as every listener list of the instrument; a listener removed by
    // an earlier one is skipped.
    const auto toTell = listeners;
    for (int i = toTell.size(); --i >= 0;)
        if (listeners.contains (toTell.getUnchecked (i)))
            toTell.getUnchecked (i)->tooltipClientBeingDestroyed (*this);
}

juce::Point<int> TooltipClient::getTooltipPosition()
{
    if (component == nullptr)
        return {};
    return { component->getWidth() / 2 + 40, component->getHeight() / 2 + 40 };
}

juce::String TooltipClient::getTooltipText()
{
    if (parameter != nullptr)
        return parameter->getText (parameter->getValue(), 6) + parameter->getLabel();

    if (propertyKey.isNull() || ! tree.isValid())
        return {};

    const auto& value = tree[propertyKey];
    if (valueToText)
        return valueToText (static_cast<double> (value));
    return value.toString();
}

void TooltipClient::setValueFromText (const juce::String& text)
{
    if (parameter != nullptr)
    {
        parameter->setValueNotifyingHost (parameter->getValueForText (text));
        return;
    }

    if (! propertyKey.isNull() && tree.isValid())
        tree.setProperty (propertyKey, static_cast<float> (text.getDoubleValue()), nullptr);
}

void TooltipClient::setTooltipParameter (juce::RangedAudioParameter* newParameter)
{
    if (newParameter == parameter)
        return;
    const auto previousKey = getTooltipKey();
    parameter = newParameter;
    const auto toTell = listeners;
    for (int i = toTell.size(); --i >= 0;)
        if (listeners.contains (toTell.getUnchecked (i)))
            toTell.getUnchecked (i)->tooltipClientKeyChanged (*this, previousKey);
}

juce::String TooltipClient::getTooltipKey() const
{
    return parameter != nullptr ? parameter->getParameterID() : clientId;
}

void TooltipClient::addListener (Listener* listener)
{
    listeners.addIfNotAlreadyThere (listener);
}

void TooltipClient::removeListener (Listener* listener)
{
    listeners.removeFirstMatchingValue (listener);
}
}
