#pragma once

// Choice parameters: the plain value is the choice index, the text the choice itself.

#include "model/parameters/ZentrovaParameter.h"

class StringParameter : public ZentrovaParameter
{
public:
    // The choices must outlive the parameter; count is at least 2.
    StringParameter (int index, const NameInfo& names, bool bipolar, const char* unit,
                     const char* const* choices, int count);

    juce::StringArray getAllValueStrings() const override;
    // One step per choice, which hosts show as a list.
    bool isDiscrete() const override { return true; }
    float getSteppedValue() const override;
    // Exact match of a choice (length and bytes), index / (count - 1); 0 when none matches.
    float getValueForTextString (const std::string& text) const override;
    ParameterValue getPlainValue() const override;

    int getChoiceIndex() const noexcept { return choiceAt (value.load()); }
    int getNumChoices() const noexcept  { return maxIndex + 1; }
    const char* getChoice (int i) const noexcept { return choices[juce::jlimit (0, maxIndex, i)]; }

protected:
    void writeText (float normalised, char* buffer, std::size_t size) const override;
    int choiceAt (float normalised) const noexcept { return (int) ((float) maxIndex * normalised + 0.5f); }

    const char* const* const choices;
    const int maxIndex;
};

// "Off" / "On".
class BoolParameter : public StringParameter
{
public:
    BoolParameter (int index, const NameInfo& names, int defaultChoice);

    static const char* const offOn[2];
};
