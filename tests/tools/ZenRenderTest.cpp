// zen-render, run as a program: what it writes and how it refuses a bad command line.

#include "model/settings/Settings.h"
#include "tests/support/Programs.h"
#include "tests/support/SpecialFiles.h"
#include "tests/support/Spectrum.h"
#include "tests/support/TestEnvironment.h"
#include "tests/tools/WatchedHome.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
    const juce::File tool (ZEN_BINARY_DIR "/tools/zen-render/zen-render");

    tessel::test::ProgramRun runTool (const juce::StringArray& arguments,
                                   int streams = juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr)
    {
        return tessel::test::runProgram (tool, arguments, streams);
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

    juce::File scratch (const char* name) { return tessel::test::isolatedRoot().getChildFile (name); }

    // A standard MIDI file of the given track chunks' bodies, written byte by byte so the
    // events keep exactly the order the test gives them.
    juce::File writeMidiFile (const char* name, int format, int division, const std::vector<std::vector<int>>& tracks)
    {
        juce::MemoryOutputStream out;
        out.write ("MThd", 4);
        out.writeIntBigEndian (6);
        out.writeShortBigEndian ((short) format);
        out.writeShortBigEndian ((short) tracks.size());
        out.writeShortBigEndian ((short) division);
        for (const auto& track : tracks)
        {
            out.write ("MTrk", 4);
            out.writeIntBigEndian ((int) track.size());
            for (int byte : track)
                out.writeByte ((char) byte);
        }
        const auto file = scratch (name);
        file.replaceWithData (out.getData(), out.getDataSize());
        return file;
    }

    float peakOf (const juce::AudioBuffer<float>& audio, int start, int length)
    {
        float peak = 0.0f;
        for (int c = 0; c < audio.getNumChannels(); ++c)
            peak = std::max (peak, audio.getMagnitude (c, start, length));
        return peak;
    }
}

// Without a patch the initial patch plays, and it is polyphonic.
TEST (ZenRender, ChordSoundsItsThreeKeys)
{
    ASSERT_TRUE (tool.existsAsFile()) << "zen-render is built with the tests";
    const auto out = scratch ("chord.wav");
    const auto run = runTool ({ "--notes", "60,64,67", "-o", out.getFullPathName() }, juce::ChildProcess::wantStdOut);
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_EQ (run.output, "zen-render: wrote " + out.getFullPathName() + " (3.00 s, 48000 Hz, stereo, 32-bit float)");

    const auto wav = readWav (out);
    EXPECT_EQ (wav.rate, 48000.0);
    EXPECT_EQ (wav.bits, 32);
    EXPECT_TRUE (wav.floating);
    ASSERT_EQ (wav.audio.getNumChannels(), 2);
    ASSERT_EQ (wav.audio.getNumSamples(), 3 * 48000);

    const auto peaks = tessel::test::strongestPeaks (wav.audio.getReadPointer (0, 12000), 3 * 48000 - 12000, 48000.0, 500.0, 3);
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

    const auto peaks = tessel::test::strongestPeaks (wav.audio.getReadPointer (0, 6000), 20000, 44100.0, 1000.0, 1);
    ASSERT_EQ (peaks.size(), 1u);
    EXPECT_NEAR (peaks[0], 440.0, 4.4);

    const auto timed = scratch ("timed.wav");
    ASSERT_EQ (runTool ({ "--midi", midiFile.getFullPathName(), "--seconds", "1.25", "-o", timed.getFullPathName() }).exitCode, 0);
    EXPECT_EQ (readWav (timed).audio.getNumSamples(), 60000);
}

// A note that starts and ends on one tick is over at once: the off that the file puts
// after the on stays after it.
TEST (ZenRender, NoteStartedAndEndedOnOneTickStops)
{
    // 480 ticks a quarter at 120 BPM: A4 on and off at 0.1 s, the track ends at 1.1 s.
    const auto midi = writeMidiFile ("zero-length.mid", 0, 480,
                                     { { 96, 0x90, 69, 100, 0, 0x80, 69, 0, 0x87, 0x40, 0xff, 0x2f, 0 } });
    const auto out = scratch ("zero-length.wav");
    const auto run = runTool ({ "--midi", midi.getFullPathName(), "--seconds", "2", "-o", out.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto wav = readWav (out);
    ASSERT_EQ (wav.audio.getNumSamples(), 96000);
    EXPECT_LT (peakOf (wav.audio, 48000, 48000), 1.0e-4f) << "the note still sounds a second later";
}

// Tempo changes in the first track time the notes of the others; running status and a
// chunk of an unknown kind are read as the format allows.
TEST (ZenRender, MidiFileTempoMapTimesTheNotes)
{
    // One second a quarter up to tick 480, then a quarter second: tick 720 is 1.125 s.
    const auto midi = writeMidiFile ("tempo.mid", 1, 480,
                                     { { 0, 0xff, 0x51, 3, 0x0f, 0x42, 0x40, 0x83, 0x60, 0xff, 0x51, 3, 0x03, 0xd0, 0x90, 0, 0xff, 0x2f, 0 },
                                       { 0x85, 0x50, 0x90, 60, 100, 0, 64, 100, 0x81, 0x70, 60, 0, 0, 64, 0, 0, 0xff, 0x2f, 0 } });
    const auto out = scratch ("tempo.wav");
    const auto run = runTool ({ "--midi", midi.getFullPathName(), "--mono", "-o", out.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto wav = readWav (out);
    EXPECT_EQ (wav.audio.getNumSamples(), 156000) << "the file's length (1.25 s) plus 2 s";

    int onset = 0;
    while (onset < wav.audio.getNumSamples() && std::abs (wav.audio.getSample (0, onset)) < 1.0e-4f)
        ++onset;
    EXPECT_NEAR (onset, 54000, 64);
    EXPECT_LT (peakOf (wav.audio, 72000, 84000), 1.0e-4f) << "both notes end at 1.25 s";
}

// The phrase the run script plays where no window can open, on the first factory patch:
// the file goes on until the patch's tail has died away.
TEST (ZenRender, DemoPhraseEndsAfterItsTail)
{
    const juce::File script (ZEN_SOURCE_DIR "/tools/zen-render/demo/render-demo");
    const auto out = scratch ("demo.wav");
    const auto run = tessel::test::runProgram (script, { tool.getFullPathName(), ZEN_SOURCE_DIR "/resources/patches",
                                                      out.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_EQ (run.output, "First Light");

    const auto wav = readWav (out);
    const int last50ms = (int) (0.05 * wav.rate);
    ASSERT_GT (wav.audio.getNumSamples(), 10 * last50ms);
    EXPECT_GT (peakOf (wav.audio, 0, wav.audio.getNumSamples()), 0.03f);
    EXPECT_LT (juce::Decibels::gainToDecibels (peakOf (wav.audio, wav.audio.getNumSamples() - last50ms, last50ms), -200.0f),
               -90.0f);
}

// --until-silent: the file ends once a short note's release has faded, and a note held
// to the end still ends within the longest tail.
TEST (ZenRender, UntilSilentEndsWhenTheSoundHasFaded)
{
    const auto out = scratch ("short.wav");
    const auto run = runTool ({ "--notes", "60", "--hold", "0.5", "--until-silent", "-o", out.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto wav = readWav (out);
    // The initial patch releases in 0.1 s; then 0.2 s of silence ends the file.
    EXPECT_GT (wav.audio.getNumSamples(), (int) (0.7 * 48000));
    EXPECT_LT (wav.audio.getNumSamples(), (int) (1.5 * 48000));
    EXPECT_GT (peakOf (wav.audio, 0, 24000), 0.01f);
    EXPECT_LT (peakOf (wav.audio, wav.audio.getNumSamples() - 9600, 9600), 1.0e-5f);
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

// A downloaded patch whose one value is 3 MB of references ("&amp;&amp;…") plays as any
// patch does: reading it costs what its bytes cost. (Every reference used to copy the
// whole value read so far: the tool did not finish within a minute.) The bound is many
// times the read's own time, so only a read that grows with the square of the references
// reaches it.
TEST (ZenRender, APatchWithMegabytesOfReferencesInOneValuePlays)
{
    const auto init = juce::File (ZEN_SOURCE_DIR).getChildFile ("resources/Init.xml").loadFileAsString();
    const auto patch = scratch ("references.xml");
    ASSERT_TRUE (patch.replaceWithText (init.replaceFirstOccurrenceOf (
        "<patch>", "<patch><x v=\"" + juce::String::repeatedString ("&amp;", 600000) + "\"/>")));
    const auto out = scratch ("references.wav");

    const auto run = tessel::test::runProgram (tool, { "--notes", "60", "--seconds", "0.5", "--patch", patch.getFullPathName(),
                                                       "-o", out.getFullPathName() },
                                               juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr, 30000);
    ASSERT_EQ (run.exitCode, 0) << (run.exitCode == -1 ? "still reading after 30 s\n" : "") << run.output;
    EXPECT_GT (readWav (out).audio.getMagnitude (0, 0, 24000), 0.01f);
}

TEST (ZenRender, HelpExplainsTheOptions)
{
    for (const char* help : { "--help", "-h" })
    {
        const auto run = runTool ({ "--notes", "60", help }, juce::ChildProcess::wantStdOut);
        EXPECT_EQ (run.exitCode, 0) << help;
        EXPECT_TRUE (run.output.startsWith ("usage: zen-render")) << run.output;
        for (const char* option : { "--midi", "--notes", "--velocity", "--hold", "--patch", "--seconds", "--until-silent", "--rate",
                                    "--block", "--mono", "-o OUT.wav" })
            EXPECT_TRUE (run.output.contains (option)) << option;
    }
}

// Each bad command line or unusable file: a line naming what is wrong, exit 2 for the
// command line (followed by the usage), 1 for a file (that line alone), and nothing written.
TEST (ZenRender, BadCommandLinesSayWhatIsWrong)
{
    const auto out = scratch ("never.wav").getFullPathName();
    const auto folder = scratch ("a-folder");
    ASSERT_TRUE (folder.createDirectory());
    const auto notAPatch = scratch ("not-a-patch.xml");
    ASSERT_TRUE (notAPatch.replaceWithText ("<settings/>"));
    const auto x = scratch ("x.mid").getFullPathName(), dir = folder.getFullPathName();
    const auto truncated = writeMidiFile ("truncated.mid", 0, 480, { { 0, 0x90, 60, 100, 0x81 } }).getFullPathName();
    const auto noStatus = writeMidiFile ("no-status.mid", 0, 480, { { 0, 60, 100, 0xff, 0x2f, 0 } }).getFullPathName();

    const struct
    {
        juce::StringArray arguments;
        int exitCode;
        const char* message;
    } cases[] = {
        { { "--bogus", "-o", out }, 2, "unknown option --bogus (zen-render --help lists the options)" },
        { { "--notes", "60,200", "-o", out }, 2, "--notes needs keys 0..127" },
        { { "--notes", "60" }, 2, "no output file" },
        { { "--velocity", "0", "-o", out }, 2, "--velocity needs a whole number" },
        { { "--seconds", "-1", "-o", out }, 2, "--seconds needs a length above 0" },
        { { "--notes" }, 2, "--notes needs a value" },
        { { "-o", out, "--seconds" }, 2, "--seconds needs a value" },
        { { "--midi", "-o", out }, 2, "--midi needs a value: a MIDI file" },
        { { "--patch", "--mono", "-o", out }, 2, "--patch needs a value: a patch file" },
        { { "--midi", x, "--notes", "60", "-o", out }, 2, "--midi and --notes exclude each other" },
        { { "--seconds", "4", "--until-silent", "-o", out }, 2, "--seconds and --until-silent exclude each other" },
        { { "--midi", truncated, "-o", out }, 1, "not a readable MIDI file" },
        { { "--midi", noStatus, "-o", out }, 1, "not a readable MIDI file" },
        { { "--midi", scratch ("missing.mid").getFullPathName(), "-o", out }, 1, "no such MIDI file" },
        { { "--midi", dir, "-o", out }, 1, "--midi names a folder, not a MIDI file" },
        { { "--patch", scratch ("missing.xml").getFullPathName(), "-o", out }, 1, "no such patch file" },
        { { "--patch", dir, "-o", out }, 1, "--patch names a folder, not a patch file" },
        { { "--patch", notAPatch.getFullPathName(), "-o", out }, 1, "not a patch file" },
        { { "-o", dir }, 1, "-o names a folder, not a file" },
        { { "-o", scratch ("no-such-folder/out.wav").getFullPathName() }, 1, "the folder of " },
    };
    for (const auto& c : cases)
    {
        const auto run = runTool (c.arguments);
        const auto line = c.arguments.joinIntoString (" ");
        EXPECT_EQ (run.exitCode, c.exitCode) << line;
        EXPECT_TRUE (run.output.startsWith (juce::String ("zen-render: ") + c.message)) << line << "\n" << run.output;
        const auto rest = run.output.fromFirstOccurrenceOf ("\n", false, false);
        if (c.exitCode == 2)
            EXPECT_TRUE (rest.startsWith ("usage: zen-render")) << run.output;
        else
            EXPECT_EQ (rest, "") << run.output;
    }
    EXPECT_FALSE (juce::File (out).exists());
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

// A FIFO or an endless device given as the patch used to block the tool or grow it
// without bound; each is refused at once. A FIFO in place of the user's settings is
// passed over.
TEST (ZenRender, FifosAndDevicesAreRefusedAtOnce)
{
    tessel::test::isolateHome();
    const juce::File settings (tessel::settings::getUserSettingsFile());
    ASSERT_TRUE (settings.getParentDirectory().createDirectory());
    ASSERT_TRUE (tessel::test::makeFifo (settings));

    const auto folder = scratch ("special-patches");
    ASSERT_TRUE (folder.createDirectory());
    const auto fifo = folder.getChildFile ("x.xml");
    ASSERT_TRUE (tessel::test::makeFifo (fifo));
    const auto link = folder.getChildFile ("urandom.xml");
    ASSERT_TRUE (juce::File ("/dev/urandom").createSymbolicLink (link, true));
    const auto out = scratch ("special.wav");

    const tessel::test::FifoWatchdog watchdog ({ fifo, settings }, std::chrono::seconds (20));
    for (const auto& patch : { fifo, juce::File ("/dev/zero"), link })
    {
        const auto run = runTool ({ "--patch", patch.getFullPathName(), "-o", out.getFullPathName() });
        EXPECT_EQ (run.exitCode, 1) << run.output;
        EXPECT_EQ (run.output, "zen-render: not a patch file: " + patch.getFullPathName() + " (not a regular file)");
    }
    EXPECT_FALSE (out.exists());

    const auto run = runTool ({ "--notes", "60", "--seconds", "0.1", "-o", out.getFullPathName() });
    EXPECT_EQ (run.exitCode, 0) << run.output;
    EXPECT_FALSE (watchdog.hadToFreeAReader()) << "the tool waited on a FIFO";
    settings.deleteFile();
}

// A FIFO or an endless device given as the MIDI file is refused at once, unread.
TEST (ZenRender, MidiFilesThatAreNoRegularFilesAreRefusedAtOnce)
{
    const auto folder = scratch ("special-midi");
    ASSERT_TRUE (folder.createDirectory());
    const auto fifo = folder.getChildFile ("x.mid");
    ASSERT_TRUE (tessel::test::makeFifo (fifo));
    const auto out = scratch ("special-midi.wav");

    const tessel::test::FifoWatchdog watchdog ({ fifo }, std::chrono::seconds (20));
    for (const auto& midi : { fifo, juce::File ("/dev/zero") })
    {
        const auto run = runTool ({ "--midi", midi.getFullPathName(), "-o", out.getFullPathName() });
        EXPECT_EQ (run.exitCode, 1) << run.output;
        EXPECT_EQ (run.output, "zen-render: not a readable MIDI file: " + midi.getFullPathName() + " (not a regular file)");
    }
    EXPECT_FALSE (out.exists());
    EXPECT_FALSE (watchdog.hadToFreeAReader()) << "the tool waited on a FIFO";
}

// Rendering reads the user's home but never writes into it, and its own temporary folder
// is gone when it ends.
TEST (ZenRender, LeavesTheHomeAsItWas)
{
    const tessel::test::WatchedHome home;
    const auto out = home.root.getChildFile ("out.wav");
    const auto before = home.filesBelow();

    const auto run = home.withTemporaryFolder ([&]
    {
        return runTool ({ "--notes", "60", "--seconds", "0.25", "-o", out.getFullPathName() });
    });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    auto after = home.filesBelow();
    after.removeString ("out.wav");
    EXPECT_EQ (after, before);
    EXPECT_TRUE (home.settingsAsTheUserLeftThem());
}
