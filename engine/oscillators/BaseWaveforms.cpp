/*
 * Fills a 256-byte single cycle for a requested type, by integer arithmetic or by copying a
 * constant table. Several shapes compute only the first 128 steps and leave the rest to mirror,
 * which must run once that half is complete because it reads it back. The others write the whole
 * cycle themselves. No state is kept between calls; the caller's buffer needs room for 256 bytes.
 */
#include "engine/oscillators/BaseWaveforms.h"

namespace tessel::BaseWaveforms
{
const std::int8_t gritty[256] = {
     -61,  -34,  -36,  -13,  -33,  -17,  -13,  -16,  -16,   12,   14,   16,   -1,  -20,  -13,  -13,
     -13,  -20,  -12,  -14,  -29,  -29,  -50,  -36,  -48,  -65,  -64,  -51,  -60,  -44,  -48,  -47,
     -44,  -45,  -67,  -48,  -63,  -83,  -80,  -80,  -64,  -64,  -49,  -47,  -48,  -67,  -44,  -50,
     -60,  -76,  -61,  -80,  -94,  -76,  -96,  -76,  -84,  -82,  -76,  -82, -116, -116,  -83, -100,
     -97,  -99,  -78,  -66,  -65,  -60,  -44,  -67,  -34,  -44,  -47,  -36,  -36,  -16,  -15,  -12,
       2,   17,   16,   45,   29,   17,   13,   12,   30,    0,   31,   28,   12,   20,   33,   -2,
      19,   14,   16,   13,    2,  -14,   -3,   -1,    0,    2,   17,   31,   20,   -3,   12,   17,
       1,   -4,   31,   20,   20,   34,   35,   20,   16,    2,    4,  -20,    1,   -1,  -16,  -16,
     -33,  -30,  -51,  -16,  -51,  -51,  -47,  -64,  -51,  -65,  -49,  -61,  -48,  -48,  -50,  -49,
     -32,  -16,  -51,  -18,  -32,  -16,  -13,  -14,  -17,   31,   16,   28,   12,   32,   33,   17,
      16,    3,   32,   29,   33,   46,   48,   30,   33,   49,   29,   47,   51,   31,   47,   20,
      48,   51,   44,   65,   79,   82,   84,   84,   78,   92,   78,   98,   84,  100,   84,  111,
     112,   93,  112,   96,   82,   80,   68,   60,   52,   47,   35,   36,   46,   30,   17,    0,
      19,   16,   13,   12,   -4,   19,   16,  -16,    1,   13,    2,    4,   15,   -4,    0,   15,
      19,   18,   35,   30,   48,   45,   30,   32,   48,   14,   13,   32,   17,   14,   44,   17,
      48,   48,   48,   31,   45,   49,   36,   44,   36,   63,   46,   78,   60,   80,   98,  110
};

namespace
{
    // The second half is the first half reversed and bitwise inverted.
    void mirror (std::int8_t* b) noexcept
    {
        // -1 - x maps -128..127 onto itself, so no byte overflows: -128 becomes 127 and 0 becomes
        // -1, where plain negation of -128 would not fit.
        for (int j = 0; j < 128; ++j)
            b[255 - j] = (std::int8_t) (-1 - b[j]);
    }

    int bitsSet (int value) noexcept
    {
        // Expects zero or more; a negative value would settle at -1 under the shift and the loop
        // would not end.
        int count = 0;
        for (; value != 0; value >>= 1)
            count += value & 1;
        return count;
    }
}

bool generate (int type, std::int8_t* b) noexcept
{
    switch (type)
    {
        case 0:   // Triangle
            // Climbs by 2 to 126 at step 63, holds 126 at step 64 and falls to 0 at step 127; the
            // mirrored half then dips to -127.
            for (int j = 0; j < 128; ++j)
                b[j] = (std::int8_t) (j < 64 ? 2 * j : 254 - 2 * j);
            mirror (b);
            return true;

        case 1:   // Sawtooth
        case 3:   // Pulse
        case 4:   // PWM
            for (int i = 0; i < 256; ++i)
                b[i] = (std::int8_t) (i - 128);
            return true;

        case 2:   // Square
            for (int j = 0; j < 128; ++j)
                b[j] = -128;
            mirror (b);
            return true;

        case 5:   // Full Organ: bits 2..6 of the step count as organ stops
            // Each set bit adds 42, so the range runs from -126 with none to 84 with all five;
            // step 20 has bits 2 and 4 set and gives -42.
            for (int j = 0; j < 128; ++j)
                b[j] = (std::int8_t) (-126 + 42 * bitsSet ((j >> 2) & 31));
            mirror (b);
            return true;

        case 6:   // Harpsichord: a ramp that wraps ever faster
        {
            int v = 128, d = 3;
            for (int j = 0; j < 128; ++j)
            {
                b[j] = (std::int8_t) (v - 128);
                v += d;
                // The first ramp ends at step 42 with v = 254; adding 3 gives 257, which wraps to
                // 2, and d doubles to 6, so step 43 stores -126.
                if (v > 255)
                {
                    v -= 255;
                    d *= 2;
                }
            }
            mirror (b);
            return true;
        }

        case 7:   // Strong Lead: runs halving in length, alternating low and high
        {
            int i = 0;
            int value = -128;
            for (int run = 128; run >= 1; run /= 2)
            {
                for (int k = 0; k < run; ++k)
                    b[i++] = (std::int8_t) value;
                value = value < 0 ? 127 : -128;
            }
            // The runs 128, 64, .. 1 add up to 255 bytes, which leaves this last one to be set
            // separately.
            b[255] = -128;
            return true;
        }

        case 8:   // Double Pulse
            for (int j = 0; j < 128; ++j)
                b[j] = (std::int8_t) (j < 16 ? -128 : (j < 32 ? 127 : 0));
            mirror (b);
            return true;

        case 9:   // Gritty
            for (int i = 0; i < 256; ++i)
                b[i] = gritty[i];
            return true;

        default:
            return false;
    }
}
}
