// The synth's MIDI pass: messages to keyboard events, the two MIDI-driven parameters,
// the controller mapping and the standalone's channel filter.

#include "engine/events/EventCodes.h"
#include "tests/processor/synth/SynthRig.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace EventCode = tessel::EventCode;
namespace ParamIndex = tessel::ParamIndex;

using tessel::test::Posted;
using tessel::test::SynthRig;

namespace
{
// For messages with two data bytes only; program change and channel pressure have one and use the
// JUCE factories. The low four bits of the status are the channel counted from 0, so 0x93 is
// channel 4.
juce::MidiMessage bytes (int status, int data1, int data2)
{
    return juce::MidiMessage (status, data1, data2);
}

// Runs one MIDI pass over the messages (at the given sample positions) and returns what
// reached the keyboard queue.
std::vector<Posted> keyboardEventsOf (SynthRig& rig, const std::vector<std::pair<juce::MidiMessage, int>>& messages)
{
    // Drained first, so the result holds nothing from the rig's construction or from an earlier
    // pass.
    rig.drainAll();
    juce::MidiBuffer midi;
    for (const auto& [message, position] : messages)
        midi.addEvent (message, position);

    // Same order as a block: the play head is set, then the MIDI is processed. The pass must also
    // leave the buffer empty, whatever the messages were.
    rig.synth.setPlayHead (nullptr);
    rig.synth.processMidi (midi);
    EXPECT_TRUE (midi.isEmpty());
    return SynthRig::drain (rig.synth.getQueues().keyboardQueue);
}
}

TEST (SynthMidi, MessagesBecomeKeyboardEvents)
{
    SynthRig rig;
    rig.synth.prepareToPlay (48000.0f, 512);

    struct Case
    {
        const char* what;
        juce::MidiMessage message;
        // Each entry is the event code, its value and its sample position. Empty means the message
        // is swallowed without an event.
        std::vector<Posted> expected;
    };

    // A note code is 0x10000 + 256 x channel from 0 + note: 65536 + 3 x 256 + 60 = 66364. The
    // value is the velocity for a press and the negated velocity for a release. A note-on of
    // velocity 0 is a release without a velocity of its own and gets -64, while a real note-off of
    // velocity 0 stays 0. The pedals switch on from 64.
    const Case cases[] = {
        { "note-on", bytes (0x93, 60, 100), { { 66364, 100, 7 } } },
        { "note-on of velocity 0", bytes (0x93, 60, 0), { { 66364, -64, 7 } } },
        { "note-off of velocity 0", bytes (0x83, 60, 0), { { 66364, 0, 7 } } },
        { "note-off", bytes (0x80, 61, 40), { { 0x10000 + 61, -40, 7 } } },
        { "poly pressure", bytes (0xA2, 62, 33), { { 0x30000 + 2 * 256 + 62, 33, 7 } } },
        { "channel pressure", juce::MidiMessage::channelPressureChange (5, 90), { { 0x20000 + 4 * 256, 90, 7 } } },
        { "sustain 63", bytes (0xB0, 64, 63), { { EventCode::SustainPedal, 0, 7 } } },
        { "sustain 64", bytes (0xB0, 64, 64), { { EventCode::SustainPedal, 1, 7 } } },
        { "hold 2", bytes (0xB0, 69, 127), { { EventCode::Hold2Pedal, 1, 7 } } },
        { "expression", bytes (0xB1, 11, 77), { { 0x50000 + 256, 77, 7 } } },
        { "all notes off", bytes (0xB0, 123, 0), { { EventCode::AllNotesOff, 0, 7 } } },
        { "other controller", bytes (0xB0, 74, 10), {} },
        { "program change", juce::MidiMessage::programChange (1, 3), {} },
        { "clock", juce::MidiMessage::midiClock(), {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (keyboardEventsOf (rig, { { c.message, 7 } }), c.expected) << c.what;

    // Several messages keep their order and positions.
    EXPECT_EQ (keyboardEventsOf (rig, { { bytes (0x90, 60, 90), 0 }, { bytes (0xB0, 64, 127), 3 }, { bytes (0x80, 60, 0), 40 } }),
               (std::vector<Posted> { { 0x10000 + 60, 90, 0 }, { EventCode::SustainPedal, 1, 3 }, { 0x10000 + 60, 0, 40 } }));
}

TEST (SynthMidi, PitchBendAndModWheelGoThroughTheirParameters)
{
    SynthRig rig;
    auto& bend = rig.get ("PitchBend");

    struct Case
    {
        int lsb, msb;
        float normalised;
        // Negative bends appear in two's complement: 0xC001 is 65536 - 16383.
        int posted;   // the bend, centred on 0, low 16 bits
    };

    // The wheel position is msb x 128 + lsb, with its centre at 8192. There are 8191 steps above
    // the centre but 8192 below, so positions 0 and 1 both give the lowest bend and the range is
    // the same both ways. One step up, 8193, posts 16384 / 8191, which is 2 when rounded.
    for (const auto& c : { Case { 0x00, 0x40, 0.5f, 0 },        // centre: no bend at all
                           Case { 0x01, 0x40, 0.5f + 16386.0f / 268435456.0f, 2 },
                           Case { 0x7F, 0x7F, 1.0f, 16384 },   // the top: the full range up
                           Case { 0x00, 0x00, 0.0f, 0xC001 },     // -16383
                           Case { 0x01, 0x00, 0.0f, 0xC001 } })
    {
        rig.drainAll();
        bend.setValueNotifyingHost (0.25f);   // something else first, so every case is a change
        // Removes the event of the 0.25 just set, which would otherwise stand before the one under
        // test.
        rig.drainAll();

        // The returned keyboard events are not used: the bend arrives in the parameter queue, at
        // position 0 and not at the message's 5, because it is posted by the parameter's listener.
        keyboardEventsOf (rig, { { bytes (0xE0, c.lsb, c.msb), 5 } });
        EXPECT_EQ (bend.getValue(), c.normalised) << c.lsb << " " << c.msb;
        EXPECT_EQ (SynthRig::drain (rig.synth.getQueues().parameterQueue),
                   (std::vector<Posted> { { ParamIndex::PitchBend, c.posted, 0 } }));
    }

    // The mod wheel sets its parameter; the parameter sends the wheel to the keyboard.
    EXPECT_EQ (keyboardEventsOf (rig, { { bytes (0xB0, 1, 100), 9 } }),
               (std::vector<Posted> { { EventCode::ModWheel, 100, 0 } }));
    // The wheel is stored as a fraction of 127, and the event above got the whole number 100 back
    // from it. Its position was 0, not 9, for the same reason as the bend's.
    EXPECT_FLOAT_EQ (rig.get ("ModWheelInput").getValue(), 100.0f / 127.0f);
}

TEST (SynthMidi, ControllersReachTheMappingUnlessLearning)
{
    SynthRig rig;
    rig.midiCCManager.setLearnTarget ("FilterQ");
    // Controller 64 is also the sustain pedal, so one message can show both the mapping and the
    // keyboard event.
    rig.midiCCManager.assignMapping (64);
    auto& q = rig.get ("FilterQ");
    // Starts at the bottom, so the full-scale 127 has to move it all the way to 1.
    q.setValueNotifyingHost (0.0f);

    keyboardEventsOf (rig, { { bytes (0xB0, 64, 127), 0 } });
    EXPECT_EQ (q.getValue(), 1.0f);

    // Learning: the controller still becomes an event, the mapping is left alone.
    rig.midiCCManager.setLearnMode (true);
    EXPECT_EQ (keyboardEventsOf (rig, { { bytes (0xB0, 64, 0), 0 } }),
               (std::vector<Posted> { { EventCode::SustainPedal, 0, 0 } }));
    // A mapping still at work would have pulled the parameter down to 0 with the controller's
    // value 0.
    EXPECT_EQ (q.getValue(), 1.0f);
}

TEST (SynthMidi, StandaloneHonoursTheChosenChannel)
{
    struct Case
    {
        bool standalone;
        // Counted from 1, so 2 is status 0x91; 0 lets all channels through. Outside the standalone
        // the setting has no effect, as the third case shows.
        int channel;                 // activeMidiChannel
        std::vector<int> passing;    // statuses that reach the keyboard queue
    };

    for (const auto& c : { Case { true, 2, { 0x91 } }, Case { true, 0, { 0x90, 0x91 } }, Case { false, 2, { 0x90, 0x91 } } })
    {
        // JUCE reports a standalone application when createInstance is set. The function only has
        // to exist here; it makes no application.
        if (c.standalone)
            juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
        SynthRig rig;
        // Cleared as soon as the rig is built, so the next case and later tests do not run as a
        // standalone. The synth must therefore have settled the question during construction.
        juce::JUCEApplicationBase::createInstance = nullptr;
        // The channel, unlike the standalone flag, is set on a finished rig and still has to take
        // effect in the next pass.
        rig.userSettings->setProperty ("activeMidiChannel", c.channel, nullptr);

        std::vector<int> passing;
        // MIDI start has no channel and posts nothing, so it adds no entry in any case. The status
        // is rebuilt from the channel in the event code.
        for (const auto& e : keyboardEventsOf (rig, { { bytes (0x90, 60, 100), 0 }, { bytes (0x91, 60, 100), 1 },
                                                      { juce::MidiMessage::midiStart(), 2 } }))
            passing.push_back (0x90 + EventCode::channelOf (e.code));
        EXPECT_EQ (passing, c.passing) << c.standalone << " " << c.channel;
    }
}

TEST (SynthMidi, MidiPassAndRenderAllocateNothing)
{
    SynthRig rig;
    rig.synth.prepareToPlay (48000.0f, 256);
    rig.midiCCManager.setLearnTarget ("FilterQ");
    // Controller 74 posts no keyboard event, so in the loop below it exercises the mapping alone.
    rig.midiCCManager.assignMapping (74);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    // Room reserved up front for the few short messages of each block.
    midi.ensureSize (4096);
    // A first block runs uncounted, so that one-time work does not show up in the measurement.
    rig.block (buffer, midi);

    // Each block mixes the MIDI paths: notes, pressure, a pedal, the mapping and the two
    // parameters, whose values differ from block to block so that they post changes. The pass
    // empties the buffer, so it is filled again each time.
    for (int block = 0; block < 4; ++block)
    {
        midi.addEvent (bytes (0x90, 60 + block, 100), 0);
        midi.addEvent (bytes (0xB0, 1, 20 * block), 3);
        midi.addEvent (bytes (0xB0, 64, 127), 4);
        midi.addEvent (bytes (0xB0, 74, 90), 5);
        midi.addEvent (bytes (0xE0, 0, 0x20 * block), 6);
        midi.addEvent (juce::MidiMessage::channelPressureChange (1, 50), 7);
        midi.addEvent (bytes (0x80, 60 + block, 0), 200);

        // Created after the messages are added, so the count covers the block and not the filling
        // of the buffer.
        const tessel::test::AllocationCounter allocations;
        rig.block (buffer, midi);
        EXPECT_EQ (allocations.count(), 0) << "block " << block;
    }
}
