/*
 * Holds the texts and ranges that the instrument's choice and modulation parameters are built
 * from, as constant data. The file-local arrays carry the wording, and the exported ChoiceLists
 * point into them without copying. A choice is stored as its position, so inserting, removing or
 * reordering texts changes what existing patches select. Some tables are also tied by position:
 * auxDestinationsTexts, auxModes and the rows of amountModes from 11 on have to change together.
 */
#include "model/parameterset/ParameterTables.h"

#include <cstddef>
#include <iterator>

namespace tessel::ParameterSet
{
namespace
{
    // N is deduced from the array, so the count follows its texts: the two noise types give 2. The
    // list keeps the array's address, which stays valid because these arrays live as long as the
    // program.
    template <std::size_t N>
    constexpr ChoiceList listOf (const char* const (&texts)[N])
    {
        return { texts, (int) N };
    }

    const char* const oscWavesTexts[] = {
        "Triangle", "Sawtooth", "Square", "Pulse", "PWM", "Full Organ", "Harpsichord", "Strong Lead",
        "Double Pulse", "Gritty", "Wavetable (WT)"
    };

    const char* const noiseTypesTexts[] = {
        "White", "Pink"
    };

    // The position picks the row of auxModes and, after adding 11, the row of amountModes: "Filter
    // Sep" is 5, so its ranges are auxModes[5] and amountModes[16], both -24 to 24 semitones.
    const char* const auxDestinationsTexts[] = {
        "Off", "Osc 2 Pitch", "PW 1", "PW 2", "PW 1 & 2", "Filter Sep", "Filter Q", "Osc Mix",
        "Noise Mix"
    };

    const char* const glideTypesTexts[] = {
        "Norm", "Auto", "Gliss", "Norm-Fixd", "Auto-Fixd", "Gliss-Fixd"
    };

    const char* const glideSpreadsTexts[] = {
        "Off", "Mild", "Wild"
    };

    const char* const ringModesTexts[] = {
        "Off", "Half", "Full"
    };

    const char* const sumModesTexts[] = {
        "No Sum", "Sum Amount"
    };

    const char* const envSourcesTexts[] = {
        "Env 1", "Env 2"
    };

    const char* const lfoWavesTexts[] = {
        "Triangle", "Tri 3 step", "Tri 5 step", "Sawtooth", "Saw 4 step", "Saw 8 step", "Square",
        "Pattern 1", "Pattern 2", "Guitar", "Filter Env", "Random", "User LFO"
    };

    const char* const lfoSyncsTexts[] = {
        "Free", "Lock", "ENV Rate Clock", "Midi"
    };

    const char* const offOnTexts[] = {
        "Off", "On"
    };

    const char* const filterTypesTexts[] = {
        "Low Pass", "Bnd Pass", "Hi Pass", "LP 2 Pole", "BP 2 Pole", "HP 2 Pole", "LP // BP",
        "LP // HP", "BP // HP"
    };

    const char* const triggerModesTexts[] = {
        "Single", "Mult", "Rpt 1", "Rpt 2", "Rpt 1+2"
    };

    const char* const tempoSourcesTexts[] = {
        "Internal", "External"
    };

    const char* const functionsTexts[] = {
        "Mono", "Duo", "Poly 4", "Poly 8", "Poly 12", "Poly 16"
    };

    // "Off" has to stay first: ArpOctaveDirections starts at the second text and counts one fewer,
    // 4 of 5. Positions in the two lists therefore differ by one: "Up" is 1 in ArpModes and 0
    // there.
    const char* const arpModesTexts[] = {
        "Off", "Up", "Down", "Up/Down", "Random"
    };

    const char* const arpOrdersTexts[] = {
        "Pitch", "Play"
    };

    const char* const lfoSelectTexts[] = {
        "LFO 1", "LFO 2"
    };

    const char* const chordModesTexts[] = {
        "Classic", "Stacked"
    };

    // After "Off" come four scales of twelve roots from C to B, so a position is 1 + 12 * scale +
    // root: "D Melodic" is 1 + 24 + 2 = 27.
    const char* const chordKeysTexts[] = {
        "Off", "C Major", "C# Major", "D Major", "D# Major", "E Major", "F Major", "F# Major",
        "G Major", "G# Major", "A Major", "A# Major", "B Major", "C Harmonic", "C# Harmonic",
        "D Harmonic", "D# Harmonic", "E Harmonic", "F Harmonic", "F# Harmonic", "G Harmonic",
        "G# Harmonic", "A Harmonic", "A# Harmonic", "B Harmonic", "C Melodic", "C# Melodic",
        "D Melodic", "D# Melodic", "E Melodic", "F Melodic", "F# Melodic", "G Melodic", "G# Melodic",
        "A Melodic", "A# Melodic", "B Melodic", "C Natural", "C# Natural", "D Natural", "D# Natural",
        "E Natural", "F Natural", "F# Natural", "G Natural", "G# Natural", "A Natural", "A# Natural",
        "B Natural"
    };

    // From 2 on, the position equals the number in the text, "Poly 5Vc" being 5; a text inserted
    // before them would break that match.
    const char* const unisonModesTexts[] = {
        "Off", "Mono", "Poly 2Vc", "Poly 3Vc", "Poly 4Vc", "Poly 5Vc", "Poly 6Vc", "Poly 7Vc",
        "Poly 8Vc"
    };

    // Grouped by note value as triplet, plain, dotted, so the lengths do not rise strictly: 1/16d
    // is 3/32 of a whole note, longer than the 1/8t after it at 1/12.
    const char* const delaySyncLengthsTexts[] = {
        "1/32", "1/16t", "1/16", "1/16d", "1/8t", "1/8", "1/8d", "1/4t", "1/4", "1/4d", "2/4t", "2/4",
        "2/4d", "4/4"
    };

    const char* const feedbackModesTexts[] = {
        "Direct", "Crossed"
    };

    const char* const destinationsTexts[] = {
        "Drive", "Filter Freq", "Filter Sep", "Filter Q", "Osc 1 WT Pos", "Osc 2 WT Pos",
        "User LFO 1 Pos", "User LFO 2 Pos", "LFO 1 Rate", "LFO 2 Rate", "Pitch LFO Amnt",
        "Filter LFO Amnt", "Aux LFO Amount"
    };

    // The first 13 texts run parallel to destinationsTexts, some worded differently; the four from
    // "Attack" on exist only here.
    const char* const velocityDestinationsTexts[] = {
        "Drive", "Filter Freq", "Filter Sep", "Filter Q", "Osc 1 Table Pos", "Osc 2 Table Pos",
        "LFO 1 Table Pos", "LFO 2 Table Pos", "LFO 1 Rate", "LFO 2 Rate", "Pitch LFO Amnt",
        "Filter LFO Amnt", "Aux LFO Amount", "Attack", "Release", "Drive Scale", "Env 2 Peak"
    };
}

const ChoiceList OscWaves = listOf (oscWavesTexts);
const ChoiceList NoiseTypes = listOf (noiseTypesTexts);
const ChoiceList AuxDestinations = listOf (auxDestinationsTexts);
const ChoiceList GlideTypes = listOf (glideTypesTexts);
const ChoiceList GlideSpreads = listOf (glideSpreadsTexts);
const ChoiceList RingModes = listOf (ringModesTexts);
const ChoiceList SumModes = listOf (sumModesTexts);
const ChoiceList EnvSources = listOf (envSourcesTexts);
const ChoiceList LfoWaves = listOf (lfoWavesTexts);
const ChoiceList LfoSyncs = listOf (lfoSyncsTexts);
const ChoiceList OffOn = listOf (offOnTexts);
const ChoiceList FilterTypes = listOf (filterTypesTexts);
const ChoiceList TriggerModes = listOf (triggerModesTexts);
const ChoiceList TempoSources = listOf (tempoSourcesTexts);
const ChoiceList Functions = listOf (functionsTexts);
const ChoiceList ArpModes = listOf (arpModesTexts);
// The arpeggiator modes without "Off".
const ChoiceList ArpOctaveDirections = { arpModesTexts + 1, (int) std::size (arpModesTexts) - 1 };
const ChoiceList ArpOrders = listOf (arpOrdersTexts);
const ChoiceList LfoSelect = listOf (lfoSelectTexts);
const ChoiceList ChordModes = listOf (chordModesTexts);
const ChoiceList ChordKeys = listOf (chordKeysTexts);
const ChoiceList UnisonModes = listOf (unisonModesTexts);
const ChoiceList DelaySyncLengths = listOf (delaySyncLengthsTexts);
const ChoiceList FeedbackModes = listOf (feedbackModesTexts);
const ChoiceList Destinations = listOf (destinationsTexts);
const ChoiceList VelocityDestinations = listOf (velocityDestinationsTexts);

// The bounds are symmetric, so an amount of 0 is the middle of the range in each mode. Rows 12 to
// 19 repeat auxModes 1 to 8; row 11, for "Off", is in percent while auxModes[0] is in semitones.
const ModalFloatParameter::Mode amountModes[numAmountModes] = {
    /*  0 */ { -100.0f, 100.0f, "d0", "%" },
    /*  1 */ { -100.0f, 100.0f, "d0", "%" },
    /*  2 */ { -24.0f, 24.0f, "d2", "semitones" },
    /*  3 */ { -1.0f, 1.0f, "d2", "Q" },
    /*  4 */ { -100.0f, 100.0f, "d0", "%" },
    /*  5 */ { -100.0f, 100.0f, "d0", "%" },
    /*  6 */ { -100.0f, 100.0f, "d0", "%" },
    /*  7 */ { -100.0f, 100.0f, "d0", "%" },
    /*  8 */ { -100.0f, 100.0f, "d0", "%" },
    /*  9 */ { -100.0f, 100.0f, "d0", "%" },
    /* 10 */ { -7.0f, 7.0f, "d2", "semitones" },
    /* 11 */ { -100.0f, 100.0f, "d0", "%" },
    /* 12 */ { -7.0f, 7.0f, "d2", "semitones" },
    /* 13 */ { -50.0f, 50.0f, "d2", "%" },
    /* 14 */ { -50.0f, 50.0f, "d2", "%" },
    /* 15 */ { -50.0f, 50.0f, "d2", "%" },
    /* 16 */ { -24.0f, 24.0f, "d2", "semitones" },
    /* 17 */ { -1.0f, 1.0f, "d2", "Q" },
    /* 18 */ { -100.0f, 100.0f, "d0", "%" },
    /* 19 */ { -100.0f, 100.0f, "d0", "%" },
};

const ModalFloatParameter::Mode auxModes[numAuxModes] = {
    /* 0 "Off"         */ { -7.0f, 7.0f, "d2", "semitones" },
    /* 1 "Osc 2 Pitch" */ { -7.0f, 7.0f, "d2", "semitones" },
    /* 2 "PW 1"        */ { -50.0f, 50.0f, "d2", "%" },
    /* 3 "PW 2"        */ { -50.0f, 50.0f, "d2", "%" },
    /* 4 "PW 1 & 2"    */ { -50.0f, 50.0f, "d2", "%" },
    /* 5 "Filter Sep"  */ { -24.0f, 24.0f, "d2", "semitones" },
    /* 6 "Filter Q"    */ { -1.0f, 1.0f, "d2", "Q" },
    /* 7 "Osc Mix"     */ { -100.0f, 100.0f, "d0", "%" },
    /* 8 "Noise Mix"   */ { -100.0f, 100.0f, "d0", "%" },
};

// Mirrored around the 0 at index 5, with steps outwards of 1, 1.5, 2, 2.5 and 2.5. The header
// fixes the array size, so a point left out would still compile and leave a 0 at the end.
const float lfoToPitchPoints[numSplinePoints] = { -9.5f, -7.0f, -4.5f, -2.5f, -1.0f, 0.0f, 1.0f, 2.5f, 4.5f, 7.0f, 9.5f };

// At index 8, 4.5 * 100 / 7 gives 64.285713; a change to a pitch point has to be carried over here
// by the same factor.
const float lfoToFilterPoints[numSplinePoints] = {
    -135.71428f, -100.0f, -64.285713f, -35.714287f, -14.285714f, 0.0f,
    14.285714f, 35.714287f, 64.285713f, 100.0f, 135.71428f
};
}
