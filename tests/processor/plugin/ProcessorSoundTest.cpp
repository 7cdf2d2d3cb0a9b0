// The processor as a host plays it: the voice engine, the effects and the block road
// together, from the initial patch.

#include "tests/processor/plugin/ProcessorTestSupport.h"
#include "patches/patchfile/PatchFile.h"
#include "model/Numbers.h"
#include "tests/support/FactoryData.h"
#include "tests/support/Frequency.h"
#include "tests/support/Spectrum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using tessel::test::createProcessor;
using tessel::test::setPlainValue;

namespace
{
    // A processor in a fresh home with the initial patch loaded, prepared for blocks of n.
    std::unique_ptr<Zentrova3AudioProcessor> initialPatchProcessor (int n, double rate = 48000.0)
    {
        tessel::test::isolateHome();
        auto processor = createProcessor();
        processor->patchManager.applyPatch (processor->parameters.initPatch.createCopy());
        processor->prepareToPlay (rate, n);
        return processor;
    }

    // Renders `blocks` blocks of n into a stereo recording; the first block gets the MIDI.
    void render (Zentrova3AudioProcessor& processor, int n, int blocks, juce::MidiBuffer first,
                 std::vector<float>* left = nullptr, std::vector<float>* right = nullptr)
    {
        juce::AudioBuffer<float> buffer (2, n);
        for (int b = 0; b < blocks; ++b)
        {
            buffer.clear();
            juce::MidiBuffer midi;
            if (b == 0)
                midi = first;
            processor.processBlock (buffer, midi);
            if (left != nullptr)
                left->insert (left->end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
            if (right != nullptr)
                right->insert (right->end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + n);
        }
    }

    juce::MidiBuffer noteOn (int key)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 0);
        return midi;
    }

    // Sets a parameter from the text a musician types, in its own units.
    void typeValue (Zentrova3AudioProcessor& processor, const char* identifier, const char* text)
    {
        auto* parameter = processor.parameters.getParameter (identifier);
        parameter->setValueNotifyingHost (parameter->getValueForText (text));
    }

    // One held key 60 from a quiet start (the knobs' smoothing after the load done), the
    // left channel for the given seconds at 48 kHz.
    std::vector<float> playHeldNote (Zentrova3AudioProcessor& processor, double seconds)
    {
        constexpr int n = 256;
        render (processor, n, 48000 / n, {});
        std::vector<float> left;
        render (processor, n, static_cast<int> (seconds * 48000.0 / n) + 1, noteOn (60), &left);
        return left;
    }

    // The peak level between two times, in seconds from the note.
    float peak (const std::vector<float>& samples, double from, double to)
    {
        float p = 0.0f;
        for (auto i = static_cast<size_t> (from * 48000.0); i < static_cast<size_t> (to * 48000.0) && i < samples.size(); ++i)
            p = std::max (p, std::abs (samples[i]));
        return p;
    }
}

TEST (ProcessorSound, Key69Plays440Hz)
{
    auto processor = initialPatchProcessor (256);
    std::vector<float> left;
    render (*processor, 256, 4, noteOn (69));   // past the attack
    render (*processor, 256, 128, {}, &left);

    const auto peaks = tessel::test::strongestPeaks (left.data(), static_cast<int> (left.size()), 48000.0, 2000.0, 1);
    ASSERT_EQ (peaks.size(), 1u);
    EXPECT_NEAR (peaks[0], 440.0, 0.5);
    EXPECT_GT (*std::max_element (left.begin(), left.end()), 0.01f);
}

// Tuning, measured through the whole instrument from the initial patch (a triangle, the
// effects off, the wheel at rest): each key in turn, held for a steady stretch and let go.
// Returns the frequency of each key from `first` to `last`.
namespace
{
std::vector<double> playedFrequencies (double rate, int first, int last, float oscMix = 0.0f)
{
    constexpr int n = 256;
    auto processor = initialPatchProcessor (n, rate);
    for (const char* effect : { "ChorusState", "DelayState", "ReverbState" })
        setPlainValue (*processor, effect, 0.0f);
    setPlainValue (*processor, "OscMix", oscMix);
    const auto blocks = [rate] (double seconds) { return static_cast<int> (seconds * rate / n); };

    std::vector<double> frequencies;
    render (*processor, n, blocks (0.1), {});
    for (int key = first; key <= last; ++key)
    {
        std::vector<float> left;
        render (*processor, n, blocks (0.05), noteOn (key));
        render (*processor, n, blocks (0.4), {}, &left);
        juce::MidiBuffer off;
        off.addEvent (juce::MidiMessage::noteOff (1, key), 0);
        render (*processor, n, blocks (0.5), off);
        frequencies.push_back (tessel::test::zeroCrossingFrequency (left.data(), static_cast<int> (left.size()), rate));
    }
    return frequencies;
}
}

// A4 is 440 Hz at every rate and the keys around it are equal-tempered, with nothing
// between the wheel at rest and the oscillators. The oscillators advance a whole number of
// 2^-24 cycles per engine sample (twice the host rate), so a low key at a high rate can be
// off by up to one such step: 0.05 cents or that step, whichever is larger (0.18 cents for
// key 45 at 96 kHz, below 0.05 from key 69 up at every rate).
TEST (ProcessorSound, KeysAreEqualTemperedAroundA440AtEveryRate)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        const auto frequencies = playedFrequencies (rate, 45, 93);
        for (int key = 45; key <= 93; ++key)
        {
            const double expected = 440.0 * std::pow (2.0, (key - 69) / 12.0);
            const double increment = expected / (2.0 * rate) * 16777216.0;
            const double tolerance = std::max (0.05, tessel::test::centsBetween (increment + 1.0, increment));
            EXPECT_NEAR (tessel::test::centsBetween (frequencies[(size_t) key - 45], expected), 0.0, tolerance)
                << "key " << key << " at " << rate << " Hz: " << frequencies[(size_t) key - 45] << " Hz";
            if (key == 69)
            {
                EXPECT_NEAR (tessel::test::centsBetween (frequencies[(size_t) key - 45], 440.0), 0.0, 0.05) << rate;
            }
        }
    }
}

// Oscillator 2 alone at the initial settings (octave 0, detune 0, the stored transpose at
// its default) plays the key's pitch, as oscillator 1 does.
TEST (ProcessorSound, Oscillator2AtItsDefaultsPlaysTheKeysPitch)
{
    const auto frequencies = playedFrequencies (48000.0, 69, 69, 100.0f);
    EXPECT_NEAR (tessel::test::centsBetween (frequencies[0], 440.0), 0.0, 0.05) << frequencies[0] << " Hz";
}

// The wheel's ends bend A4 by exactly the bend range, whole tone or octave, up and down
// (the bend glides there over a few hundred samples first).
TEST (ProcessorSound, TheWheelsEndsBendByTheWholeRange)
{
    constexpr int n = 256;
    struct Case
    {
        int wheel, semitones;
    };
    for (const auto& c : { Case { 16383, 2 }, Case { 16383, 12 }, Case { 0, -2 }, Case { 0, -12 } })
    {
        auto processor = initialPatchProcessor (n);
        for (const char* effect : { "ChorusState", "DelayState", "ReverbState" })
            setPlainValue (*processor, effect, 0.0f);
        setPlainValue (*processor, c.semitones > 0 ? "BendRangeUp" : "BendRangeDown", static_cast<float> (std::abs (c.semitones)));
        render (*processor, n, 4, {});

        auto midi = noteOn (69);
        midi.addEvent (juce::MidiMessage::pitchWheel (1, c.wheel), 0);
        render (*processor, n, 30, midi);
        std::vector<float> left;
        render (*processor, n, 75, {}, &left);

        const double expected = 440.0 * std::pow (2.0, c.semitones / 12.0);
        const double played = tessel::test::zeroCrossingFrequency (left.data(), static_cast<int> (left.size()), 48000.0);
        EXPECT_NEAR (tessel::test::centsBetween (played, expected), 0.0, 0.05)
            << "wheel " << c.wheel << ", " << c.semitones << " semitones: " << played << " Hz";
    }
}

// A note 0, 4 or 8 ms after a patch change has cleared the reverb (at the end of the
// first block after it) gets the same reverb tail as without the change: the clear takes
// the new input from its first sample on.
TEST (ProcessorSound, ANoteRightAfterAPatchChangeGetsItsWholeReverbTail)
{
    constexpr int n = 64;
    const auto tailEnergy = [] (bool patchChange, int noteAt)
    {
        auto processor = initialPatchProcessor (n);
        auto patch = processor->parameters.initPatch.createCopy();
        auto values = patch.getChildWithName ("parameter_data");
        // A short blip into a long, full reverb.
        for (auto [id, value] : { std::pair { "ChorusState", 0.0 }, { "DelayState", 0.0 }, { "ReverbState", 1.0 },
                                  { "ReverbMix", 1.0 }, { "ReverbDecay", 0.8 }, { "ReverbSize", 1.0 },
                                  { "AmpDecay", 0.05 }, { "AmpSustain", 0.0 } })
            values.getChildWithProperty ("id", id).setProperty ("value", value, nullptr);
        processor->patchManager.applyPatch (patch.createCopy());
        render (*processor, n, 750, {});

        if (patchChange)
            processor->patchManager.applyPatch (patch.createCopy());
        render (*processor, n, 1 + noteAt / n, {});
        std::vector<float> left;
        render (*processor, n, 750, noteOn (69), &left);

        double energy = 0.0;
        for (size_t i = 14400; i < left.size(); ++i)   // from 0.3 s on, after the blip itself
            energy += static_cast<double> (left[i]) * left[i];
        return energy;
    };

    const double reference = tailEnergy (false, 0);
    ASSERT_GT (reference, 1.0e-3);
    for (int noteAt : { 0, 192, 384 })
        EXPECT_NEAR (tailEnergy (true, noteAt) / reference, 1.0, 0.02) << "note " << noteAt << " samples after the clear";
}

// A fresh instance plays its patch from the first block: the filter knobs start where the
// patch has them, not at 0 sweeping up, so a bounce that starts at once sounds as one that
// starts a second later.
TEST (ProcessorSound, AFreshInstanceStartsWithoutAFilterSweep)
{
    const auto play = [] (bool waitFirst)
    {
        auto processor = initialPatchProcessor (256);
        for (const char* effect : { "ChorusState", "DelayState", "ReverbState" })
            setPlainValue (*processor, effect, 0.0f);
        if (waitFirst)
            render (*processor, 256, 48000 / 256, {});
        std::vector<float> left;
        render (*processor, 256, 4800 / 256, noteOn (69), &left);
        return left;
    };
    const auto settled = play (true);
    const auto fresh = play (false);
    ASSERT_GT (peak (settled, 0.01, 0.1), 0.01f);
    EXPECT_NEAR (peak (fresh, 0.01, 0.1) / peak (settled, 0.01, 0.1), 1.0f, 0.05f);
}

// With the mip-maps built, the note at a block start every size shares and the effects off,
// the block size changes nothing.
TEST (ProcessorSound, OutputDoesNotDependOnTheBlockSize)
{
    std::vector<float> reference;
    for (int n : { 512, 256, 128, 64, 32 })
    {
        tessel::Random15::seed (1);
        auto processor = initialPatchProcessor (n);
        for (const char* effect : { "ChorusState", "DelayState", "ReverbState" })
            setPlainValue (*processor, effect, 0.0f);
        setPlainValue (*processor, "Osc1Waveform", 1.0f);

        render (*processor, n, 4 * 48000 / n, {});   // four seconds: every build done
        std::vector<float> left, right;
        render (*processor, n, 16384 / n, noteOn (57), &left, &right);
        left.insert (left.end(), right.begin(), right.end());

        if (reference.empty())
        {
            reference = left;
            ASSERT_GT (*std::max_element (reference.begin(), reference.end()), 0.01f);
            continue;
        }
        ASSERT_EQ (left.size(), reference.size());
        size_t same = 0;
        while (same < left.size() && left[same] == reference[same])
            ++same;
        EXPECT_EQ (same, reference.size()) << "block " << n;
    }
}

TEST (ProcessorSound, PlayingAllocatesNothing)
{
    auto processor = initialPatchProcessor (256);
    setPlainValue (*processor, "Function", 5.0f);     // Poly 16
    setPlainValue (*processor, "UnisonMode", 8.0f);   // eight voices a note
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    processor->processBlock (buffer, midi);

    for (int block = 0; block < 64; ++block)
    {
        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOn (1, 36 + (block * 7) % 60, (juce::uint8) 100), block % 256);
        if (block % 3 == 0)
            midi.addEvent (juce::MidiMessage::noteOff (1, 36 + (block * 5) % 60), 100);
        midi.addEvent (juce::MidiMessage::pitchWheel (1, 8192 + block * 50), 50);
        const tessel::test::AllocationCounter allocations;
        processor->processBlock (buffer, midi);
        EXPECT_EQ (allocations.count(), 0) << "block " << block;
    }
    EXPECT_GT (buffer.getMagnitude (0, 0, 256), 0.0f);
}

// The amplitude envelope's times reach the notes in seconds: the attack rises over its
// time, and a decay to a sustain of 0 is heard and falls over its time (the whole fall to
// the bottom of the ladder takes the decay time, a quarter of it costs about 10 dB).
TEST (ProcessorSound, AmplitudeEnvelopeTimesShapeTheNote)
{
    struct Window { double from, to; float lowest, highest; };   // peak over the window / reference
    struct Case { const char* attack; const char* decay; const char* sustain; Window reference; Window checks[2]; };
    const Case cases[] = {
        { "0.3", "0.001", "100", { 0.4, 0.5 }, { { 0.0, 0.05, 0.0f, 0.05f }, { 0.15, 0.2, 0.3f, 0.65f } } },
        { "0.001", "0.001", "100", { 0.4, 0.5 }, { { 0.01, 0.05, 0.9f, 1.1f }, { 0.15, 0.2, 0.9f, 1.1f } } },
        { "0.001", "0.9", "0", { 0.0, 0.05 }, { { 0.2, 0.25, 0.25f, 0.5f }, { 0.8, 1.0, 0.0f, 0.01f } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("attack ") + c.attack + ", decay " + c.decay + ", sustain " + c.sustain);
        auto processor = initialPatchProcessor (256);
        for (const char* effect : { "ChorusState", "DelayState", "ReverbState" })
            setPlainValue (*processor, effect, 0.0f);
        typeValue (*processor, "AmpAttack", c.attack);
        typeValue (*processor, "AmpDecay", c.decay);
        typeValue (*processor, "AmpSustain", c.sustain);

        const auto left = playHeldNote (*processor, 1.0);
        const float reference = peak (left, c.reference.from, c.reference.to);
        ASSERT_GT (reference, 0.01f);
        for (const auto& w : c.checks)
        {
            const float ratio = peak (left, w.from, w.to) / reference;
            EXPECT_GE (ratio, w.lowest) << w.from << " .. " << w.to << " s";
            EXPECT_LE (ratio, w.highest) << w.from << " .. " << w.to << " s";
        }
    }
}

// The shipped patches play the envelopes they were made with: the pluck (sustain 0, decay
// 0.9 s) is heard and dies away while the key is held; the pad (attack 0.9 s) swells.
TEST (ProcessorSound, FactoryPatchesPlayTheirEnvelopes)
{
    const auto play = [] (const char* name)
    {
        const auto xml = tessel::upb::readPatchXml (tessel::test::shippedFactoryPatchFolder().getChildFile (juce::String (name) + ".xml"));
        EXPECT_NE (xml, nullptr) << name;
        auto processor = initialPatchProcessor (256);
        if (xml != nullptr)
            processor->patchManager.applyPatch (juce::ValueTree::fromXml (*xml));
        return playHeldNote (*processor, 1.5);
    };

    const auto pluck = play ("Glass Pluck");
    EXPECT_GT (peak (pluck, 0.0, 0.1), 0.01f);
    EXPECT_LT (peak (pluck, 1.2, 1.5), 0.05f * peak (pluck, 0.0, 0.1));

    const auto pad = play ("Slow Strings");
    EXPECT_GT (peak (pad, 1.0, 1.5), 0.01f);
    EXPECT_LT (peak (pad, 0.0, 0.1), 0.1f * peak (pad, 1.0, 1.5));
}
