/*
 * Keeps a table's rendered frames in two sets and passes them from one writer to many readers. A
 * rebuild calls beginRender, fills the back set through backWave and backSpectrum, and ends with
 * publishRender, which swaps the index and then raises the reader flags. Readers go through
 * ScopedFrontRead, whose per-set count holds the writer off. findSegment and renderLinearMorph
 * turn a position-sorted source list into frames, and getState builds the saved tree from the live
 * sources.
 */
#include "engine/tables/TableBase.h"

#include "engine/tables/TableFFT.h"
#include "engine/tables/TableIdentifiers.h"

#include <algorithm>
#include <thread>

TableBase::TableBase (bool keepsSpectra)
    : state (tessel::TableIDs::table), hasSpectra (keepsSpectra)
{
    // Both sets get their full size here, zero-filled, so a frame read before the first publish is
    // silence and later rebuilds need no allocation of frame memory.
    for (auto& set : sets)
    {
        set.waves.reset (new float[(size_t) (numFrames * frameSize)]());
        if (hasSpectra)
            set.spectra.reset (new float[(size_t) (numFrames * spectrumStride)]());
    }
}

TableBase::~TableBase() = default;

//==============================================================================
juce::ValueTree TableBase::getState()
{
    auto copy = state.createCopy();
    // The sources are appended from the live list below; children left over from the last
    // updateStateTree would otherwise appear twice.
    copy.removeAllChildren (nullptr);
    copy.setProperty (tessel::TableIDs::interpolationType, interpolationType, nullptr);

    for (auto* source : getSources())
        copy.appendChild (source->getState().createCopy(), nullptr);

    return copy;
}

void TableBase::updateStateTree()
{
    state = getState();
}

//==============================================================================
bool TableBase::takeReaderFlag (int slot) const noexcept
{
    if (slot < 0 || slot >= numReaderSlots)
        return false;
    // Reading and clearing are one step, so a flag raised just after the exchange stays set for
    // the next call instead of being wiped.
    return readerDirty[slot].exchange (0, std::memory_order_acq_rel) != 0;
}

bool TableBase::isReaderFlagSet (int slot) const noexcept
{
    return slot >= 0 && slot < numReaderSlots && readerDirty[slot].load (std::memory_order_acquire) != 0;
}

void TableBase::raiseAllReaderFlags() noexcept
{
    for (auto& flag : readerDirty)
        flag.exchange (1, std::memory_order_acq_rel);
}

//==============================================================================
const float* TableBase::getFrameWave (int frame) const noexcept
{
    // No reader mark is taken, as rebuilds run on the calling thread. The next rebuild writes the
    // other set; the one after it overwrites the frame behind this pointer.
    frame = juce::jlimit (0, numFrames - 1, frame);
    return sets[front.load()].waves.get() + frame * frameSize;
}

const float* TableBase::getFrameSpectrum (int frame) const noexcept
{
    if (! hasSpectra)
        return nullptr;
    frame = juce::jlimit (0, numFrames - 1, frame);
    return sets[front.load()].spectra.get() + frame * spectrumStride;
}

void TableBase::beginRender()
{
    back = 1 - front.load();

    // Readers only enter the published set; one that saw the old index backs out when
    // it re-checks it. Those already inside leave after one copy.
    while (readers[back].load() != 0)
        std::this_thread::yield();
}

float* TableBase::backWave (int frame) noexcept
{
    return sets[back].waves.get() + frame * frameSize;
}

float* TableBase::backSpectrum (int frame) noexcept
{
    return sets[back].spectra.get() + frame * spectrumStride;
}

void TableBase::publishRender()
{
    // The index must change before the flags rise. In the reverse order a reader could clear its
    // flag, copy the old set and never learn of the new one.
    front.store (back);
    publications.fetch_add (1, std::memory_order_acq_rel);
    raiseAllReaderFlags();
}

TableBase::ScopedFrontRead::ScopedFrontRead (const TableBase& table) noexcept
    : owner (table)
{
    // Sequentially consistent on purpose: the count and the index form a Dekker pair
    // with beginRender's check.
    for (;;)
    {
        set = owner.front.load();
        owner.readers[set].fetch_add (1);
        if (owner.front.load() == set)
            break;
        // The index moved between the load and the count, so the writer may already have found
        // this set empty. The mark is withdrawn and the new index tried.
        owner.readers[set].fetch_sub (1);
    }
}

TableBase::ScopedFrontRead::~ScopedFrontRead()
{
    // The release pairs with the load in beginRender, so the reader's copy is complete before the
    // writer sees the count drop.
    owner.readers[set].fetch_sub (1, std::memory_order_release);
}

const float* TableBase::ScopedFrontRead::wave (int frame) const noexcept
{
    // The frame is not clamped here; the caller limits it to 0..255 and drops the pointer before
    // the guard ends.
    return owner.sets[set].waves.get() + frame * frameSize;
}

const float* TableBase::ScopedFrontRead::spectrum (int frame) const noexcept
{
    return owner.sets[set].spectra.get() + frame * spectrumStride;
}

//==============================================================================
std::vector<SourceBase*> TableBase::sortedByPosition (std::vector<SourceBase*> sources)
{
    // Stable, so sources at one position keep their list order, which findSegment needs to let the
    // later one win.
    std::stable_sort (sources.begin(), sources.end(),
                      [] (const SourceBase* a, const SourceBase* b) { return a->getPosition() < b->getPosition(); });
    return sources;
}

TableBase::Segment TableBase::findSegment (const std::vector<SourceBase*>& sorted, int frame) noexcept
{
    const int count = (int) sorted.size();
    if (count == 0)
        return { nullptr, nullptr, 0.0f };

    const int last = count - 1;
    // Once this test has passed, the frame lies below the last source, so a source above it exists
    // for the search to end on.
    if (count == 1 || frame >= sorted[(size_t) last]->getPosition())
        return { sorted[(size_t) last], nullptr, 0.0f };
    if (frame < sorted[0]->getPosition())
        return { sorted[0], nullptr, 0.0f };

    // The last key source at or below the frame (not the last of the list): the next
    // one then lies above the frame, so the span is never empty. Of two key sources at
    // one position the later one wins.
    int i = 0;
    // Stopping before last keeps i + 1 a valid index for q.
    while (i + 1 < last && sorted[(size_t) (i + 1)]->getPosition() <= frame)
        ++i;

    auto* p = sorted[(size_t) i];
    auto* q = sorted[(size_t) (i + 1)];
    if (frame == p->getPosition())
        return { p, nullptr, 0.0f };

    // With sources at 0, 100 and 255, frame 150 gives p at 100, q at 255 and t = 50 / 155, about
    // 0.32.
    const float t = (float) (frame - p->getPosition()) / (float) (q->getPosition() - p->getPosition());
    return { p, q, t };
}

// Call between beginRender and publishRender with a list from sortedByPosition. It reads sources
// only through getData, so it works for any source type; an empty list renders silence.
void TableBase::renderLinearMorph (const std::vector<SourceBase*>& sorted)
{
    for (int k = 0; k < numFrames; ++k)
    {
        float* out = backWave (k);
        const auto segment = findSegment (sorted, k);

        if (segment.p == nullptr)
        {
            std::fill (out, out + frameSize, 0.0f);
        }
        else if (segment.q == nullptr)
        {
            for (int s = 0; s < frameSize; ++s)
                out[s] = *segment.p->getData (s);
        }
        else
        {
            for (int s = 0; s < frameSize; ++s)
            {
                const float a = *segment.p->getData (s);
                const float b = *segment.q->getData (s);
                out[s] = a + (b - a) * segment.t;
            }
        }
    }
}
