/*
 * Plays patches with short test phrases and turns the sound into numbers that can be compared.
 * auditionPatches builds the players on the calling thread and gives each a worker thread, which
 * chooses a phrase by the patch's category, renders it and passes the audio to measure. With a
 * TailCheck the same player then goes on rendering silence, so that followTail can time the decay.
 * Each result is stored at its patch's index, whatever order the workers finish in.
 * fingerprintDistance compares two finished measurements.
 */
#include "tools/zen-render/PatchAudition.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tessel::render
{
namespace
{
    // Appends the release right after the press, so overlapping notes leave the list out of time
    // order until auditionPhrase sorts it.
    void note (Phrase& phrase, int key, double on, double off, int velocity = 100)
    {
        phrase.messages.push_back ({ on, juce::MidiMessage::noteOn (1, key, static_cast<juce::uint8> (velocity)) });
        phrase.messages.push_back ({ off, juce::MidiMessage::noteOff (1, key) });
    }

    // A biquad in direct form I with coefficients normalised by a0.
    struct Biquad
    {
        double b0, b1, b2, a1, a2;
        // The zeros mean a start from silence. This history belongs to one signal, so every
        // channel needs filters of its own.
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

        double process (double x) noexcept
        {
            const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            // Oldest first: x2 and y2 must take the previous values before x1 and y1 are
            // overwritten.
            x2 = x1; x1 = x; y2 = y1; y1 = y;
            return y;
        }
    };

    // The loudness weighting at 48 kHz: a +4 dB shelf above about 1.5 kHz and a low cut
    // near 38 Hz.
    std::vector<double> weighted (const float* x, int n)
    {
        // The coefficients hold for 48 kHz, the value of auditionRate, so a change of that rate
        // needs new ones. The low cut's first three add up to 1 - 2 + 1 = 0, which removes a
        // constant offset.
        Biquad shelf { 1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585 };
        Biquad lowCut { 1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621 };
        std::vector<double> y ((size_t) n);
        for (int i = 0; i < n; ++i)
            y[(size_t) i] = lowCut.process (shelf.process (x[i]));
        return y;
    }

    // Takes a power, hence 10 and not 20 times the logarithm. The floor turns silence into -200 dB
    // instead of minus infinity.
    float decibels (double power) { return static_cast<float> (10.0 * std::log10 (std::max (power, 1e-20))); }
}

// The phrase runs on past its last release, so the start of the decay is measured with it: the
// bass line's last key goes up at 1.45 s and the phrase ends at 1.8 s. Messages are returned in
// time order, which render and audition both rely on.
Phrase auditionPhrase (const juce::String& category)
{
    // Short phrases, so a whole bank plays in moments; the bass phrase sits an octave
    // above the basses' own octave switch, where their fundamental is heard.
    Phrase p;
    if (category == "Bass")
    {
        const int keys[] = { 48, 55, 53, 50, 48 };
        for (int i = 0; i < 5; ++i)
            note (p, keys[i], 0.3 * i, 0.3 * i + 0.25);
        p.seconds = 1.8;
    }
    else if (category == "Lead")
    {
        const int keys[] = { 60, 62, 64, 67, 64 };
        for (int i = 0; i < 5; ++i)
            note (p, keys[i], 0.3 * i, 0.3 * i + 0.28);
        p.seconds = 1.8;
    }
    else if (category == "Keys" || category == "Pluck" || category == "Bell")
    {
        // The keys enter 0.2 s apart and are all released at 1.1 s, so they build up into a chord.
        const int keys[] = { 48, 55, 60, 64 };
        for (int i = 0; i < 4; ++i)
            note (p, keys[i], 0.2 * i, 1.1);
        p.seconds = 1.6;
    }
    else if (category == "Chord")
    {
        note (p, 48, 0.0, 0.7);
        note (p, 53, 0.8, 1.5);
        p.seconds = 1.9;
    }
    else if (category == "FX")
    {
        note (p, 60, 0.0, 1.5);
        p.seconds = 2.0;
    }
    else if (category == "Percussion")
    {
        const int keys[] = { 36, 38, 42, 45, 48 };
        for (int i = 0; i < 5; ++i)
            note (p, keys[i], 0.25 * i, 0.25 * i + 0.1);
        p.seconds = 1.5;
    }
    else   // pads, strings, brass, organs, arpeggios, textures
    {
        for (int key : { 48, 55, 60, 63 })
            note (p, key, 0.0, 1.6);
        p.seconds = 2.0;
    }

    // For the staggered keys the list reads 0, 1.1, 0.2, 1.1 and so on before this. A stable sort
    // keeps messages of equal time in the order they were added.
    std::stable_sort (p.messages.begin(), p.messages.end(),
                      [] (const TimedMessage& a, const TimedMessage& b) { return a.seconds < b.seconds; });
    return p;
}

Measurement measure (const juce::AudioBuffer<float>& audio, double rate)
{
    Measurement m;
    const int n = audio.getNumSamples();
    const int channels = audio.getNumChannels();

    double peak = 0.0;
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < n; ++i)
        {
            const float s = audio.getSample (c, i);
            if (! std::isfinite (s))
                m.finite = false;
            // A NaN compares false, so std::max keeps the peak found so far.
            peak = std::max (peak, static_cast<double> (std::abs (s)));
        }
    // An amplitude, hence 20 times the logarithm; the floor again gives -200 dB for silence.
    m.peakDb = static_cast<float> (20.0 * std::log10 (std::max (peak, 1e-10)));
    // One bad sample would spread through the filters and the transform, so loudness keeps its
    // default and the fingerprint stays empty.
    if (! m.finite)
        return m;

    // Short-window loudness: 200 ms windows every 50 ms, channel powers summed. Shorter
    // than the broadcast 400 ms, so a drum hit or a pluck is measured by the hit itself.
    std::vector<std::vector<double>> weightedChannels;
    for (int c = 0; c < channels; ++c)
        weightedChannels.push_back (weighted (audio.getReadPointer (c), n));
    // At 48 kHz these are 9600 and 2400 samples, so a phrase of 1.8 s (86400 samples) gives 33
    // windows. A remainder too short for a window is left out, and audio shorter than one window
    // has an empty envelope.
    const int window = static_cast<int> (0.2 * rate), hop = static_cast<int> (0.05 * rate);
    std::vector<float> envelope;
    double loudest = 0.0;
    for (int start = 0; start + window <= n; start += hop)
    {
        double power = 0.0;
        for (const auto& y : weightedChannels)
        {
            double sum = 0.0;
            for (int i = start; i < start + window; ++i)
                sum += y[(size_t) i] * y[(size_t) i];
            // Mean square per channel, then summed: the same signal in two channels reads about 3
            // dB louder than in one.
            power += sum / window;
        }
        loudest = std::max (loudest, power);
        envelope.push_back (decibels (power));
    }
    m.loudness = -0.691f + decibels (loudest);

    // Band energies of the channels' sum, 4096-point frames.
    constexpr int order = 12, size = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<double> power (size / 2, 0.0);
    // The transform works in place and needs room for twice its size.
    std::vector<float> frame (2 * size);
    for (int start = 0; start + size <= n; start += size / 2)
    {
        std::fill (frame.begin(), frame.end(), 0.0f);
        for (int i = 0; i < size; ++i)
        {
            float s = 0.0f;
            for (int c = 0; c < channels; ++c)
                s += audio.getSample (c, start + i);
            // A Hann window, 0 at the frame's start and 1 at its middle, keeps the frame's cut
            // edges from smearing energy across the bands. Frames overlap by half, so sound near
            // one frame's edge lies near the middle of the next.
            frame[(size_t) i] = s * static_cast<float> (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / size));
        }
        fft.performFrequencyOnlyForwardTransform (frame.data());
        for (int k = 0; k < size / 2; ++k)
            power[(size_t) k] += static_cast<double> (frame[(size_t) k]) * frame[(size_t) k];
    }

    std::vector<float> bands;
    const double binHz = rate / size;
    // The number of bands does not depend on the audio, so the band parts of two fingerprints line
    // up entry by entry.
    for (double low = 31.25; low < 16000.0; low *= std::pow (2.0, 1.0 / 3.0))
    {
        const double high = low * std::pow (2.0, 1.0 / 3.0);
        double sum = 0.0;
        // Bins are 11.72 Hz apart at 48 kHz. The first band, 31.25 to 39.4 Hz, takes bins 2 and 3,
        // and the next starts at bin 3 again: neighbours share their edge bin, so even the narrow
        // low bands have something to sum. Bin 0, the constant offset, is skipped.
        for (int k = std::max (1, static_cast<int> (low / binHz)); k < std::min (size / 2, static_cast<int> (high / binHz) + 1); ++k)
            sum += power[(size_t) k];
        bands.push_back (decibels (sum));
    }

    // Levels relative to the loudest band and window, floored at -60 dB, so only the
    // shape counts.
    const auto normalise = [] (std::vector<float> values) {
        // The list must not be empty, hence the check on the envelope below. With a top of -12 dB,
        // a value of -30 becomes -18 and one of -90 is held at -60.
        const float top = *std::max_element (values.begin(), values.end());
        for (auto& v : values)
            v = std::max (v - top, -60.0f);
        return values;
    };
    m.fingerprint = normalise (bands);
    if (! envelope.empty())
        for (float v : normalise (envelope))
            m.fingerprint.push_back (v);
    return m;
}

float fingerprintDistance (const Measurement& a, const Measurement& b)
{
    const size_t count = std::min (a.fingerprint.size(), b.fingerprint.size());
    if (count == 0)
        return 0.0f;
    double sum = 0.0;
    for (size_t i = 0; i < count; ++i)
        sum += std::pow (a.fingerprint[i] - b.fingerprint[i], 2.0);
    return static_cast<float> (std::sqrt (sum / count));
}

namespace
{
    // Follows the output from the phrase's last release: seconds until the last sample at
    // or above the level, rendering silence half a second at a time until the output has
    // stayed below it for longer than an echo's repeat (the bank's longest is under a
    // second), or the limit has passed.
    Tail followTail (PatchPlayer& player, const juce::AudioBuffer<float>& phraseAudio, double release, TailCheck check)
    {
        constexpr double quietSeconds = 2.5, chunkSeconds = 0.5;
        // The default level of -80 dB is a gain of 0.0001. The second argument lowers the point at
        // which JUCE returns a gain of 0, which every sample would reach.
        const float level = juce::Decibels::decibelsToGain (check.levelDb, -1000.0f);
        Tail tail;
        // Starting at the release keeps the tail's length from going negative; time is the end of
        // the audio scanned so far.
        double lastLoud = release, time = 0.0;
        const auto scan = [&] (const juce::AudioBuffer<float>& audio) {
            for (int c = 0; c < audio.getNumChannels(); ++c)
            {
                const float* x = audio.getReadPointer (c);
                int loud = -1;
                for (int i = 0; i < audio.getNumSamples(); ++i)
                {
                    if (! std::isfinite (x[i]))
                        tail.finite = false;
                    else if (std::abs (x[i]) >= level)
                        loud = i;
                }
                // The end of the loud sample counts: index 4799 in a chunk starting at 1.8 s gives
                // 1.9 s.
                if (loud >= 0)
                    lastLoud = std::max (lastLoud, time + (loud + 1) / auditionRate);
            }
            time += audio.getNumSamples() / auditionRate;
        };

        // The phrase's audio comes first because the tail begins inside it, at the last release.
        scan (phraseAudio);
        // A bass phrase that falls silent at 2.2 s needs audio up to 4.7 s, so six chunks are
        // added to its 1.8 s. The extra quietSeconds on the limit leaves room to confirm the
        // silence of a tail that ends just within it.
        while (tail.finite && time - lastLoud < quietSeconds && time - release < check.limit + quietSeconds)
            scan (player.render ({}, chunkSeconds));

        tail.seconds = lastLoud - release;
        tail.cleared = tail.finite && time - lastLoud >= quietSeconds && tail.seconds <= check.limit;
        return tail;
    }

    Measurement audition (PatchPlayer& player, const Phrase& phrase, std::optional<TailCheck> tail)
    {
        const auto audio = player.render (phrase.messages, phrase.seconds);
        auto result = measure (audio, auditionRate);
        // The last message is the last release because the phrase is sorted.
        if (tail)
            result.tail = followTail (player, audio, phrase.messages.empty() ? 0.0 : phrase.messages.back().seconds, *tail);
        return result;
    }
}

std::vector<Measurement> auditionPatches (const std::vector<juce::ValueTree>& patches, int threads, std::string& error,
                                          std::optional<TailCheck> tail)
{
    std::vector<Measurement> results (patches.size());

    // A slot holds a player while its thread renders; the calling thread builds a player
    // for each free slot, and releases it once its thread has ended.
    struct Slot
    {
        std::unique_ptr<PatchPlayer> player;
        std::thread worker;
        bool finished = false;
    };
    // The size is fixed from here on: workers hold pointers to their slot's finished flag, which a
    // reallocation would leave dangling.
    std::vector<Slot> slots ((size_t) std::max (1, threads));
    std::mutex lock;
    std::condition_variable anyFinished;
    size_t next = 0;
    int running = 0;

    for (;;)
    {
        for (auto& slot : slots)
        {
            // A loop, because a patch whose player fails leaves the slot free for the next one.
            // The error text is that of the latest failure.
            while (slot.player == nullptr && next < patches.size())
            {
                const size_t i = next++;
                auto player = std::make_unique<PatchPlayer> (patches[i], auditionRate, 256, false);
                if (! player->error().empty())
                {
                    error = player->error();
                    results[i].finite = false;
                    continue;
                }
                slot.player = std::move (player);
                slot.finished = false;
                ++running;
                // The index and both pointers are captured by value, since the loop moves on while
                // the worker runs. Each worker writes only its own element of results, which needs
                // no lock.
                slot.worker = std::thread ([&, i, p = slot.player.get(), done = &slot.finished] {
                    const auto phrase = auditionPhrase (patches[i].getChildWithName ("metadata")["category"].toString());
                    results[i] = audition (*p, phrase, tail);
                    // Setting the flag under the lock keeps the waiting thread from missing it
                    // between its check and its sleep.
                    const std::scoped_lock finishing (lock);
                    *done = true;
                    anyFinished.notify_one();
                });
            }
        }
        // The slots were just filled, so none running means no patch is left either.
        if (running == 0)
            break;

        std::vector<Slot*> ended;
        {
            std::unique_lock waiting (lock);
            const auto hasEnded = [] (const Slot& s) { return s.player != nullptr && s.finished; };
            // The condition is tested before sleeping, so a worker that finished earlier is
            // noticed at once.
            anyFinished.wait (waiting, [&] { return std::any_of (slots.begin(), slots.end(), hasEnded); });
            for (auto& slot : slots)
                if (hasEnded (slot))
                    ended.push_back (&slot);
        }
        for (auto* slot : ended)
        {
            // The join comes first because the worker uses the player until it ends. It happens
            // outside the lock, so other workers can report meanwhile, and the reset frees the
            // slot for the next round.
            slot->worker.join();
            slot->player.reset();
            --running;
        }
    }
    return results;
}
}
