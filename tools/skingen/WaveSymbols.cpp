/*
 * Turns a choice text into an open stroke path by picking a wave function and sampling it across a
 * rectangle. The three symbol functions lower-case the name, match it in an if chain and hand a
 * function to plotWave, which does the scaling to the area; small marks such as arrows are added
 * afterwards. Oscillator names match by prefix and LFO names exactly, and both fall back to a
 * sine, so an unknown name still draws something. Nothing is kept between calls, so the same name
 * and area give the same path.
 */
#include "WaveSymbols.h"

namespace tessel::skin
{
namespace
{
    constexpr float twoPi = juce::MathConstants<float>::twoPi;

    // Starts at 0, peaks at p = 0.25, crosses 0 at 0.5, bottoms at 0.75 and returns to 0, so
    // neighbouring cycles join without a jump.
    float tri (float p)  { return p < 0.25f ? 4.0f * p : p < 0.75f ? 2.0f - 4.0f * p : 4.0f * p - 4.0f; }
    float saw (float p)  { return 1.0f - 2.0f * p; }
    float sq (float p)   { return p < 0.5f ? 1.0f : -1.0f; }
    // steps counts levels per polarity, not in total: 3 gives seven levels from -1 to 1. For v =
    // 0.5, 1.5 rounds to 2 and the result is 0.67.
    float stepped (float v, int steps) { return std::round (v * (float) steps) / (float) steps; }

    // A fixed pseudo-random sequence, so "Gritty" and "Random" look the same on every build.
    float hash (int i)
    {
        // The cast comes before the multiply so that overflow wraps as unsigned arithmetic. The
        // low 16 bits are then scaled: 0 becomes -1 and 65535 becomes 1.
        uint32_t x = (uint32_t) i * 2654435761u + 12345u;
        x ^= x >> 13; x *= 0x5bd1e995u; x ^= x >> 15;
        return (float) (x & 0xffff) / 32767.5f - 1.0f;
    }
}

juce::Path plotWave (const std::function<float (float)>& wave, juce::Rectangle<float> area, float cycles, int points)
{
    juce::Path path;
    for (int i = 0; i <= points; ++i)
    {
        const float t = (float) i / (float) points;
        // Wrapping just below 1 keeps the phase under 1, which the stepped shapes rely on: (int)
        // (p * 8) must stay at most 7. points must be above zero, as it divides i.
        const float phase = std::fmod (t * cycles, 1.0f - 1.0e-6f);
        // Clamping keeps overshooting sums inside the area; y grows downwards, hence the minus
        // sign below.
        const float v = juce::jlimit (-1.0f, 1.0f, wave (phase));
        const juce::Point<float> point (area.getX() + t * area.getWidth(), area.getCentreY() - v * area.getHeight() * 0.5f);
        if (i == 0)
            path.startNewSubPath (point);
        else
            path.lineTo (point);
    }
    return path;
}

juce::Path oscWaveSymbol (const juce::String& name, juce::Rectangle<float> area)
{
    const auto n = name.toLowerCase();
    if (n.startsWith ("triangle"))   return plotWave (tri, area, 2.0f);
    if (n.startsWith ("sawtooth"))   return plotWave (saw, area, 2.0f);
    // A jump is drawn as a slanted line between two neighbouring samples, so 400 points narrow it
    // to 1/400 of the width.
    if (n.startsWith ("square"))     return plotWave (sq, area, 2.0f, 400);
    if (n.startsWith ("pulse"))      return plotWave ([] (float p) { return p < 0.2f ? 1.0f : -1.0f; }, area, 2.0f, 400);
    if (n.startsWith ("pwm"))
    {
        auto path = plotWave ([] (float p) { return p < 0.35f ? 1.0f : -1.0f; }, area.withTrimmedBottom (4.0f), 2.0f, 400);
        // Arrows for the moving width.
        const float y = area.getBottom() - 1.0f, x = area.getX() + area.getWidth() * 0.175f;
        path.startNewSubPath (x - 6.0f, y); path.lineTo (x + 6.0f, y);
        path.startNewSubPath (x - 3.0f, y - 2.5f); path.lineTo (x - 6.0f, y); path.lineTo (x - 3.0f, y + 2.5f);
        path.startNewSubPath (x + 3.0f, y - 2.5f); path.lineTo (x + 6.0f, y); path.lineTo (x + 3.0f, y + 2.5f);
        return path;
    }
    if (n.startsWith ("full organ"))
        return plotWave ([] (float p) {
            // The weights add up to 2.35, so 0.45 brings the bound to about 1.06 and plotWave
            // clamps whatever is left over.
            return 0.45f * (std::sin (twoPi * p) + 0.6f * std::sin (2.0f * twoPi * p) + 0.45f * std::sin (4.0f * twoPi * p)
                            + 0.3f * std::sin (8.0f * twoPi * p));
        }, area, 2.0f);
    if (n.startsWith ("harpsichord"))
        return plotWave ([] (float p) { return 0.85f * saw (p) + 0.15f * std::sin (14.0f * twoPi * p) * (1.0f - p); }, area, 2.0f, 300);
    if (n.startsWith ("strong lead"))
        return plotWave ([] (float p) { return 0.55f * saw (p) + 0.45f * sq (std::fmod (p + 0.25f, 1.0f)); }, area, 2.0f, 400);
    if (n.startsWith ("double pulse"))
        return plotWave ([] (float p) { return (p < 0.12f || (p > 0.4f && p < 0.52f)) ? 1.0f : -1.0f; }, area, 2.0f, 400);
    if (n.startsWith ("gritty"))
        return plotWave ([] (float p) { return 0.7f * saw (p) + 0.3f * hash ((int) (p * 24.0f)); }, area, 2.0f, 96);
    if (n.startsWith ("wavetable"))
    {
        // Three frames stacked in depth.
        juce::Path path;
        for (int k = 2; k >= 0; --k)
        {
            // The trims equal the largest shift: at k = 2 the frame moves 12 right and 8 up,
            // landing exactly on the area's right and top edges.
            const auto frame = area.withTrimmedRight (12.0f).withTrimmedTop (8.0f)
                                   .translated (6.0f * (float) k, -4.0f * (float) k);
            const float morph = (float) k / 2.0f;
            path.addPath (plotWave ([morph] (float p) { return (1.0f - morph) * std::sin (twoPi * p) + morph * saw (p); },
                                    frame, 1.0f, 80));
        }
        return path;
    }
    return plotWave ([] (float p) { return std::sin (twoPi * p); }, area, 2.0f);
}

juce::Path lfoWaveSymbol (const juce::String& name, juce::Rectangle<float> area)
{
    const auto n = name.toLowerCase();
    if (n == "triangle")       return plotWave (tri, area, 2.0f);
    if (n == "tri 3 step")     return plotWave ([] (float p) { return stepped (tri (p), 3); }, area, 2.0f, 600);
    if (n == "tri 5 step")     return plotWave ([] (float p) { return stepped (tri (p), 5); }, area, 2.0f, 600);
    if (n == "sawtooth")       return plotWave (saw, area, 2.0f, 400);
    // Four levels: 1, 1/3, -1/3, -1. At p = 0.3 the index is 1, giving -1 + 2 * 2 / 3 = 1/3.
    if (n == "saw 4 step")     return plotWave ([] (float p) { return -1.0f + 2.0f * (float) (3 - (int) (p * 4.0f)) / 3.0f; }, area, 2.0f, 600);
    if (n == "saw 8 step")     return plotWave ([] (float p) { return -1.0f + 2.0f * (float) (7 - (int) (p * 8.0f)) / 7.0f; }, area, 2.0f, 600);
    if (n == "square")         return plotWave (sq, area, 2.0f, 400);
    if (n == "pattern 1")
        return plotWave ([] (float p) { static const float v[] = { 1, -0.2f, 0.6f, -1, 0.2f, -0.6f, 1, -1 }; return v[(int) (p * 8.0f) & 7]; }, area, 1.0f, 600);
    if (n == "pattern 2")
        return plotWave ([] (float p) { static const float v[] = { -1, 1, -1, 0.3f, -0.3f, 1, 0.6f, -0.6f }; return v[(int) (p * 8.0f) & 7]; }, area, 1.0f, 600);
    if (n == "guitar")
        return plotWave ([] (float p) { return std::exp (-4.0f * p) * std::sin (twoPi * 6.0f * p) * 0.95f; }, area, 1.0f, 300);
    if (n == "filter env")
        return plotWave ([] (float p) {
            // The segments meet at their ends: up to 1 at 0.15, down to -0.2 at 0.35, held to
            // 0.75, then down to -1. Moving one breakpoint means adjusting its neighbour too.
            if (p < 0.15f) return -1.0f + 2.0f * p / 0.15f;
            if (p < 0.35f) return 1.0f - 1.2f * (p - 0.15f) / 0.2f;
            if (p < 0.75f) return -0.2f;
            return -0.2f - 0.8f * (p - 0.75f) / 0.25f;
        }, area, 1.0f, 300);
    if (n == "random")         return plotWave ([] (float p) { return 0.9f * hash (7 + (int) (p * 10.0f)); }, area, 1.0f, 600);
    if (n == "user lfo")
    {
        auto path = plotWave ([] (float p) { return 0.8f * std::sin (twoPi * p) * (0.6f + 0.4f * std::cos (3.0f * twoPi * p)); },
                              area.withTrimmedRight (10.0f), 1.0f, 120);
        // A pencil point for "drawn by you".
        const float x = area.getRight() - 6.0f, y = area.getY() + 4.0f;
        path.startNewSubPath (x, y); path.lineTo (x + 5.0f, y - 5.0f);
        path.startNewSubPath (x - 1.0f, y + 1.0f); path.lineTo (x + 1.0f, y - 1.0f);
        return path;
    }
    return plotWave ([] (float p) { return std::sin (twoPi * p); }, area);
}

juce::Path filterSymbol (const juce::String& name, juce::Rectangle<float> area)
{
    // Magnitude over log frequency: x 0..1, response in dB mapped to the area's height.
    const auto response = [] (const juce::String& kind, float x) {
        // x spans eight octaves, from 1/16 of the cutoff to 16 times it.
        const float f = std::pow (2.0f, (x - 0.5f) * 8.0f);          // cutoff at the middle
        const bool twoPole = kind.contains ("2 pole");
        // Responses without "2 pole" in the name are squared, which doubles slope and peak in dB:
        // 2.2 at the cutoff is 6.8 dB, squared 13.7 dB.
        const float order = twoPole ? 1.0f : 2.0f;
        const float q = 2.2f;
        const float lp = 1.0f / std::sqrt (std::pow (1.0f - f * f, 2.0f) + std::pow (f / q, 2.0f));
        const float hp = f * f * lp;
        const float bp = (f / q) * lp * 1.4f;
        // Only the first letter selects the type, and anything but l or h is drawn as a band-pass.
        float m = kind.startsWith ("l") ? lp : kind.startsWith ("h") ? hp : bp;
        m = std::pow (m, order);
        // 0 dB lands at 0.45 and 40 dB spans half the height, so the bottom edge is at -58 dB. The
        // floor of 1.0e-4 keeps log10 finite.
        return juce::jlimit (-1.0f, 1.0f, 0.45f + 20.0f * std::log10 (std::max (m, 1.0e-4f)) / 40.0f);
    };

    const auto n = name.toLowerCase().replace ("bnd", "bp").replace ("low pass", "lp").replace ("hi pass", "hp")
                       .replace ("band pass", "bp");
    juce::Path path;
    const auto plot = [&] (const juce::String& kind, juce::Rectangle<float> r) {
        path.addPath (plotWave ([&] (float x) { return response (kind, x); }, r, 1.0f, 120));
    };

    // Each half is passed on separately, so "2 pole" affects only the side that names it. The
    // curves overlap, covering 0 to 85% and 15 to 100% of the width.
    if (n.contains ("//"))
    {
        // Two filters side by side: one curve each, the second slightly lower.
        const auto first = n.upToFirstOccurrenceOf ("//", false, false).trim();
        const auto second = n.fromFirstOccurrenceOf ("//", false, false).trim();
        plot (first, area.withTrimmedRight (area.getWidth() * 0.15f));
        plot (second, area.withTrimmedLeft (area.getWidth() * 0.15f).translated (0.0f, 2.0f));
        return path;
    }
    plot (n, area);
    return path;
}
}
