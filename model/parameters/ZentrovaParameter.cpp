#include "model/parameters/ZentrovaParameter.h"

#include "model/MessageThreadTurn.h"
#include "model/parameters/HostLink.h"
#include "model/parameters/WriteOrder.h"

#include <thread>

using namespace tessel::ParameterText;

ZentrovaParameter::ZentrovaParameter (int indexToUse, const NameInfo& names, juce::NormalisableRange<float> range,
                                      float defaultInFrameworkUnits, bool isBipolar, bool sendsNormalisedValue)
    : juce::RangedAudioParameter (juce::ParameterID { names.identifier, 1 },
                                  juce::String (names.shortName, shortNameSize - 1),
                                  juce::AudioProcessorParameterWithIDAttributes()),
      index (indexToUse),
      bipolar (isBipolar),
      sendsNormalised (sendsNormalisedValue),
      parameterID (names.identifier)
{
    ranges[0] = range;
    ranges[1] = range;
    defaultValue = defaultInFrameworkUnits;
    copyText (shortName, sizeof shortName, names.shortName, shortNameSize - 1);
    copyText (displayName, sizeof displayName, names.displayName, displayNameSize - 1);

    if (bipolar)
        setDefault (0.5f);
}

ZentrovaParameter::~ZentrovaParameter() = default;

//==============================================================================
float ZentrovaParameter::getValue() const
{
    return value.load();
}

void ZentrovaParameter::setValue (float newValue)
{
    if (locked.load())
        return;
    // The host's edit controller passing a value on while the host plays blocks, which hand
    // the host's own writes over (see HostLink).
    if (auto* link = hostLink.load (std::memory_order_acquire); link != nullptr && ! link->takesHostWrite (getParameterIndex(), newValue))
        return;

    const float taken = clamp01 (newValue);
    // Stamped before it is stored (see WriteOrder.h).
    if (auto* order = writeOrder.load (std::memory_order_acquire))
        order->noteWrite (getParameterIndex(), taken);
    value.store (taken);
}

float ZentrovaParameter::getDefaultValue() const
{
    const auto& range = getNormalisableRange();
    return range.convertTo0to1 (range.snapToLegalValue (defaultValue.load()));
}

juce::String ZentrovaParameter::getName (int) const
{
    return juce::String (displayName);
}

juce::String ZentrovaParameter::getLabel() const
{
    char buffer[widestTextSize] {};
    getLabelText (buffer, sizeof buffer);
    return juce::String (buffer);
}

juce::String ZentrovaParameter::getText (float normalisedValue, int maximumLength) const
{
    char buffer[textSize] {};
    writeText (clamp01 (normalisedValue), buffer, sizeof buffer);
    juce::String text (buffer);
    return maximumLength > 0 ? text.substring (0, maximumLength) : text;
}

float ZentrovaParameter::getValueForText (const juce::String& text) const
{
    return getValueForTextString (text.toStdString());
}

bool ZentrovaParameter::isMetaParameter() const
{
    return meta;
}

const juce::NormalisableRange<float>& ZentrovaParameter::getNormalisableRange() const
{
    if (const auto* fixed = fixedRange())
        return *fixed;
    return ranges[activeRange.load (std::memory_order_acquire)];
}

//==============================================================================
ParameterValue ZentrovaParameter::setValueFromMidi (int controllerValue)
{
    float normalised;
    if (! bipolar)
        normalised = (float) controllerValue / 127.0f;
    else if (controllerValue == 0)
        normalised = 0.0f;
    else
        normalised = (float) (controllerValue - 64) / 126.0f + 0.5f;

    return setValueInternal (normalised);
}

float ZentrovaParameter::getValueForHost() const
{
    return value.load();
}

float ZentrovaParameter::getSteppedValue() const
{
    return value.load();
}

ParameterValue ZentrovaParameter::setValueInternal (float normalised)
{
    value.store (clamp01 (normalised));
    return getEngineValue();
}

void ZentrovaParameter::getLabelText (char* buffer, std::size_t size) const
{
    copyText (buffer, size, label, labelSize - 1);
}

void ZentrovaParameter::getShortName (char* buffer, std::size_t size) const
{
    copyText (buffer, size, shortName, shortNameSize - 1);
}

void ZentrovaParameter::getDisplayName (char* buffer, std::size_t size) const
{
    copyText (buffer, size, displayName, displayNameSize - 1);
}

void ZentrovaParameter::getTextForValue (char* buffer, std::size_t size) const
{
    writeText (value.load(), buffer, size);
}

void ZentrovaParameter::writeText (float, char* buffer, std::size_t size) const
{
    if (size > 0)
        buffer[0] = 0;
}

ParameterValue ZentrovaParameter::getEngineValue() const
{
    if (sendsNormalised)
        return ParameterValue (getModulatedValue());

    return getPlainValue();
}

void ZentrovaParameter::getWidestText (char* buffer, std::size_t size) const
{
    copyText (buffer, size, widestText, widestTextSize - 1);
}

std::string ZentrovaParameter::getValueString() const
{
    char buffer[textSize] {};
    getTextForValue (buffer, sizeof buffer);
    return buffer;
}

int ZentrovaParameter::getMidiValue() const
{
    const float v = value.load();
    if (bipolar)
        return (int) (v * 126.0f + 1.5f);

    return (int) (v * 127.0f + 0.5f);
}

float ZentrovaParameter::getModulatedValue() const
{
    return modulatedAt (value.load());
}

ParameterValue ZentrovaParameter::getPlainValue() const
{
    return ParameterValue (value.load());
}

//==============================================================================
void ZentrovaParameter::setDefault (float normalised)
{
    const auto& range = getNormalisableRange();
    defaultValue = range.snapToLegalValue (range.convertFrom0to1 (clamp01 (normalised)));
}

void ZentrovaParameter::setLabel (const char* unit)
{
    copyText (label, sizeof label, unit, labelSize - 1);
}

void ZentrovaParameter::setModulationOffset (float offset) noexcept
{
    modulationOffset.store (offset);
}

float ZentrovaParameter::getModulationOffset() const noexcept
{
    return modulationOffset.load();
}

void ZentrovaParameter::resetToDefault()
{
    setValue (getDefaultValue());
}

float ZentrovaParameter::modulatedAt (float normalised) const noexcept
{
    return clamp01 (normalised + modulationOffset.load());
}

void ZentrovaParameter::setRange (const juce::NormalisableRange<float>& newRange)
{
    const int idle = 1 - activeRange.load();

    // Readers only enter the published copy; one that saw the old index backs out when it
    // re-checks it. Those already inside leave after one conversion.
    while (rangeReaders[idle].load() != 0)
        std::this_thread::yield();

    ranges[idle] = newRange;
    activeRange.store (idle);
}

ZentrovaParameter::ScopedRangeRead::ScopedRangeRead (const ZentrovaParameter& parameter) noexcept
    : owner (parameter)
{
    if ((range = owner.fixedRange()) != nullptr)
        return;

    // Sequentially consistent on purpose: the count and the index form a Dekker pair with
    // setRange's check.
    for (;;)
    {
        copy = owner.activeRange.load();
        owner.rangeReaders[copy].fetch_add (1);
        if (owner.activeRange.load() == copy)
            break;
        owner.rangeReaders[copy].fetch_sub (1);
    }
    range = &owner.ranges[copy];
}

ZentrovaParameter::ScopedRangeRead::~ScopedRangeRead()
{
    if (copy >= 0)
        owner.rangeReaders[copy].fetch_sub (1, std::memory_order_release);
}

void ZentrovaParameter::refreshDisplay()
{
    // Without a message manager nobody else could apply it. The message thread applies it,
    // and so does a thread that holds the message thread or has its turn there (a host
    // building the plug-in, restoring or saving its state, on a thread of its own): left for
    // later, the message thread would announce it while that host sets up its own list of
    // the parameters, or after the host's call that should tell it. The check is lock-free on
    // the audio thread, where host automation changes dependent parameters.
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr || juce::MessageManager::existsAndIsLockedByCurrentThread()
        || tessel::MessageThreadTurn::isHeldByThisThread())
    {
        applyDisplayChange();
        return;
    }

    requestMessageThreadWork();
}
