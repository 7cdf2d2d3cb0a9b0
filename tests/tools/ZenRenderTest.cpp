// zen-render, run as a program: what it writes and how it refuses a bad command line.

#include "tests/support/Spectrum.h"
#include "tests/support/TestEnvironment.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace
{
    const juce::File tool (ZEN_BINARY_DIR "/tools/zen-render/zen-render");

    struct Run
    {
        int exitCode = -1;
        juce::String output;
    };

    Run runTool (juce::StringArray arguments)
    {
        arguments.insert (0, tool.getFullPathName());
        juce::ChildProcess process;
        Run run;
        if (! process.start (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return run;
        // Debug builds of the framework announce themselves on the error stream; that line
        // is not the tool's.
        juce::StringArray lines;
        for (const auto& line : juce::StringArray::fromLines (process.readAllProcessOutput()))
            if (line.isNotEmpty() && ! line.startsWith ("JUCE v"))
                lines.add (line);
        run.output = lines.joinIntoString ("\n");
        if (process.waitForProcessToFinish (120000))
            run.exitCode = static_cast<int> (process.getExitCode());
        return run;
    }

    struct Wav
    {
        double rate = 0.0;
        int bits = 0;
        bool floating = false;
        juce::AudioBuffer<float> audio;
    };

    Wav readWav (const juce::File& file)
    {
        Wav wav;
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (file.createInputStream().release(), true));
        if (reader == nullptr)
            return wav;
        wav.rate = reader->sampleRate;
        wav.bits = static_cast<int> (reader->bitsPerSample);
        wav.floating = reader->usesFloatingPointData;
        wav.audio.setSize (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
        reader->read (&wav.audio, 0, static_cast<int> (reader->lengthInSamples), 0, true, true);
        return wav;
    }

    juce::File scratch (const char* name) { return zen::test::isolatedRoot().getChildFile (name); }
}

// Without a patch the initial patch plays, and it is polyphonic.
TEST (ZenRender, ChordSoundsItsThreeKeys)
{
    ASSERT_TRUE (tool.existsAsFile()) << "zen-render is built with the tests";
    const auto out = scratch ("chord.wav");
    const auto run = runTool ({ "--notes", "60,64,67", "-o", out.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto wav = readWav (out);
    EXPECT_EQ (wav.rate, 48000.0);
    EXPECT_EQ (wav.bits, 32);
    EXPECT_TRUE (wav.floating);
    ASSERT_EQ (wav.audio.getNumChannels(), 2);
    ASSERT_EQ (wav.audio.getNumSamples(), 3 * 48000);

    const auto peaks = zen::test::strongestPeaks (wav.audio.getReadPointer (0, 12000), 3 * 48000 - 12000, 48000.0, 500.0, 3);
    ASSERT_EQ (peaks.size(), 3u);
    const double expected[3] = { 261.6, 329.6, 392.0 };
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR (peaks[(size_t) i], expected[i], 0.01 * expected[i]) << i;
}

TEST (ZenRender, MidiFileMonoAndLength)
{
    // A4 from 0.1 s to 0.6 s; the file ends with the note-off.
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 96.0);   // 480 ticks a quarter at 120 BPM: 960 a second
    track.addEvent (juce::MidiMessage::noteOff (1, 69), 576.0);
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);
    midi.addTrack (track);
    const auto midiFile = scratch ("a4.mid");
    {
        juce::FileOutputStream stream (midiFile);
        stream.setPosition (0);
        stream.truncate();
        ASSERT_TRUE (midi.writeTo (stream));
    }

    const auto out = scratch ("a4.wav");
    const auto run = runTool ({ "--midi", midiFile.getFullPathName(), "--rate", "44100", "--block", "100", "--mono",
                                "-o", out.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto wav = readWav (out);
    ASSERT_EQ (wav.audio.getNumChannels(), 1);
    EXPECT_EQ (wav.audio.getNumSamples(), static_cast<int> (std::lround ((0.6 + 2.0) * 44100)));

    const auto peaks = zen::test::strongestPeaks (wav.audio.getReadPointer (0, 6000), 20000, 44100.0, 1000.0, 1);
    ASSERT_EQ (peaks.size(), 1u);
    EXPECT_NEAR (peaks[0], 440.0, 4.4);

    const auto timed = scratch ("timed.wav");
    ASSERT_EQ (runTool ({ "--midi", midiFile.getFullPathName(), "--seconds", "1.25", "-o", timed.getFullPathName() }).exitCode, 0);
    EXPECT_EQ (readWav (timed).audio.getNumSamples(), 60000);
}

TEST (ZenRender, PatchFileSetsTheSound)
{
    const auto quiet = scratch ("quiet.xml");
    ASSERT_TRUE (quiet.replaceWithText (
        "<patch><metadata name=\"Quiet\"/><parameter_data>"
        "<PARAM id=\"FilterDrive\" value=\"50.0\"/><PARAM id=\"AmpSustain\" value=\"100.0\"/>"
        "<PARAM id=\"FilterFreq\" value=\"16000.0\"/><PARAM id=\"Volume\" value=\"-30.0\"/>"
        "</parameter_data></patch>"));
    const auto loud = scratch ("loud.wav"), soft = scratch ("soft.wav");
    ASSERT_EQ (runTool ({ "--notes", "60", "--seconds", "1", "-o", loud.getFullPathName() }).exitCode, 0);
    ASSERT_EQ (runTool ({ "--notes", "60", "--seconds", "1", "--patch", quiet.getFullPathName(), "-o", soft.getFullPathName() }).exitCode, 0);

    const float loudPeak = readWav (loud).audio.getMagnitude (0, 0, 48000);
    const float softPeak = readWav (soft).audio.getMagnitude (0, 0, 48000);
    EXPECT_GT (softPeak, 0.0f);
    EXPECT_LT (softPeak, loudPeak * 0.2f);   // -30 dB against the initial patch's -6 dB
}

TEST (ZenRender, BadCommandLinesFailWithOneLine)
{
    const auto out = scratch ("never.wav").getFullPathName();
    const juce::StringArray cases[] = {
        { "--bogus", "-o", out },
        { "--notes", "60,200", "-o", out },
        { "--notes", "60" },
        { "--velocity", "0", "-o", out },
        { "--seconds", "-1", "-o", out },
        { "--midi", scratch ("missing.mid").getFullPathName(), "-o", out },
        { "--patch", scratch ("missing.xml").getFullPathName(), "-o", out },
        { "--midi", scratch ("x.mid").getFullPathName(), "--notes", "60", "-o", out },
        { "--notes" },
    };
    for (const auto& args : cases)
    {
        const auto run = runTool (args);
        EXPECT_NE (run.exitCode, 0) << args.joinIntoString (" ");
        EXPECT_TRUE (run.output.startsWith ("zen-render: ")) << run.output;
        EXPECT_EQ (run.output.trimEnd().indexOfChar ('\n'), -1) << run.output;
    }
    EXPECT_FALSE (juce::File (out).exists());

    const auto notAPatch = scratch ("not-a-patch.xml");
    ASSERT_TRUE (notAPatch.replaceWithText ("<settings/>"));
    const auto run = runTool ({ "--patch", notAPatch.getFullPathName(), "-o", out });
    EXPECT_NE (run.exitCode, 0);
    EXPECT_TRUE (run.output.startsWith ("zen-render: not a patch file")) << run.output;
}
