#pragma once

// The constant tables of the parameter set: choice lists, the modulation amount modes, the
// auxiliary amount modes and the spline points of the two LFO depths. Read by the set's
// builder and by anyone who needs a choice's text.

#include "model/parameters/CurvedParameters.h"

namespace tessel::ParameterSet
{
struct ChoiceList
{
    const char* const* texts;
    int count;
};

extern const ChoiceList OscWaves, NoiseTypes, AuxDestinations, GlideTypes, GlideSpreads, RingModes,
    SumModes, EnvSources, LfoWaves, LfoSyncs, OffOn, FilterTypes, TriggerModes, TempoSources, Functions,
    ArpModes, ArpOctaveDirections, ArpOrders, LfoSelect, ChordModes, ChordKeys, UnisonModes,
    DelaySyncLengths, FeedbackModes, Destinations, VelocityDestinations;

// The 20 modes of the grid's amount parameters. Slot j of a source starts in mode j; the
// aux slot moves to 11 + the AuxModDestination choice.
constexpr int numAmountModes = 20;
extern const ModalFloatParameter::Mode amountModes[numAmountModes];

// The 9 modes of AuxModAmount and AuxModEnvelope, one per AuxModDestination choice; the
// same destination's grid mode is auxGridModeOffset + the choice.
constexpr int numAuxModes = 9;
constexpr int auxGridModeOffset = 11;
extern const ModalFloatParameter::Mode auxModes[numAuxModes];

// Spline points of LFOtoPitch (semitones) and LFOtoFilter (percent, the same times 100/7).
constexpr int numSplinePoints = 11;
extern const float lfoToPitchPoints[numSplinePoints];
extern const float lfoToFilterPoints[numSplinePoints];
}
