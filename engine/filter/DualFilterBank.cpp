/*
 * Filters one block for a bank of voices, two voices to each filter object. Type changes noted
 * during the block become a list of segments, and process() walks that list, running each segment
 * either pair by pair through the scalar filters or in groups of lanes. Both routes read and write
 * the same stage states inside the filter objects, so a voice can move between them from call to
 * call. allocate() must come before process(), and the segment list must be built in ascending
 * sub-block order. The coefficient table is shared by pointer with every filter.
 */
#include "engine/filter/DualFilterBank.h"

#include "engine/filter/FilterKernelWide.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

using namespace tessel::filterkernel;

namespace
{
    // 16-byte aligned start inside an over-allocated float block.
    float* alignedFloats (std::unique_ptr<float[]>& storage, size_t count)
    {
        // Four spare floats cover the largest shift: an address ending in 4 needs 12 bytes, or
        // three floats, to reach the next multiple of 16.
        storage.reset (new float[count + 4]());
        auto address = reinterpret_cast<std::uintptr_t> (storage.get());
        return storage.get() + ((16 - (address & 15)) & 15) / sizeof (float);
    }
}

DualFilterBank::DualFilterBank() : wideKernel (wideKernelLevel())
{
    for (auto& f : filters)
    {
        f = std::make_unique<DualFilterStandard>();
        f->setType (0, 0);
        f->setType (1, 0);
        // The filters keep the pointer, so a later setSampleRate() reaches them by rewriting the
        // table in place.
        f->setCoefficientTable (coefficients);
    }
}

DualFilterBank::~DualFilterBank()
{
    for (auto& f : filters)
        f.reset();
    releaseBuffers();
}

// Each entry is 2 sin(pi f / (4 fs)), worked out in double and then narrowed: a table frequency of
// two thirds of fs gives 2 sin(pi / 6) = 1. fs must not be zero.
void DualFilterBank::setSampleRate (float fs)
{
    constexpr double pi = 3.141592653589793238;
    for (int i = 0; i < 256; ++i)
        coefficients[i] = static_cast<float> (2.0 * std::sin (pi * static_cast<double> (cutoffFrequencyTable[i])
                                                               / (4.0 * static_cast<double> (fs))));
}

void DualFilterBank::allocate (int maxSubBlocks)
{
    releaseBuffers();
    maxSubBlocks = std::max (1, maxSubBlocks);

    // One record more than sub-blocks: a type change in every sub-block plus the closing
    // record must all fit, or the end of the block would go unfiltered.
    segmentCapacity = maxSubBlocks + 1;
    segments.reset (new TypeSegment[static_cast<size_t> (segmentCapacity)]);
    segmentCount = 0;

    maxSubBlockCount = maxSubBlocks;
    // The extra sub-block in each voice's row lies before its output pointer and takes the carried
    // samples, which process() writes at negative positions. With 8 sub-blocks a row is 576 floats
    // and the output starts at float 64, so a carry may not exceed 64 samples.
    stride = (maxSubBlocks + 1) * subBlockLength;
    controls.reset (new std::uint32_t[static_cast<size_t> (numVoices * maxSubBlocks)]());

    float* block = alignedFloats (outputStorage, static_cast<size_t> (numVoices * stride));
    for (int v = 0; v < numVoices; ++v)
        streams[v].output = block + v * stride + subBlockLength;

    silence.reset (new float[static_cast<size_t> (stride)]());
    sink.reset (new float[static_cast<size_t> (stride)]());
    neutralControl.reset (new std::uint32_t[static_cast<size_t> (maxSubBlocks + 1)]());
}

// Zeroing maxSubBlockCount is what makes process() return at once until the next allocate(). Stage
// states and coefficients are kept.
void DualFilterBank::releaseBuffers()
{
    segments.reset();
    segmentCount = segmentCapacity = 0;
    controls.reset();
    outputStorage.reset();
    silence.reset();
    sink.reset();
    neutralControl.reset();
    maxSubBlockCount = stride = 0;
    for (auto& s : streams)
        s.output = nullptr;
}

// Records where the outgoing type ends; the new type runs from subBlock on. Going from type 2 to 5
// and then to 7, both at sub-block 3, leaves the single record { 2, 3 }, and 7 follows it.
void DualFilterBank::changeFilterType (int type, int subBlock) noexcept
{
    if (type == parameters.filterType)
        return;

    const bool endsHere = segmentCount > 0 && segments[segmentCount - 1].endSubBlock == subBlock;
    if (! endsHere && segmentCount < segmentCapacity)
        segments[segmentCount++] = { parameters.filterType, subBlock };
    parameters.filterType = type;
}

// Gives the type in force a record up to the end of the block. A change made exactly at
// subBlockCount has already left that record, so none is added.
void DualFilterBank::closeTypeSegments (int subBlockCount) noexcept
{
    const bool endsHere = segmentCount > 0 && segments[segmentCount - 1].endSubBlock == subBlockCount;
    if (! endsHere && segmentCount < segmentCapacity)
        segments[segmentCount++] = { parameters.filterType, subBlockCount };
}

// total includes the carry. With carry 10, total 138 and records ending at sub-blocks 1 and 2, the
// first pass takes head 10 and length 64 at offset 10; the second takes length 64 at offset -64,
// which is sample 64 of the block.
void DualFilterBank::process (const std::uint64_t* active, int carry, int total) noexcept
{
    if (maxSubBlockCount == 0)
        return;

    const int m = carry;
    int rest = m < total ? total - m : 0;
    int head = std::min (m, total);
    int offset = m;
    int start = 0;

    for (int i = 0;; ++i)
    {
        TypeSegment segment;
        if (i < segmentCount)
            segment = segments[i];
        else if (i == 0 || rest > 0)
            // No list, or one that ends early: what is left runs with the last type.
            segment = { segmentCount > 0 ? segments[segmentCount - 1].filterType : parameters.filterType, INT_MAX };
        else
            break;

        // An empty record, such as one from a change at sub-block 0, is passed over with the head
        // still unspent, so the carried samples go to the new type. When the carry fills the whole
        // call there is no later span, and the record must run.
        if (segment.endSubBlock == start && m < total)
            continue;

        const long span = (static_cast<long> (segment.endSubBlock) - start) * subBlockLength;
        const int length = static_cast<int> (std::clamp (span, 0L, static_cast<long> (rest)));
        rest -= length;

        if (path != Path::scalar)
            runVectorSegment (active, segment.filterType, offset, head, length, start);
        else
            runSegment (active, segment.filterType, offset, head, length, start);

        // Every filter learns which of its voices sat out this call; those restart their
        // ramps when they come back with a head.
        for (int p = 0; p < numFilters; ++p)
            filters[p]->activity = ~pairBits (active, p);

        if (segment.endSubBlock == INT_MAX)
            break;
        // The next segment starts where this one ended: its pointers move on past the
        // samples just filtered (an offset below zero reaches into the block).
        start = segment.endSubBlock;
        offset -= head + length;
        head = 0;
    }
}

// A pair with no active voice is skipped entirely, so its stage states stay frozen until it
// returns.
void DualFilterBank::runSegment (const std::uint64_t* active, int type, int offset, int head, int length, int start) noexcept
{
    for (int p = 0; p < numFilters; ++p)
    {
        const int g = pairBits (active, p);
        if (g == 0)
            continue;
        const std::uint32_t* control[2] = { controlWords (2 * p) + start, controlWords (2 * p + 1) + start };
        filters[p]->process (&streams[2 * p], control, g, offset, head, length, type);
    }
}

void DualFilterBank::runVectorSegment (const std::uint64_t* active, int type, int offset, int head, int length,
                                       int start) noexcept
{
    int count = 0;
    for (int p = 0; p < numFilters; ++p)
    {
        const int g = pairBits (active, p);
        for (int v = 0; v < 2; ++v)
        {
            if ((g & (1 << v)) == 0)
                continue;
            const int voice = 2 * p + v;
            if (! isFilterType (type))
            {
                std::memmove (streams[voice].output - offset, streams[voice].input - offset,
                              sizeof (float) * static_cast<size_t> (head + length));
                continue;
            }
            // This must happen before the groups run, because runGroup() copies the stage state,
            // ramps included, into its rows.
            if (head > 0 && (filters[p]->activity & (1 << v)) != 0)
                filters[p]->restartRamps (v, controlWords (voice)[start], head);
            activeVoices[count++] = voice;
        }
    }

    // Sixteen lanes give the latency-bound stage chain two independent registers to
    // overlap, but their state fits only in thirty-two registers; with sixteen (the first
    // 256-bit processors) a group of eight keeps its state in registers instead of
    // pushing most of it through the stack on every sample.
    const bool sixteenLanes = kernel() != WideKernel::registers16;
    // With 21 active voices, sixteen lanes take 16 and a group of eight takes the last 5; without
    // sixteen lanes the groups hold 8, 8 and 5.
    for (int k = 0; k < count;)
    {
        const int left = count - k;
        if (left > 8 && sixteenLanes)
            k += runGroup<16> (activeVoices + k, left, type, offset, head, length, start);
        else if (left > 4)
            k += runGroup<8> (activeVoices + k, left, type, offset, head, length, start);
        else
            k += runGroup<4> (activeVoices + k, left, type, offset, head, length, start);
    }
}

WideKernel DualFilterBank::kernel() const noexcept
{
    if (path == Path::vector)
        return wideKernel;
    if (path == Path::vectorWide && wideKernel != WideKernel::none)
        return WideKernel::registers16;
    return WideKernel::none;
}

// Copies up to width voices' states into rows, runs them together and copies the states back.
// Returns the number of voices taken, by which the caller advances.
template <int width>
int DualFilterBank::runGroup (const int* voices, int count, int type, int offset, int head, int length, int start) noexcept
{
    const int used = std::min (count, width);

    const float* in[width];
    float* out[width];
    const std::uint32_t* control[width];
    DualFilterStandard::Stage* first[width];
    DualFilterStandard::Stage* second[width];

    DualFilterStandard resting;   // the unused lanes: silent, at rest, discarded
    for (int l = 0; l < width; ++l)
    {
        if (l < used)
        {
            const int voice = voices[l];
            DualFilterStandard& f = *filters[voice >> 1];
            in[l] = streams[voice].input - offset;
            out[l] = streams[voice].output - offset;
            control[l] = controlWords (voice) + start;
            first[l] = &f.stage (voice & 1, 0);
            second[l] = &f.stage (voice & 1, 1);
        }
        else
        {
            // Unused lanes can share these buffers since their output is never read. No offset is
            // applied, as both are used from their first float.
            in[l] = silence.get();
            out[l] = sink.get();
            control[l] = neutralControl.get();
            first[l] = &resting.stage (0, 0);
            second[l] = &resting.stage (0, 1);
        }
    }

    // The lanes' states as rows: field f of every lane side by side.
    constexpr int fields = StageFields<float>::count;
    alignas (32) float rows0[fields * width];
    alignas (32) float rows1[fields * width];
    for (int f = 0; f < fields; ++f)
    {
        for (int l = 0; l < width; ++l)
        {
            rows0[f * width + l] = first[l]->*StageFields<float>::list[f];
            // Field 2 of lane 3 in a group of eight lands at index 19. A field absent from the
            // list would not reach the lanes.
            rows1[f * width + l] = second[l]->*StageFields<float>::list[f];
        }
    }

    const WideKernel kernel = this->kernel();
    // Groups of four always take the narrow route, whatever the processor offers.
    if (width >= 8 && kernel != WideKernel::none)
        runLanesWide (kernel, width, type, in, out, control, coefficients, head, length, rows0, rows1);
    else
        runLanes<FloatLanes<width / 4>> (type, in, out, control, coefficients, head, length, rows0, rows1);

    // The states must go home after every group, because a voice's lane depends on which other
    // voices are active and can differ in the next segment.
    for (int f = 0; f < fields; ++f)
    {
        for (int l = 0; l < width; ++l)
        {
            first[l]->*StageFields<float>::list[f] = rows0[f * width + l];
            second[l]->*StageFields<float>::list[f] = rows1[f * width + l];
        }
    }
    return used;
}
