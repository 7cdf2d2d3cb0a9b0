#pragma once

// The dual filter of a pair of voices.
//
// What it computes: each voice runs through two resonant state-variable stages whose
// cutoffs lie apart by the filter separation; the nine filter types connect the stages in
// series (four-pole low, band and high pass) or in parallel (the two-pole and mixed
// types). Each stage iterates twice per engine sample, and its cutoff coefficient F and
// damping G glide linearly to the targets of each 64-sample sub-block.
//
// Data: one object serves voices 2p and 2p + 1 of the bank and holds four stage states,
// indexed 2 * voice + stage. The state is set once at construction and never reset: it
// survives notes, type changes and silence. Only a voice's ramps restart after a call in
// which it was not processed (bit set in the activity word, which the bank writes).
//
// Thread: audio thread. Never allocates, locks or reads anything but its arguments, its
// own state and the two coefficient tables.
//
// process() and stepStage() are the scalar reference; DualFilterBank can run the same
// arithmetic across many voices at once (FilterKernel.h) and must match it bit for bit.

#include "engine/filter/FilterKernel.h"

#include <cstdint>

class DualFilterBank;

namespace tessel
{
// One voice's signal through a filter call: its input samples and where to write.
struct FilterVoiceStream
{
    const float* input = nullptr;
    float* output = nullptr;
};
}

class DualFilter
{
public:
    virtual ~DualFilter() = default;

    virtual void resetVoices (int type) noexcept = 0;
    virtual void setType (int voice, int type) noexcept = 0;

    // streams and control: the pair's two voices. control[v] points at the control word
    // of the first sub-block of the segment. active: bit v = voice v is processed.
    // offset: both pointers are first moved back by this many samples (the carried
    // samples before the block start for a block's first segment; minus the segment's
    // start in the block for a later one). head: samples of the sub-block left over from the
    // previous call; length: samples of the segment after the head.
    virtual void process (const tessel::FilterVoiceStream* streams, const std::uint32_t* const* control, int active,
                          int offset, int head, int length, int type) noexcept = 0;

    // The bank hands over its 256 cutoff coefficients once.
    virtual void setCoefficientTable (const float* table) noexcept { coefficients = table; }

    // Bit v set: voice v of the pair was not processed in the previous call. Written by
    // the bank after every call.
    std::int32_t activity = 0;

protected:
    const float* coefficients = nullptr;
};

class DualFilterStandard : public DualFilter
{
public:
    using Stage = tessel::filterkernel::Stage<float>;

    DualFilterStandard() noexcept;

    void resetVoices (int type) noexcept override;
    void setType (int voice, int type) noexcept override;
    void process (const tessel::FilterVoiceStream* streams, const std::uint32_t* const* control, int active,
                  int offset, int head, int length, int type) noexcept override;

    // One iteration of stage `stage` of `voice` on input x; the stage's outputs are then
    // T (low pass), H (band pass) and X (high pass).
    void stepStage (float x, int voice, int stage) noexcept;

    Stage& stage (int voice, int index) noexcept { return stages[2 * voice + index]; }
    const Stage& stage (int voice, int index) const noexcept { return stages[2 * voice + index]; }

    const float* coefficientTable() const noexcept { return coefficients; }

    // A voice that was not processed in the previous call starts its ramps from zero so
    // that they reach the first sub-block's targets exactly at the end of the head.
    void restartRamps (int voice, std::uint32_t firstWord, int head) noexcept;

private:
    friend class DualFilterBank;

    Stage stages[4];
};
