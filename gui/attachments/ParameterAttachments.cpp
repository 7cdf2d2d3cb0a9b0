/*
 * Builds a slider or button wrapper around a juce::ParameterAttachment. User edits arrive in the
 * listener callbacks and leave through the attachment as gestures; parameter changes return
 * through the lambda given to it, which calls setValue. setValue skips a locked parameter and does
 * not notify, whereas the refresh methods ignore the lock and do notify. Each constructor fills in
 * the control before it starts to listen.
 */
#include "gui/attachments/ParameterAttachments.h"

#include "model/parameters/ProcessorParameterBase.h"

namespace tessel::gui
{
namespace
{
bool lockFlagOf (juce::RangedAudioParameter* parameter)
{
    const auto* base = dynamic_cast<const tessel::ProcessorParameterBase*> (parameter);
    return base != nullptr && base->locked.load();
}
}

//==============================================================================
SliderAttachment::SliderAttachment (juce::RangedAudioParameter* parameterToUse, juce::Slider& sliderToUse,
                                    juce::UndoManager* undoManagerToUse)
    : slider (sliderToUse),
      attachment (*parameterToUse, [this] (float value) { setValue (value); }, undoManagerToUse),
      parameter (parameterToUse),
      undoManager (undoManagerToUse)
{
    applyParameterToSlider();
    slider.addListener (this);
}

SliderAttachment::~SliderAttachment()
{
    slider.removeListener (this);
}

void SliderAttachment::applyParameterToSlider()
{
    slider.setName (parameter->paramID);

    // The slider's range delegates to a copy of the parameter's, with the slider's own
    // start and end at each call.
    auto range = parameter->getNormalisableRange();
    // A parameter's range may carry its own conversion functions, which start, end and skew alone
    // would lose. Each lambda is mutable because it writes the bounds into its own copy.
    auto from0To1 = [range] (double start, double end, double proportion) mutable {
        range.start = float (start);
        range.end = float (end);
        return double (range.convertFrom0to1 (float (proportion)));
    };
    auto to0To1 = [range] (double start, double end, double value) mutable {
        range.start = float (start);
        range.end = float (end);
        return double (range.convertTo0to1 (float (value)));
    };
    auto snap = [range] (double start, double end, double value) mutable {
        range.start = float (start);
        range.end = float (end);
        return double (range.snapToLegalValue (float (value)));
    };
    juce::NormalisableRange<double> sliderRange (range.start, range.end, std::move (from0To1), std::move (to0To1),
                                                 std::move (snap));
    // The constructor that takes functions leaves these three at their defaults, and the slider
    // takes a copy, so they are set before setNormalisableRange.
    sliderRange.interval = range.interval;
    sliderRange.skew = range.skew;
    sliderRange.symmetricSkew = range.symmetricSkew;
    slider.setNormalisableRange (sliderRange);

    // The default is stored as 0..1 and has to be converted. The empty ModifierKeys turns off the
    // framework's reset by Alt-click.
    slider.setDoubleClickReturnValue (true, parameter->convertFrom0to1 (parameter->getDefaultValue()), juce::ModifierKeys());

    slider.textFromValueFunction = [this] (double value) {
        return parameter->getText (parameter->convertTo0to1 (float (value)), 0);
    };
    slider.valueFromTextFunction = [this] (const juce::String& text) {
        // Text beyond the range lands on its nearest end: with a linear range of 0 to 10, a parsed
        // 1.2 is cut to 1 and gives 10.
        return double (parameter->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter->getValueForText (text))));
    };

    slider.setValue (parameter->convertFrom0to1 (parameter->getValue()), juce::dontSendNotification);
    // setValue refreshes the text only when the value changes, but the text functions are new, so
    // the text is rebuilt here.
    slider.updateText();
}

void SliderAttachment::sliderValueChanged (juce::Slider*)
{
    const auto value = float (slider.getValue());
    // A drag has its gesture open already; a change outside one, such as the notification from
    // refreshFromParameter, needs a complete gesture.
    if (inGesture)
        attachment.setValueAsPartOfGesture (value);
    else
        attachment.setValueAsCompleteGesture (value);
}

void SliderAttachment::sliderDragStarted (juce::Slider*)
{
    attachment.beginGesture();   // opens a new undo transaction when there is an undo manager
    inGesture = true;
}

void SliderAttachment::sliderDragEnded (juce::Slider*)
{
    attachment.endGesture();
    inGesture = false;
}

void SliderAttachment::setValue (float value)
{
    if (isParameterLocked())
        return;
    const juce::ScopedValueSetter<bool> writing (updating, true);
    slider.setValue (value, juce::dontSendNotification);
}

bool SliderAttachment::isParameterLocked()
{
    return lockFlagOf (parameter);
}

void SliderAttachment::refreshFromParameter()
{
    // The notification comes back later through sliderValueChanged, where the attachment drops a
    // value the parameter already holds.
    slider.setValue (parameter->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter->getValue())),
                     juce::sendNotificationAsync);
}

//==============================================================================
ButtonAttachment::ButtonAttachment (juce::RangedAudioParameter* parameterToUse, juce::Button& buttonToUse,
                                    juce::UndoManager* undoManagerToUse)
    : button (buttonToUse),
      attachment (*parameterToUse, [this] (float value) { setValue (value); }, undoManagerToUse),
      parameter (parameterToUse),
      undoManager (undoManagerToUse)
{
    button.setName (parameter->paramID);
    button.setToggleState (parameter->getValue() >= 0.5f, juce::dontSendNotification);
    button.addListener (this);
}

ButtonAttachment::~ButtonAttachment()
{
    button.removeListener (this);
}

void ButtonAttachment::buttonClicked (juce::Button*)
{
    // The attachment takes values in the parameter's own range, so the parameter is expected to
    // run from 0 to 1. The button has to toggle itself on a click.
    attachment.setValueAsCompleteGesture (button.getToggleState() ? 1.0f : 0.0f);
}

void ButtonAttachment::setValue (float value)
{
    if (isParameterLocked())
        return;
    const juce::ScopedValueSetter<bool> writing (updating, true);
    button.setToggleState (value >= 0.5f, juce::dontSendNotification);
}

bool ButtonAttachment::isParameterLocked()
{
    return lockFlagOf (parameter);
}

void ButtonAttachment::refreshFromParameter()
{
    // When the state changes, buttonClicked runs before this call returns; a 0 or 1 the parameter
    // already holds is not sent again.
    button.setToggleState (parameter->getValue() >= 0.5f, juce::sendNotificationSync);
}
}
