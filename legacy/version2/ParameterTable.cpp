/*
 * Holds the fixed table of second-version parameters from which the old conversions are built: a
 * list of named records and a function that makes the records of the wave harmonics on demand.
 * Small builder functions fill one record per parameter class, the more special ones by calling a
 * simpler one and then adding or replacing fields. The bounds, decimals, curve and choice order
 * set here decide which position an old text turns into, so changing an entry changes how old
 * patches load. Mode tables and spline points are shared by pointer and live as long as the
 * program.
 */
#include "legacy/version2/ParameterTable.h"

#include <cstdio>

namespace tessel::legacy::Version2
{
    // Each row holds minimum, maximum, decimals and unit. The nine rows line up with the nine
    // choices of AuxModDestination below: row 5 is in semitones like "Filter Sep", and row 6 is in
    // Q like "Filter Q". A row added or moved here needs the same change in that list. Row 0 is
    // the one a modal parameter starts with.
    const ModeRecord auxModeTable[9] = {
        { -7.0f, 7.0f, 2, "semitones" },   { -7.0f, 7.0f, 2, "semitones" }, { -50.0f, 50.0f, 2, "%" },
        { -50.0f, 50.0f, 2, "%" },         { -50.0f, 50.0f, 2, "%" },       { -24.0f, 24.0f, 2, "semitones" },
        { -1.0f, 1.0f, 2, "Q" },           { -100.0f, 100.0f, 0, "%" },     { -100.0f, 100.0f, 0, "%" },
    };

    // Rows 0 to 5 line up with the first six entries of controllerDestinations, from "Drive" to
    // "Filter Amnt". Rows 6 to 13 repeat the first eight rows of auxModeTable, for the last
    // destination, "Aux Amount". The ninth aux row has no row of its own, but a mode of 14 is
    // clamped to row 13, which holds the same range, decimals and unit.
    const ModeRecord controllerModeTable[14] = {
        { -100.0f, 100.0f, 0, "%" }, { -100.0f, 100.0f, 0, "%" },      { -24.0f, 24.0f, 2, "semitones" },
        { -1.0f, 1.0f, 2, "Q" },     { -7.0f, 7.0f, 2, "semitones" },  { -100.0f, 100.0f, 0, "%" },
        { -7.0f, 7.0f, 2, "semitones" }, { -7.0f, 7.0f, 2, "semitones" }, { -50.0f, 50.0f, 2, "%" },
        { -50.0f, 50.0f, 2, "%" },   { -50.0f, 50.0f, 2, "%" },        { -24.0f, 24.0f, 2, "semitones" },
        { -1.0f, 1.0f, 2, "Q" },     { -100.0f, 100.0f, 0, "%" },
    };

    // The points are symmetric about the zero at index 5 and lie closer together near it: the
    // steps outward are 1, 1.5, 2, 2.5 and 2.5. The middle of the travel is therefore finer than
    // the ends. The first and last points also serve as the parameter's bounds.
    const float lfoToPitchPoints[11] = { -9.5f, -7.0f, -4.5f, -2.5f, -1.0f, 0.0f, 1.0f, 2.5f, 4.5f, 7.0f, 9.5f };
    // These are the pitch points times 100 / 7, so 7 becomes 100 and 9.5 becomes 135.714279. Both
    // tables keep the same shape and differ only in scale.
    const float lfoToFilterPoints[11] = { -135.714279f, -100.0f, -64.285713f, -35.714287f, -14.285714f, 0.0f,
                                          14.285714f,   35.714287f, 64.285713f, 100.0f,    135.714279f };

    namespace
    {
        using Choices = std::vector<std::string>;

        // Sets just the fields that all classes share; whatever a builder does not set afterwards
        // keeps the default of ParameterRecord. The texts are held as strings in the record, so
        // the arguments may be temporary buffers, which harmonicLevelRecord relies on.
        ParameterRecord named (int index, const char* identifier, const char* displayName, const char* shortName, ParameterClass kind)
        {
            ParameterRecord record;
            record.index = index;
            record.identifier = identifier;
            record.displayName = displayName;
            record.shortName = shortName;
            record.kind = kind;
            return record;
        }

        // The list is taken by value, so the shared lists below are copied and stay intact for the
        // next record. It must not be empty, because the size minus one is unsigned and would wrap
        // around.
        ParameterRecord choice (int index, const char* id, const char* display, const char* shortName, Choices choices, const char* unit = "")
        {
            auto record = named (index, id, display, shortName, ParameterClass::string);
            record.minimum = 0.0f;
            // The size has to be read before the list is moved on the next line. The value is the
            // index, so nine choices give 0..8, and the fourth choice (index 3) sits at position 3
            // / 8 = 0.375.
            record.maximum = float (choices.size() - 1);
            record.choices = std::move (choices);
            record.unit = unit;
            return record;
        }

        // The bounds are stored as floats and turned back into integers when a text is read, which
        // is exact for the small numbers used here. Minimum and maximum must differ, since the
        // reader divides by their distance. The kind argument lets the switch and mix classes
        // share this builder.
        ParameterRecord integer (int index, const char* id, const char* display, const char* shortName, int minimum, int maximum,
                               const char* unit, ParameterClass kind = ParameterClass::integer)
        {
            auto record = named (index, id, display, shortName, kind);
            record.minimum = float (minimum);
            record.maximum = float (maximum);
            record.unit = unit;
            return record;
        }

        ParameterRecord intSwitch (int index, const char* id, const char* display, const char* shortName, int minimum, int maximum,
                                 const char* switchText, const char* unit)
        {
            // The switch text is no extra step of the range: ChorusLevel keeps its 0..100, and
            // "Off" is compared as a whole text before any number is read.
            auto record = integer (index, id, display, shortName, minimum, maximum, unit, ParameterClass::intSwitch);
            record.switchText = switchText;
            return record;
        }

        // The decimals do more than format: they set the step to which plain values are rounded
        // and the tolerance of the searches. With 0 decimals a value on 0..100 moves in whole
        // numbers, with 2 in hundredths.
        ParameterRecord floating (int index, const char* id, const char* display, const char* shortName, float minimum, float maximum,
                                const char* unit, int decimals, ParameterClass kind = ParameterClass::floating)
        {
            auto record = named (index, id, display, shortName, kind);
            record.minimum = minimum;
            record.maximum = maximum;
            record.unit = unit;
            record.decimals = decimals;
            return record;
        }

        // The minimum must be above zero, because reading a text takes the logarithm of a number
        // clamped to these bounds. The curve is expected in 0..1 and is clamped to that range when
        // the parameter is built.
        ParameterRecord logFloat (int index, const char* id, const char* display, const char* shortName, float minimum, float maximum,
                                float curve, const char* unit, int decimals)
        {
            auto record = floating (index, id, display, shortName, minimum, maximum, unit, decimals, ParameterClass::logFloat);
            record.curve = curve;
            return record;
        }

        ParameterRecord floatInt (int index, const char* id, const char* display, const char* shortName, float minimum, float maximum,
                                const char* unit, int decimals, const char* syncUnit)
        {
            // Starts as a logarithmic record with a curve of 0. The kind has to be replaced
            // afterwards, because logFloat sets its own.
            auto record = logFloat (index, id, display, shortName, minimum, maximum, 0.0f, unit, decimals);
            record.kind = ParameterClass::floatInt;
            // These bounds give the sync counts 63 steps. Old texts ending in "i" are clamped to
            // them, and their distance is the divisor for the position, so "1i" gives 0 and "64i"
            // gives 1.
            record.syncMinimum = 1;
            record.syncMaximum = 64;
            record.syncUnit = syncUnit;
            return record;
        }

        // The record keeps a pointer to the table, not a copy, so the table must outlive every
        // copy of the record. The pointer carries no length: numModes must equal the number of
        // rows, because setMode clamps its index with it.
        ParameterRecord modal (int index, const char* id, const char* display, const char* shortName, const ModeRecord* modes, int numModes)
        {
            auto record = named (index, id, display, shortName, ParameterClass::modalFloat);
            record.modes = modes;
            record.numModes = numModes;
            // Row 0 is copied into the plain fields because OldParameter builds its first range
            // from them, before it selects mode 0.
            record.minimum = modes[0].minimum;
            record.maximum = modes[0].maximum;
            record.decimals = modes[0].decimals;
            record.unit = modes[0].unit;
            return record;
        }

        // The array reference accepts exactly 11 floats, so a table of another length does not
        // compile. The 11 and the index 10 below depend on that and must change together with it.
        ParameterRecord poly (int index, const char* id, const char* display, const char* shortName, const float (&points)[11],
                            const char* unit, int decimals)
        {
            auto record = named (index, id, display, shortName, ParameterClass::polyFloat);
            record.points = points;
            record.numPoints = 11;
            record.minimum = points[0];
            record.maximum = points[10];
            record.unit = unit;
            record.decimals = decimals;
            return record;
        }

        // A mix is an integer from 0 to 100, so the text "25" gives position 0.25. The pair of
        // names, such as "Osc1/Osc2", is stored as the unit, and the caller chooses between mix
        // and lfoMix.
        ParameterRecord mix (int index, const char* id, const char* display, const char* shortName, const char* text, ParameterClass kind)
        {
            return integer (index, id, display, shortName, 0, 100, text, kind);
        }

        // In this and the following lists both spelling and order are data. A stored text is
        // matched character by character, and a text that is not found reads as the first choice;
        // the position is the index divided by the last index, so an inserted entry moves the
        // others. The lists are built at program start, so namedParameterRecords must not be
        // called from the static initialisers of another source file.
        const Choices offOn { "Off", "On" };
        const Choices envSources { "Env 1", "Env 2" };
        // This order differs from controllerSources below: "Expression" is index 1 of 0..2 here,
        // position 0.5, but index 2 of 0..3 there, about 0.667. The two lists cannot be merged.
        const Choices controllers { "Mod Wheel", "Expression", "Aftertouch" };
        const Choices sumModes { "No Sum", "Sum Amount" };
        // With thirteen entries one step is 1 / 12, so "Square" at index 2 sits at about 0.167.
        const Choices oscWaves { "Triangle", "Sawtooth", "Square", "Pulse", "PWM", "Full Organ", "Harpsichord",
                                 "Strong Lead", "Double Pulse", "Gritty", "User Wave 1", "User Wave 2", "Audio Input" };
        // Some names also occur in oscWaves, but at other positions: "Square" is index 6 of 0..11
        // here, about 0.545. A text therefore has to be read with the record it was stored for.
        const Choices lfoWaves { "Triangle", "Tri 3 step", "Tri 5 step", "Sawtooth", "Saw 4 step", "Saw 8 step",
                                 "Square", "Pattern 1", "Pattern 2", "Guitar", "Filter Env", "Random" };
        // With eleven entries one step is 0.1, so "Clock" at index 4 sits at 0.4.
        const Choices lfoSyncs { "Free", "Free-RT", "Lock", "Lock-RT", "Clock", "Clock-RT",
                                 "Midi", "Midi-RT", "Midi-RT 2 br", "Midi-RT 3 br", "Midi-RT 4 br" };
        const Choices controllerSources { "Mod Wheel", "Aftertouch", "Expression", "Velocity" };
        // The order must stay in step with the rows of controllerModeTable, whose units follow
        // these destinations.
        const Choices controllerDestinations { "Drive", "Filter Freq", "Filter Sep", "Filter Q", "Pitch Amnt", "Filter Amnt", "Aux Amount" };

        // The first argument of each entry is the parameter's index and runs from 0 to 106 without
        // gaps, so it equals the entry's place in the vector; a new entry in the middle would
        // break that. The curve is 0.002 for the amp and filter attack, decay and release times,
        // 0.1 for GlideTime and 0 for the other logarithmic entries. The two parameters of a pair,
        // such as LFO1Rate and LFO2Rate, have the same bounds and decimals, so a change to one
        // usually belongs in the other too.
        std::vector<ParameterRecord> buildNamed()
        {
            using C = ParameterClass;
            // Decimals of the float classes follow the current parameters of the same identifier.
            return {
                choice (0, "FilterType", "Filter Type", "Flt Typ",
                        { "Low Pass", "Bnd Pass", "Hi Pass", "LP 2 Pole", "BP 2 Pole", "HP 2 Pole", "LP // BP", "LP // HP", "BP // HP" }),
                floating (1, "FilterQ", "Filter Q", "Flt Q", 0.0f, 1.0f, "Q", 2),
                logFloat (2, "FilterFreq", "Filter Freq", "Flt Frq", 16.0f, 16000.0f, 0.0f, "Hz", 0),
                floating (3, "FilterSep", "Filter Sep", "Flt Sep", -24.0f, 24.0f, "Semitones", 1),
                floating (4, "FilterDrive", "Filter Drive", "Flt Drv", 0.0f, 100.0f, "%", 0),
                floating (5, "KbdPitchToFilter", "Kbd->Filter", "Kbd Trk", -2.0f, 2.0f, "x", 1),
                floating (6, "EnvToFilter", "Env->Filter", "Flt Env", -100.0f, 100.0f, "%", 0),
                choice (7, "FilterEnvSource", "Filter Env Source", "FltESrc", envSources),
                floating (8, "Volume", "Volume", "Volume", -54.0f, 0.0f, "dB", 1, C::volume),
                choice (9, "Osc1Waveform", "Osc1 Wave", "Osc Wav 1", oscWaves),
                choice (10, "Osc2Waveform", "Osc2 Wave", "Osc Wav 2", oscWaves),
                integer (11, "Osc2Octave", "Osc2 Octave", "O2 Oct", -2, 3, "Octaves"),
                integer (12, "Osc2Transpose", "Osc2 Transpose", "O2 Trns", -7, 7, "Semitones"),
                integer (13, "Osc2Detune", "Osc2 Detune", "O2 Detn", -50, 50, "Cents"),
                integer (14, "PulseWidth1", "Pulse Width 1", "PW1", 50, 99, "%"),
                integer (15, "PulseWidth2", "Pulse Width 2", "PW2", 50, 99, "%"),
                integer (16, "MasterOctave", "Master Octave", "Octave", -2, 2, "Octaves"),
                choice (17, "Triggering", "Triggering", "Trigger", { "Single", "Mult", "Rpt 1", "Rpt 2", "Rpt 1+2" }),
                floatInt (18, "Tempo", "Tempo", "Tempo", 16.0f, 768.0f, "bpm", 0, "Bts/Bar"),
                integer (19, "GateTime", "Gate Time", "Gte Tme", 1, 100, "%"),
                choice (20, "Function", "Function", "Funct", { "Mono", "Duo", "Poly 4", "Poly 8", "Poly 12", "Poly 16" }),
                logFloat (21, "KbdVelToAttack", "Vel->Attack", "Vel Atk", 0.25f, 4.0f, 0.0f, "x", 2),
                logFloat (22, "KbdVelToRelease", "Vel->Release", "Vel Rel", 0.25f, 4.0f, 0.0f, "x", 2),
                floating (23, "KbdVelToDrive", "Vel->Drive", "Vel Drv", -100.0f, 100.0f, "%", 0),
                floating (24, "KbdVelToFilter", "Vel->Env2", "Vel Env 2", -100.0f, 100.0f, "%", 0),
                logFloat (25, "AmpAttack", "Amp Attack", "Amp Atk", 0.001f, 15.0f, 0.002f, "Secs", 4),
                logFloat (26, "AmpDecay", "Amp Decay", "Amp Dec", 0.001f, 30.0f, 0.002f, "Secs", 4),
                floating (27, "AmpSustain", "Amp Sustain", "Amp Sus", 0.0f, 100.0f, "%", 1),
                logFloat (28, "AmpRelease", "Amp Release", "Amp Rel", 0.001f, 60.0f, 0.002f, "Secs", 4),
                logFloat (29, "FilterAttack", "Filter Attack", "Flt Atk", 0.001f, 30.0f, 0.002f, "Secs", 4),
                logFloat (30, "FilterDecay", "Filter Decay", "Flt Dec", 0.001f, 30.0f, 0.002f, "Secs", 4),
                floating (31, "FilterSustain", "Filter Sustain", "Flt Sus", 0.0f, 100.0f, "%", 0),
                logFloat (32, "FilterRelease", "Filter Release", "Flt Rel", 0.001f, 60.0f, 0.002f, "Secs", 4),
                floating (33, "FilterDelay", "Filter Delay", "Flt Dly", 0.0f, 2.0f, "Secs", 3),
                choice (34, "Arpeggio", "Arpeggio", "Arp Type", { "Off", "Up", "Down", "Up/Down", "Random" }),
                choice (35, "ArpeggioOctDir", "Arpeggio Octave", "Arp Oct", { "Up", "Down", "Up/Down", "Random" }),
                choice (36, "ArpeggioOctM1", "Arpeggio Oct -1", "ArpOct-1", offOn),
                choice (37, "ArpeggioOctP1", "Arpeggio Oct +1", "ArpOct+1", offOn),
                choice (38, "ArpeggioOctP2", "Arpeggio Oct +2", "ArpOct+2", offOn),
                choice (39, "ArpeggioOrder", "Arpeggio Order", "ArpOrder", { "Pitch", "Play" }),
                choice (40, "KeyboardHold", "Kbd Hold", "Kbd Hld", offOn),
                choice (41, "ChordMemory", "Chord Memory", "ChrdMem", offOn),
                choice (42, "TempoExternal", "Tempo Source", "Clock", { "Internal", "External" }, "Source"),
                intSwitch (43, "ChorusLevel", "Chorus Level", "Chorus", 0, 100, "Off", "%"),
                integer (44, "ChorusMode", "Chorus Mode", "ChrsMode", 1, 4, ""),
                intSwitch (45, "DelayLevel", "Delay Level", "Delay", 0, 100, "Off", "%"),
                intSwitch (46, "DelayTempo", "Delay Tempo", "DlyTmp", 31, 192, "Midi", "bpm"),
                choice (47, "EffectActive", "Effects Active", "FX On", offOn),
                mix (48, "OscMix", "Osc Mix", "Osc Mx", "Osc1/Osc2", C::mix),
                mix (49, "NoiseMix", "Noise Mix", "Nse Mx", "Osc/Noise", C::mix),
                choice (50, "RingModulation", "Ring Modulation", "Ring Mod", { "Off", "Half", "Full" }),
                floating (51, "ModToPitch", "Controller->Pitch", "Cont Ptch", -7.0f, 7.0f, "semitones", 2),
                choice (52, "PitchController", "Pitch Controller", "Pitch Cnt", controllers),
                floating (53, "ModToFilter", "Controller->Filter", "Cont Filt", -100.0f, 100.0f, "%", 0),
                choice (54, "FilterController", "Filter Controller", "Filt Cnt", controllers),
                integer (55, "BendAmount", "Bend Range", "Bend", 0, 24, "semitones"),
                choice (56, "GlideType", "Glide Type", "Gld Typ", { "Norm", "Auto", "Gliss", "Norm-Fixd", "Auto-Fixd", "Gliss-Fixd" }),
                logFloat (57, "GlideTime", "Glide Time", "Gld Tme", 0.004f, 20.0f, 0.1f, "Secs", 2),
                choice (58, "LFO1Waveform", "LFO 1 Waveform", "Lfo1Wave", lfoWaves),
                floatInt (59, "LFO1Rate", "LFO 1 Rate", "Lfo1Rte", 0.03f, 30.0f, "Hz", 3, "Cycles/Bar"),
                floating (60, "LFO1Intro", "LFO 1 Intro", "Lfo1Intro", 0.0f, 8.0f, "Secs", 2),
                choice (61, "LFO1Sync", "LFO 1 Sync", "Lfo1Snc", lfoSyncs),
                choice (62, "LFO2Waveform", "LFO 2 Waveform", "Lfo2Wave", lfoWaves),
                floatInt (63, "LFO2Rate", "LFO 2 Rate", "Lfo2Rte", 0.03f, 30.0f, "Hz", 3, "Cycles/Bar"),
                floating (64, "LFO2Intro", "LFO 2 Intro", "Lfo2Intro", 0.0f, 8.0f, "Secs", 2),
                choice (65, "LFO2Sync", "LFO 2 Sync", "Lfo2Snc", lfoSyncs),
                poly (66, "LFOtoPitch", "LFO->Pitch", "Lfo Ptch", lfoToPitchPoints, "Semitones", 2),
                mix (67, "LFOtoPitchSource", "Pitch LFO", "PitchLFO", "LFO1/LFO2", C::lfoMix),
                mix (68, "AuxModLfoMix", "Aux LFO", "Aux LFO", "LFO1/LFO2", C::lfoMix),
                poly (69, "LFOtoFilter", "LFO->Filter", "Lfo Flt", lfoToFilterPoints, "%", 1),
                mix (70, "LFOtoFilterSource", "Filter LFO", "FiltLFO", "LFO1/LFO2", C::lfoMix),
                choice (71, "PitchModSum", "Sum Pitch Mods", "SumPitchM", sumModes),
                modal (72, "AuxModAmount", "Aux Lfo Amount", "AxLfoAmt", auxModeTable, 9),
                modal (73, "AuxModEnvelope", "Aux Envelope Amount", "AxEnvAmt", auxModeTable, 9),
                choice (74, "AuxModEnvSource", "Aux Envelope Source", "AxEnvArc", envSources),
                choice (75, "AuxModSum", "Sum Aux Mods", "SumAuxM", sumModes),
                modal (76, "AuxModWheel", "Controller->Aux", "MW Aux", auxModeTable, 9),
                choice (77, "AuxController", "Aux Controller", "Aux Cnt", controllers),
                choice (78, "AuxModDestination", "Aux Mod Dest", "AxModDst",
                        { "Off", "Osc 2 Pitch", "PW 1", "PW 2", "PW 1 & 2", "Filter Sep", "Filter Q", "Osc Mix", "Noise Mix" }),
                floating (79, "FiltEnvToPitch", "Env->Pitch", "Env2 Ptch", -7.0f, 7.0f, "Semitones", 2),
                choice (80, "PitchEnvSource", "Pitch Env Source", "PtchESrc", envSources),
                floating (81, "ChorusRate", "Chorus Rate", "Chr Rte", 0.2f, 2.0f, "Hz", 2),
                floating (82, "ChorusDepth", "Chorus Depth", "Chr Depth", 0.1f, 3.0f, "", 2),
                integer (83, "DelayMixLeft", "Delay Left Mix", "DL Mix", 0, 100, "%"),
                integer (84, "DelayMixRight", "Delay Right Mix", "DR Mix", 0, 100, "%"),
                integer (85, "DelayFeedbackLeft", "Delay Left Feedback", "DL Fbk", 0, 95, "%"),
                integer (86, "DelayFeedbackRight", "Delay Right Feedback", "DR Fbk", 0, 95, "%"),
                integer (87, "DelayLengthLeft", "Delay Left Length", "DL Len", 1, 32, "units"),
                integer (88, "DelayLengthRight", "Delay Right Length", "DR Len", 1, 32, "units"),
                logFloat (89, "DelayHighpass", "Delay Highpass Cutoff", "Del HP", 8.0f, 2000.0f, 0.0f, "Hz", 0),
                logFloat (90, "DelayLowpass", "Delay Lowpass Cutoff", "Del LP", 1.0f, 20.0f, 0.0f, "kHz", 2),
                integer (91, "DelayUnits", "Delay Units", "Del Unt", 4, 32, "//Beat"),
                integer (92, "DelayDucking", "Delay Gate", "Del Gte", -100, 100, "%"),
                choice (93, "DelayFeedbackMode", "Delay Feedback Mode", "Del Fbk", { "Direct", "Crossed" }),
                choice (94, "UnisonMode", "Unison Mode", "Unison",
                        { "Off", "Mono", "Poly 2Vc", "Poly 3Vc", "Poly 4Vc", "Poly 5Vc", "Poly 6Vc", "Poly 7Vc", "Poly 8Vc" }),
                floating (95, "UnisonDetune", "Unison Detune", "UniDetune", 0.0f, 100.0f, "cents", 0),
                integer (96, "UnisonSpread", "Unison Spread", "UniSprd", -100, 100, ""),
                modal (97, "Controller1Amount", "Cntrl 1 Amount", "Ctl1Amnt", controllerModeTable, 14),
                choice (98, "Controller1Source", "Cntrl 1 Source", "Ctl1Src", controllerSources),
                choice (99, "Controller1Dest", "Cntrl 1 Dest", "Ctl1Dest", controllerDestinations),
                modal (100, "Controller2Amount", "Cntrl 2 Amount", "Ctl2Amnt", controllerModeTable, 14),
                choice (101, "Controller2Source", "Cntrl 2 Source", "Ctl2Src", controllerSources),
                choice (102, "Controller2Dest", "Cntrl 2 Dest", "Ctl2Dest", controllerDestinations),
                choice (103, "NoiseType", "Noise Type", "NoiseTyp", { "White", "Audio Input", "Pink" }),
                choice (104, "GlideSpread", "Glide Spread", "GldeSprd", { "Off", "Mild", "Wild" }),
                integer (105, "PanMode", "Pan Mode", "PanMode", 1, 5, ""),
                floating (106, "PanSpread", "Pan Spread", "PanSprd", 0.0f, 100.0f, "%", 0),
            };
        }
    }

    const std::vector<ParameterRecord>& namedParameterRecords()
    {
        // Built on the first call and kept until the program ends, so the returned reference stays
        // valid and later calls cost nothing. The language makes this first initialisation happen
        // once even when several threads call at the same time.
        static const std::vector<ParameterRecord> records = buildNamed();
        return records;
    }

    // Both numbers count from 1, and harmonic must stay within 1..24. Nothing is checked here:
    // harmonic 25 of wave 1 would get the same index as harmonic 1 of wave 2.
    ParameterRecord harmonicLevelRecord (int wave, int harmonic)
    {
        // The buffers leave room for the longest texts in range, such as the 20 characters of
        // "Wave 2 24th Harmonic"; snprintf would cut a longer one short instead of writing past
        // the end. They are local, and the record takes its own copies before the function
        // returns.
        char identifier[16], shortName[16], displayName[40];
        // The first harmonic has names of its own, "W1Fund" instead of "W1Hr01", so anything that
        // looks parameters up by identifier has to expect both patterns.
        if (harmonic == 1)
        {
            std::snprintf (identifier, sizeof (identifier), "W%dFund", wave);
            std::snprintf (shortName, sizeof (shortName), "W%d Fund", wave);
            std::snprintf (displayName, sizeof (displayName), "Wave %d Fundamental", wave);
        }
        else
        {
            // "th" also covers 11, 12 and 13, which an ending chosen by the last digit alone would
            // get wrong. The cases below are complete up to 24; 1 never gets here.
            const char* suffix = "th";
            if (harmonic == 2 || harmonic == 22) suffix = "nd";
            else if (harmonic == 3 || harmonic == 23) suffix = "rd";
            else if (harmonic == 21) suffix = "st";

            // The identifier and the short name pad the harmonic to two digits, while the display
            // name does not: wave 1, harmonic 5 gives "W1Hr05", "W1 Hr 05" and "Wave 1 5th
            // Harmonic".
            std::snprintf (identifier, sizeof (identifier), "W%dHr%02d", wave, harmonic);
            std::snprintf (shortName, sizeof (shortName), "W%d Hr %02d", wave, harmonic);
            std::snprintf (displayName, sizeof (displayName), "Wave %d %d%s Harmonic", wave, harmonic, suffix);
        }

        // Each wave takes a block of 24 indices: wave 2, harmonic 3 lies 24 + 2 = 26 after
        // firstHarmonicIndex. The level is an integer from 0 to 255, so the text "51" gives
        // position 0.2.
        auto record = integer (firstHarmonicIndex + 24 * (wave - 1) + (harmonic - 1), identifier, displayName, shortName, 0, 255, "");
        return record;
    }
}
