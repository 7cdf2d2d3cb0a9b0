// Producers on the message thread and on a host thread of its own against the audio
// thread's consumer. Meant to run clean under ThreadSanitizer (configure with
// -DZEN_SANITIZE=thread); without it they check order and completeness.

#include "model/parameters/MacroProcessorParameter.h"
#include "tests/processor/synth/SynthRig.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using tessel::test::SynthRig;

TEST (SynthThreads, MessageThreadRowAgainstTheAudioConsumer)
{
    // The message thread fills row 1 as fast as it can (waiting while the row is full);
    // the audio thread reads it block by block and writes row 0 itself. Every event
    // arrives once and in order.
    ControlCue<VoiceEvent> queue;
    constexpr int total = 100000;
    std::atomic<bool> done { false };
    std::vector<int> received;
    received.reserve (total);
    int liveEvents = 0;
    constexpr int liveCode = 1 << 30;

    std::thread audio ([&] {
        while (! done.load() || queue.unreadCount (MessageThreadRow) != 0)
        {
            queue.prepareToRead();
            queue.push (AudioThreadRow, VoiceEvent (liveCode, 0, 0));
            for (auto e = queue.pop(); ! e.isEmpty(); e = queue.pop())
            {
                if (e.code != liveCode)
                    received.push_back (e.code);
                else
                    ++liveEvents;
            }
            std::this_thread::yield();
        }
    });

    for (int i = 0; i < total; ++i)
        while (! queue.push (MessageThreadRow, VoiceEvent (i, 0, 0)))
            std::this_thread::yield();
    done = true;
    audio.join();

    ASSERT_EQ (received.size(), (std::size_t) total);
    for (int i = 0; i < total; ++i)
        ASSERT_EQ (received[(std::size_t) i], i);
    EXPECT_GT (liveEvents, 0);
}

TEST (SynthThreads, ParameterChangesAgainstRendering)
{
    SynthRig rig;
    rig.synth.prepareToPlay (48000.0f, 64);
    auto& macro = rig.get<Zen_MacroProcessorParameter> ("macro1");
    macro.addMapping ("FilterDrive");
    macro.setMappingAmount ("FilterDrive", 0.5f);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        midi.ensureSize (1024);
        for (int i = 0; ! stop.load() || i < 200; ++i)
        {
            midi.addEvent (juce::MidiMessage::noteOn (1, 40 + i % 40, (juce::uint8) 100), 3);
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, i % 128), 10);
            midi.addEvent (juce::MidiMessage::pitchWheel (1, (i * 97) % 16384), 20);
            midi.addEvent (juce::MidiMessage::noteOff (1, 40 + (i + 20) % 40), 40);
            rig.block (buffer, midi);
            blocks.fetch_add (1);
        }
    });

    std::thread automation ([&] {
        for (int i = 0; ! stop.load(); ++i)
        {
            rig.get ("FilterQ").setValueNotifyingHost ((float) (i % 100) / 100.0f);
            macro.setValueNotifyingHost ((float) (i % 50) / 50.0f);
            std::this_thread::yield();
        }
    });

    for (int round = 0; round < 300 || blocks.load() < 200; ++round)
    {
        rig.get ("FilterType").setValueNotifyingHost ((float) (round % 9) / 8.0f);
        rig.get ("LFO1Sync").setValueNotifyingHost ((float) (round % 4) / 3.0f);
        rig.get ("Tempo").setValueNotifyingHost ((float) (round % 10) / 10.0f);
        rig.get ("Volume").setValueNotifyingHost ((float) (round % 7) / 7.0f);
        tessel::test::pumpFor (1);
    }

    stop = true;
    automation.join();
    audio.join();

    // The message thread never outran a block by a whole row.
    EXPECT_EQ (rig.synth.getQueues().droppedCount(), 0);
}
