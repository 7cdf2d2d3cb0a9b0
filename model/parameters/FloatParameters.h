#pragma once

// Linear float parameters: plain value = value × span + minimum rounded to N decimals,
// texts printed with "%.Nf", exchange strings with two more decimals.

#include "model/parameters/ZentrovaParameter.h"

class FloatParameter : public ZentrovaParameter
{
public:
    FloatParameter (int index, const NameInfo& names, bool bipolar, const char* unit,
                    float minimum, float maximum, const char* formatCode, bool sendsNormalised);

    float getValueForTextString (const std::string& text) const override;
    std::string getValueString() const override;
    ParameterValue getPlainValue() const override;

    // Normalised value to plain value.
    virtual float convertToPlain (float normalised) const;

    // Moves the minimum and keeps the maximum; the normalised value stays, so the plain
    // value moves. Any thread: the engine sees the new bounds at once; the range (interval
    // 0.001) and the change message follow on the message thread.
    void setMinimum (float newMinimum);

    float getMinimum() const noexcept { return bounds.load().minimum; }
    float getSpan() const noexcept    { return bounds.load().span; }
    float getMaximum() const noexcept { return maximum; }
    int getDecimals() const noexcept  { return format.decimals; }

protected:
    struct alignas (8) Bounds
    {
        float minimum;
        float span;
    };

    void writeText (float normalised, char* buffer, std::size_t size) const override;
    void applyDisplayChange() override;

    // minimum × span + minimum rounded to the decimals, with the given bounds.
    float linearPlain (float normalised, Bounds b) const noexcept;

    std::atomic<Bounds> bounds;
    const float maximum;
    const tessel::ParameterText::FormatCode format;

private:
    std::atomic<bool> rangeChanged { false };
};

// A level in dB from -54 to 0 whose engine value is the linear gain; the bottom of the
// range shows "-oo" but still plays at the gain of -54 dB.
class VolumeParameter : public FloatParameter
{
public:
    VolumeParameter (int index, const NameInfo& names, bool bipolar);
    ParameterValue getPlainValue() const override;

protected:
    void writeText (float normalised, char* buffer, std::size_t size) const override;
};
