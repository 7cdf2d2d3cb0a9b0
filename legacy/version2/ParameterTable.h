#pragma once

// The second version's parameters as data: one record per old index, read by the old
// parameter set and by the tests alike.

#include <string>
#include <vector>

namespace tessel::legacy::Version2
{
    // The parameter classes the second version used; each converts its stored texts in
    // its own way (see OldParameter).
    enum class ParameterClass
    {
        string,
        integer,
        mix,
        lfoMix,
        intSwitch,
        floating,
        volume,
        logFloat,
        floatInt,
        modalFloat,
        polyFloat,
    };

    // {min, max, decimals, unit} of one mode of a modal parameter.
    struct ModeRecord
    {
        float minimum;
        float maximum;
        int decimals;
        const char* unit;
    };

    struct ParameterRecord
    {
        int index = 0;
        std::string identifier, displayName, shortName;
        ParameterClass kind = ParameterClass::floating;
        float minimum = 0.0f, maximum = 1.0f;    // bounds in the parameter's unit (choices: 0..count - 1)
        std::string unit;
        int decimals = 0;                        // of the float classes' plain values
        float curve = 0.0f;                      // logarithmic classes: 0 = purely logarithmic
        std::vector<std::string> choices;        // choice texts
        std::string switchText;                  // text of an IntSwitch parameter's minimum
        int syncMinimum = 0, syncMaximum = 0;    // synced counts of a FloatInt parameter
        std::string syncUnit;
        const ModeRecord* modes = nullptr;       // modal parameters
        int numModes = 0;
        const float* points = nullptr;           // spline parameters
        int numPoints = 0;
    };

    constexpr int numNamedParameters = 107;
    constexpr int numHarmonicLevels = 48;
    constexpr int numParameters = numNamedParameters + numHarmonicLevels;
    constexpr int firstHarmonicIndex = numNamedParameters;

    // Records 0..106 of the named parameters, in index order.
    const std::vector<ParameterRecord>& namedParameterRecords();

    // The harmonic level of wave (1 or 2), harmonic (1..24): index 107 + 24 (wave - 1) + (harmonic - 1).
    ParameterRecord harmonicLevelRecord (int wave, int harmonic);

    // Mode tables of the modal parameters: the 9-mode table of the auxiliary amounts
    // (selected by "AuxModDestination") and the 14-mode table of the two controllers.
    extern const ModeRecord auxModeTable[9];
    extern const ModeRecord controllerModeTable[14];

    // Points of the two spline parameters.
    extern const float lfoToPitchPoints[11];
    extern const float lfoToFilterPoints[11];
}
