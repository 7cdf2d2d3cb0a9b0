/*
 * Keeps a macro's list of targets in a value tree, one child per target with its identifier and
 * amount, and edits it through an optional undo manager. The parameter listens to its own tree, so
 * an edit, an undo or a replaced tree reaches the same callbacks, which announce the macro's value
 * again. Changes of the value itself are reported separately to a write order, once one is set.
 * The Zen_ class at the end is a macro from 0 to 1 shown in percent.
 */
#include "model/parameters/MacroProcessorParameter.h"

#include "model/parameters/ParameterAnnouncements.h"
#include "model/parameters/ParameterText.h"
#include "model/parameters/WriteOrder.h"

namespace tessel
{
MacroProcessorParameter::MacroProcessorParameter (const juce::String& identifier, const juce::String& name,
                                                  juce::NormalisableRange<float> range, float defaultValue,
                                                  juce::UndoManager* undoManagerToUse, const juce::String& label,
                                                  std::function<juce::String (float, int)> textFromValue,
                                                  std::function<float (const juce::String&)> valueFromText)
    : juce::AudioParameterFloat (juce::ParameterID { identifier, 1 }, name, range, defaultValue,
                                 juce::AudioParameterFloatAttributes()
                                     .withLabel (label)
                                     .withStringFromValueFunction (std::move (textFromValue))
                                     .withValueFromStringFunction (std::move (valueFromText))),
      undoManager (undoManagerToUse),
      mappings (juce::Identifier (identifier))
{
    // Set before the listener is added, so construction triggers no announcement, and without the
    // undo manager, so the name is not an undoable step.
    mappings.setProperty (nameProperty, name, nullptr);
    mappings.addListener (this);
}

MacroProcessorParameter::~MacroProcessorParameter()
{
    mappings.removeListener (this);
}

const juce::Identifier MacroProcessorParameter::mappingType ("Mapping");
const juce::Identifier MacroProcessorParameter::idProperty ("id");
const juce::Identifier MacroProcessorParameter::amountProperty ("amount");
const juce::Identifier MacroProcessorParameter::nameProperty ("name");

void MacroProcessorParameter::removeAllMappings()
{
    mappings.removeAllChildren (undoManager);
}

void MacroProcessorParameter::addMapping (const juce::String& targetIdentifier)
{
    // A new transaction makes the added mapping undo on its own, apart from earlier edits.
    if (undoManager != nullptr)
        undoManager->beginNewTransaction();

    juce::ValueTree mapping (mappingType);
    // The properties are set while the child is still detached and without undo: the append is
    // then the only recorded step, and it carries a complete mapping.
    mapping.setProperty (idProperty, targetIdentifier, nullptr);
    mapping.setProperty (amountProperty, 0, nullptr);
    mappings.appendChild (mapping, undoManager);
}

juce::ValueTree MacroProcessorParameter::findMapping (const juce::String& targetIdentifier) const
{
    // Gives an invalid tree when no child has this identifier, so callers check isValid before
    // they use the result.
    return mappings.getChildWithProperty (idProperty, targetIdentifier);
}

float MacroProcessorParameter::getMappingAmount (const juce::String& targetIdentifier) const
{
    const auto mapping = findMapping (targetIdentifier);
    return mapping.isValid() ? (float) mapping.getProperty (amountProperty) : 0.0f;
}

void MacroProcessorParameter::setMappingAmount (const juce::String& targetIdentifier, float amount)
{
    auto* target = parameterTree != nullptr ? parameterTree->getParameter (targetIdentifier) : nullptr;
    if (target != nullptr)
    {
        const float v = target->getValue();
        // Limits the amount so that the target's present value plus the full amount stays within
        // 0..1. At 0.7, a request for 0.5 becomes 0.3 and one for -0.9 becomes -0.7.
        amount = juce::jlimit (-v, 1.0f - v, amount);
    }
    // This limit still holds when there is no parameter tree or the target is not found in it.
    amount = juce::jlimit (-1.0f, 1.0f, amount);

    auto mapping = findMapping (targetIdentifier);
    // No transaction begins here, so the change joins the current one. An amount for a target
    // without a mapping is dropped.
    if (mapping.isValid())
        mapping.setProperty (amountProperty, amount, undoManager);
}

void MacroProcessorParameter::removeMapping (const juce::String& targetIdentifier)
{
    if (undoManager != nullptr)
        undoManager->beginNewTransaction();

    auto mapping = findMapping (targetIdentifier);
    if (! mapping.isValid())
        return;

    // The amount goes to 0 while the child is still in the tree, so a nonzero mapping triggers the
    // property callback and the value is announced without its effect. Both steps share the
    // transaction begun above: one undo puts the child back and then restores its amount.
    setMappingAmount (targetIdentifier, 0.0f);
    mappings.removeChild (mapping, undoManager);
}

// Called for a property of the root or of a mapping below it, so amounts changed by undo or redo
// arrive here too.
void MacroProcessorParameter::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    reannounceValue();
}

void MacroProcessorParameter::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    // A mapping that starts at 0, as addMapping creates it, has no effect yet and needs no
    // announcement.
    if ((float) child.getProperty (amountProperty) > 0.0f)
        reannounceValue();
}

void MacroProcessorParameter::valueTreeRedirected (juce::ValueTree&)
{
    // The tree now refers to other data, so the whole set of mappings may have changed at once.
    reannounceValue();
}

// The argument is the plain value; what is noted is the normalised one. The cast is needed because
// AudioParameterFloat overrides getValue as private, while the base class has it public.
void MacroProcessorParameter::valueChanged (float)
{
    // Told once the value is in: a load that sets the macro in the same instant may win.
    if (auto* order = writeOrder.load (std::memory_order_acquire))
        order->noteWrite (getParameterIndex(), static_cast<const juce::AudioProcessorParameter&> (*this).getValue());
}

void MacroProcessorParameter::reannounceValue()
{
    ParameterAnnouncements::announce (*this);
}
}

void Zen_MacroProcessorParameter::removeAllMappings()
{
    // The identifiers are collected first because removing children while iterating over them
    // would disturb the loop. Each removal then goes through removeMapping, which resets the
    // amount and opens a transaction of its own.
    juce::StringArray targets;
    for (const auto& mapping : getMappings())
        targets.add (mapping.getProperty (idProperty).toString());

    for (const auto& target : targets)
        removeMapping (target);
}

std::unique_ptr<Zen_MacroProcessorParameter> Zen_MacroProcessorParameter::create (const juce::String& identifier,
                                                                                   const juce::String& name,
                                                                                   juce::UndoManager* undoManager)
{
    return std::make_unique<Zen_MacroProcessorParameter> (identifier, name,
                                                          juce::NormalisableRange<float> (0.0f, 1.0f, 0.001f, 1.0f),
                                                          0.0f, undoManager, juce::String(),
                                                          &Zen_MacroProcessorParameter::valueToText,
                                                          &Zen_MacroProcessorParameter::textToValue);
}

juce::String Zen_MacroProcessorParameter::valueToText (float value, int maximumLength)
{
    // Rounding to four decimals leaves at most two in the percentage: 0.33333 becomes 0.3333 and
    // shows as "33.33 %". The %g format drops trailing zeros, so 0.5 shows as "50 %".
    const float percent = tessel::ParameterText::roundHalfAwayFromZero (value * 10000.0f) / 10000.0f * 100.0f;

    char buffer[32] {};
    tessel::ParameterText::formatC (buffer, sizeof buffer, "%g %%", (double) percent);

    juce::String text (buffer);
    // A maximum length of 0 or less means no limit.
    return maximumLength > 0 ? text.substring (0, maximumLength) : text;
}

float Zen_MacroProcessorParameter::textToValue (const juce::String& text)
{
    // Only the leading number is read, so the percent sign may stay: "50 %" gives 0.5. Text
    // without a number gives 0, and nothing is clamped here.
    return text.getFloatValue() / 100.0f;
}
