// Where a parameter's engine value becomes engine state: the one conversion of every
// parameter index the engine uses, plus the pitch bend and the two LFO sync events.

#include "engine/voice/Voice.h"

#include "engine/events/EventCodes.h"
#include "model/ParameterIndex.h"

#include <algorithm>
#include <cmath>

namespace EventCode = tessel::EventCode;
namespace ModDestination = tessel::ModDestination;
using tessel::AuxModulation;
using tessel::KnobSmoothing;
using tessel::ModulationBlock;

namespace
{
    // The 24-bit control-scale rate that crosses the whole scale in v seconds.
    std::int32_t rate (float fs, float v) noexcept { return ModEnvelopeSettings::rateForTime (fs, v); }

    // Target of a smoothed knob and its step direction.
    template <typename T>
    void startSmoothing (KnobSmoothing& k, int flag, T current, T target, int& step, int& storedTarget) noexcept
    {
        // The new target is kept even when it equals the current value, so target, step and flag
        // always describe the same request.
        storedTarget = target;
        if (target > current)
            step = 1;
        else if (target < current)
            step = -1;
        else
            step = 0;

        // The flag marks a knob that still has to move. Retargeting to the value already reached
        // clears it, which cancels a movement under way.
        if (step != 0)
            k.flags |= flag;
        else
            k.flags &= ~flag;
    }

    // Within a source's run of 14 codes (13 amounts, then its "Dest" choice), the matrix
    // row of each amount.
    constexpr int amountRows[13] = {
        ModDestination::drive, ModDestination::filterFreq, ModDestination::filterSep, ModDestination::filterQ,
        ModDestination::osc1TablePosition, ModDestination::osc2TablePosition, ModDestination::lfo1Rate,
        ModDestination::lfo2Rate, ModDestination::lfo1TablePosition, ModDestination::lfo2TablePosition,
        ModDestination::pitch, ModDestination::filter, ModDestination::aux
    };
}

// Works on the event held in parameterHead and reads its value both as integer and as float; each
// case must use the view its parameter is sent in. The argument i is only handed on to the filter
// type and waveform changes. The other cases write their settings at once. Codes without a case
// fall through to default and change nothing.
void Voice::applyParameterEvent (int i) noexcept
{
    using namespace tessel::ParamIndex;
    const int code = parameterHead.code;
    const ParameterValue value = parameterHead.value;
    const int vi = value.i;
    const float vf = value.f;
    const float fs = hostRate;
    OscillatorSettings& o = oscillatorSettings;
    auto& filter = filterBank.parameters;

    // The matrix amounts are decoded by arithmetic, so this relies on the parameter indices
    // staying contiguous, in runs of 14 per source, each run in the order of amountRows. For
    // example, ModWheelDriveAmount + 15 gives offset 1 and source 1, which is the filterFreq row,
    // column 1.
    if (code >= ModWheelDriveAmount && code <= VelocityAuxAmount)
    {
        const int offset = (code - ModWheelDriveAmount) % 14;
        // Offset 13 is the run's "Dest" choice. It has no matrix row and would index past
        // amountRows, so it is swallowed here.
        if (offset < 13)
            modulation.matrix[amountRows[offset]][(code - ModWheelDriveAmount) / 14] = vf;
        return;
    }

    switch (code)
    {
        case FilterType:
            filterBank.changeFilterType (vi, i);
            break;
        case FilterQ:
            // A knob value of 0..1 becomes 0..255, rounded: 0.5 gives 128. The live resonance is
            // only read here, as the starting point for the direction; the target goes to the
            // smoothing record. The 8-bit cast wraps, so the value must not exceed 1.
            startSmoothing (smoothing, KnobSmoothing::resonanceFlag, static_cast<int> (filter.resonance),
                            static_cast<int> (static_cast<std::uint8_t> (static_cast<int> (vf * 255.0f + 0.5f))),
                            smoothing.resonanceStep, smoothing.resonanceTarget);
            break;
        case FilterFreq:
            startSmoothing (smoothing, KnobSmoothing::cutoffFlag, static_cast<int> (filter.frequency),
                            static_cast<int> (static_cast<std::uint8_t> (static_cast<int> (vf * 255.0f + 0.5f))),
                            smoothing.cutoffStep, smoothing.cutoffTarget);
            break;
        case FilterSep:
            // Separation is signed, hence the 16-bit cast instead of the 8-bit one. A knob value
            // of 24 maps to 255.
            startSmoothing (smoothing, KnobSmoothing::separationFlag, static_cast<int> (filter.separation),
                            static_cast<int> (static_cast<std::int16_t> (static_cast<int> (vf * (1.0f / 24.0f) * 255.0f + 0.5f))),
                            smoothing.separationStep, smoothing.separationTarget);
            break;
        case FilterDrive:
            o.filterDrive = vf;
            break;
        case KbdPitchToFilter:
            // Fixed point with 8 fraction bits: 1.0 becomes 256.
            filter.keyTracking = static_cast<std::int16_t> (static_cast<int> (vf * 256.0f + 0.5f));
            break;
        case EnvToFilter:
            // The amount is a percentage scaled to a 7-bit range: 100 gives 127.
            filter.envToFilter = static_cast<std::int16_t> (static_cast<int> (vf * 1.27f + 0.5f));
            break;
        case FilterEnvSource:
            filter.envSource = static_cast<std::int16_t> (vi & 0xFFFF);
            break;
        case Osc1Waveform:
            o.setWaveType (OscillatorSettings::osc1Kind, vi, i);
            break;
        case Osc2Waveform:
            o.setWaveType (OscillatorSettings::osc2Kind, vi, i);
            break;
        case Osc2Octave:
            // Octave, transpose and detune are stored separately and each raises osc2Dirty. A new
            // tuning part must raise it too, since nothing is combined here.
            o.osc2Octave = vi;
            o.osc2Dirty = 1;
            break;
        case Osc2Transpose:
            o.osc2Transpose = vi;
            o.osc2Dirty = 1;
            break;
        case Osc2Detune:
            o.osc2Detune = vi * 655;
            o.osc2Dirty = 1;
            break;
        case PulseWidth1:
            o.pulseWidth1 = vi;
            // Multiplying by 671089 and shifting by 16 is a factor of 10.24 in integer arithmetic:
            // 50 gives 512 and 100 gives 1024. The constant is rounded up so that such exact
            // results are not truncated to one less.
            o.pulseWidth1Scaled = static_cast<std::int16_t> ((vi * 671089) >> 16);
            break;
        case PulseWidth2:
            o.pulseWidth2 = vi;
            o.pulseWidth2Scaled = static_cast<std::int16_t> ((vi * 671089) >> 16);
            break;
        case MasterOctave:
            // One octave is 3 << 18 = 786432. The bias of 10 octaves keeps the result non-negative
            // down to vi = -10: 0 gives 7864320, -1 gives 7077888.
            o.octaveOffset = static_cast<int> (static_cast<unsigned> ((vi + 10) * 3) << 18);
            break;
        case Function:
            envelopeSettings[0].polyphonic = envelopeSettings[1].polyphonic = vi > 0;
            break;
        case KbdVelToAttack:
            // The logarithm is spread over 64 velocity steps: 1 gives 0, no velocity effect, and
            // 0.5 gives about 0.0108 per step. vf has to be above 0.
            envelopeSettings[0].velocityToAttack = envelopeSettings[1].velocityToAttack = std::log (1.0f / vf) / 64.0f;
            break;
        case KbdVelToRelease:
            envelopeSettings[0].velocityToRelease = envelopeSettings[1].velocityToRelease = std::log (1.0f / vf) / 64.0f;
            break;
        case KbdVelToDrive:
        {
            // Scale and offset describe a line that passes through 1 at velocity 64 whatever the
            // amount. With 50 percent the scale is 0.0078 and the offset 0.5, so 64 gives 1.0 and
            // 127 about 1.49. The filter case below uses the same line.
            const float a = vf * 0.01f;
            modulation.velocityDriveScale = a / 64.0f;
            modulation.velocityDriveOffset = 1.0f - a;
            break;
        }
        case KbdVelToFilter:
        {
            const float a = vf * 0.01f;
            modulation.velocityEnv2Scale = a / 64.0f;
            modulation.velocityEnv2Offset = 1.0f - a;
            break;
        }
        case AmpAttack:     envelopeSettings[0].attackRate = rate (fs, vf); break;
        case AmpDecay:      envelopeSettings[0].decayRate = rate (fs, vf); break;
        case AmpSustain:    envelopeSettings[0].sustain = static_cast<std::int32_t> (vf * 16777215.0f + 0.5f); break;
        case AmpRelease:    envelopeSettings[0].releaseRate = rate (fs, vf); break;
        case FilterAttack:  envelopeSettings[1].attackRate = rate (fs, vf); break;
        case FilterDecay:   envelopeSettings[1].decayRate = rate (fs, vf); break;
        // This sustain arrives in percent, while the amplifier's arrives as 0..1; 100 gives
        // 16777215, the top of the 24-bit scale. The sum is done in double because a float of that
        // size cannot hold the added half.
        case FilterSustain: envelopeSettings[1].sustain = static_cast<std::int32_t> (static_cast<double> (vf) * 167772.15 + 0.5); break;
        case FilterRelease: envelopeSettings[1].releaseRate = rate (fs, vf); break;
        case FilterDelay:
            // Seconds become engine samples at twice the host rate, then sub-blocks of 64. Adding
            // 31 rounds to the nearest, with halves going down: at 48 kHz, 10 ms is 960 samples or
            // 15 sub-blocks, and 1 ms is 96 samples or 1 sub-block.
            envelopeSettings[1].delay = static_cast<std::int32_t> (static_cast<std::int32_t> (2.0f * vf * fs + 31.0f) / 64);
            break;
        case OscMix:
            // Only the pending value changes here; the mix in force is latched from it at a
            // control step.
            o.oscMixPending = vi;
            break;
        case NoiseMix:
            o.noiseMixPending = vi;
            break;
        case RingModulation:
            o.ringModulation = static_cast<float> (vi);
            break;
        case GlideType:
            // Glide mode 3 is skipped: choices 0 to 2 map to themselves, and 3 becomes 4.
            modulation.glideMode = vi <= 2 ? vi : vi + 1;
            break;
        case GlideTime:
            // The rate is the pitch distance per sub-block that covers one octave (786432) in vf
            // seconds. At 48 kHz, 1 s is 1500 sub-blocks, giving 524. Times under 10 ms glide
            // immediately, which also keeps zero out of the division.
            modulation.glideRate = static_cast<double> (vf) < 0.01
                                       ? ModulationBlock::immediateGlide
                                       : static_cast<int> (786432.0f / (fs * 0.03125f * vf));
            // With the glide switch off the new rate is only remembered, and the effective rate
            // stays immediate until the switch comes back on.
            modulation.effectiveGlideRate = modulation.glideSwitch != 0 ? modulation.glideRate : ModulationBlock::immediateGlide;
            break;
        case LFO1Waveform: case LFO1Rate: case LFO1Intro: case LFO1TablePosition: case LFO1Sync: case LFO1Retrigger:
            globalLfos[0].setParameter (code, value);
            break;
        case LFO2Waveform: case LFO2Rate: case LFO2Intro: case LFO2TablePosition: case LFO2Sync: case LFO2Retrigger:
            // The LFO 2 parameters lie six indices after those of LFO 1, and both LFO objects
            // understand the LFO 1 codes only. The two groups must therefore keep the same order
            // and distance.
            globalLfos[1].setParameter (code - 6, value);
            break;
        case LFOtoPitch:
            // Stored in sixteenths, so 1.0 becomes 16. The signed 8-bit field ends at 127, a knob
            // value just under 8.
            o.lfoToPitch = static_cast<std::int8_t> (static_cast<int> (static_cast<double> (vf) * 16.0 + 0.5));
            break;
        case LFOtoPitchSource:
            // Integer division turns 0..100 into five steps, 0 to 4, rounding down: 60 gives 2.
            o.lfoToPitchMix = vi / 25;
            break;
        case AuxModLfoMix:
            aux.lfoMix = vi / 25;
            break;
        case LFOtoFilter:
            filter.lfoToFilter = static_cast<std::int16_t> (static_cast<int> (vf * 1.27f + 0.5f));
            break;
        case LFOtoFilterSource:
            filter.lfoMix = static_cast<std::int16_t> (static_cast<std::int16_t> (vi & 0xFFFF) / 25);
            break;
        case PitchModSum:
            o.pitchModSum = vi == 1 ? 1 : 0;
            break;
        case AuxModAmount:
            aux.amount = vf;
            // The raw amount is kept beside the scaled one because the scaling has to be redone
            // when the destination changes.
            aux.amountScaled = aux.scale (vf);
            break;
        case AuxModEnvelope:
            aux.envelopeAmount = vf;
            aux.envelopeAmountScaled = aux.scale (vf);
            break;
        case AuxModEnvSource:
            aux.envelopeSource = vi;
            break;
        case AuxModSum:
            aux.sum = vi == 1;
            break;
        case AuxModDestination:
            aux.destination = vi;
            // The new destination must be stored before this call, which takes no argument and
            // works from the block's own fields.
            aux.rescale();
            aux.relative = vi == AuxModulation::osc2Pitch;
            break;
        case FiltEnvToPitch:
            o.envToPitch = static_cast<int> (vf * 16.0f + 0.5f);
            break;
        case PitchEnvSource:
            o.pitchEnvSource = vi;
            break;
        case UnisonDetune:
            o.unisonDetune = static_cast<int> (vf * 655.0f);
            break;
        case UnisonSpread:
            modulation.unisonSpread = vi;
            break;
        case LFOToTable1Position:
            o.table1LfoAmount = static_cast<int> (vf);
            break;
        case LFOToTable1Source:
            o.table1LfoSource = vi;
            break;
        case LFOToTable2Position:
            o.table2LfoAmount = static_cast<int> (vf);
            break;
        case LFOToTable2Source:
            o.table2LfoSource = vi;
            break;
        case NoiseType:
            o.setWaveType (OscillatorSettings::noiseKind, vi, i);
            break;
        case GlideSpread:
        {
            static constexpr float spreads[3] = { 0.0f, 1.8f, 6.5f };
            // The clamp keeps an out-of-range choice inside the table. The entries are
            // percentages, so choice 1 gives 0.018.
            modulation.glideSpread = spreads[std::clamp (vi, 0, 2)] * 0.01f;
            break;
        }
        case PanMode:
            modulation.panMode = vi;
            // Sum and last pans are history of the previous mode; clearing them lets the new mode
            // start from the centre.
            modulation.panSum = 0.0f;
            std::fill (std::begin (modulation.panLast), std::end (modulation.panLast), 0.0f);
            break;
        case PanSpread:
            modulation.panSpread = vf;
            break;
        case BendRangeUp:
            // The range is stored with 8 fraction bits, so 2 becomes 512. It must be in place
            // before rebend, which reads it to re-aim the slots already bent upward.
            bendRangeUp = static_cast<int> (static_cast<unsigned> (vi) << 8);
            rebend (true);
            break;
        case BendRangeDown:
            bendRangeDown = static_cast<int> (static_cast<unsigned> (vi) << 8);
            rebend (false);
            break;
        case Osc1WavetablePosition:
            oscillators->setTablePosition (0, vi);
            break;
        case Osc2WavetablePosition:
            oscillators->setTablePosition (1, vi);
            break;
        case PitchBend:
        case EventCode::VoicePitchBend:
            applyPitchBend (vi);
            break;
        case EventCode::LfoSyncPhase:
        {
            // Both sync events pack the LFO index into the top byte and the value into the low 24
            // bits. Any index other than 0 or 1 is ignored.
            const int k = vi >> 24;
            if (k == 0 || k == 1)
                lfoSettings[k].syncPosition = vi & 0xFFFFFF;
            break;
        }
        case EventCode::LfoSyncPeriod:
        {
            const int k = vi >> 24;
            if (k == 0 || k == 1)
                lfoSettings[k].setSyncPeriod (vi & 0xFFFFFF);
            break;
        }
        default:
            break;   // handled by the keyboard handler, the tempo clocks or the effects
    }
}

// Unpacks a bend event: the low 16 bits are the signed bend, the high 16 bits the note slot. For
// example, 0x00031000 is slot 3 with bend 4096; at an upward range of 2 (512) the offset is 4096 x
// 512 / 64 = 32768.
void Voice::applyPitchBend (int v) noexcept
{
    // The 16-bit cast restores the sign: 0xE000 becomes -8192, which then selects the downward
    // range.
    const int b = static_cast<std::int16_t> (v & 0xFFFF);
    const int range = b < 0 ? bendRangeDown : bendRangeUp;
    const int offset = (b * range) >> 6;

    if (modulation.globalBend)
    {
        for (int s = 0; s < numNoteSlots; ++s)
        {
            // The raw bend is remembered as well as applied, so that rebend can recompute the
            // offset when the range changes.
            bendValues[s] = b;
            noteControls[s].setTargetBend (offset);
        }
        return;
    }

    // Per-slot bend: a slot number outside 0..15 drops the event.
    const int s = v >> 16;
    if (s >= 0 && s < numNoteSlots)
    {
        bendValues[s] = b;
        noteControls[s].setTargetBend (offset);
    }
}

// Repeats the offset formula of applyPitchBend for bends already held, so a range change is heard
// without a new bend event.
void Voice::rebend (bool upward) noexcept
{
    const int range = upward ? bendRangeUp : bendRangeDown;
    for (int s = 0; s < numNoteSlots; ++s)
    {
        const int b = bendValues[s];
        // Only slots bent in the direction whose range changed get a new target. Centred slots and
        // those bent the other way keep theirs.
        if (upward ? b > 0 : b < 0)
            noteControls[s].setTargetBend ((b * range) >> 6);
    }
}
