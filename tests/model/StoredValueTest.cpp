// The numbers patch files store for values chosen in a parameter's own units: loaded back
// the way a patch loads (the framework range maps the stored number to a position), each
// parameter plays and shows the chosen value.

#include "tests/model/ParameterSetHost.h"

#include "model/parameterset/StoredValue.h"

#include <gtest/gtest.h>

using tessel::test::ParameterSetHost;

TEST (StoredValue, CurvedParametersPlayTheChosenValueAfterALoad)
{
    ParameterSetHost host;

    // The logarithmic and spline classes: read back, the stored number gives the value
    // within the parameter's shown decimals.
    struct Case { const char* identifier; double value; double tolerance; };
    const Case cases[] = {
        { "AmpAttack", 0.3, 1e-4 },        // logarithmic with a little linear blend
        { "AmpDecay", 0.9, 1e-4 },
        { "AmpRelease", 0.1, 1e-4 },
        { "KbdVelToAttack", 1.0, 0.005 },   // logarithmic without blend: the default
        { "FilterFreq", 2200.0, 0.5 },
        { "GlideTime", 0.06, 0.005 },
        { "Tempo", 90.0, 0.005 },          // a free rate of the tempo-like class
        { "LFO2Rate", 0.25, 0.005 },
        { "LFOtoFilter", 12.0, 0.05 },     // along the spline
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.identifier);
        auto& parameter = host.get (c.identifier);
        const double stored = tessel::ParameterSet::storedValueFor (parameter, c.value);
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (static_cast<float> (stored)));
        EXPECT_NEAR (parameter.getPlainValue().f, c.value, c.tolerance);
    }

    // The velocity sensitivities' default 1 sits mid-way on 0.25..4: patches store 2.125.
    EXPECT_EQ (tessel::ParameterSet::storedValueFor (host.get ("KbdVelToAttack"), 1.0), 2.125);
}

TEST (StoredValue, LinearParametersStoreTheValueAsItStands)
{
    ParameterSetHost host;
    struct Case { const char* identifier; double value; };
    const Case cases[] = {
        { "AmpSustain", 100.0 }, { "EnvToFilter", -35.0 }, { "Volume", -6.0 },   // dB: the volume's framework unit
        { "Function", 3.0 }, { "DelayLengthLeft", 375.0 }, { "macro1", 0.25 },
        { "ModWheelDriveAmount", 50.0 },   // a modal amount: linear in its mode's units
    };
    for (const auto& c : cases)
        EXPECT_EQ (tessel::ParameterSet::storedValueFor (*host.state.getParameter (c.identifier), c.value), c.value) << c.identifier;
}
