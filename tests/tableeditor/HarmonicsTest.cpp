// Harmonic faders and the shape palette: fader levels against spectrum bins, edits that
// reach the key frame and the frames the engine reads, sweeping across faders, the
// faders' layout, and every palette shape with the palette's hit rectangles.

#include "engine/tables/Wavetable.h"
#include "tableeditor/harmonics/HarmonicSliderPanel.h"
#include "tableeditor/harmonics/WaveshapePalette.h"
#include "engine/tables/TableFFT.h"
#include "testkit/MessagePump.h"
#include "testkit/ParameterLayoutHost.h"
#include "tests/support/MouseEvents.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tessel::tables;

namespace
{
// The fader is linear in decibels: modulus = 256 * 10^(5 * (fader - 1)), so 0.8 stands for -20 dB
// and 25.6, and 0.5 for -50 dB and about 0.81. Fader 0 departs from the formula and gives exact
// silence instead of 0.00256.
TEST (HarmonicFader, LevelsRunFromMinus100dBToModulus256)
{
    struct Case { double fader; float modulus; };
    for (auto c : { Case { 0.0, 0.0f }, Case { 1.0, 256.0f }, Case { 0.8, 25.6f }, Case { 0.5, 0.80954295f } })
    {
        const auto bin = HarmonicSliderPanel::faderToBin (c.fader);
        // The relative part of the tolerance scales with the level; the absolute part leaves the
        // silent case, where the modulus is 0, some room.
        EXPECT_NEAR (std::abs (bin), c.modulus, c.modulus * 1e-5f + 1e-6f) << c.fader;
        // A silent bin has no phase to check, and the divisions below need a modulus above zero.
        if (c.modulus > 0.0f)
        {
            // A sine: real part (almost) zero, imaginary part negative.
            EXPECT_NEAR (bin.real() / c.modulus, 0.0f, 1e-6f);
            EXPECT_LT (bin.imag(), 0.0f);
            EXPECT_NEAR (HarmonicSliderPanel::levelToFader (bin.real(), bin.imag()), c.fader, 1e-5);
        }
    }
    EXPECT_EQ (HarmonicSliderPanel::levelToFader (0.0f, 0.0f), 0.0);
    EXPECT_EQ (HarmonicSliderPanel::levelToFader (1e-9f, 0.0f), 0.0);      // below -100 dB
    EXPECT_EQ (HarmonicSliderPanel::levelToFader (0.0f, -1000.0f), 1.0);   // above 0 dB
}

// Members are destroyed in reverse order, so the panel goes before the table it points to and the
// host whose state it was built on. The width of 1386 holds all 48 faders: 48 * 27 plus 11 gaps of
// 8 is 1384.
struct HarmonicPanel : testing::Test
{
    tessel::ParameterLayoutHost host;
    Wavetable table;   // key frames at 0 (sine) and 255 (ramp)
    HarmonicSliderPanel panel { host.state };

    HarmonicPanel()
    {
        panel.setBounds (0, 0, 1386, 206);
        panel.setTable (&table);
    }

    // Bins are stored as interleaved real and imaginary parts, so harmonic k sits at floats 2k and
    // 2k + 1.
    float magnitude (const float* bins, int k) const { return std::hypot (bins[2 * k], bins[2 * k + 1]); }
};

TEST_F (HarmonicPanel, FadersShowTheFrameAndEditOnlyAtAKeyFrame)
{
    panel.setFramePosition (0);
    EXPECT_FALSE (panel.hasNoKeyFrame());
    // A full-scale sine over 256 samples has modulus 128 in bin 1, half of the 256 that stands for
    // 0 dB, so the fader rests near 0.94 rather than at 1.
    EXPECT_NEAR (panel.getSlider (1).getValue(), HarmonicSliderPanel::levelToFader (0.0f, -128.0f), 1e-4);   // -6 dB
    EXPECT_EQ (panel.getSlider (2).getValue(), 0.0);

    panel.setFramePosition (100);   // morphed frame: shown, greyed, not editable
    EXPECT_TRUE (panel.hasNoKeyFrame());
    for (int k = 1; k <= 48; ++k)
        EXPECT_FALSE (panel.getSlider (k).isEnabled());
    EXPECT_GT (panel.getSlider (2).getValue(), 0.0);   // the ramp's second harmonic shows through

    std::vector<float> before (table.getFrameWave (100), table.getFrameWave (100) + 256);
    // Called directly because a disabled fader would not send the edit: the panel itself has to
    // refuse it when no key frame lies at the position.
    panel.harmonicChanged (3, 1.0);
    EXPECT_EQ (std::vector<float> (table.getFrameWave (100), table.getFrameWave (100) + 256), before);

    panel.setFramePosition (255);
    for (int k = 1; k <= 48; ++k)
        EXPECT_TRUE (panel.getSlider (k).isEnabled());
}

TEST_F (HarmonicPanel, AnEditRewritesTheKeyFrameAndTheFramesTheEngineReads)
{
    panel.setFramePosition (255);   // the ramp: every harmonic present
    auto* ramp = table.getSource (1);
    // A copy taken before the edits, as the panel's own spectrum may change with them; the
    // untouched bins are compared with it further down.
    const std::vector<float> shown (panel.getSpectrum(), panel.getSpectrum() + 512);

    int changes = 0;
    struct Counter : juce::ChangeListener
    {
        int& n;
        explicit Counter (int& count) : n (count) {}
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++n; }
    } counter (changes);
    panel.addChangeListener (&counter);

    // Synchronous notification makes the edit happen inside setValue, so the spectrum can be read
    // without waiting for the message loop.
    panel.getSlider (1).setValue (1.0, juce::sendNotificationSync);   // 0 dB
    panel.getSlider (2).setValue (0.0, juce::sendNotificationSync);   // silenced
    tessel::testkit::runMessagesFor (5);
    // Change messages are delivered through the message loop and merged while one is pending, so
    // two edits may arrive as a single callback. The count therefore has a lower bound and no
    // exact value.
    EXPECT_GE (changes, 1);

    const float* spectrum = ramp->getSpectrum();
    EXPECT_NEAR (magnitude (spectrum, 1), 256.0f, 1e-3f);
    EXPECT_NEAR (spectrum[2], 0.0f, 1e-3f);   // sine phase
    // Exactly zero, with no tolerance: a fader at 0 writes silence, not the -100 dB level.
    EXPECT_EQ (magnitude (spectrum, 2), 0.0f);
    // Bin 0 and the harmonics above 48 keep the values of the frame last shown.
    EXPECT_EQ (spectrum[0], shown[0]);
    for (int k = 49; k <= 128; ++k)
    {
        EXPECT_EQ (spectrum[2 * k], shown[(size_t) (2 * k)]) << k;
        EXPECT_EQ (spectrum[2 * k + 1], shown[(size_t) (2 * k + 1)]) << k;
    }

    // The key frame's wave and the table's frame follow the spectrum.
    const float* wave = ramp->getWave();
    std::vector<float> block (wave, wave + 512);
    // Bins 0 to 128 take 129 * 2 = 258 floats. The inverse works in place, so the block has 512
    // floats and its first 256 are the samples afterwards.
    std::copy (spectrum, spectrum + 258, block.begin());
    tessel::TableFFT::inverse (block.data());
    for (int i = 0; i < 256; ++i)
        ASSERT_NEAR (wave[i], block[(size_t) i], 1e-5f) << i;
    for (int i = 0; i < 256; ++i)
        ASSERT_NEAR (table.getFrameWave (255)[i], wave[i], 1e-4f) << i;
    // The counter is a local and dies before the fixture's panel, so it has to be unregistered
    // here.
    panel.removeChangeListener (&counter);
}

TEST_F (HarmonicPanel, ASweepSetsEveryFaderItCrossesAndShiftHoldsTheFirst)
{
    panel.setFramePosition (0);
    auto& overlay = panel.getOverlay();
    // The overlay takes the mouse for the whole panel. Equal bounds let the fader positions below
    // serve as overlay coordinates.
    ASSERT_EQ (overlay.getBounds(), panel.getLocalBounds());
    const auto at = [&] (float x, float y, juce::ModifierKeys mods = {}) {
        return tessel::test::mouseAt (overlay, { x, y }, mods.withFlags (juce::ModifierKeys::leftButtonModifier), { 5.0f, 40.0f });
    };

    // Press on fader 1 near its top, sweep right over faders 2..6 lower down.
    overlay.mouseDown (at (5.0f, 40.0f));
    // Fader 6 starts at 27 * 5 + 8 = 143, so the sweep ends 5 pixels inside it. Steps of 6 pixels
    // are far smaller than a fader's 27, so no fader on the way is jumped over.
    for (float x = 10.0f; x <= 27.0f * 5 + 8 + 5; x += 6.0f)
        overlay.mouseDrag (at (x, 120.0f));
    overlay.mouseUp (at (27.0f * 5 + 8 + 5, 120.0f));

    const double low = panel.getSlider (3).getValue();
    EXPECT_LT (low, 0.5);
    for (int k = 2; k <= 6; ++k)
        EXPECT_NEAR (panel.getSlider (k).getValue(), low, 0.02) << k;
    // Fader 7 starts at x = 170, beyond the end of the sweep at 148, and keeps the silence of the
    // sine's seventh harmonic.
    EXPECT_EQ (panel.getSlider (7).getValue(), 0.0);
    EXPECT_EQ (panel.getDragOwner(), nullptr);

    // With Shift the drag stays on the first fader.
    const double eleventh = panel.getSlider (11).getValue();
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    // Fader 9 starts at 27 * 8 + 16 = 232 and fader 11 at 27 * 10 + 16 = 286; the 16 is two group
    // gaps. The drag thus ends over fader 11 while fader 9 still owns it.
    overlay.mouseDown (at (27.0f * 8 + 16 + 5, 30.0f, shift));
    overlay.mouseDrag (at (27.0f * 10 + 16 + 5, 100.0f, shift));
    EXPECT_EQ (panel.getDragOwner(), &panel.getSlider (9));
    EXPECT_EQ (panel.getSlider (11).getValue(), eleventh);
    overlay.mouseUp (at (27.0f * 10 + 16 + 5, 100.0f, shift));
}

TEST_F (HarmonicPanel, FadersSitInGroupsOfFour)
{
    // The samples cover both sides of the first gap and the last fader: fader 4 starts at 81 and
    // fader 5 at 108 + 8 = 116, while fader 48 starts at 1357 and ends at 1384.
    for (int i : { 1, 4, 5, 9, 48 })
        EXPECT_EQ (panel.getSlider (i).getBounds(),
                   juce::Rectangle<int> (27 * (i - 1) + 8 * ((i - 1) / 4), 0, 27, 178)) << i;
    EXPECT_FALSE (panel.getSlider (0).isVisible());

    panel.setSize (100, 120);   // too narrow: the last fitting fader is cut, the rest get no width
    // Fader 4 starts at 81, which leaves 19 of the 100 pixels. Fader 5 would start at 116, outside
    // the panel.
    EXPECT_EQ (panel.getSlider (4).getBounds(), juce::Rectangle<int> (81, 0, 19, 120));
    EXPECT_EQ (panel.getSlider (5).getWidth(), 0);
}

//==============================================================================
std::vector<float> shape (WaveshapePalette& palette, int index, int n)
{
    palette.setSelectedShape (index);
    const float* out = palette.renderShape (n);
    // The result is copied because the palette renders into a buffer it uses again on the next
    // call. A refused request becomes an empty vector.
    return out == nullptr ? std::vector<float>() : std::vector<float> (out, out + n);
}

TEST (WaveshapePalette, EveryShapeSampleBySample)
{
    WaveshapePalette palette;
    const float s = std::sqrt (0.5f);
    struct Case { int shape; std::vector<float> expected; };
    // The ramps count from the first step and not from the end value: sample i of n is -1 + 2 * (i
    // + 1) / n, so eight samples start at -0.75 and finish exactly on 1.
    const Case cases[] = {
        { 0, { 0.0f, s, 1.0f, s, 0.0f, -s, -1.0f, -s } },
        { 1, { 1, 1, 1, 1, -1, -1, -1, -1 } },
        { 2, { 0.0f, 0.5f, 1.0f, 0.5f, 0.0f, -0.5f, -1.0f, -0.5f } },   // each quarter counts from 0
        { 4, { -0.75f, -0.5f, -0.25f, 0.0f, 0.25f, 0.5f, 0.75f, 1.0f } },
        { 5, { 0.75f, 0.5f, 0.25f, 0.0f, -0.25f, -0.5f, -0.75f, -1.0f } },
        { 10, { 0, 0, 0, 0, 0, 0, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        const auto out = shape (palette, c.shape, 8);
        ASSERT_EQ (out.size(), 8u);
        for (size_t i = 0; i < 8; ++i)
            EXPECT_NEAR (out[i], c.expected[i], 1e-6f) << "shape " << c.shape << " sample " << i;
    }

    // Quarter sines over four samples: steps of pi / 8, each stopping one step short of its quarter's end.
    const float a = 2.0f * std::sin (juce::MathConstants<float>::pi / 8) - 1.0f;        // -0.2346
    const float b = 2.0f * std::sin (juce::MathConstants<float>::pi / 4) - 1.0f;        //  0.4142
    const float c = 2.0f * std::sin (3 * juce::MathConstants<float>::pi / 8) - 1.0f;    //  0.8478
    // Shape 6 rises as 2 * sin (i * pi / 8) - 1 and shape 7 falls as the cosine of the same steps;
    // 8 and 9 are these two negated.
    const Case quarters[] = {
        { 6, { -1.0f, a, b, c } },
        { 7, { 1.0f, c, b, a } },
        { 8, { 1.0f, -a, -b, -c } },
        { 9, { -1.0f, -c, -b, -a } },
    };
    for (const auto& q : quarters)
    {
        const auto out = shape (palette, q.shape, 4);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR (out[i], q.expected[i], 1e-5f) << "shape " << q.shape << " sample " << i;
    }

    // Ramps reach their end at the last sample of a long cycle too.
    EXPECT_NEAR (shape (palette, 4, 256).back(), 1.0f, 1e-5f);
    EXPECT_NEAR (shape (palette, 5, 256).back(), -1.0f, 1e-5f);

    // Noise stays in -1 .. 1 and changes.
    const auto noise = shape (palette, 3, 256);
    EXPECT_TRUE (std::all_of (noise.begin(), noise.end(), [] (float v) { return v >= -1.0f && v < 1.0f; }));
    EXPECT_GT (*std::max_element (noise.begin(), noise.end()) - *std::min_element (noise.begin(), noise.end()), 1.0f);
}

TEST (WaveshapePalette, TriangleLeavesTheRemainderAndBadRequestsGiveNothing)
{
    WaveshapePalette palette;
    shape (palette, 10, 256);   // fill with zeros
    shape (palette, 1, 256);    // then with +-1
    const auto out = shape (palette, 2, 10);   // q = 2: eight samples written
    EXPECT_EQ (std::vector<float> (out.begin(), out.begin() + 8), (std::vector<float> { 0.0f, 0.5f, 1.0f, 0.5f, 0.0f, -0.5f, -1.0f, -0.5f }));
    // Samples 8 and 9 still hold the square drawn before, whose first 128 samples are 1. A
    // triangle writes 4 * (n / 4) samples, which for n = 10 is 8.
    EXPECT_EQ (out[8], 1.0f);
    EXPECT_EQ (out[9], 1.0f);

    // Lengths from 1 to 256 fit the render buffer; these two lie just outside either end.
    EXPECT_EQ (palette.renderShape (0), nullptr);
    EXPECT_EQ (palette.renderShape (257), nullptr);
}

TEST (WaveshapePalette, HitRectanglesAndSelectionByPress)
{
    WaveshapePalette palette;
    palette.setSize (124, 645);
    const auto& r = palette.getHitRectangles();
    using R = juce::Rectangle<int>;
    // Full blocks are 74 high with gaps of 19, so a new one starts each 93 pixels: the fourth at 3
    // * 93 = 279. The quarter sines share one block of 37 + 31 pixels, and the last gap ends at
    // 552 + 74 + 19 = 645, the palette's height.
    EXPECT_EQ (r[0], R (0, 0, 124, 74));
    EXPECT_EQ (r[3], R (0, 279, 124, 74));
    EXPECT_EQ (r[4], R (0, 372, 62, 74));
    EXPECT_EQ (r[5], R (62, 372, 62, 74));
    EXPECT_EQ (r[6], R (0, 465, 62, 37));
    EXPECT_EQ (r[7], R (62, 465, 62, 37));
    EXPECT_EQ (r[8], R (0, 502, 62, 31));
    EXPECT_EQ (r[9], R (62, 502, 62, 31));
    EXPECT_EQ (r[10], R (0, 552, 124, 74));   // one gap above the bottom
    EXPECT_EQ (r[8].getBottom() + 19, r[10].getY());

    palette.mouseDown (tessel::test::mouseAt (palette, { 90.0f, 480.0f }));
    tessel::testkit::runMessagesFor (5);
    EXPECT_EQ (palette.getSelectedShape(), 7);
    // y = 80 falls into the gap between 74 and 93, so the press has to leave the earlier selection
    // alone.
    palette.mouseDown (tessel::test::mouseAt (palette, { 30.0f, 80.0f }));   // between rectangles
    tessel::testkit::runMessagesFor (5);
    EXPECT_EQ (palette.getSelectedShape(), 7);
}
}
