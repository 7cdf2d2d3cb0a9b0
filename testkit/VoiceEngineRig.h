#pragma once

// Drives the voice engine the way the synth does, without the synth: the instrument's
// real parameters (their engine values posted through the synth's routing of parameter
// codes), the five event queues, the real keyboard handler over the keyboard queue, and
// one Voice rendering into an engine-rate stereo buffer. Shared by the voice tests and
// the engine benchmarks.
//
// Per block: every queue prepared, the keyboard handler run with the sub-block phase,
// then Voice::process with the handler's triggered mask and the status record.

#include "engine/events/EventCodes.h"
#include "engine/keyboard/KeyboardHandler.h"
#include "engine/voice/Voice.h"
#include "patches/resources/EmbeddedResources.h"
#include "model/keys/ChordMemory.h"
#include "model/parameters/ZentrovaParameter.h"
#include "testkit/ParameterLayoutHost.h"

#include <memory>
#include <stdexcept>
#include <vector>

namespace tessel::test
{
class VoiceEngineRig
{
public:

    explicit VoiceEngineRig (float hostRate = 48000.0f, int maxBlock = 256)
        : rate (hostRate), voice (std::make_unique<Voice> (&host.access))
    {
        voice->setSampleRate (hostRate);
        voice->reset();
        voice->prepare (maxBlock);
        keyboard.prepare();
        voice->reset();
        output.assign (static_cast<size_t> (4 * maxBlock), 0.0f);
        applyInitPatch();
        postAllParameters();
        render (std::min (32, maxBlock));   // the initial values take effect, as after the processor's start
    }

    // The values of a "parameter_data" tree (PARAM children with "id" and "value" in
    // framework units), set without posting.
    void applyParameterData (const juce::ValueTree& parameterData)
    {
        for (const auto& child : parameterData)
            if (auto* p = dynamic_cast<ZentrovaParameter*> (host.state.getParameter (child.getProperty ("id").toString())))
                p->setValue (p->convertTo0to1 (static_cast<float> (child.getProperty ("value"))));
    }

    // The compiled-in initial patch, as the processor starts with it.
    void applyInitPatch()
    {
        int size = 0;
        const char* data = tessel::resources::findResourceByFileName ("Init.xml", size);
        if (data == nullptr || size <= 0)
            throw std::runtime_error ("Init.xml is not compiled in");
        if (const auto xml = juce::parseXML (juce::String::fromUTF8 (data, size)))
            applyParameterData (juce::ValueTree::fromXml (*xml).getChildWithName ("parameter_data"));
    }

    // The synth's routing of parameter codes (amplifier 0x1, parameter 0x4, keyboard 0x8;
    // the effects and tempo codes have no consumer here).
    static bool toAmplifier (int c) { return c == 20 || c == 21 || c == 22 || (c >= 25 && c <= 28) || c == 100; }
    static bool toKeyboard (int c)
    {
        return c == 17 || c == 20 || (c >= 34 && c <= 41) || c == 100 || c == 164 || c == 181 || c == 182 || c >= 0x10000
            || (c >= 673 && c <= 675) || (c >= 678 && c <= 685);
    }
    static bool toParameters (int c)
    {
        return (c >= 0 && c <= 7) || (c >= 9 && c <= 16) || (c >= 20 && c <= 33) || (c >= 46 && c <= 81)
            || (c >= 100 && c <= 166) || (c >= 175 && c <= 178) || c == 183 || c == 184 || c == 215 || c == 216
            || c == 676 || c == 677;
    }

    // Posts like the synth's router, row 0, at host sample t of the next block.
    void post (int code, ParameterValue value, int t = 0, bool toKeyboardHandler = true)
    {
        if (toAmplifier (code))
            queues.amplifierQueue.push (AudioThreadRow, VoiceEvent (code, value, t));
        if (toKeyboard (code) && toKeyboardHandler)
            queues.keyboardQueue.push (AudioThreadRow, VoiceEvent (code, value, t));
        if (toParameters (code))
            queues.parameterQueue.push (AudioThreadRow, VoiceEvent (code, value, (t + phase) >> 5));
    }

    // Events straight into one queue, bypassing the router and the keyboard handler
    // (times in sub-blocks for the parameter and note queues, samples for the amplifier).
    void parameterEvent (int code, ParameterValue value, int subBlock = 0)
    {
        queues.parameterQueue.push (AudioThreadRow, VoiceEvent (code, value, subBlock));
    }
    void noteEvent (int code, int value, int subBlock = 0)
    {
        queues.noteQueue.push (AudioThreadRow, VoiceEvent (code, ParameterValue (value), subBlock));
    }
    void amplifierEvent (int code, int value, int sample = 0)
    {
        queues.amplifierQueue.push (AudioThreadRow, VoiceEvent (code, ParameterValue (value), sample));
    }

    ZentrovaParameter& parameter (const char* id) { return host.get (id); }

    // Sets a parameter to a value in its own units and posts its engine value.
    void set (const char* id, float plainValue, int t = 0)
    {
        auto& p = parameter (id);
        p.setValue (p.convertTo0to1 (plainValue));
        post (p.getIndex(), p.getEngineValue(), t);
    }

    // Every parameter's engine value; without the keyboard handler's codes (a chord key
    // posted again releases the chord's notes) when only the sound is to be reloaded.
    void postAllParameters (bool toKeyboardHandler = true)
    {
        for (auto* p : host.getParameters())
            if (auto* z = dynamic_cast<ZentrovaParameter*> (p))
                post (z->getIndex(), z->getEngineValue(), 0, toKeyboardHandler);
    }

    void noteOn (int key, int velocity = 100, int t = 0, int channel = 0) { post (EventCode::midiNote (channel, key), velocity, t); }
    void noteOff (int key, int t = 0, int channel = 0) { post (EventCode::midiNote (channel, key), -64, t); }

    // Renders n host samples (at most the prepared size); the output holds 2n stereo frames.
    const float* render (int n)
    {
        queues.prepareToRead();
        const int triggered = keyboard.processEvents (status, levels, phase);
        voice->process (queues, nullptr, output.data(), n, triggered, &status, &levels);
        phase = (phase + n) & 31;
        return output.data();
    }

    // Renders `seconds` of audio in blocks of n and returns the engine-rate left channel
    // (or right) appended.
    std::vector<float> renderChannel (double seconds, int n, int channel = 0)
    {
        std::vector<float> samples;
        const long total = static_cast<long> (seconds * rate);
        for (long done = 0; done < total; done += n)
        {
            const float* out = render (n);
            for (int i = 0; i < 2 * n; ++i)
                samples.push_back (out[2 * i + channel]);
        }
        return samples;
    }

    float rate;
    tessel::ParameterLayoutHost host;
    SynthQueues queues;
    ChordMemory chords;
    KeyboardHandler keyboard { queues.keyboardQueue, queues.noteQueue, queues.amplifierQueue, chords };
    std::unique_ptr<Voice> voice;
    NoteSlotStatus status;
    NoteSlotLevels levels;
    int phase = 0;
    std::vector<float> output;
};
}
