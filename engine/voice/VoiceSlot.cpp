#include "engine/voice/VoiceSlot.h"

#include "engine/voice/NoteControl.h"
#include "model/Numbers.h"

#include <algorithm>
#include <cstdlib>

namespace ModDestination = tessel::ModDestination;
using tessel::AuxModulation;
using tessel::ModulationBlock;

namespace
{
    // Left shifts of signed fixed-point values, kept defined for negative ones.
    constexpr int shiftLeft (int x, int n) noexcept
    {
        return static_cast<int> (static_cast<unsigned> (x) << n);
    }

    int levelByte (const ModEnvelope& e) noexcept { return (e.getLevel() >> 16) & 0xFF; }
    int sustainByte (const ModEnvelopeSettings& s) noexcept { return (s.sustain >> 16) & 0xFF; }

    int cutoffIndex (int value) noexcept
    {
        if (value < -4096)
            return 0;
        if (value > 3840)
            return 255;
        return (value + 4096) >> 5;
    }
}

//==============================================================================
namespace tessel
{
void CutoffRamp::setTarget (float t) noexcept
{
    if (tessel::approximatelyEqual (t, target))
        return;
    target = t;
    remaining = length;
    step = (target - value) / static_cast<float> (length);
}

float CutoffRamp::next() noexcept
{
    if (remaining <= 0)
        return value = target;
    if (--remaining == 0)
        value = target;
    else
        value += step;
    return value;
}
}

//==============================================================================
void VoiceSlot::setIndex (int i) noexcept
{
    index = i;
    lfo[0].setVoiceIndex (i);
    lfo[1].setVoiceIndex (i);
}

void VoiceSlot::assign (Lfo* globalLfos, LfoSettings* lfoSettingsPair, OscillatorSettings* oscillatorSettings,
                        const DualFilterBank::Parameters* filterParameters, const AuxModulation* auxParameters) noexcept
{
    for (int k = 0; k < 2; ++k)
    {
        lfoSettings[k] = &lfoSettingsPair[k];
        lfo[k].setSettings (lfoSettings[k]);
        lfo[k].setMaster (&globalLfos[k]);
    }
    settings = oscillatorSettings;
    filter = filterParameters;
    aux = auxParameters;
}

void VoiceSlot::connectOutputs (const VoiceWiring& w) noexcept
{
    pitch1 = w.pitch1;
    pitch2 = w.pitch2;
    position1 = w.position1;
    position2 = w.position2;
    filterControl = w.filterControl;
    noiseLevel = w.noiseLevel;
    ringLevel = w.ringLevel;
    osc1Level = w.osc1Level;
    osc2Level = w.osc2Level;
    pulseWidth1 = w.pulseWidth1;
    pulseWidth2 = w.pulseWidth2;
}

void VoiceSlot::copyGlide (const VoiceSlot& other) noexcept
{
    glidePitch = other.glidePitch;
    glideStep = other.glideStep;
    glided = other.glided;
}

void VoiceSlot::resetLfos() noexcept
{
    lfo[0].retrigger();
    lfo[1].retrigger();
}

//==============================================================================
void VoiceSlot::updateGlide() noexcept
{
    const ModulationBlock& m = *note->modulation;
    const int key = note->key;
    const int target = shiftLeft (key, 16);

    float rate, spread;
    if ((m.glideMode & 4) != 0)
    {
        // Fixed time: the rate grows with the interval, so every glide takes as long.
        if (target != glideTarget)
        {
            glideTarget = target;
            int e = std::abs (key - (glidePitch >> 16));
            if (e == 0)
                e = 1;
            intervalFactor = static_cast<float> (e) * (1.0f / 12.0f);
        }
        rate = static_cast<float> (m.effectiveGlideRate) * intervalFactor;
        spread = m.glideSpread * glideSpreadFactor;
    }
    else
    {
        rate = static_cast<float> (m.effectiveGlideRate);
        spread = glideSpreadFactor * m.glideSpread;
    }

    glideStep = static_cast<int> ((spread + 1.0f) * rate);

    if (glidePitch != target)
    {
        if (note->jump && (m.glideMode & 1) != 0)
            glidePitch = target;
        else if (glidePitch < target)
            glidePitch = target - glidePitch > glideStep ? glidePitch + glideStep : target;
        else
            glidePitch = glidePitch - target > glideStep ? glidePitch - glideStep : target;
    }

    glided = (m.glideMode & 2) != 0 ? static_cast<int> ((static_cast<unsigned> (glidePitch) + 0x8000u) & ~0xFFFFu) : glidePitch;
}

void VoiceSlot::update (int s, bool lfoOnly) noexcept
{
    if (lfoOnly)
    {
        lfo[0].process();
        lfo[1].process();
        advancePwmSweeps();
        return;
    }

    modulateLfoTablePosition (0);
    modulateLfoTablePosition (1);
    modulateLfoRate (0);
    modulateLfoRate (1);
    computeLfoValue (0);
    computeLfoValue (1);
    computeAuxValue();
    computeLevels (s);
    position1[s] = computeTablePosition (0, settings->table1LfoSource, settings->table1LfoAmount);
    position2[s] = computeTablePosition (1, settings->table2LfoSource, settings->table2LfoAmount);
    computePulseWidths (s);
    computePitches (s);
    computeFilterControl (s);
}

//==============================================================================
void VoiceSlot::modulateLfoTablePosition (int k) noexcept
{
    const int offset = note->term (k == 0 ? ModDestination::lfo1TablePosition : ModDestination::lfo2TablePosition);
    lfo[k].setTablePositionOffset (static_cast<float> (offset));
}

void VoiceSlot::modulateLfoRate (int k) noexcept
{
    lfo[k].setRateModulation (note->rateTerm (k == 0 ? ModDestination::lfo1Rate : ModDestination::lfo2Rate));
}

void VoiceSlot::computeLfoValue (int k) noexcept
{
    lfo[k].process();
    const int value = lfo[k].computeValue (sampleHold[k], note->envelope (1).getLevel(), note->velocityFactor);
    lfoOut[k] = static_cast<std::int8_t> (value);
}

void VoiceSlot::computeAuxValue() noexcept
{
    const AuxModulation& a = *aux;
    const ModEnvelope& envelope = note->envelope (a.envelopeSource != 0 ? 1 : 0);
    const int level = levelByte (envelope);

    int d = a.amountScaled;
    int env = 0;
    if (a.sum)
    {
        d += (level * a.envelopeAmountScaled) >> 8;
    }
    else
    {
        const int reference = a.relative ? sustainByte (note->envelopeSettings (a.envelopeSource != 0 ? 1 : 0)) : 0;
        env = shiftLeft (static_cast<int> (static_cast<float> ((level - reference) * a.envelopeAmountScaled) * note->velocityFactor), 4);
    }

    const int c = note->term (ModDestination::aux);
    const int* src = note->sources;
    const int first = ((d * (src[NoteControl::lfo1Intro] >> 13) + c) >> 6) * lfoOut[0] * (4 - a.lfoMix);
    const int second = ((d * (src[NoteControl::lfo2Intro] >> 13) + c) >> 6) * lfoOut[1] * a.lfoMix;
    auxValue = env + ((first + second) >> 2);
}

void VoiceSlot::computeLevels (int s) noexcept
{
    const int aux7 = aux->destination == AuxModulation::oscMix ? auxValue >> 12 : 0;
    const int aux8 = aux->destination == AuxModulation::noiseMix ? auxValue >> 12 : 0;

    float drive = note->driveTerm() + note->velocityDrive * settings->filterDrive;
    if (drive < 0.0f)
        drive = 0.0f;

    const float n = static_cast<float> (std::clamp (aux8 + settings->noiseMix, 0, 100)) * 0.01f;
    noiseLevel[s] = (1.0f - (1.0f - n) * (1.0f - n)) * drive;
    const float rest = (1.0f - n * n) * drive;

    const float m = static_cast<float> (std::clamp (aux7 + settings->oscMix, 0, 100)) * 0.01f;
    osc1Level[s] = (1.0f - m * m) * rest;
    const float both = (1.0f - (1.0f - m) * (1.0f - m)) * rest;

    const float h = (2.0f - settings->ringModulation) * 0.5f;
    osc2Level[s] = both * h;
    ringLevel[s] = (1.0f - h) * both;
}

int VoiceSlot::computeTablePosition (int osc, int source, int amount) const noexcept
{
    const int k = source != 0 ? 1 : 0;
    const int depth = (amount * (note->sources[k == 0 ? NoteControl::lfo1Intro : NoteControl::lfo2Intro] >> 13)) >> 12;
    const float t = static_cast<float> (lfoOut[k] * depth) / 6272.0f * 255.0f;
    const int c = note->term (osc == 0 ? ModDestination::osc1TablePosition : ModDestination::osc2TablePosition);
    return std::clamp (static_cast<int> (static_cast<float> (c) + t), -255, 255);
}

void VoiceSlot::advancePwmSweeps() noexcept
{
    const float rate = settings->pwmSweepRate;
    if (settings->osc1Type == 4)
    {
        pwmPhase1 += static_cast<float> (note->key + 40) * rate;
        if (pwmPhase1 >= 2.0f)
            pwmPhase1 -= 2.0f;
    }
    if (settings->osc2Type == 4)
    {
        pwmPhase2 += static_cast<float> (note->key + 45) * rate;
        if (pwmPhase2 >= 2.0f)
            pwmPhase2 -= 2.0f;
    }
}

void VoiceSlot::computePulseWidths (int s) noexcept
{
    advancePwmSweeps();

    const int dest = aux->destination;
    const int b = (dest == AuxModulation::pulseWidth1 || dest == AuxModulation::pulseWidths) ? auxValue : 0;
    const int c = (dest == AuxModulation::pulseWidth2 || dest == AuxModulation::pulseWidths) ? auxValue : 0;

    const auto pulse = [] (int modulation, std::int16_t scaled)
    {
        return static_cast<std::int16_t> (std::clamp (static_cast<int> (static_cast<std::int16_t> ((modulation >> 11) + scaled)), 10, 1013));
    };
    const auto sweep = [] (int width, int modulation, float phase)
    {
        const float w = std::clamp (static_cast<float> ((width - 50) * 2) + static_cast<float> (modulation) * 9.6542615e-5f, 0.0f, 98.0f);
        const float position = phase < 1.0f ? phase - 0.5f : 1.5f - phase;
        return static_cast<std::int16_t> ((w * position + 50.0f) * 10.24f + 0.5f);
    };

    if (settings->osc1Type == 3)
        pulseWidth1[s] = pulse (b, settings->pulseWidth1Scaled);
    else if (settings->osc1Type == 4)
        pulseWidth1[s] = sweep (settings->pulseWidth1, b, pwmPhase1);

    if (settings->osc2Type == 3)
        pulseWidth2[s] = pulse (c, settings->pulseWidth2Scaled);
    else if (settings->osc2Type == 4)
        pulseWidth2[s] = sweep (settings->pulseWidth2, c, pwmPhase2);
}

void VoiceSlot::computePitches (int s) noexcept
{
    OscillatorSettings& o = *settings;
    const int source = o.pitchEnvSource != 0 ? 1 : 0;
    const ModEnvelope& envelope = note->envelope (source);
    const int level = levelByte (envelope);

    int d = o.lfoToPitch;
    int envOffset = 0;
    if (o.pitchModSum != 0)
        d += (level * o.envToPitch) >> 8;
    else
        envOffset = shiftLeft (static_cast<int> (static_cast<float> ((level - sustainByte (note->envelopeSettings (source))) * o.envToPitch)
                                                 * note->velocityFactor), 4);

    const int c = note->term (ModDestination::pitch);
    const int* src = note->sources;
    const int first = (((src[NoteControl::lfo1Intro] >> 13) * d + c) >> 6) * lfoOut[0] * (4 - o.lfoToPitchMix);
    const int second = (((src[NoteControl::lfo2Intro] >> 13) * d + c) >> 6) * lfoOut[1] * o.lfoToPitchMix;
    const int mod1 = ((first + second) >> 2) + note->bend + envOffset;
    const int mod2 = aux->destination == AuxModulation::osc2Pitch ? auxValue + note->bend : mod1;

    pitchMod1 = glided + mod1;
    pitchMod2 = glided + mod2;

    const int base = static_cast<int> (static_cast<float> (o.unisonDetune) * spreadFactor) + o.octaveOffset;
    pitch1[s] = base + glided + mod1;

    if (o.osc2Dirty != 0)
    {
        // The transpose is a stored value only: legacy patches fold theirs into the detune.
        o.osc2Dirty = 0;
        o.osc2Offset = o.osc2Octave * 0xC0000 + o.osc2Detune;
    }

    pitch2[s] = shiftLeft (note->secondKey - note->key, 16) + pitchMod2 + o.osc2Offset + base;
}

void VoiceSlot::computeFilterControl (int s) noexcept
{
    const DualFilterBank::Parameters& f = *filter;
    const int* src = note->sources;

    const int c1 = note->term (ModDestination::filter);
    const int l = f.lfoToFilter;
    const int first = ((((src[NoteControl::lfo1Intro] >> 13) * l + c1) >> 12) * lfoOut[0]) * (4 - f.lfoMix);
    const int second = ((((src[NoteControl::lfo2Intro] >> 13) * l + c1) >> 12) * lfoOut[1]) * f.lfoMix;
    const int lfoTerm = (first + second) >> 2;

    const int level = levelByte (note->envelope (f.envSource != 0 ? 1 : 0));
    const int env = static_cast<int> (static_cast<float> (level * f.envToFilter) * note->velocityFactor) >> 1;
    const int m = (lfoTerm + env) >> 1;

    const int c2 = note->term (ModDestination::filterFreq);
    const int k = ((pitchMod1 >> 8) - 0x4200) * f.keyTracking + c2;
    const int freq = (k >> 8) + (static_cast<int> (f.frequency) - 128) * 128;
    const int v = std::clamp ((freq >> 2) + m, -4096, 3840);

    const int c3 = note->term (ModDestination::filterSep);
    const int u = (c3 + (aux->destination == AuxModulation::filterSep ? auxValue : 0)) >> 10;
    const int w = f.separation * 4;

    const float index1 = static_cast<float> (cutoffIndex (v - w - u));
    const float index2 = static_cast<float> (cutoffIndex (v + w + u));

    if (rampReset.load (std::memory_order_relaxed) != 0 && rampReset.exchange (0, std::memory_order_acq_rel) != 0)
    {
        cutoffRamp1.jump (index1);
        cutoffRamp2.jump (index2);
    }
    else
    {
        cutoffRamp1.setTarget (index1);
        cutoffRamp2.setTarget (index2);
    }

    const int c4 = note->term (ModDestination::filterQ);
    const int q = std::clamp (c4 + (aux->destination == AuxModulation::filterQ ? auxValue >> 12 : 0) + static_cast<int> (f.resonance), 0, 255);

    const auto r1 = static_cast<std::uint32_t> (cutoffRamp1.next());
    const auto r2 = static_cast<std::uint32_t> (cutoffRamp2.next());
    filterControl[s] = r1 + (r2 << 16) + static_cast<std::uint32_t> (255 - q) * 0x01000100u;
}
