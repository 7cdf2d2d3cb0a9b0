/*
 * Holds the ordered list of single-cycle sources and renders them into waves and spectra. Each
 * edit changes the list first and then calls rebuildTable, which renders one domain, derives the
 * other from it and publishes both. Type 0 morphs waves and type 1 morphs spectra, while a full
 * list of 256 sources is copied frame by frame. On the audio side getFrame copies a published
 * spectrum, clears the bins above getBinLimit and transforms the rest back to a wave.
 */
#include "engine/tables/Wavetable.h"

#include "engine/tables/KeySourceList.h"
#include "engine/tables/TableFFT.h"
#include "engine/tables/TableIdentifiers.h"
#include "engine/tables/TableTreeCheck.h"

#include <algorithm>
#include <cmath>

namespace KeySourceList = tessel::KeySourceList;
namespace TableIDs = tessel::TableIDs;
namespace TableTreeCheck = tessel::TableTreeCheck;

Wavetable::Wavetable()
    : TableBase (true)
{
    resetToDefault();
}

Wavetable::~Wavetable()
{
    clearSources();
}

void Wavetable::makeDefaultSine (WaveSource& source)
{
    float* wave = source.getWave();
    float angle = 0.0f;
    for (int i = 0; i < 256; ++i)
    {
        wave[i] = std::sin (angle);
        // The step is 2 pi / 256, so the 256 samples span exactly one cycle and the next sample
        // would be the first again.
        angle += 0.024543693f;
    }
    // The spectral morph reads a source's spectrum, not its wave, so the harmonics must be filled
    // before the source is used.
    source.updateHarmonicsFromWave();
    source.updateWaveFromHarmonics();
}

void Wavetable::makeDefaultRamp (WaveSource& source)
{
    float* wave = source.getWave();
    float value = -1.0f;
    for (int i = 0; i < 256; ++i)
    {
        // The step is 1/128 and is added before storing, so the ramp runs from -0.9921875 to 1.0.
        value += 0.0078125f;
        wave[i] = value;
    }
    source.updateHarmonicsFromWave();
    source.updateWaveFromHarmonics();
}

void Wavetable::resetToDefault()
{
    clearSources();

    auto sine = std::make_unique<WaveSource>();
    makeDefaultSine (*sine);
    auto ramp = std::make_unique<WaveSource>();
    ramp->setPosition (255);
    makeDefaultRamp (*ramp);

    appendSource (std::move (sine));
    appendSource (std::move (ramp));

    interpolationType = 1;
    // A fresh tree drops properties such as the name and notes of the previous content;
    // updateStateTree then fills it from the two new sources.
    state = juce::ValueTree (TableIDs::table);
    rebuildTable();
    updateStateTree();
}

//==============================================================================
void Wavetable::update()
{
    // The list itself is sorted, not just a copy, because a list of 256 sources is rendered by
    // index rather than by position.
    std::stable_sort (sources.begin(), sources.end(),
                      [] (const auto& a, const auto& b) { return a->getPosition() < b->getPosition(); });
    rebuildTable();
}

WaveSource* Wavetable::getSource (int index) const
{
    return KeySourceList::at (sources, index);
}

std::vector<SourceBase*> Wavetable::getSources() const
{
    return KeySourceList::asSourceBases (sources);
}

juce::String Wavetable::getFileExtension() const
{
    return TableIDs::wavetableExtension;
}

WaveSource* Wavetable::addSource (int position)
{
    auto source = std::make_unique<WaveSource>();
    source->setPosition (position);

    // Start from the frame the table plays there now, so the table sounds as before.
    const float* frame = getFrameSpectrum (position);
    // Taken before the insertion and rebuild, while the published set still shows the table
    // without the new source.
    std::copy (frame, frame + tessel::TableFFT::spectrumFloats, source->getSpectrum());
    source->updateWaveFromHarmonics();

    auto* added = KeySourceList::insertByPosition (sources, std::move (source), this);
    rebuildTable();
    return added;
}

void Wavetable::removeSource (int position)
{
    // With several sources at one position, the first in the list goes.
    const auto it = std::find_if (sources.begin(), sources.end(),
                                  [position] (const auto& s) { return s->getPosition() == position; });
    if (it == sources.end())
        return;

    (*it)->removeListener (this);
    sources.erase (it);
    rebuildTable();

    // The copy lets a listener add or remove listeners during the callback without disturbing the
    // loop. The rebuild has already run, so listeners find the new frames published.
    const auto snapshot = listeners;
    for (auto* listener : snapshot)
        listener->wavetableSourceRemoved();
}

void Wavetable::clearSources()
{
    KeySourceList::clear (sources, this);
}

WaveSource* Wavetable::appendSource (std::unique_ptr<WaveSource> source)
{
    // The raw pointer is kept because the move empties the unique_ptr. Nothing is rendered here;
    // the caller rebuilds once after its last source.
    auto* added = source.get();
    sources.push_back (std::move (source));
    added->addListener (this);
    return added;
}

void Wavetable::sendWavetableChanged()
{
    const auto snapshot = listeners;
    for (auto* listener : snapshot)
        listener->wavetableChanged();
}

void Wavetable::addListener (Listener* listener)
{
    if (listener != nullptr && std::find (listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back (listener);
}

void Wavetable::removeListener (Listener* listener)
{
    listeners.erase (std::remove (listeners.begin(), listeners.end(), listener), listeners.end());
}

bool Wavetable::setState (const juce::ValueTree& tree)
{
    // Checked before anything is touched, so the loading below can rely on at least two sources
    // with distinct positions and complete cycles.
    if (! TableTreeCheck::isValidWavetable (tree))
    {
        resetToDefault();
        return false;
    }

    // Assigning a ValueTree shares the node instead of copying it, so until updateStateTree
    // replaces it, state and the caller's tree are the same data.
    state = tree;
    clearSources();

    // One key source per child, in the tree's order (no sorting), whatever its type.
    for (const auto& child : tree)
    {
        auto source = std::make_unique<WaveSource>();
        source->setState (child);
        appendSource (std::move (source));
    }

    // A tree without this property loads as a time-domain crossfade, although a new wavetable
    // starts with type 1. It must be set before the rebuild, which chooses its path by it.
    interpolationType = (int) tree.getProperty (TableIDs::interpolationType, 0);
    rebuildTable();
    return true;
}

//==============================================================================
void Wavetable::rebuildTable()
{
    // Neither positions nor the interpolation type matter in this case, as no frame lies between
    // sources.
    if (sources.size() == (size_t) numFrames)
    {
        // One key source per frame: frame k is key source k of the list.
        beginRender();
        for (int k = 0; k < numFrames; ++k)
            std::copy (sources[(size_t) k]->getWave(), sources[(size_t) k]->getWave() + frameSize, backWave (k));
        deriveSpectraFromWaves();
        publishRender();
        return;
    }

    // Sources appended by setState or an import may be out of order, and findSegment needs them
    // sorted.
    const auto sorted = sortedByPosition (getSources());

    if (interpolationType == 0)
    {
        beginRender();
        renderLinearMorph (sorted);
        deriveSpectraFromWaves();
        publishRender();
    }
    else if (interpolationType == 1)
    {
        beginRender();
        renderSpectralMorph (sorted);
        deriveWavesFromSpectra();
        publishRender();
    }
    else
    {
        raiseAllReaderFlags();
    }
}

void Wavetable::deriveSpectraFromWaves()
{
    for (int k = 0; k < numFrames; ++k)
    {
        // The transform writes 258 floats in place, while wave frames lie 256 apart. Working
        // directly in the set would overwrite the first two samples of the next frame.
        alignas (16) float block[WaveSource::blockFloats] {};
        std::copy (backWave (k), backWave (k) + frameSize, block);
        tessel::TableFFT::forward (block);
        std::copy (block, block + tessel::TableFFT::spectrumFloats, backSpectrum (k));
    }
}

void Wavetable::deriveWavesFromSpectra()
{
    for (int k = 0; k < numFrames; ++k)
    {
        // The inverse overwrites its input, so it runs on a copy and the spectrum stays in the set
        // for getFrame.
        alignas (16) float block[WaveSource::blockFloats] {};
        std::copy (backSpectrum (k), backSpectrum (k) + tessel::TableFFT::spectrumFloats, block);
        tessel::TableFFT::inverse (block);
        std::copy (block, block + frameSize, backWave (k));
    }
}

// Interpolates each bin in polar form, so partials with different phases turn into each other
// instead of partly cancelling as they would in a plain crossfade.
void Wavetable::renderSpectralMorph (const std::vector<SourceBase*>& sorted)
{
    for (int k = 0; k < numFrames; ++k)
    {
        float* out = backSpectrum (k);
        const auto segment = findSegment (sorted, k);

        if (segment.p == nullptr)
        {
            std::fill (out, out + tessel::TableFFT::spectrumFloats, 0.0f);
            continue;
        }

        const float* p = static_cast<WaveSource*> (segment.p)->getSpectrum();
        if (segment.q == nullptr)
        {
            std::copy (p, p + tessel::TableFFT::spectrumFloats, out);
            continue;
        }

        const float* q = static_cast<WaveSource*> (segment.q)->getSpectrum();
        const float t = segment.t;

        for (int b = 0; b < tessel::TableFFT::numBins; ++b)
        {
            const float pr = p[2 * b], pi = p[2 * b + 1];
            const float qr = q[2 * b], qi = q[2 * b + 1];

            // The inner root gives the magnitude, the outer one its square root. Magnitudes 16 and
            // 4 give roots 4 and 2; halfway the root is 3 and the magnitude 9, where a linear
            // blend gives 10.
            const float rootP = std::sqrt (std::sqrt (pr * pr + pi * pi));
            const float rootQ = std::sqrt (std::sqrt (qr * qr + qi * qi));
            const float root = (rootQ - rootP) * t + rootP;
            const float magnitude = root * root;

            float phase;
            // A silent bin in p has no phase of its own, so the partial fades in with q's phase
            // throughout.
            if (rootP == 0.0f)
            {
                phase = std::atan2 (qi, qr);
            }
            else
            {
                // arg (q * conj (p)): the shorter way round, within -pi..pi.
                const float dr = qr * pr + qi * pi;
                const float di = qi * pr - qr * pi;
                // From 170 to -170 degrees the difference is +20, so halfway lies at 180 rather
                // than at 0.
                phase = std::atan2 (pi, pr) + t * std::atan2 (di, dr);
            }

            out[2 * b] = magnitude * std::cos (phase);
            out[2 * b + 1] = magnitude * std::sin (phase);
        }
    }
}

//==============================================================================
int Wavetable::getBinLimit (float frequency) const noexcept
{
    const float highest = sampleRate * 0.5f / frequency;
    // Filters out what the int conversion below can't take: 0 Hz gives infinity or NaN, and tiny
    // frequencies give huge values. These cases keep all bins.
    if (std::isnan (highest) || highest >= 256.0f || highest <= -2.0f)
        return tessel::TableFFT::numBins - 1;
    // At 48000 Hz a 440 Hz note gives 24000 / 440 = 54.5, so bin 54 is the highest kept.
    return std::min ((int) highest, tessel::TableFFT::numBins - 1);
}

void Wavetable::getFrame (float frequency, int frame, float* output) const noexcept
{
    frame = juce::jlimit (0, numFrames - 1, frame);
    {
        // The inner scope ends the reader mark right after the copy, so a waiting rebuild is not
        // held up by the transform.
        const ScopedFrontRead read (*this);
        const float* spectrum = read.spectrum (frame);
        std::copy (spectrum, spectrum + tessel::TableFFT::spectrumFloats, output);
    }

    const int highest = getBinLimit (frequency);
    // Bin b starts at float 2b: a limit of 54 clears from float 110, 128 clears nothing and -1
    // clears the whole spectrum.
    for (int f = 2 * (highest + 1); f < tessel::TableFFT::spectrumFloats; ++f)
        output[f] = 0.0f;

    tessel::TableFFT::inverse (output);
}
