#pragma once

// Two float parameters whose display does not follow their range linearly:
//  - PolyFloatParameter: an LFO depth along a Catmull-Rom spline through fixed points,
//    shown from the second to the second-to-last point;
//  - ModalFloatParameter: a modulation amount whose range, unit and decimals follow what
//    it modulates (its mode); its engine value is always an amount in -1..1.

#include "model/parameters/ZentrovaParameter.h"

class PolyFloatParameter : public ZentrovaParameter
{
public:
    // The points must outlive the parameter; count is at least 4.
    PolyFloatParameter (int index, const NameInfo& names, bool bipolar, const char* unit,
                        const float* points, int count, const char* formatCode);

    // The position whose curve value lies nearest the typed number, found by halving.
    float getValueForTextString (const std::string& text) const override;
    ParameterValue getPlainValue() const override;

    // The spline of the modulated value rounded to the decimals (the argument is not used:
    // the curve always follows the live, modulated value).
    virtual float convertToPlain (float ignored) const;

    // The curve over the inner points: points[1] at 0, points[count - 2] at 1.
    float spline (float x) const noexcept;

protected:
    void writeText (float normalised, char* buffer, std::size_t size) const override;

    const tessel::ParameterText::FormatCode format;
    const float tolerance;
    const float* const points;
    const int pointCount;
};

class ModalFloatParameter : public ZentrovaParameter
{
public:
    struct Mode
    {
        float minimum;
        float maximum;
        const char* formatCode;
        const char* unit;
    };

    // The modes must outlive the parameter. Starts in mode 0 at the centre (0.5).
    ModalFloatParameter (int index, const NameInfo& names, bool bipolar, const Mode* modes, int modeCount);
    ~ModalFloatParameter() override;

    // A typed number is a percentage of the amount whatever the unit: 50 gives 0.75.
    float getValueForTextString (const std::string& text) const override;
    // The host's texts are in the current mode's unit, as getText shows them, so a shown
    // text typed back gives the value it showed.
    float getValueForText (const juce::String& text) const override;
    // "%.6f" of the amount (value - 0.5) × 2.
    std::string getValueString() const override;
    // (modulated value - 0.5) × 2
    ParameterValue getPlainValue() const override;
    void getLabelText (char* buffer, std::size_t size) const override;
    void getWidestText (char* buffer, std::size_t size) const override;

    // value × span + minimum of the current mode, rounded to its decimals.
    virtual float convertToPlain (float normalised) const;

    // Selects a mode record; the normalised value stays. Any thread, without a lock or an
    // allocation: range, unit, formats and widest text follow at once; the parameter's
    // listeners (the host among them) hear its value, and attached displays get the change
    // message, on the message thread (at once when called there; not while a patch load
    // holds announcements, since the load announces every parameter when it ends).
    // Selecting the current mode again does nothing.
    void setMode (int mode);
    int getMode() const noexcept      { return modeIndex.load(); }
    int getModeCount() const noexcept { return modeCount; }

protected:
    void writeText (float normalised, char* buffer, std::size_t size) const override;
    void applyDisplayChange() override;
    const juce::NormalisableRange<float>* fixedRange() const noexcept override;

    // Everything a mode shows, built for every mode at construction and never written
    // again: a host reading texts on its own thread while the mode changes on another reads
    // one whole record, the one the mode index chose.
    struct ModeDisplay
    {
        juce::NormalisableRange<float> range;
        float minimum = 0.0f;
        float span = 1.0f;
        tessel::ParameterText::FormatCode format;
        char label[labelSize] {};
        char widestText[widestTextSize] {};
    };

    const ModeDisplay& currentDisplay() const noexcept;

    std::atomic<int> modeIndex { 0 };
    const Mode* const modes;
    const int modeCount;

private:
    static float plainIn (const ModeDisplay& display, float normalised) noexcept;

    const std::unique_ptr<const ModeDisplay[]> displays;
    std::atomic<bool> modeChanged { false };
};

// An amount whose mode follows the auxiliary-modulation destination.
class Zen_AuxModParameter : public ModalFloatParameter
{
public:
    using ModalFloatParameter::ModalFloatParameter;
};
