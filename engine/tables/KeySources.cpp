/*
 * Holds the editable shapes of a table and tells their listeners when one changes. A wave source
 * keeps a sampled cycle and its spectrum, each recomputed from the other on request. A line source
 * keeps its breakpoints in a ValueTree and listens to it, so an edit of the tree leads to a
 * callback, a sort if a point was added, a render into 256 values and then the listeners'
 * update().
 */
#include "engine/tables/KeySources.h"

#include "engine/tables/TableFFT.h"
#include "engine/tables/TableIdentifiers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace TableIDs = tessel::TableIDs;

//==============================================================================
void SourceBase::addListener (Listener* listener)
{
    if (listener != nullptr && std::find (listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back (listener);
}

void SourceBase::removeListener (Listener* listener)
{
    listeners.erase (std::remove (listeners.begin(), listeners.end(), listener), listeners.end());
}

void SourceBase::notifyListeners()
{
    // Iterates over a copy because update() may change the list, and looks each entry up in the
    // live list so that one removed meanwhile is skipped. One added during the call first hears of
    // the next change.
    const auto snapshot = listeners;
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it)
        if (std::find (listeners.begin(), listeners.end(), *it) != listeners.end())
            (*it)->update();
}

//==============================================================================
WaveSource::WaveSource()
{
    std::fill (std::begin (spectrum), std::end (spectrum), 0.0f);
    std::fill (std::begin (wave), std::end (wave), 0.0f);
}

void WaveSource::setPosition (int newPosition)
{
    position = newPosition;
    notifyListeners();
}

juce::ValueTree WaveSource::getState()
{
    // Little-endian 32-bit floats, whatever the machine.
    char bytes[blockBytes];
    for (int i = 0; i < blockFloats; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &wave[i], 4);
        bits = juce::ByteOrder::swapIfBigEndian (bits);
        std::memcpy (bytes + 4 * i, &bits, 4);
    }

    juce::ValueTree tree (TableIDs::waveSource);
    tree.setProperty (TableIDs::position, position, nullptr);
    tree.setProperty (TableIDs::data, juce::Base64::toBase64 (bytes, sizeof (bytes)), nullptr);
    return tree;
}

int WaveSource::decodeData (const juce::var& data, float* block)
{
    std::fill (block, block + blockFloats, 0.0f);

    juce::MemoryOutputStream decoded;
    if (! juce::Base64::convertFromBase64 (decoded, data.toString()))
        return -1;

    // Only whole floats that fit the block are copied, though the full decoded size is returned:
    // 1030 bytes fill 257 floats, drop the last 2 bytes and return 1030.
    const auto numBytes = (int) std::min<size_t> (decoded.getDataSize(), (size_t) blockBytes);
    const auto* bytes = static_cast<const char*> (decoded.getData());

    for (int i = 0; i < numBytes / 4; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, bytes + 4 * i, 4);
        bits = juce::ByteOrder::swapIfBigEndian (bits);
        std::memcpy (&block[i], &bits, 4);
    }

    return (int) decoded.getDataSize();
}

void WaveSource::setState (const juce::ValueTree& tree)
{
    position = (int) tree.getProperty (TableIDs::position);
    decodeData (tree.getProperty (TableIDs::data), wave);
    updateHarmonicsFromWave();
}

void WaveSource::updateHarmonicsFromWave() noexcept
{
    std::copy (wave, wave + 256, spectrum);
    std::fill (spectrum + 256, spectrum + blockFloats, 0.0f);
    tessel::TableFFT::forward (spectrum);
}

void WaveSource::updateWaveFromHarmonics() noexcept
{
    std::copy (spectrum, spectrum + tessel::TableFFT::spectrumFloats, wave);
    std::fill (spectrum + tessel::TableFFT::spectrumFloats, spectrum + blockFloats, 0.0f);
    tessel::TableFFT::inverse (wave);
}

//==============================================================================
LineSource::LineSource (int initialPosition)
    : points (TableIDs::lineSource)
{
    // The points go in before the listener is attached, so they cause no renders; setPosition then
    // adds the position property, and that change triggers the first render.
    resetToDefault();
    points.addListener (this);
    setPosition (initialPosition);
}

LineSource::~LineSource()
{
    points.removeListener (this);
}

void LineSource::setPosition (int newPosition)
{
    position = newPosition;
    // The tree's callback renders and notifies. Setting the value it already has sends no change,
    // so nothing is rendered or notified.
    points.setProperty (TableIDs::position, newPosition, nullptr);
}

void LineSource::resetToDefault()
{
    points.removeAllChildren (nullptr);
    addPoint (0.0f, 0.5f, 0.0f);
    addPoint (0.25f, 1.0f, 0.0f);
    addPoint (0.75f, 0.0f, 0.0f);
    addPoint (1.0f, 0.5f, 0.0f);
}

void LineSource::resetToRamp()
{
    points.removeAllChildren (nullptr);
    // renderShape stores 1 - y, so the long segment from y = 1 down to y = 0 comes out rising from
    // 0 towards 1.
    addPoint (0.0f, 0.5f, 0.0f);
    addPoint (0.0f, 1.0f, 0.0f);
    addPoint (1.0f, 0.0f, 0.0f);
    addPoint (1.0f, 0.5f, 0.0f);
}

void LineSource::addPoint (float x, float y, float power)
{
    if (points.getNumChildren() >= maxPoints)
        return;

    juce::ValueTree point (TableIDs::point);
    point.setProperty (TableIDs::x, (double) x, nullptr);
    point.setProperty (TableIDs::y, (double) y, nullptr);
    point.setProperty (TableIDs::power, (double) power, nullptr);
    points.appendChild (point, nullptr);
}

void LineSource::setPoints (const juce::ValueTree& stored)
{
    // One render for the whole tree, not one per point: a stored table may hold many.
    points.removeListener (this);
    points.copyPropertiesAndChildrenFrom (stored, nullptr);
    sortPoints();
    position = (int) points.getProperty (TableIDs::position);
    points.addListener (this);
    renderShape();
}

void LineSource::sortPoints()
{
    struct ByX
    {
        static int compareElements (const juce::ValueTree& first, const juce::ValueTree& second)
        {
            const double a = first.getProperty (TableIDs::x), b = second.getProperty (TableIDs::x);
            return a < b ? -1 : (b < a ? 1 : 0);
        }
    } byX;
    // The stable sort keeps points with equal x in their order, which decides the direction of a
    // vertical jump: the ramp's (0, 0.5) must stay before (0, 1).
    points.sort (byX, nullptr, true);
}

void LineSource::renderShape()
{
    struct Point { double x, y, power; };

    const int count = points.getNumChildren();
    // With fewer than two points there is no segment to draw; the last shape stays and listeners
    // hear nothing.
    if (count < 2)
        return;

    // A copy: the last segment borrows point 0 one cycle later without touching the tree.
    std::vector<Point> copy ((size_t) count);
    for (int i = 0; i < count; ++i)
    {
        const auto child = points.getChild (i);
        copy[(size_t) i] = { (double) child.getProperty (TableIDs::x),
                             (double) child.getProperty (TableIDs::y),
                             (double) child.getProperty (TableIDs::power) };
    }

    Point a = copy[0], b = copy[1];
    int next = 1;
    double curvature = copy[0].power;

    for (int k = 0; k < 256; ++k)
    {
        const double e = k / 256.0;
        // Default triangle at k = 32: e = 0.125 lies halfway from (0, 0.5) to (0.25, 1), so f =
        // 0.5, y = 0.75 and the stored value is 0.25. Two points at one x give f = 1, a jump to b
        // without dividing by zero.
        double f = b.x > a.x ? (e - a.x) / (b.x - a.x) : 1.0;

        // Near zero curvature the quotient tends to 0 / 0, so the segment stays straight. A
        // curvature of 2 bends f = 0.5 to about 0.27.
        if (std::abs (curvature) >= 0.01)
            f = (std::exp (f * curvature) - 1.0) / (std::exp (curvature) - 1.0);

        f = f > 0.0 ? (f < 1.0 ? f : 1.0) : 0.0;   // also maps an overflowed curve to 0
        shape[k] = (float) (1.0 - (a.y + (b.y - a.y) * f));

        // The sample that first passes b still belongs to the old segment (it holds b's
        // value); the next segment starts with the next sample.
        while (e > b.x && next < count)
        {
            // A point's power bends the segment that starts at it. After the last point, b is
            // point 0 one cycle later: with the outer points at 0.25 and 0.75, the closing segment
            // runs from 0.75 to 1.25.
            curvature = copy[(size_t) (next % count)].power;
            a = b;
            ++next;
            b = copy[(size_t) (next % count)];
            if (next == count)
                b.x += 1.0;
        }
    }

    notifyListeners();
}

void LineSource::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree == points && property == TableIDs::position)
        position = (int) points.getProperty (TableIDs::position);

    renderShape();
}

void LineSource::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&)
{
    if (parent == points)
        sortPoints();

    renderShape();
}

void LineSource::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int)
{
    // Removal leaves the remaining points in order, so no sort is needed.
    renderShape();
}
