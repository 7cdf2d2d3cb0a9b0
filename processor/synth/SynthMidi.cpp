// The MIDI pass: every message of the block becomes voice events (or a parameter change)
// at its sample position, in order, with the tempo clocks run up to each message first.

#include "processor/synth/ZentrovaSynth.h"

#include "engine/events/EventCodes.h"
#include "model/midicc/MidiCCManager.h"
#include "model/tree/Zen_ValueTreeState.h"
#include "patches/manager/ProgramChangeProcessor.h"

#include <algorithm>

namespace EventCode = tessel::EventCode;
namespace ParamIndex = tessel::ParamIndex;

void ZentrovaSynth::processMidi (juce::MidiBuffer& midi) noexcept
{
    // The standalone program plays only the chosen channel (0 = all); the plug-ins take all.
    const int onlyChannel = standalone ? static_cast<int> (activeMidiChannel.get()) : 0;

    // The program-change pass ran over this buffer just before: where a program change
    // that will load a patch lies, if one does.
    const auto* slots = programChanges.load();
    int clearAt = slots != nullptr ? slots->effectsClearTime() : -1;

    for (const auto metadata : midi)
    {
        if (metadata.numBytes <= 0)
            continue;

        // Program changes load on any channel, as the patch manager's pass takes them.
        const int status = metadata.data[0];
        if ((status & 0xF0) == 0xC0 && metadata.numBytes > 1 && metadata.samplePosition == clearAt)
        {
            clearEffectsForProgramChange (clearAt);
            clearAt = -1;
        }

        if (onlyChannel > 0 && (status >= 0xF0 || (status & 0x0F) + 1 != onlyChannel))
            continue;

        tempo.processUpTo (metadata.samplePosition);
        handleMessage (metadata.data, metadata.numBytes, metadata.samplePosition);
    }

    midi.clear();
}

void ZentrovaSynth::handleMessage (const juce::uint8* data, int numBytes, int time) noexcept
{
    const int status = data[0];
    const int channel = status & 0x0F;
    const int data1 = numBytes > 1 ? data[1] : 0;
    const int data2 = numBytes > 2 ? data[2] : 0;

    const auto push = [this, time] (int code, int value)
    {
        queues.keyboardQueue.push (AudioThreadRow, VoiceEvent (code, ParameterValue (value), time));
    };

    switch (status & 0xF0)
    {
        case 0x90:
        {
            // A note-on of velocity 0 is a note-off with a middle release velocity.
            const int velocity = data2 & 0x7F;
            push (EventCode::midiNote (channel, data1 & 0x7F), velocity != 0 ? velocity : -64);
            break;
        }

        case 0x80:
            push (EventCode::midiNote (channel, data1 & 0x7F), -(data2 & 0x7F));
            break;

        case 0xA0:
            push (EventCode::polyPressure (channel, data1 & 0x7F), data2 & 0x7F);
            break;

        case 0xD0:
            push (EventCode::channelPressure (channel), data1 & 0x7F);
            break;

        case 0xB0:
            handleControllerEvent (channel, data1, data2, time);
            break;

        case 0xE0:
            setPitchBend ((data2 & 0x7F) * 128 + (data1 & 0x7F));
            break;

        default:
            break;
    }
}

void ZentrovaSynth::clearEffectsForProgramChange (int time) noexcept
{
    // From the start of the engine's sub-block that holds the tick: a note on the tick may
    // sound from there. Should the queue be full, the effects clear before their next
    // chunk instead.
    const int tick = std::max (0, time - ((time + subBlockPhase.load()) & 31));
    if (! queues.effectsQueue.push (AudioThreadRow, VoiceEvent (EventCode::EffectsReset, ParameterValue (0), tick)))
        askEffectsReset();
}

void ZentrovaSynth::handleControllerEvent (int channel, int controller, int value, int time) noexcept
{
    const auto push = [this, time] (int code, int eventValue)
    {
        queues.keyboardQueue.push (AudioThreadRow, VoiceEvent (code, ParameterValue (eventValue), time));
    };

    if (controller == 1)
    {
        if (auto* wheel = parameter (ParamIndex::ModWheelInput))
            setFromAudioThread (*wheel, static_cast<float> (value) / 127.0f);
    }
    else if (controller >= 64 && controller <= 69)
    {
        push (EventCode::pedal (controller), (value & 0x7F) >= 64 ? 1 : 0);
    }
    else if (controller == 11)
    {
        push (EventCode::expression (channel), value & 0x7F);
    }
    else if (controller == 123)
    {
        push (EventCode::AllNotesOff, 0);
    }

    // Mapped controllers set their parameters; while learning, the learn pass has them.
    if (! midiCCManager.isLearning())
        midiCCManager.handleControllerMessage (channel + 1, controller, value);
}

void ZentrovaSynth::setPitchBend (int bend) noexcept
{
    // 2 (b - 8192) x 8193 / 2^28 + 0.5 in single precision: 8192 gives exactly 0.5 and
    // 16383 exactly 1; the slightly negative results of 0 and 1 are clamped to 0.
    constexpr float scale = 8193.0f / 268435456.0f;
    const float normalised = static_cast<float> (2 * (bend - 8192)) * scale + 0.5f;

    if (auto* pitchBend = parameter (ParamIndex::PitchBend))
        setFromAudioThread (*pitchBend, std::max (0.0f, normalised));
}

void ZentrovaSynth::setFromAudioThread (juce::AudioProcessorParameter& p, float normalised) noexcept
{
    // Stored without a notification; the engine hears of it through the listener's own
    // path, called here, and everyone else from the message thread.
    delivery.setValue (p, normalised);
    parameterValueChanged (p.getParameterIndex(), p.getValue());
}
