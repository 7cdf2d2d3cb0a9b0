#pragma once

// A note slot: what all voices of one sounding note share.
//
// The voice engine keeps 16 of them. Each holds the key (and the second key oscillator 2
// plays in Duo), the velocity with its two factors, the controller levels (mod wheel,
// expression, aftertouch on the 0..2600 controller scale), the pitch bend gliding to its
// target, the jump flag that stops a glide at a phrase start, the two modulation
// envelopes, the two LFO intro ramps, and the list of its voices with their unison
// positions. The keyboard handler's note events reach it through the engine's dispatch;
// once per sub-block (64 engine samples) update() advances the shared state, then runs
// every voice's control computation (VoiceSlot).
//
// It also gives each starting voice its pan position (applyVoicePan, called by the
// amplitude section) and builds the per-key pan pattern of pan mode 4.
//
// Audio thread, inside the engine's control pass; attach, reset and the dealing of
// voices happen from the engine's construction, reset and voices-per-note change. Never
// allocates (the envelopes live inside the object).

#include "engine/envelopes/ModEnvelope.h"
#include "engine/filter/DualFilterBank.h"
#include "engine/voice/VoiceRecords.h"

#include <cstdint>
#include <functional>

class Amp;
struct LfoSettings;
struct OscillatorSettings;

namespace tessel
{
struct AuxModulation;
}

class NoteControl
{
public:
    // Positions of the ten values the voice slots read.
    enum Source : int
    {
        lfo1Intro = 0, lfo2Intro = 1, lfo1IntroDelay = 2, lfo2IntroDelay = 3, velocity = 4,
        targetBend = 5, bendChanged = 6, modWheel = 7, expression = 8, aftertouch = 9,
        numSources = 10
    };

    static constexpr int controllerFullScale = 288600;   // 111 x 2600: one source fully on

    NoteControl() = default;
    virtual ~NoteControl() = default;

    NoteControl (const NoteControl&) = delete;
    NoteControl& operator= (const NoteControl&) = delete;

    // Construction of the engine: the shared records this slot reads and writes.
    void attach (tessel::ModulationBlock* modulation, LfoSettings* lfo1, LfoSettings* lfo2,
                 ModEnvelopeSettings* envelope1Settings, ModEnvelopeSettings* envelope2Settings,
                 OscillatorSettings* oscillators, const DualFilterBank::Parameters* filterKnobs, const tessel::AuxModulation* auxBlock,
                 tessel::VoiceBitSet* unassignedVoices) noexcept;
    void setNumber (int n) noexcept { number = n; }
    void setVoiceList (tessel::VoiceList* list) noexcept { voices = list; }
    void setVoicesPerNoteCallback (std::function<void (int, int)> callback) { voicesPerNote = std::move (callback); }

    void handleEvent (int code, int value) noexcept;
    void update (int subBlock, bool lfoOnly) noexcept;
    void setTargetBend (int v) noexcept;
    void reset() noexcept;

    // Dealing of voices (only from Voice::setVoicesPerNote).
    void trimVoices (int d, tessel::FreeVoiceStack& stack) noexcept;
    void fillVoices (int d, tessel::FreeVoiceStack& stack) noexcept;
    void giveVoice (VoiceSlot* voice) noexcept;
    VoiceSlot* takeVoice() noexcept;
    void setUnisonPositions() noexcept;
    void confirmVoices() noexcept;

    // The modulation-matrix row of a destination applied to the four sources (mod wheel,
    // aftertouch, expression, velocity x 20). Integer destinations: the summed truncated
    // products (positions scaled to -255..255, filter Q shifted right by 15); the LFO
    // rates: -1..1; drive: the untruncated float sum.
    int controllerTerm (int destination) const noexcept;
    float controllerRate (int destination) const noexcept;
    float controllerDrive() const noexcept;

    // The controller terms of the current sub-block, computed once per update for all of
    // the slot's voices (they depend on the slot's sources only).
    int term (int destination) const noexcept { return terms[destination]; }
    float rateTerm (int destination) const noexcept { return destination == tessel::ModDestination::lfo1Rate ? rates[0] : rates[1]; }
    float driveTerm() const noexcept { return drive; }

    // The amplitude section starts one of this slot's voices.
    void applyVoicePan (Amp& amp, const VoiceSlot& voice, int velocity) noexcept;

    // The per-key flags of pan mode 4 (built once by the engine).
    static void buildKeyPanFlags (bool* flags) noexcept;

    // State (read by the voice slots and by tests).
    const tessel::VoiceList& voiceList() const noexcept { return *voices; }
    const tessel::VoiceBitSet& voiceSet() const noexcept { return voiceBits; }
    int getNumber() const noexcept { return number; }
    const ModEnvelope& envelope (int k) const noexcept { return k == 0 ? envelope1 : envelope2; }
    const ModEnvelopeSettings& envelopeSettings (int k) const noexcept { return k == 0 ? *envelope1Settings : *envelope2Settings; }

    int key = 60;
    int secondKey = 60;
    int bend = 0;
    float velocityFactor = 0.0f;
    float velocityDrive = 0.0f;
    bool jump = false;
    std::int32_t sources[numSources] {};
    int polyPressure = 0;
    int channelPressure = 0;

    tessel::ModulationBlock* modulation = nullptr;
    OscillatorSettings* oscillators = nullptr;
    const DualFilterBank::Parameters* filter = nullptr;
    const tessel::AuxModulation* aux = nullptr;
    LfoSettings* lfoSettings[2] {};

private:
    static int controllerLevel (int value) noexcept;
    bool isFor (int value) const noexcept { return (value & (1 << (16 + number))) != 0; }
    void advanceIntro (int k) noexcept;
    float controllerSum (int destination, float k) const noexcept;

    void computeTerms() noexcept;

    int terms[tessel::ModDestination::count] {};
    float rates[2] {};
    float drive = 0.0f;

    std::function<void (int, int)> voicesPerNote;
    tessel::VoiceBitSet voiceBits;
    tessel::VoiceBitSet* unassigned = nullptr;
    tessel::VoiceList* voices = nullptr;
    int number = 0;
    ModEnvelopeSettings* envelope1Settings = nullptr;
    ModEnvelopeSettings* envelope2Settings = nullptr;
    ModEnvelope envelope1 { nullptr };
    ModEnvelope envelope2 { nullptr };
    bool voicesChanged = true;
};
