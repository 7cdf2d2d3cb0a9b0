#pragma once

// Integer parameters: plain values are whole numbers (value × span + minimum, rounded
// half away from zero); the engine receives the int member unless the parameter sends
// normalised values.

#include "model/parameters/ZentrovaParameter.h"

class IntParameter : public ZentrovaParameter
{
public:
    IntParameter (int index, const NameInfo& names, bool bipolar, const char* unit,
                  int minimum, int maximum, bool sendsNormalised);

    juce::StringArray getAllValueStrings() const override;
    float getSteppedValue() const override;
    float getValueForTextString (const std::string& text) const override;
    float getModulatedValue() const override;
    ParameterValue getPlainValue() const override;

    // The current plain integer, without modulation.
    virtual int getIntValue() const;

    // One step per whole number, which hosts show as a list.
    bool isDiscrete() const override { return true; }

    float getMinimum() const noexcept { return minimum; }
    float getSpan() const noexcept    { return span; }

    // The framework's integer range: linear conversions clamped to the bounds, snapping to
    // the nearest integer (ties to even), interval 1.
    static juce::NormalisableRange<float> integerRange (float start, float end);

protected:
    void writeText (float normalised, char* buffer, std::size_t size) const override;
    virtual int intValueAt (float normalised) const;

    const float minimum;
    const float span;
};

// Two complementary percentages: "%3d/%3d" of (100 - v, v).
class MixParameter : public IntParameter
{
public:
    MixParameter (int index, const NameInfo& names, bool bipolar, const char* unit);
    std::string getValueString() const override;
    // A shown text "a/b" gives b, the value it shows; a plain number is the value itself.
    float getValueForText (const juce::String& text) const override;

protected:
    void writeText (float normalised, char* buffer, std::size_t size) const override;
};

// A mix in quarters: its texts show 0, 25, 50, 75 or 100.
class LfoMixParameter : public MixParameter
{
public:
    LfoMixParameter (int index, const NameInfo& names, const char* unit);

protected:
    int intValueAt (float normalised) const override;
};

// An integer that shows a word instead of its minimum ("Off" at 0).
class IntSwitchParameter : public IntParameter
{
public:
    IntSwitchParameter (int index, const NameInfo& names, bool bipolar, const char* unit,
                        int minimum, int maximum, const char* switchText);
    float getValueForTextString (const std::string& text) const override;

protected:
    void writeText (float normalised, char* buffer, std::size_t size) const override;

    char switchText[32] {};
};

// The five pan modes 1..5, with their descriptions as the host's value list.
class PanModeParameter : public IntParameter
{
public:
    PanModeParameter (int index, const NameInfo& names);
    juce::StringArray getAllValueStrings() const override;

private:
    juce::StringArray labels;
};
