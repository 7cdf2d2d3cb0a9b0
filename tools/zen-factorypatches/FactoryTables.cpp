/*
 * Draws the content of the wavetables and LFO tables that the patches use. Each wavetable recipe
 * builds a few key cycles of 256 samples, mostly by summing harmonics, and hands them to addCycle,
 * which levels them and places them at positions from 0 to 255. Each LFO recipe gives its key
 * frames as breakpoints, which setLines draws into the table's line sources. Both entry points
 * first reset the table and finish by rebuilding it and its state tree, once the key frames are in
 * place. The numbers are all fixed, so each run draws the same tables.
 */
#include "tools/zen-factorypatches/FactoryTables.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace tessel::factory
{
namespace
{
    constexpr double twoPi = 6.283185307179586;

    using Cycle = std::vector<double>;   // 256 samples

    // Sum of sine harmonics 1..n with the amplitude the function gives each.
    Cycle additive (int highest, const std::function<double (int)>& amplitude)
    {
        // All harmonics are sines in phase, so each cycle starts at zero. With 256 samples only
        // harmonics below 128 can be told apart; the recipes here stay at 100 or less.
        Cycle cycle (256, 0.0);
        for (int k = 1; k <= highest; ++k)
        {
            const double a = amplitude (k);
            if (a == 0.0)
                continue;
            for (int i = 0; i < 256; ++i)
                cycle[(size_t) i] += a * std::sin (twoPi * k * i / 256.0);
        }
        return cycle;
    }

    // A formant envelope over harmonic numbers, as if the fundamental were near 130 Hz.
    double formantGain (int k, double f1, double f2, double f3)
    {
        // Harmonic 6 lies at 780 Hz, so for a first formant at 750 Hz its first peak gives
        // exp(-0.5 * (30 / 90)^2), about 0.95. The term 0.08 / k keeps a little of every harmonic,
        // also far from the formants.
        const double f = 130.0 * k;
        const auto peak = [f] (double centre, double width) { return std::exp (-0.5 * std::pow ((f - centre) / width, 2.0)); };
        return 0.08 / k + peak (f1, 90.0) + 0.7 * peak (f2, 130.0) + 0.35 * peak (f3, 180.0);
    }

    // Scales the cycle to a peak of 0.98, so the recipes need to care only about the ratios
    // between their harmonics, not about the total. A silent cycle gets the scale 0 instead of a
    // division by zero.
    void addCycle (Wavetable& table, int position, Cycle cycle)
    {
        double peak = 0.0;
        for (double s : cycle)
            peak = std::max (peak, std::abs (s));
        const double scale = peak > 0.0 ? 0.98 / peak : 0.0;

        auto source = std::make_unique<WaveSource>();
        source->setPosition (position);
        float* wave = source->getWave();
        for (int i = 0; i < 256; ++i)
            wave[i] = static_cast<float> (cycle[(size_t) i] * scale);
        // The harmonics are taken from the samples just written, then the wave is redrawn from
        // them. The other way round, the new samples would be replaced by whatever the harmonics
        // held before.
        source->updateHarmonicsFromWave();
        source->updateWaveFromHarmonics();
        table.appendSource (std::move (source));
    }

    // A shape given as values 0..1 at points in time 0..1; the table stores heights
    // measured from the top, so each value v is drawn at 1 - v.
    struct Breakpoint
    {
        float x, value, curve;
    };

    void drawLine (LineSource& source, const std::vector<Breakpoint>& points)
    {
        // A ValueTree is a handle to shared data, and the clearing relies on that: removing the
        // children through this handle empties the source's own state, so the old points do not
        // mix with the new ones.
        auto tree = source.getState();
        tree.removeAllChildren (nullptr);
        for (const auto& p : points)
            source.addPoint (p.x, 1.0f - p.value, p.curve);
    }

    // Held steps: each value holds for 1/n of the cycle.
    std::vector<Breakpoint> stepsOf (const std::vector<float>& values)
    {
        // A step is two points of equal value, and the last 2% of its width is the slope to the
        // next one. With sixteen values, step 1 holds from 0.0625 to 0.12375 and the next starts
        // at 0.125.
        std::vector<Breakpoint> points;
        const float n = static_cast<float> (values.size());
        for (size_t i = 0; i < values.size(); ++i)
        {
            const float start = static_cast<float> (i) / n;
            points.push_back ({ start, values[i], 0.0f });
            points.push_back ({ (static_cast<float> (i) + 0.98f) / n, values[i], 0.0f });
        }
        // The cycle ends on the first value, so the last step slopes back to the start like any
        // other. This needs at least one value, as front() on an empty list is undefined.
        points.push_back ({ 1.0f, values.front(), 0.0f });
        return points;
    }

    void setLines (LFOTable& table, const std::vector<std::vector<Breakpoint>>& frames)
    {
        // The table starts with key sources at 0 and 255; further frames go between.
        const int count = static_cast<int> (frames.size());
        // Needs two frames or more to cover both end sources. Two frames, as in all the recipes
        // below, add nothing here; three would add one source at 255 * 1 / 2 = 127.
        for (int i = 1; i + 1 < count; ++i)
            table.addSource (255 * i / (count - 1));
        for (int i = 0; i < count; ++i)
            drawLine (*table.getSource (i), frames[(size_t) i]);
    }
}

void makeWavetable (Wavetable& table, Wave recipe)
{
    table.resetToDefault();
    if (recipe == Wave::standard)
        return;

    // The reset leaves the default key cycles in the table. They must go before the recipe appends
    // its own, or the two sets would be mixed.
    table.clearSources();
    switch (recipe)
    {
        case Wave::harmonicSweep:
            // Harmonics at 1 / k are those of a ramp; the frames add more of them, from 1 to 4, 16
            // and 100, so the sound brightens along the table.
            addCycle (table, 0, additive (1, [] (int) { return 1.0; }));
            addCycle (table, 80, additive (4, [] (int k) { return 1.0 / k; }));
            addCycle (table, 170, additive (16, [] (int k) { return 1.0 / k; }));
            addCycle (table, 255, additive (100, [] (int k) { return 1.0 / k; }));
            break;

        case Wave::vowels:
        {
            const double formants[5][3] = { { 750, 1150, 2600 }, { 450, 1900, 2550 }, { 300, 2250, 3000 },
                                            { 500, 850, 2450 }, { 330, 700, 2350 } };
            // Integer division puts the five vowels at 0, 63, 127, 191 and 255.
            for (int v = 0; v < 5; ++v)
                addCycle (table, v * 255 / 4, additive (60, [&] (int k) {
                    // Negating the even harmonics turns the cycle upside down and shifts it by
                    // half its length; the strength of each harmonic stays as the formants set it.
                    return formantGain (k, formants[v][0], formants[v][1], formants[v][2]) * (k % 2 == 0 ? -1.0 : 1.0);
                }));
            break;
        }

        case Wave::drawbars:
        {
            // Footages 16', 8', 5 1/3', 4', 2 2/3', 2', 1 3/5', 1 1/3', 1' as harmonics of 16'.
            const int harmonic[9] = { 1, 2, 3, 4, 6, 8, 10, 12, 16 };
            const int registrations[4][9] = { { 0, 8, 0, 0, 0, 0, 0, 0, 0 },
                                              { 8, 8, 6, 0, 0, 0, 0, 0, 0 },
                                              { 8, 8, 8, 6, 4, 3, 0, 0, 2 },
                                              { 8, 8, 8, 8, 8, 8, 8, 8, 8 } };
            for (int r = 0; r < 4; ++r)
                addCycle (table, r * 85, additive (16, [&] (int k) {
                    // Each drawbar step is worth 3 dB: 8 gives 1.0 and 6 gives -6 dB, about 0.5.
                    // The last factor silences a drawbar at 0, which the formula alone would leave
                    // at -24 dB.
                    for (int d = 0; d < 9; ++d)
                        if (harmonic[d] == k)
                            return std::pow (10.0, (registrations[r][d] - 8) * 3.0 / 20.0) * (registrations[r][d] > 0);
                    return 0.0;
                }));
            break;
        }

        case Wave::bellPartials:
            // A repeating cycle can hold only whole-number harmonics, so the bell character comes
            // from wide gaps between them. The highest harmonic passed to additive must reach the
            // last one named in the function, such as 24 in the middle frame.
            addCycle (table, 0, additive (3, [] (int k) { return k == 1 ? 1.0 : (k == 3 ? 0.2 : 0.0); }));
            addCycle (table, 110, additive (24, [] (int k) {
                switch (k) { case 1: return 1.0; case 4: return 0.6; case 7: return 0.45; case 11: return 0.3; case 17: return 0.2; case 24: return 0.1; default: return 0.0; }
            }));
            addCycle (table, 255, additive (40, [] (int k) {
                switch (k) { case 1: return 0.6; case 5: return 0.8; case 9: return 0.6; case 13: return 0.5; case 19: return 0.4; case 29: return 0.3; case 37: return 0.2; default: return 0.0; }
            }));
            break;

        case Wave::pulseSweep:
            for (int f = 0; f < 4; ++f)
            {
                // The widths are 0.5, 0.37, 0.24 and 0.11 of a cycle. sin (pi * k * width) / k
                // gives the harmonic levels of such a pulse; at 0.5 the even harmonics vanish, as
                // in a square.
                const double width = 0.5 - 0.13 * f;
                addCycle (table, f * 85, additive (80, [width] (int k) { return std::sin (3.141592653589793 * k * width) / k; }));
            }
            break;

        case Wave::grit:
        {
            Cycle stepped (256), folded (256), crushed (256);
            for (int i = 0; i < 256; ++i)
            {
                const double x = i / 256.0;
                // floor cuts the sine into steps of a quarter.
                stepped[(size_t) i] = std::floor (std::sin (twoPi * x) * 4.0) / 4.0;
                // The inner sine swings to 4, well past the quarter turn at about 1.57, so the
                // outer sine turns back before the peak is reached; this is the folding.
                folded[(size_t) i] = std::sin (4.0 * std::sin (twoPi * x));
                // A ramp in six levels from -1 to 2/3, with the seventh harmonic laid over it.
                crushed[(size_t) i] = std::floor ((2.0 * x - 1.0) * 3.0) / 3.0 + 0.3 * std::sin (twoPi * 7.0 * x);
            }
            addCycle (table, 0, additive (2, [] (int k) { return k == 1 ? 1.0 : 0.3; }));
            addCycle (table, 90, stepped);
            addCycle (table, 175, folded);
            addCycle (table, 255, crushed);
            break;
        }

        case Wave::hollow:
            addCycle (table, 0, additive (3, [] (int k) { return k == 1 ? 1.0 : (k == 3 ? 0.15 : 0.0); }));
            // The odd harmonics fall with the square of k, as in a triangle, and so sound softer
            // than the 1 / k of the last frame. The factor 3 has no effect on the result, since
            // addCycle levels the cycle.
            addCycle (table, 128, additive (15, [] (int k) { return k % 2 == 1 ? 1.0 / (k * k) * 3.0 : 0.0; }));
            addCycle (table, 255, additive (79, [] (int k) { return k % 2 == 1 ? 1.0 / k : 0.0; }));
            break;

        case Wave::syncSweep:
        {
            const double ratios[4] = { 1.0, 1.6, 2.7, 4.3 };
            for (int f = 0; f < 4; ++f)
            {
                Cycle cycle (256);
                for (int i = 0; i < 256; ++i)
                    cycle[(size_t) i] = std::sin (twoPi * ratios[f] * i / 256.0) * (1.0 - 0.3 * i / 256.0);
                addCycle (table, f * 85, cycle);
            }
            break;
        }

        case Wave::standard:
            break;
    }
    table.rebuildTable();
    table.updateStateTree();
}

void makeLfoTable (LFOTable& table, Line recipe)
{
    // This alone gives the standard table. For the other recipes it also restores the two end
    // sources that setLines draws into.
    table.resetToDefault();
    switch (recipe)
    {
        case Line::standard:
            return;

        case Line::steps:
            setLines (table, { stepsOf ({ 0.0f, 0.58f, 0.29f, 0.58f, 1.0f, 0.58f, 0.29f, 0.0f,
                                          0.0f, 0.58f, 0.83f, 0.58f, 0.29f, 0.42f, 0.58f, 0.29f }),
                               stepsOf ({ 0.0f, 0.0f, 0.58f, 0.0f, 0.83f, 0.58f, 0.0f, 1.0f,
                                          0.0f, 0.29f, 0.58f, 0.29f, 0.83f, 0.58f, 0.42f, 0.29f }) });
            break;

        case Line::gate:
            // Eight values make steps of an eighth of the cycle, sixteen make steps half as long,
            // so the two frames differ in pace as well as in pattern.
            setLines (table, { stepsOf ({ 1, 0, 1, 0, 1, 0, 1, 0 }),
                               stepsOf ({ 1, 1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1, 0, 0 }) });
            break;

        case Line::swell:
            // Both frames begin and end at 0 and so repeat without a jump; the peak lies at 0.7 in
            // the first and at 0.25 in the second.
            setLines (table, { { { 0.0f, 0.0f, 3.0f }, { 0.7f, 1.0f, -3.0f }, { 1.0f, 0.0f, 0.0f } },
                               { { 0.0f, 0.0f, -2.0f }, { 0.25f, 1.0f, 2.0f }, { 1.0f, 0.0f, 0.0f } } });
            break;

        case Line::randomSteps:
            setLines (table, { stepsOf ({ 0.7f, 0.1f, 0.9f, 0.4f, 0.2f, 0.8f, 0.5f, 0.0f, 0.6f, 0.3f, 1.0f, 0.15f }),
                               stepsOf ({ 0.3f, 0.95f, 0.05f, 0.6f, 0.8f, 0.2f, 0.45f, 1.0f }) });
            break;

        case Line::bounce:
            // The peaks fall from 1 to 0.55 to 0.3 and the gaps between them shrink. The line then
            // rests at 0 from 0.85 on and jumps back to 1 when the cycle repeats.
            setLines (table, { { { 0.0f, 1.0f, 2.0f }, { 0.3f, 0.0f, -2.0f }, { 0.5f, 0.55f, 2.0f }, { 0.65f, 0.0f, -2.0f },
                                 { 0.75f, 0.3f, 2.0f }, { 0.85f, 0.0f, 0.0f }, { 1.0f, 0.0f, 0.0f } },
                               { { 0.0f, 1.0f, 4.0f }, { 1.0f, 0.0f, 0.0f } } });
            break;
    }
    table.rebuildTable();
    table.updateStateTree();
}
}
