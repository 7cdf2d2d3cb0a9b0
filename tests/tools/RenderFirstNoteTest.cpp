// zen-render plays its first block through the whole effects chain: a note at time 0
// keeps its reverb and its echo, as the same note does half a second later.

#include "tests/support/Programs.h"
#include "tests/support/TestEnvironment.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace
{
constexpr double rate = 48000.0;

// The initial patch with a long reverb and a fed-back echo.
juce::File writeWetPatch (const juce::File& folder)
{
    auto xml = juce::parseXML (juce::File (ZEN_SOURCE_DIR).getChildFile ("resources/Init.xml"));
    const std::pair<const char*, const char*> values[] = {
        { "AmpRelease", "5" }, { "DelayFeedbackLeft", "45" }, { "DelayFeedbackRight", "45" },
        { "DelayLengthLeft", "230" }, { "DelayLengthRight", "310" },
        { "ReverbMix", "0.5" }, { "ReverbDecay", "0.85" }, { "ReverbSize", "1.2" },
    };
    for (const auto& [id, value] : values)
        xml->getChildByName ("parameter_data")->getChildByAttribute ("id", id)->setAttribute ("value", value);

    const auto file = folder.getChildFile ("Wet.xml");
    xml->writeTo (file);
    return file;
}

juce::File writeNoteAt (const juce::File& folder, double seconds)
{
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), seconds * 960.0);
    track.addEvent (juce::MidiMessage::noteOff (1, 60), (seconds + 0.05) * 960.0);
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);   // at the default 120 BPM: 960 ticks a second
    midi.addTrack (track);

    const auto file = folder.getChildFile ("later.mid");
    juce::FileOutputStream out (file);
    midi.writeTo (out);
    return file;
}

// Signal energy of both channels over [from, to) seconds of a rendered file.
double energy (const juce::File& wav, double from, double to)
{
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (wav.createInputStream().release(), true));
    if (reader == nullptr)
        return -1.0;
    const auto start = static_cast<int> (from * rate);
    juce::AudioBuffer<float> audio (2, static_cast<int> (to * rate) - start);
    reader->read (&audio, 0, audio.getNumSamples(), start, true, true);

    double sum = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            sum += static_cast<double> (audio.getSample (c, i)) * audio.getSample (c, i);
    return sum;
}
}

TEST (RenderFirstNote, ANoteAtTimeZeroKeepsItsReverbAndEcho)
{
    const auto folder = tessel::test::isolatedRoot().getChildFile ("render-first-note");
    ASSERT_TRUE (folder.createDirectory());
    const auto program = juce::File (ZEN_BINARY_DIR).getChildFile ("tools/zen-render/zen-render");
    const auto patch = writeWetPatch (folder).getFullPathName();

    const auto first = folder.getChildFile ("first.wav");
    ASSERT_EQ (tessel::test::runProgram (program, { "--patch", patch, "--notes", "60", "--hold", "0.05",
                                                    "--seconds", "2", "-o", first.getFullPathName() }).exitCode, 0);
    const auto later = folder.getChildFile ("later.wav");
    ASSERT_EQ (tessel::test::runProgram (program, { "--patch", patch, "--midi", writeNoteAt (folder, 0.5).getFullPathName(),
                                                    "--seconds", "2.5", "-o", later.getFullPathName() }).exitCode, 0);

    // From after the note's release through its reverb and its echoes.
    const double expected = energy (later, 0.6, 2.0);
    ASSERT_GT (expected, 0.0);
    EXPECT_NEAR (energy (first, 0.1, 1.5) / expected, 1.0, 0.02);
}
