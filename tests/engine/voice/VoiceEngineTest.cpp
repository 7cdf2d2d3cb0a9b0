/*
 * Plays the voice engine through a test rig and checks its pitch, sub-block bookkeeping,
 * independence from the block size, signal bounds and freedom from allocation. Two measuring
 * helpers find the strongest frequency in a rendered signal, while renderPhrase and RandomPlayer
 * drive a rig with a fixed phrase and with seeded random events. Events go to the rig before the
 * render call of their block; the tests then read the output and the engine's own state. Random15
 * is seeded through a static call, so its state outlives a rig, and tests that seed it do so
 * before building one.
 */
#include "tests/support/TestEnvironment.h"
#include "testkit/VoiceEngineRig.h"
#include "model/Numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using tessel::test::VoiceEngineRig;

namespace
{
    // Magnitude of the signal's component at frequency f (engine rate r).
    double magnitudeAt (const std::vector<float>& x, double r, double f)
    {
        // Correlates with a cosine and a sine, so the phase of the signal does not matter. The sum
        // is not divided by the length: results compare only between frequencies of the same x.
        double re = 0.0, im = 0.0;
        const double w = 2.0 * 3.14159265358979323846 * f / r;
        for (size_t i = 0; i < x.size(); ++i)
        {
            re += x[i] * std::cos (w * static_cast<double> (i));
            im += x[i] * std::sin (w * static_cast<double> (i));
        }
        return std::sqrt (re * re + im * im);
    }

    // The strongest frequency between lo and hi, in steps of step Hz.
    double strongestFrequency (const std::vector<float>& x, double r, double lo, double hi, double step)
    {
        // Magnitudes are never negative, so starting at -1 lets the first probe win. Later ones
        // must be strictly greater: a tie keeps the lower frequency, and silence answers lo.
        double best = lo, bestMagnitude = -1.0;
        for (double f = lo; f <= hi; f += step)
        {
            const double m = magnitudeAt (x, r, f);
            if (m > bestMagnitude)
                best = f, bestMagnitude = m;
        }
        return best;
    }

    // The slot must already hold a voice, because items[0] is read without looking at the count.
    int firstVoiceOf (const Voice& voice, int slot)
    {
        return voice.getNoteControl (slot).voiceList().items[0]->getIndex();
    }
}

TEST (VoiceEngine, Key69WithoutModulationPlays440Hz)
{
    VoiceEngineRig rig;
    rig.set ("Osc1Waveform", 0);   // a plain waveform of the mip-map path
    rig.render (256);
    rig.noteOn (69, 100);
    rig.render (256);

    const int slot = 0;
    const int v = firstVoiceOf (*rig.voice, slot);
    EXPECT_EQ (rig.voice->getNoteControl (slot).key, 69);
    // Pitch is in semitones with 16 fractional bits and lies 120 above the key number: 69 + 120 =
    // 189.
    EXPECT_EQ (rig.voice->getWiring (v).pitch1[0], 189 * 65536);

    rig.renderChannel (0.2, 256);   // past the attack
    const auto x = rig.renderChannel (0.5, 256);
    double energy = 0.0;
    for (float s : x)
        energy += s * s;
    // Silence would make the search below answer 400 Hz, so a missing signal is reported here as
    // what it is.
    ASSERT_GT (energy, 1e-3);
    // The probes lie 0.5 Hz apart and 440 is one of them; the tolerance leaves two steps on either
    // side.
    EXPECT_NEAR (strongestFrequency (x, 96000.0, 400.0, 480.0, 0.5), 440.0, 1.0);
}


// A sub-block covers 32 samples and the carry counts two units for each, 64 in all. The first
// one-sample block renders a sub-block and uses 2, leaving 62; the next 31 live off the carry,
// from 60 down to 0; the one after that has to render again.
TEST (VoiceEngine, OneSampleBlocksRenderOneSubBlockAndCarryTheRest)
{
    VoiceEngineRig rig;
    rig.render (32);
    EXPECT_EQ (rig.voice->getSubBlockCount(), 1);
    EXPECT_EQ (rig.voice->getCarry(), 0);

    rig.render (1);
    EXPECT_EQ (rig.voice->getSubBlockCount(), 1);
    EXPECT_EQ (rig.voice->getCarry(), 62);
    for (int i = 0; i < 31; ++i)
    {
        rig.render (1);
        EXPECT_EQ (rig.voice->getSubBlockCount(), 0);
        EXPECT_EQ (rig.voice->getCarry(), 60 - 2 * i);
    }
    rig.render (1);
    EXPECT_EQ (rig.voice->getSubBlockCount(), 1);
    EXPECT_EQ (rig.voice->getCarry(), 62);
}

namespace
{
    // A short phrase rendered in blocks of n: notes start and stop at multiples of 512
    // samples, after four seconds in which the mip-maps finish their builds.
    std::vector<float> renderPhrase (int n)
    {
        // Each call restarts the random sequence before the rig exists, so values drawn while it
        // is built repeat as well as those drawn while it plays.
        tessel::Random15::seed (1);
        VoiceEngineRig rig (48000.0f, n);
        rig.set ("Function", 3);          // Poly 8
        rig.set ("UnisonMode", 3);        // three voices per note
        rig.set ("UnisonDetune", 20.0f);
        rig.set ("Osc1Waveform", 1);
        rig.set ("Osc2Waveform", 3);
        rig.set ("OscMix", 50);
        rig.set ("NoiseMix", 20);
        rig.set ("LFOtoPitch", 3.0f);
        rig.set ("EnvToFilter", 60.0f);

        auto renderSamples = [&] (int samples, std::vector<float>* keep)
        {
            // Whole blocks are rendered, so samples has to be a multiple of n or the phrase runs
            // long. The lengths used here, 192000, 4096 and 8192, are multiples of 512 and so fit
            // each tested size.
            for (int done = 0; done < samples; done += n)
            {
                const float* out = rig.render (n);
                if (keep != nullptr)
                    keep->insert (keep->end(), out, out + 4 * n);
            }
        };

        renderSamples (4 * 48000, nullptr);
        // A build still running could finish at a different sample for each block size and change
        // the sound. EXPECT is used because ASSERT cannot return from a function that has a
        // result.
        EXPECT_FALSE (rig.voice->getOscillators().getMipMap().isBuilding());
        std::vector<float> kept;
        rig.noteOn (60, 100);
        rig.noteOn (67, 80);
        renderSamples (4096, &kept);
        rig.set ("FilterFreq", 3000.0f);
        rig.noteOn (71, 127);
        renderSamples (4096, &kept);
        rig.noteOff (60);
        rig.noteOff (67);
        renderSamples (8192, &kept);
        return kept;
    }
}

TEST (VoiceEngine, OutputDoesNotDependOnTheBlockSize)
{
    const auto reference = renderPhrase (32);
    double energy = 0.0;
    for (float x : reference)
        energy += x * x;
    // Two silent renderings would also be equal, so the reference must be audible before the
    // comparison means anything.
    ASSERT_GT (energy, 1.0);

    for (int n : { 64, 128, 256, 512 })
    {
        const auto other = renderPhrase (n);
        ASSERT_EQ (other.size(), reference.size()) << n;
        size_t firstDifference = 0;
        // Compares for exact equality, without tolerance. Stopping at the first mismatch lets the
        // failure message show where the two renderings part.
        while (firstDifference < reference.size() && other[firstDifference] == reference[firstDifference])
            ++firstDifference;
        EXPECT_EQ (firstDifference, reference.size()) << "block " << n;
    }
}

namespace
{
    // Seeded random playing and knob moves over the instrument's routed parameters.
    struct RandomPlayer
    {
        explicit RandomPlayer (VoiceEngineRig& r, unsigned seed) : rig (r), generator (seed)
        {
            // Room for eight keys, of which at most six are used, keeps push_back in playBlock
            // from allocating; ProcessDoesNotAllocate counts on that.
            held.reserve (8);
            for (auto* p : rig.host.getParameters())
                if (auto* z = dynamic_cast<ZentrovaParameter*> (p))
                    if (VoiceEngineRig::toParameters (z->getIndex()) || VoiceEngineRig::toAmplifier (z->getIndex())
                        || VoiceEngineRig::toKeyboard (z->getIndex()))
                        parameters.push_back (z);
        }

        // n must be above zero. The standard fixes the output of mt19937, and a plain remainder
        // keeps the derived numbers the same with any standard library, which its distributions
        // would not promise.
        int below (int n) { return static_cast<int> (generator() % static_cast<unsigned> (n)); }

        void playBlock (int n)
        {
            const int events = below (4);
            for (int e = 0; e < events; ++e)
            {
                // Each event draws its own offset from 0 to n - 1, so events of one block may be
                // posted out of time order.
                const int t = below (n);
                switch (below (8))
                {
                    case 0: case 1:
                        if (held.size() < 6)
                        {
                            // Keys run from 24 to 103 and may repeat while held. Velocity starts
                            // at 1, since MIDI reads a note-on with velocity 0 as a note-off.
                            held.push_back (24 + below (80));
                            rig.noteOn (held.back(), 1 + below (127), t);
                        }
                        break;
                    case 2: case 3:
                        // With no key held, below (0) would divide by zero.
                        if (! held.empty())
                        {
                            const auto k = held.begin() + below (static_cast<int> (held.size()));
                            // The key is read through k before erase makes the iterator invalid.
                            rig.noteOff (*k, t);
                            held.erase (k);
                        }
                        break;
                    case 4: rig.post (tessel::EventCode::ModWheel, below (128), t); break;
                    case 5: rig.post (tessel::EventCode::channelPressure (0), below (128), t); break;
                    // Bends from -8192 to 8191 are sent as 16-bit two's complement: -1 becomes
                    // 0xFFFF and -8192 becomes 0xE000.
                    case 6: rig.post (tessel::ParamIndex::PitchBend, (below (16384) - 8192) & 0xFFFF, t); break;
                    default:
                    {
                        auto* p = parameters[static_cast<size_t> (below (static_cast<int> (parameters.size())))];
                        p->setValue (static_cast<float> (below (1001)) / 1000.0f);
                        // The engine value is read after setValue, so the posted event carries the
                        // new setting.
                        rig.post (p->getIndex(), p->getEngineValue(), t);
                        break;
                    }
                }
            }
            rig.render (n);
        }

        // Held by reference, as the parameters are by pointer into its host: the rig must outlive
        // the player.
        VoiceEngineRig& rig;
        std::mt19937 generator;
        std::vector<ZentrovaParameter*> parameters;
        std::vector<int> held;   // at most six keys down, as two hands play
    };
}

// Each voice's contribution stays within +-8: a filter or envelope that runs away goes far
// beyond that. The sum of many loud voices legitimately passes 8 (tens of voices ringing
// through resonant filters reach 30 and more), so the bound on the sum is 8 per voice
// sounding in the block.
TEST (VoiceEngine, RandomPlayingStaysFiniteAndBounded)
{
    tessel::Random15::seed (1);
    VoiceEngineRig rig;
    RandomPlayer player (rig, 20261214);
    constexpr int n = 256;
    long bad = 0, beyond = 0, blocksWithSound = 0;
    float voicePeak = 0.0f;
    for (long done = 0; done < 60L * 48000; done += n)
    {
        player.playBlock (n);
        int sounding = 0;
        for (int v = 0; v < 128; ++v)
        {
            if (! rig.voice->getActive().test (v))
                continue;
            ++sounding;
            const float* filtered = rig.voice->getWiring (v).filterOutput;
            for (int i = 0; i < 2 * n; ++i)
                voicePeak = std::max (voicePeak, std::abs (filtered[i]));
        }
        blocksWithSound += sounding > 0 ? 1 : 0;
        // Three sounding voices allow 24; a block without voices keeps the bound at 8 rather than
        // 0.
        const float bound = 8.0f * static_cast<float> (std::max (1, sounding));
        for (int i = 0; i < 4 * n; ++i)
        {
            const float x = rig.output[(size_t) i];
            // Tested before the bound because a NaN compares false with everything and would
            // otherwise be counted nowhere.
            if (! std::isfinite (x))
                ++bad;
            else if (std::abs (x) > bound)
                ++beyond;
        }
    }
    EXPECT_EQ (bad, 0);
    EXPECT_EQ (beyond, 0);
    EXPECT_LE (voicePeak, 8.0f);
    // Of the 11250 blocks more than 1000 must sound, or the limits above would have been checked
    // on near silence.
    EXPECT_GT (blocksWithSound, 1000);
}

TEST (VoiceEngine, ProcessDoesNotAllocate)
{
    VoiceEngineRig rig;
    RandomPlayer player (rig, 7);
    // The warm-up runs before the counter exists, so storage that grows during the first blocks is
    // not held against the engine.
    for (int i = 0; i < 200; ++i)
        player.playBlock (256);

    tessel::test::AllocationCounter counter;
    // 37 and 256 share no factor, so each size from 1 to 256 comes up once in 256 rounds: 1, 38,
    // 75 and so on.
    for (int i = 0; i < 2000; ++i)
        player.playBlock (1 + (i * 37) % 256);
    EXPECT_EQ (counter.count(), 0);
}
