/*
 * Shows the name and value of the parameter that changed last, or a short message, and accepts a
 * typed value. A change is stored first and then displayed by handleAsyncUpdate() on the message
 * thread, whichever thread reported it. The updating flag makes parameterChanged() ignore changes
 * that arrive while the labels are being written.
 */
#include "editor/header/Parameter_Display.h"

namespace tessel::gui
{
Parameter_Display::ParamValueLabel::ParamValueLabel (Parameter_Display& o) : owner (o)
{
    // One click opens the editor, and losing focus keeps the typed text instead of discarding it.
    setEditable (true, false, false);
    setWantsKeyboardFocus (true);
    setJustificationType (juce::Justification::right);
}

void Parameter_Display::ParamValueLabel::textWasEdited()
{
    if (onTextEdited)
        onTextEdited();
}

// The timer rests while the user types and gets a fresh four seconds afterwards.
void Parameter_Display::ParamValueLabel::editorShown (juce::TextEditor*) { owner.stopTimer(); }

void Parameter_Display::ParamValueLabel::editorAboutToBeHidden (juce::TextEditor*) { owner.startTimer (4000); }

Parameter_Display::Parameter_Display (juce::AudioProcessorValueTreeState& tree)
    : parameterTree (&tree),
      font (juce::LookAndFeel::getDefaultLookAndFeel().getLabelFont (nameLabel)),
      valueLabel (*this)
{
    addAndMakeVisible (nameLabel);
    // Added hidden; it appears with the first parameter shown.
    addChildComponent (valueLabel);
    valueLabel.onTextEdited = [this] { applyTypedValue (valueLabel.getText()); };
}

Parameter_Display::~Parameter_Display()
{
    cancelPendingUpdate();
    stopTimer();
}

void Parameter_Display::showText (const juce::String& text)
{
    UpdatingScope scope (updating);
    messageText = text;
    nameLabel.setText (text, juce::dontSendNotification);
    valueLabel.setText ({}, juce::dontSendNotification);
    valueLabel.setVisible (false);
}

void Parameter_Display::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (updating.load())
        return;

    currentParameter.store (parameterTree->getParameter (parameterID));
    currentValue.store ((double) newValue);

    // Several changes from another thread before the update runs collapse into one, which shows
    // the latest.
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        handleAsyncUpdate();
    else
        triggerAsyncUpdate();
}

void Parameter_Display::patchQuickSaved (tessel::upb::PatchManager&)
{
    showText ("Patch Quick Saved");
    startTimer (4000);
}

void Parameter_Display::resized()
{
    const auto w = getWidth(), h = getHeight();
    // The name takes 70 percent: 140 of 200 pixels, leaving 60 for the value.
    const auto n = juce::jmin (w, juce::roundToInt (0.7 * w));
    nameLabel.setBounds (0, 0, n, h);
    valueLabel.setBounds (n, 0, w - n, h);

    const auto sized = font.withHeight ((float) juce::roundToInt (0.5 * h));
    for (auto* label : { &nameLabel, static_cast<juce::Label*> (&valueLabel) })
        if (label->getFont() != sized)
            label->setFont (sized);
}

void Parameter_Display::handleAsyncUpdate()
{
    UpdatingScope scope (updating);
    auto* parameter = currentParameter.load();
    if (parameter == nullptr)
        return;

    const auto& range = parameter->getNormalisableRange();
    // Snapped in plain units, then normalised below because getText() expects 0 to 1.
    const auto value = range.snapToLegalValue ((float) currentValue.load());
    nameLabel.setText (parameter->getName (50) + ": ", juce::dontSendNotification);
    valueLabel.setVisible (true);
    valueLabel.setText (parameter->getText (range.convertTo0to1 (value), 20), juce::dontSendNotification);
    startTimer (messageTime);
}

bool Parameter_Display::isValidValueText (const juce::String& text)
{
    juce::String digits;
    // Letters are dropped wherever they stand, so "12.5 Hz" is checked as "12.5". Other signs
    // remain: "1.2.3" fails because the number ends at "1.2".
    for (auto c : text)
        if (! ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            digits += juce::String::charToString (c);
    digits = digits.trim();
    // Empty or letters-only text, such as a choice's name, passes and is left to the parameter to
    // interpret.
    if (digits.isEmpty())
        return true;

    // A number read from the start has to cover the whole text.
    const auto* start = digits.toRawUTF8();
    char* end = nullptr;
    std::strtod (start, &end);
    return end != start && *end == '\0';
}

void Parameter_Display::applyTypedValue (const juce::String& text)
{
    auto* parameter = currentParameter.load();
    if (isValidValueText (text))
    {
        if (parameter != nullptr)
        {
            const auto value = parameter->getValueForText (text);
            parameter->setValue (value);
            // setValue() does not notify listeners by itself.
            parameter->sendValueChangedMessageToListeners (value);
        }
        return;
    }
    // Rejected text is replaced by the last stored value.
    handleAsyncUpdate();
}
}
