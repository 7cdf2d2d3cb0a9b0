// The voice engine's life cycle: construction, rate set-up, preparation, reset and the
// dealing of voices to note slots. The block path is in VoiceProcess.cpp, the parameter
// events in VoiceParameterEvents.cpp.

#include "engine/voice/Voice.h"

#include "model/ParameterAccess.h"
#include "model/ParameterIndex.h"

#include <algorithm>
#include <cmath>

namespace ParamIndex = tessel::ParamIndex;
using tessel::KnobSmoothing;
using tessel::TableSet;
using tessel::VoiceList;

Voice::Voice (const tessel::ParameterAccess* parameterAccess) : parameters (parameterAccess)
{
    unassigned.fill();

    for (int i = 0; i < TableSet::numTables; ++i)
        tablePointers[i] = tables.getTable (i);

    // The mixes latch at the first control step (pending 0 differs from latched 1).
    oscillatorSettings.oscMix = 1;
    oscillatorSettings.noiseMix = 1;
    oscillatorSettings.oscMixPending = 0;
    oscillatorSettings.noiseMixPending = 0;
    modulation.glideSwitch = 1;
    NoteControl::buildKeyPanFlags (modulation.keyPanFlags);
    envelopeSettings[0].delay = 0;
    smoothing.counter = KnobSmoothing::jumpKnobs;

    oscillators = std::make_unique<zen3::Oscillators> (tables);
    mixer = std::make_unique<OscillatorMixer>();
    oscillators->setSettings (&oscillatorSettings);

    for (int k = 0; k < 2; ++k)
    {
        lfoSettings[k].table = &tables.lfoTable (k);
        globalLfos[k].setReaderSlot (Lfo::globalReaderSlot + k);
        globalLfos[k].setSettings (&lfoSettings[k]);
    }

    ampSection.setNoteSlots (this);

    for (int s = 0; s < numNoteSlots; ++s)
    {
        NoteControl& n = noteControls[s];
        n.setVoiceList (&voiceLists[s]);
        n.setNumber (s);
        n.setVoicesPerNoteCallback ([this] (int mode, int count) { setVoicesPerNote (mode, count); });
        n.attach (&modulation, &lfoSettings[0], &lfoSettings[1], &envelopeSettings[0], &envelopeSettings[1],
                  &oscillatorSettings, &filterBank.parameters, &aux, &unassigned);
    }

    for (int v = 0; v < numVoices; ++v)
    {
        VoiceSlot& slot = voiceSlots[v];
        slot.setIndex (v);
        slot.assign (globalLfos, lfoSettings, &oscillatorSettings, &filterBank.parameters, &aux);
        freeVoices.push (&slot);
    }

    setVoicesPerNote (0, 1);
}

Voice::~Voice() = default;

//==============================================================================
void Voice::setSampleRate (float fs)
{
    hostRate = fs;
    oscillatorSettings.setSampleRate (fs);   // PWM sweep rate, the mip-map and the bank
    engineRate = 2.0f * fs;

    const double a = std::pow (10.0, 240.0 / static_cast<double> (fs) / 20.0);
    rampFactor = static_cast<float> (a);
    inverseRampFactor = 1.0f / rampFactor;
    samplesIn10ms = static_cast<int> (fs * 0.01);
    ampSection.setSampleRate (fs);

    filterBank.setSampleRate (fs);   // the cutoff coefficients

    for (auto& s : lfoSettings)
        s.sampleRate = fs;
    tables.setSampleRate (fs);

    setLfoRatesFromTree();
}

void Voice::setLfoRatesFromTree()
{
    if (parameters == nullptr)
        return;

    static constexpr const char* rateIds[2] = { "LFO1Rate", "LFO2Rate" };
    for (int k = 0; k < 2; ++k)
        if (ParameterValue rate; parameters->getEngineValue (rateIds[k], rate))
            globalLfos[k].setParameter (ParamIndex::LFO1Rate, rate);
}

void Voice::prepare (int maxBlockSize)
{
    maxBlockSize = std::max (1, maxBlockSize);
    if (maxBlockSize == preparedSize)
        return;

    maxSubBlocks = (maxBlockSize + hostSamplesPerSubBlock - 1) >> 5;
    preparedSize = maxBlockSize;

    oscillatorSettings.allocateSegments (maxSubBlocks);
    oscillators->allocate (maxSubBlocks);
    oscillators->connectOutputs (wiring);
    mixer->allocate (maxSubBlocks);
    mixer->connect (wiring);
    oscillators->connectNoiseLevels (wiring);
    filterBank.allocate (maxSubBlocks);

    const float* filterOutputs[numVoices];
    for (int v = 0; v < numVoices; ++v)
    {
        VoiceWiring& w = wiring[v];
        filterBank.setVoiceInput (v, w.mixerOutput);
        w.filterControl = filterBank.controlWords (v);
        w.filterOutput = filterBank.voiceOutput (v);
        filterOutputs[v] = w.filterOutput;
        voiceSlots[v].connectOutputs (w);
    }
    ampSection.connectInputs (filterOutputs);
    carry = 0;
}

void Voice::reset() noexcept
{
    // The glide switch back on means the glide rate is in force again, as when the pedal
    // switches it on.
    modulation.glideSwitch = 1;
    modulation.effectiveGlideRate = modulation.glideRate;
    ampSection.stopAll();
    envelopeSettings[0].hold = false;
    envelopeSettings[1].hold = false;
    smoothing.counter = KnobSmoothing::jumpKnobs;
    for (auto& b : bendValues)
        b = 0;
    carry = 0;
    for (auto& n : noteControls)
        n.reset();
}

//==============================================================================
void Voice::setVoicesPerNote (int mode, int count) noexcept
{
    if (mode == unisonMode && count == unisonCount)
        return;

    int perSlot = 1;
    if (mode >= 2 && mode <= 8)
        perSlot = mode;
    else if (mode == 1)
        // "Mono" unison: the count the keyboard mode asks for. Duo asks for 0; its one
        // slot keeps a voice rather than falling silent. A slot holds at most 16.
        perSlot = std::clamp (count, 1, VoiceList::capacity);

    int d = perSlot, remaining = numVoices;
    for (auto& n : noteControls)
    {
        n.trimVoices (d, freeVoices);
        remaining -= d;
        if (remaining < d)
            remaining = d = 0;
    }

    // A voice taken from its note slot is silenced for good, releasing or not. Left as it
    // was, it would keep the gate of a note whose release it no longer hears, and play
    // that note on in the slot that takes it next, once that slot confirms it.
    for (int i = 0; i < freeVoices.count; ++i)
        ampSection.amp (freeVoices.items[i]->getIndex()).stop();

    d = perSlot;
    remaining = numVoices;
    for (auto& n : noteControls)
    {
        n.fillVoices (d, freeVoices);
        remaining -= d;
        if (remaining < d)
            remaining = d = 0;
    }

    unisonMode = mode;
    unisonCount = count;
}

void Voice::refreshVoices() noexcept
{
    // Every record, not just the dealt ones: the lists may change on the audio thread
    // meanwhile, and a free voice simply jumps when it is next dealt and updated.
    for (auto& slot : voiceSlots)
        slot.requestRampReset();
}

void Voice::startVoice (Amp& amp, int voice, int velocity) noexcept
{
    VoiceSlot& slot = voiceSlots[voice];
    if (slot.note != nullptr)
        slot.note->applyVoicePan (amp, slot, velocity);
    else
        amp.noteOn (velocity, 0.0f);
}
