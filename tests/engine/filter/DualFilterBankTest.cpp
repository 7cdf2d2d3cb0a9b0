/*
 * Drives a dual filter bank of 128 voices, filtered two to a filter, and compares its output,
 * filter state and segment lists with a slower or simpler way of getting them. A block follows a
 * fixed order: inputs and control words are written, the segment list is cleared, type changes are
 * entered in sub-block order, the list is closed, and process runs with the active mask, the carry
 * and the sample total. The single-block test rebuilds the output one sample at a time with a lone
 * filter. The parameterised test runs a scalar and a vector bank side by side, so filter state and
 * carry pass from block to block.
 */
#include "engine/filter/DualFilterBank.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
    // A sub-block is 64 samples at twice the host rate, so 8 of them hold the 512 samples of a
    // 256-sample host block, the largest used here.
    constexpr int maxSubBlocks = 8;

    // A bank wired to its own per-voice inputs, laid out like the mixer's output: each
    // voice's buffer starts 64 floats into its stride, with room for carried samples.
    struct TestBank
    {
        // The inputs get their final size before any pointer into them is handed to the bank.
        explicit TestBank (DualFilterBank::Path path)
        {
            bank.setSampleRate (48000.0f);
            bank.allocate (maxSubBlocks);
            bank.setPath (path);
            inputs.assign (static_cast<size_t> (128 * bank.outputStride()), 0.0f);
            for (int v = 0; v < 128; ++v)
                bank.setVoiceInput (v, input (v));
        }

        // Indices from -64 up are valid, which is where the carried samples lie.
        float* input (int v) { return inputs.data() + v * bank.outputStride() + 64; }

        DualFilterBank bank;
        // The bank is given raw pointers into this vector, so it must not be resized after
        // construction.
        std::vector<float> inputs;
    };

    // Packs four bytes, lowest first; each argument must lie in 0 to 255 or it spills into its
    // neighbours. For example, word (66, 30, 90, 194) gives 0xC25A1E42.
    std::uint32_t word (int cutoff0, int damping0, int cutoff1, int damping1)
    {
        return static_cast<std::uint32_t> (cutoff0 | (damping0 << 8) | (cutoff1 << 16) | (damping1 << 24));
    }

    // Voice 70 sets bit 6 of active[1]. Setting a voice twice changes nothing.
    void setActive (std::uint64_t* active, int voice)
    {
        active[voice >> 6] |= std::uint64_t { 1 } << (voice & 63);
    }

    struct SegmentCase
    {
        const char* name;
        std::vector<std::pair<int, int>> changes;   // {type, sub-block}
        int subBlocks;
        // Each entry is {type, end sub-block} with the end exclusive, so { 9, 0 } covers no
        // sub-block.
        std::vector<DualFilterBank::TypeSegment> expected;
    };
}

// Coefficient i = 2 sin(pi x cutoff_i / (4 fs)): the stage runs at four times the host rate.
TEST (DualFilterBank, CutoffCoefficientsFollowTheHostRate)
{
    DualFilterBank bank;
    bank.setSampleRate (48000.0f);
    // Solved for the cutoff at 48 kHz, entry 0 stands for about 17.1 Hz and entry 255 for about
    // 17.3 kHz.
    EXPECT_FLOAT_EQ (bank.coefficientTable()[0], 0.000560414279f);
    EXPECT_FLOAT_EQ (bank.coefficientTable()[128], 0.0475840904f);
    EXPECT_FLOAT_EQ (bank.coefficientTable()[255], 0.559176266f);
    EXPECT_EQ (bank.filter (17).coefficientTable(), bank.coefficientTable());
}

// A type change closes the old type's segment at its sub-block unless one already ends
// there; the control pass closes the list with the current type.
TEST (DualFilterBank, TypeChangesBuildTheSegmentList)
{
    // With two changes in sub-block 2, the first closes type 9 there; the second finds that end
    // taken and adds nothing, so type 3 never gets a segment. Eight changes in eight sub-blocks
    // give nine segments, so the list needs room for one more than the block has sub-blocks.
    const SegmentCase cases[] = {
        { "no change", {}, 4, { { 9, 4 } } },
        { "first type after construction", { { 3, 0 } }, 4, { { 9, 0 }, { 3, 4 } } },
        { "change mid block", { { 3, 0 }, { 5, 2 } }, 4, { { 9, 0 }, { 3, 2 }, { 5, 4 } } },
        { "same type again", { { 9, 1 } }, 4, { { 9, 4 } } },
        { "two changes in one sub-block", { { 3, 2 }, { 6, 2 } }, 4, { { 9, 2 }, { 6, 4 } } },
        { "change at the end", { { 4, 4 } }, 4, { { 9, 4 } } },
        { "a change in every sub-block", { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 3 }, { 4, 4 }, { 5, 5 }, { 6, 6 }, { 7, 7 } }, 8,
          { { 9, 0 }, { 0, 1 }, { 1, 2 }, { 2, 3 }, { 3, 4 }, { 4, 5 }, { 5, 6 }, { 6, 7 }, { 7, 8 } } },
    };

    for (const auto& c : cases)
    {
        // The expected lists begin with type 9, the type of a new bank, so no case may inherit a
        // bank from the one before.
        DualFilterBank bank;
        bank.allocate (maxSubBlocks);
        bank.clearTypeSegments();
        for (auto [type, subBlock] : c.changes)
            bank.changeFilterType (type, subBlock);
        bank.closeTypeSegments (c.subBlocks);
        // Stops the test on a wrong count, because the loop below indexes the expected list by the
        // bank's count.
        ASSERT_EQ (bank.typeSegmentCount(), static_cast<int> (c.expected.size())) << c.name;
        for (int i = 0; i < bank.typeSegmentCount(); ++i)
        {
            EXPECT_EQ (bank.typeSegment (i).filterType, c.expected[static_cast<size_t> (i)].filterType) << c.name;
            EXPECT_EQ (bank.typeSegment (i).endSubBlock, c.expected[static_cast<size_t> (i)].endSubBlock) << c.name;
        }
    }
}

// The bank's output equals one filter run a sample at a time, each sample with the type in
// force at its sub-block (the carried head with the block's first type) and the control
// word of its sub-block: type changes inside a block (bypass included) switch the type at
// their sub-block and nowhere else, with or without a carried head; a carry beyond the
// block makes one head-only call.
TEST (DualFilterBank, SegmentsFilterEachSampleOnceWithTheTypeOfItsSubBlock)
{
    struct Case
    {
        const char* name;
        // The total includes the carry. Carry 40 of 256 covers positions -40 to 215, which reach
        // into sub-block 3; carry 62 of 30 covers -62 to -33 and never gets to sub-block 0.
        int carry, total;
        std::vector<std::pair<int, int>> changes;   // {type, sub-block}
        int subBlocks;
    };
    const Case cases[] = {
        { "one segment", 0, 256, {}, 4 },
        { "type change at sub-block 2 of 4", 0, 256, { { 5, 2 } }, 4 },
        { "carry 40 and a change at sub-block 2", 40, 256, { { 5, 2 } }, 4 },
        { "three types with a bypass between", 40, 256, { { 9, 1 }, { 2, 3 } }, 4 },
        { "a change at sub-block 0 takes the head too", 40, 256, { { 7, 0 }, { 1, 3 } }, 4 },
        { "carry beyond the block", 62, 30, {}, 0 },
    };

    for (auto path : { DualFilterBank::Path::scalar, DualFilterBank::Path::vector, DualFilterBank::Path::vectorWide, DualFilterBank::Path::vectorBaseline })
    {
        for (const auto& c : cases)
        {
            TestBank t (path);
            DualFilterBank& bank = t.bank;
            // Voices 6 and 7 share filter 3, but only 6 is made active, so 7 shows whether a
            // silent partner is written to.
            for (int v : { 6, 7 })
            {
                for (int i = -64; i < 64 * maxSubBlocks; ++i)
                    t.input (v)[i] = std::sin (0.05f * static_cast<float> (i + v));
                for (int j = 0; j < maxSubBlocks; ++j)
                    bank.controlWords (v)[j] = word (60 + 20 * j + v, 30, 90 + 10 * j, 200 - v);
                // The marker 99 also fills the expected buffer, so a write outside the block's
                // samples fails the comparison.
                std::fill (bank.voiceOutput (v) - 64, bank.voiceOutput (v) + 64 * maxSubBlocks, 99.0f);
            }

            // Set directly, the starting type leaves no segment behind; it has to precede the
            // changes, which close segments with the type then in force.
            bank.parameters.filterType = 0;
            bank.clearTypeSegments();
            for (auto [type, subBlock] : c.changes)
                bank.changeFilterType (type, subBlock);
            bank.closeTypeSegments (c.subBlocks);

            // The reference: a fresh filter, called once per sample.
            const auto typeAt = [&c] (int subBlock)
            {
                // The last change at or before the sub-block wins, which relies on the changes
                // being listed in order.
                int type = 0;
                for (auto [changed, at] : c.changes)
                    if (at <= subBlock)
                        type = changed;
                return type;
            };
            DualFilterStandard reference;
            reference.setCoefficientTable (bank.coefficientTable());
            std::vector<float> expected (64 * (maxSubBlocks + 1), 99.0f);
            float* out6 = expected.data() + 64;
            const tessel::FilterVoiceStream streams[2] = { { t.input (6), out6 }, { t.input (7), nullptr } };
            const auto oneSample = [&] (int position, int subBlock, bool startsSubBlock)
            {
                const std::uint32_t* control[2] = { bank.controlWords (6) + subBlock, bank.controlWords (7) + subBlock };
                // Passing -position as the carry makes the one-sample call begin at that position.
                // The sample counts either as the start of a sub-block (0, 1) or as part of a
                // running one (1, 0).
                reference.process (streams, control, 1, -position, startsSubBlock ? 0 : 1, startsSubBlock ? 1 : 0, typeAt (subBlock));
                // Voice 6 is the even one of its pair, so g is 1 and ~1 is the word a bank call
                // with it alone would store.
                reference.activity = ~1;
            };
            // The upper bound matters when the carry exceeds the total: carry 62 of 30 stops
            // before -32, and the loop below then runs zero times.
            for (int i = -c.carry; i < std::min (0, c.total - c.carry); ++i)
                oneSample (i, 0, false);
            for (int i = 0; i < c.total - c.carry; ++i)
                oneSample (i, i / 64, i % 64 == 0);

            std::uint64_t active[2] = {};
            setActive (active, 6);
            bank.process (active, c.carry, c.total);

            const float* actual = bank.voiceOutput (6) - 64;
            for (int i = 0; i < 64 * (maxSubBlocks + 1); ++i)
                ASSERT_EQ (actual[i], expected[static_cast<size_t> (i)]) << c.name << " sample " << i - 64;
            EXPECT_EQ (bank.voiceOutput (7)[0], 99.0f) << c.name;   // inactive voice untouched
        }
    }
}

// Every filter stores ~g after each call: only voice 5 active calls filter 2 with g = 2,
// and every pair without an active voice gets the activity word all ones.
TEST (DualFilterBank, ActivityWordsRecordWhoSatOut)
{
    TestBank t (DualFilterBank::Path::vector);
    t.bank.parameters.filterType = 3;
    t.bank.closeTypeSegments (2);
    std::uint64_t active[2] = {};
    setActive (active, 5);
    t.bank.process (active, 0, 128);

    // Voice 5 is the odd voice of pair 5 >> 1 = 2, hence g = 1 << 1 = 2.
    for (int p = 0; p < 64; ++p)
        EXPECT_EQ (t.bank.filter (p).activity, p == 2 ? ~2 : -1) << p;
}

// The vector paths (the widest this processor runs, and SSE2) give the same bits as the
// reference, over blocks with carries, type changes (bypass included), voices coming and
// going, and control words that move.
namespace
{
class VectorPaths : public ::testing::TestWithParam<DualFilterBank::Path>
{
};
}

TEST_P (VectorPaths, MatchTheScalarReferenceBitForBit)
{
    TestBank scalar (DualFilterBank::Path::scalar);
    TestBank vector (GetParam());
    // The fixed seed repeats the same run each time, so a failing block and voice can be
    // reproduced.
    std::mt19937 random (2024);
    std::uniform_real_distribution<float> sample (-3.0f, 3.0f);
    std::uniform_int_distribution<int> byte (0, 255), type (0, 9), voice (0, 127);

    int carry = 0;
    const int blockSizes[] = { 256, 100, 1, 37, 256, 160, 64, 255, 31, 200, 256, 17, 128, 90, 256, 33 };
    for (int block = 0; block < 48; ++block)
    {
        const int n = blockSizes[block % 16];
        const int total = 2 * n;
        // Counts the sub-blocks that start in this block. With n = 100 and no carry it is 131 >> 5
        // = 4; with n = 1 and carry 56 it is 4 >> 5 = 0, a head-only block.
        const int count = (n - (carry >> 1) + 31) >> 5;

        std::uint64_t active[2] = {};
        // Every fifth block draws only 3 voices, so many filters sit out and must resume correctly
        // later. Draws can repeat, so fewer voices may be active.
        const int voices = block % 5 == 4 ? 3 : 20 + block * 5 % 100;
        for (int k = 0; k < voices; ++k)
            setActive (active, voice (random));

        for (int v = 0; v < 128; ++v)
        {
            // The chained assignment gives both banks the same draw. Every 97th sample is scaled
            // by 40, giving peaks of up to 120.
            for (int i = -64; i < 64 * count; ++i)
                scalar.input (v)[i] = vector.input (v)[i] = (i % 97 == 0 ? 40.0f : 1.0f) * sample (random);
            // Word 0 is filled even when no sub-block starts, so a head-only block finds equal
            // words in both banks.
            for (int j = 0; j < std::max (count, 1); ++j)
                scalar.bank.controlWords (v)[j] = vector.bank.controlWords (v)[j] = word (byte (random), byte (random), byte (random), byte (random));
        }

        for (auto* t : { &scalar, &vector })
            t->bank.clearTypeSegments();
        for (int j = 0; j < count; ++j)
        {
            // About one sub-block in three gets a type change.
            if (random() % 3 != 0)
                continue;
            const int newType = type (random);
            scalar.bank.changeFilterType (newType, j);
            vector.bank.changeFilterType (newType, j);
        }
        scalar.bank.closeTypeSegments (count);
        vector.bank.closeTypeSegments (count);

        scalar.bank.process (active, carry, total);
        vector.bank.process (active, carry, total);

        for (int v = 0; v < 128; ++v)
        {
            // Comparing bytes is stricter than ==: it tells -0 from +0 and lets equal NaN patterns
            // match. Inactive voices are compared too.
            ASSERT_EQ (std::memcmp (scalar.bank.voiceOutput (v) - 64, vector.bank.voiceOutput (v) - 64,
                                    sizeof (float) * static_cast<size_t> (64 * (count + 1))), 0)
                << "block " << block << " voice " << v;
            // Differing state could stay inaudible in this block and surface only in a later one.
            for (int s = 0; s < 2; ++s)
                ASSERT_EQ (std::memcmp (&scalar.bank.filter (v >> 1).stage (v & 1, s), &vector.bank.filter (v >> 1).stage (v & 1, s),
                                        sizeof (DualFilterStandard::Stage)), 0)
                    << "block " << block << " voice " << v;
        }
        for (int p = 0; p < 64; ++p)
            ASSERT_EQ (scalar.bank.filter (p).activity, vector.bank.filter (p).activity);

        // The new carry is what the started sub-blocks hold beyond this block's samples: 0 - 200 +
        // 4 x 64 = 56 after n = 100, then 56 - 2 = 54 after n = 1. It stays even and below 64, so
        // the halving above is exact.
        carry = carry - total;
        if (carry < 0)
            carry += count * 64;
    }
}

INSTANTIATE_TEST_SUITE_P (DualFilterBank, VectorPaths,
                          ::testing::Values (DualFilterBank::Path::vector, DualFilterBank::Path::vectorWide, DualFilterBank::Path::vectorBaseline),
                          [] (const auto& info) {
                              // GoogleTest needs a unique name for each value; a further path
                              // would fall through to "Sse2" and clash unless it gets its own
                              // branch.
                              return info.param == DualFilterBank::Path::vector ? "Widest"
                                   : info.param == DualFilterBank::Path::vectorWide ? "Wide16Registers" : "Sse2";
                          });

TEST (DualFilterBank, ProcessDoesNotAllocate)
{
    for (auto path : { DualFilterBank::Path::scalar, DualFilterBank::Path::vector, DualFilterBank::Path::vectorWide, DualFilterBank::Path::vectorBaseline })
    {
        TestBank t (path);
        t.bank.closeTypeSegments (4);
        std::uint64_t active[2] = { ~std::uint64_t { 0 }, ~std::uint64_t { 0 } };
        // Declared after the bank is built and its list closed, so only the calls below are
        // measured, the type change among them.
        tessel::test::AllocationCounter counter;
        t.bank.process (active, 10, 256);
        t.bank.changeFilterType (4, 1);
        t.bank.process (active, 0, 256);
        EXPECT_EQ (counter.count(), 0);
    }
}
