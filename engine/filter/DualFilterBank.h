#pragma once

// The engine's 64 dual filters and the buffers around them.
//
// What it does: once per block, after the oscillator mixer, it runs every pair of voices
// (2p, 2p + 1 share filter p) that has an active voice over the block's samples, split
// into segments of one filter type each. The voice slots write one control word per voice
// and sub-block (cutoff indices and damping indices of both stages); the filter output of
// each voice goes on to the amplitude section.
//
// Data: control words, 128 x maxSubBlocks, voice v's row at v x maxSubBlocks. Output
// block, 16-byte aligned, stride (maxSubBlocks + 1) x 64 floats per voice, each voice's
// buffer starting 64 floats into its stride so the samples carried from the previous
// block fit before it. The type-segment list holds {type, end sub-block} records.
//
// Paths: the vector path (default) gathers the active voices of all pairs into groups of
// up to 16 (8 on processors with sixteen 256-bit registers) and runs the filter arithmetic on all of them at once, on 256-bit registers
// where the processor has them (with thirty-two of them, a group's whole state stays in
// registers) and on SSE2 otherwise; the scalar path calls each pair's
// DualFilterStandard::process, the reference. All of them give the same bits.
//
// Thread: setSampleRate and allocate on the engine's prepare; everything else on the
// audio thread, which never allocates, locks or logs here.

#include "engine/filter/DualFilter.h"
#include "engine/filter/FilterKernelWide.h"

#include <cstdint>
#include <memory>

class DualFilterBank
{
public:
    static constexpr int numVoices = 128;
    static constexpr int numFilters = 64;
    static constexpr int subBlockLength = 64;

    struct TypeSegment
    {
        int filterType = 0;
        int endSubBlock = 0;
    };

    // The filter parameters in the form the engine and the voice slots use them.
    struct Parameters
    {
        std::int16_t envToFilter = 0;          // "EnvToFilter" x 1.27, rounded
        std::int16_t lfoToFilter = 0;          // "LFOtoFilter" x 1.27, rounded
        int filterType = tessel::filterkernel::bypassType;   // differs from every valid type at first
        std::uint8_t frequency = 0;            // 0..255, ramped one step per sub-block
        std::uint8_t resonance = 0;            // 0..255, likewise
        std::int16_t separation = 0;           // "FilterSep" / 24 x 255, likewise
        std::int16_t keyTracking = 0;          // "KbdPitchToFilter" x 256, rounded
        std::int16_t controllerToFilter = 0;   // "ModToFilter" x 1.27, rounded
        std::int16_t lfoMix = 0;               // 0..4
        std::int16_t envSource = 0;            // 0 envelope 1, 1 envelope 2
    };

    // vector: the widest kernel this processor runs; vectorWide: the 256-bit kernel built
    // for sixteen registers even where thirty-two exist (the SSE2 kernel where neither
    // does); vectorBaseline: the SSE2 kernel even where a wider one exists; scalar:
    // DualFilterStandard::process per pair.
    enum class Path { vector, vectorWide, vectorBaseline, scalar };

    DualFilterBank();
    ~DualFilterBank();

    DualFilterBank (const DualFilterBank&) = delete;
    DualFilterBank& operator= (const DualFilterBank&) = delete;

    // fs is the host rate; the filter runs at four times it.
    void setSampleRate (float fs);

    // Sizes the segment list, the control words and the output block for blocks of up to
    // maxSubBlocks sub-blocks. Not on the audio thread.
    void allocate (int maxSubBlocks);
    void releaseBuffers();

    // Wiring: the voice's filter input (its mixer output, at the buffer start), and the
    // arrays the bank owns for it.
    void setVoiceInput (int voice, const float* input) noexcept { streams[voice].input = input; }
    std::uint32_t* controlWords (int voice) noexcept { return controls.get() + voice * maxSubBlockCount; }
    float* voiceOutput (int voice) noexcept { return streams[voice].output; }
    const float* voiceOutput (int voice) const noexcept { return streams[voice].output; }

    int maxSubBlocks() const noexcept { return maxSubBlockCount; }
    int outputStride() const noexcept { return stride; }

    // Type segments of the current block. The list is emptied at the start of each block;
    // a type change at sub-block i closes the old type's segment at i (unless one already
    // ends there); the control pass closes the list with the current type at the block's
    // sub-block count. Appends beyond the capacity are dropped.
    void clearTypeSegments() noexcept { segmentCount = 0; }
    void changeFilterType (int type, int subBlock) noexcept;
    void closeTypeSegments (int subBlockCount) noexcept;
    int typeSegmentCount() const noexcept { return segmentCount; }
    const TypeSegment& typeSegment (int index) const noexcept { return segments[index]; }

    // Filters the block: active holds 128 voice bits (bit v of word v / 64), carry the
    // engine samples carried from the previous block, total the engine samples of the
    // block.
    void process (const std::uint64_t* active, int carry, int total) noexcept;

    void setPath (Path p) noexcept { path = p; }
    Path currentPath() const noexcept { return path; }

    DualFilterStandard& filter (int index) noexcept { return *filters[index]; }
    const float* coefficientTable() const noexcept { return coefficients; }

    Parameters parameters;

private:
    void runSegment (const std::uint64_t* active, int type, int offset, int head, int length, int start) noexcept;
    void runVectorSegment (const std::uint64_t* active, int type, int offset, int head, int length, int start) noexcept;

    // The 256-bit kernel the path runs (none: SSE2 or scalar).
    tessel::filterkernel::WideKernel kernel() const noexcept;

    template <int width>
    int runGroup (const int* voices, int count, int type, int offset, int head, int length, int start) noexcept;

    static int pairBits (const std::uint64_t* active, int pair) noexcept
    {
        return static_cast<int> ((active[pair >> 5] >> (2 * (pair & 31))) & 3u);
    }

    std::unique_ptr<TypeSegment[]> segments;
    int segmentCount = 0;
    int segmentCapacity = 0;

    std::unique_ptr<DualFilterStandard> filters[numFilters];
    float coefficients[256] = {};

    std::unique_ptr<std::uint32_t[]> controls;
    std::unique_ptr<float[]> outputStorage;
    int maxSubBlockCount = 0;
    int stride = 0;

    tessel::FilterVoiceStream streams[numVoices];

    // Stand-ins for the unused lanes of a vector group: silent input, a sink for the
    // output, neutral control words and a stage at rest.
    std::unique_ptr<float[]> silence;
    std::unique_ptr<float[]> sink;
    std::unique_ptr<std::uint32_t[]> neutralControl;
    int activeVoices[numVoices] = {};

    Path path = Path::vector;
    const tessel::filterkernel::WideKernel wideKernel;
};
