#pragma once

// Parameters on a logarithmic curve (envelope times, cutoffs, ratios, rates), optionally
// blended with a little of the linear one, and the two rate classes that switch between a
// free value and tempo-synced steps. The framework's range stays linear over the bounds,
// so the framework value (what patches store) differs from the plain value.

#include "model/parameters/FloatParameters.h"
#include "model/parameters/ParameterCurves.h"

#include <array>

class LogFloatParameter : public FloatParameter
{
public:
    LogFloatParameter (int index, const NameInfo& names, bool bipolar, const char* unit,
                       float minimum, float maximum, const char* formatCode, float skew, bool sendsNormalised);

    // Inverse of the curve: exact for skew 0, else a halving search to within half a
    // hundredth of the last shown decimal.
    float getValueForTextString (const std::string& text) const override;
    // 10^(x × logSpan + logMin), blended with the linear value by the skew, rounded to the
    // decimals.
    float convertToPlain (float normalised) const override;

    // The curve before any rounding: the value the parameter stands for at that position
    // (its minimum at 0, its maximum at 1, 120 bpm at the tempo's default).
    float curveValue (float normalised) const noexcept;

protected:
    float readFreeText (const char* text) const;
    // The rate classes' exchange string: the shown text and "i" when synced, else the
    // precise free text and "f".
    std::string taggedValueString (bool synced) const;

    const tessel::ParameterCurves::LogCurve curve;
    const float tolerance;
};

// A tempo-like rate: free mode is a logarithmic float; sync mode a whole count from the sync
// bounds (beats per bar), whose engine value is the int member.
class FloatIntParameter : public LogFloatParameter
{
public:
    FloatIntParameter (int index, const NameInfo& names, bool bipolar, const char* unit,
                       float minimum, float maximum, const char* formatCode, float skew, bool sendsNormalised,
                       const char* syncUnit, int syncMinimum, int syncMaximum);

    // Reads the text in the current mode (appends "i" in sync mode, "f" in free mode).
    float getValueForText (const juce::String& text) const override;
    void getLabelText (char* buffer, std::size_t size) const override;
    // The last character decides: "f" a free value, "i" a sync count; anything else gives 0.
    float getValueForTextString (const std::string& text) const override;
    // Sync mode: the text and "i"; free mode: the precise text and "f".
    std::string getValueString() const override;
    ParameterValue getPlainValue() const override;

    // syncMinimum + truncate(modulated value × syncSpan + 0.5)
    virtual int getSyncValue() const;
    // The free value of the unmodulated normalised value.
    virtual float getCurrentPlainValue() const;

    // Any thread; the widest text follows on the message thread.
    void setSyncMode (int mode);
    int getSyncMode() const noexcept { return syncMode.load(); }
    // Message thread; at most 8 characters.
    void setSyncUnit (const char* unit);

protected:
    void writeText (float normalised, char* buffer, std::size_t size) const override;
    void applyDisplayChange() override;
    int syncValueAt (float modulated) const noexcept;

    char syncUnit[9] {};
    const int syncMinimum;
    const int syncSpan;
    std::atomic<int> syncMode { 0 };
    char freeWidestText[widestTextSize] {};
    char syncWidestText[widestTextSize] {};
};

// An LFO rate: free in Hz, or synced in cycles per bar with the fractions 1/8, 1/4, 1/3,
// 1/2, 2/3 below one cycle and whole cycles above.
class Zen_LfoRateParameter : public LogFloatParameter
{
public:
    Zen_LfoRateParameter (int index, const NameInfo& names);

    float getValueForText (const juce::String& text) const override;
    void getLabelText (char* buffer, std::size_t size) const override;
    float getValueForTextString (const std::string& text) const override;
    std::string getValueString() const override;
    ParameterValue getPlainValue() const override;

    virtual float getCurrentPlainValue() const;

    // The synced rate of a modulated normalised value: 0.125..64.
    float getSyncedRate (float modulated) const noexcept;

    // Any thread; the widest text follows on the message thread.
    void setSyncMode (bool sync);
    bool getSyncMode() const noexcept { return syncMode.load(); }

protected:
    void writeText (float normalised, char* buffer, std::size_t size) const override;
    void applyDisplayChange() override;

    char syncUnit[9] {};
    const float syncMinimum = 0.125f;
    const float syncSpan = 63.875f;
    std::atomic<bool> syncMode { false };
    char freeWidestText[widestTextSize] {};
    char syncWidestText[widestTextSize] {};
    const std::array<float, 5> fractions { 0.125f, 0.25f, 1.0f / 3.0f, 0.5f, 2.0f / 3.0f };
};
