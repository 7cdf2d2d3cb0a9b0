#pragma once

// ZentrovaParameter: the base of every indexed host parameter of the instrument.
//
// Beyond the framework's ranged parameter it holds a fixed parameter index (also the engine
// event code), three names, a unit, texts printed with fixed formats into small buffers,
// a value in engine units (an int or a float, chosen per class), an additive modulation
// offset written by the macros and a lock flag that makes the host-facing setter deaf.
//
// Values: normalised (0..1, atomic), framework value (the range applied; what the
// parameter tree and patches store), plain value (the class's own conversion, what texts
// and the engine use), modulated value (normalised + offset, clamped to 0..1) and engine
// value (a ParameterValue).
//
// Threads: the numbers the engine reads (value, offset, lock flag, the bounds and modes
// that engine values depend on) are atomics and may be read anywhere. Display fields
// (range, unit, widest text, formats) change on the message thread only: a change
// requested on another thread is recorded atomically and applied on the message thread
// (refreshDisplay): the parameter raises an atomic flag that the process's message-thread
// poller picks up, so the audio thread never posts a message, allocates or locks for it.
// What the change announces reaches the host through the instance's HostLink.
// What a host reads from its own threads (texts, unit, range) stays whole meanwhile: a
// class whose display switches between a few fixed forms builds them all at construction
// and switches an atomic choice (fixedRange), a range that moves freely is double-buffered
// (setRange). No text path allocates except the std::string results.

#include "model/ParameterValue.h"
#include "model/RealtimeHandoff.h"
#include "model/MessageThreadPoller.h"
#include "model/parameters/ParameterText.h"
#include "model/parameters/ProcessorParameterBase.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <string>

class ZentrovaParameter : public juce::RangedAudioParameter,
                          public juce::ChangeBroadcaster,
                          public tessel::ProcessorParameterBase,
                          private tessel::MessageThreadPoller::Client
{
public:
    // One record of the name table: display name, short name, identifier.
    struct NameInfo
    {
        const char* displayName;
        const char* shortName;
        const char* identifier;
    };

    static constexpr std::size_t labelSize = 12;        // unit: 11 characters
    static constexpr std::size_t shortNameSize = 12;    // 11 characters
    static constexpr std::size_t displayNameSize = 24;  // 23 characters
    static constexpr std::size_t widestTextSize = 32;
    static constexpr std::size_t textSize = tessel::ParameterText::valueTextSize;

    // The names record must outlive the parameter; its texts are copied (and cut).
    ZentrovaParameter (int index, const NameInfo& names, juce::NormalisableRange<float> range,
                       float defaultInFrameworkUnits, bool bipolar, bool sendsNormalised);
    ~ZentrovaParameter() override;

    //==============================================================================
    // Framework side.
    float getValue() const override;
    // Stores the value clamped to 0..1 unless the parameter is locked, or the value is the
    // host's edit controller passing one on while the host plays blocks (see HostLink.h).
    // A value taken outside a patch load is stamped in the instance's WriteOrder. No
    // notification.
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    juce::String getName (int maximumLength) const override;       // the display name
    juce::String getLabel() const override;
    // The text the parameter shows at the given normalised value (the current value's
    // text when given the current value), cut to maximumLength when that is above 0.
    juce::String getText (float normalisedValue, int maximumLength) const override;
    float getValueForText (const juce::String& text) const override;
    bool isMetaParameter() const override;
    const juce::NormalisableRange<float>& getNormalisableRange() const override;

    //==============================================================================
    // The instrument's side.

    // Converts a controller value 0..127 to a normalised value and stores it (lock or
    // not); returns the engine value.
    virtual ParameterValue setValueFromMidi (int controllerValue);
    // The normalised value, for host and listener notifications.
    virtual float getValueForHost() const;
    // The normalised value; stepped classes round it to their steps.
    virtual float getSteppedValue() const;
    // Stores the value (clamped to 0..1) whatever the lock flag; returns the engine value.
    virtual ParameterValue setValueInternal (float normalised);

    // Text getters write into caller buffers of the given size.
    virtual void getLabelText (char* buffer, std::size_t size) const;
    virtual void getShortName (char* buffer, std::size_t size) const;
    virtual void getDisplayName (char* buffer, std::size_t size) const;
    // The text of the current value.
    virtual void getTextForValue (char* buffer, std::size_t size) const;
    virtual ParameterValue getEngineValue() const;
    virtual void getWidestText (char* buffer, std::size_t size) const;
    // Text to normalised value.
    virtual float getValueForTextString (const std::string& text) const = 0;
    // The value as text for exchange (stored texts, mappings).
    virtual std::string getValueString() const;
    virtual int getMidiValue() const;
    virtual float getModulatedValue() const;
    virtual ParameterValue getPlainValue() const;

    // Default from a normalised value: clamped, converted to framework units, snapped.
    void setDefault (float normalised);
    // Message thread (or construction): copies at most 11 characters.
    void setLabel (const char* unit);
    // Written by the macros on the thread that applies them.
    void setModulationOffset (float offset) noexcept;
    float getModulationOffset() const noexcept;
    void resetToDefault();

    // Reads the range on any thread: the copy it reads stays whole while the reader
    // lives, however often the message thread swaps ranges meanwhile. Off the message
    // thread, read the range through this, never through getNormalisableRange.
    class ScopedRangeRead
    {
    public:
        explicit ScopedRangeRead (const ZentrovaParameter& parameter) noexcept;
        ~ScopedRangeRead();
        const juce::NormalisableRange<float>& operator*() const noexcept { return *range; }
        const juce::NormalisableRange<float>* operator->() const noexcept { return range; }

        ScopedRangeRead (const ScopedRangeRead&) = delete;
        ScopedRangeRead& operator= (const ScopedRangeRead&) = delete;

    private:
        const ZentrovaParameter& owner;
        const juce::NormalisableRange<float>* range = nullptr;
        int copy = -1;   // the double-buffered copy held, or -1 for a fixed range
    };

    int getIndex() const noexcept              { return index; }
    bool isBipolar() const noexcept            { return bipolar; }
    bool sendsNormalisedValue() const noexcept { return sendsNormalised; }
    const std::string& getIdentifier() const noexcept { return parameterID; }
    void setMeta (bool isMeta) noexcept        { meta = isMeta; }

protected:
    // The text shown when the normalised value is `normalised`; the base writes nothing.
    // Every text path goes through here, so a host's automation lane and the current
    // value's display agree.
    virtual void writeText (float normalised, char* buffer, std::size_t size) const;

    // clamp (normalised + modulation offset, 0, 1)
    float modulatedAt (float normalised) const noexcept;

    // Replaces the range; message thread or construction. Readers on other threads keep
    // reading a whole range: the new one is written into the idle copy and then published;
    // when a reader (ScopedRangeRead) is still inside the idle copy, from before the last
    // swap, the write waits the moment it takes that reader to leave.
    void setRange (const juce::NormalisableRange<float>& newRange);

    // A class whose ranges are built once and never written again returns the current one
    // here (any thread; it must outlive the parameter) and never calls setRange.
    virtual const juce::NormalisableRange<float>* fixedRange() const noexcept { return nullptr; }

    // Applies pending display changes now when called on the message thread, on a thread
    // that holds it, or before any message loop exists; else flags them for the
    // message-thread poller. Allocation- and lock-free off the message thread.
    void refreshDisplay();
    // Message thread: brings range, unit, formats and widest text up to date with the
    // atomically recorded state and announces the change.
    virtual void applyDisplayChange() {}

    static float clamp01 (float x) noexcept { return x >= 0.0f ? (x > 1.0f ? 1.0f : x) : 0.0f; }  // NaN gives 0

    const int index;
    const bool bipolar;
    const bool sendsNormalised;
    std::atomic<float> value { 0.0f };
    char label[labelSize] {};
    char shortName[shortNameSize] {};
    char displayName[displayNameSize] {};
    const std::string parameterID;
    char widestText[widestTextSize] {};
    std::atomic<float> defaultValue { 0.0f };
    bool meta = false;
    std::atomic<float> modulationOffset { 0.0f };

private:
    juce::NormalisableRange<float> ranges[2];
    std::atomic<int> activeRange { 0 };
    mutable std::atomic<int> rangeReaders[2] {};
    void handlePendingWork() override { applyDisplayChange(); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZentrovaParameter)
};
