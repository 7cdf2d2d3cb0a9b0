/*
 * Shows one table frame's spectrum as faders and turns fader moves back into bins.
 * setFramePosition() fetches the frame and passes it to setSpectrum(), which sets the faders
 * silently; a user's move runs the other way through harmonicChanged(), which edits the same
 * spectrum and, on a key frame, rebuilds the table. The table is a plain pointer that must outlive
 * its use here, and setTable() refreshes nothing, so setFramePosition() has to follow it.
 */
#include "tableeditor/harmonics/HarmonicSliderPanel.h"

#include "engine/tables/TableBase.h"
#include "engine/tables/TableFFT.h"
#include "gui/fonts/FontLookup.h"
#include "gui/skin/ArchiveImageSource.h"

#include <algorithm>
#include <cmath>

namespace tessel::tables
{
namespace
{
// Both conversions use this value; they undo each other only while they share it.
constexpr float fullScale = 256.0f;
constexpr float sinePhase = 4.712389f;   // 3 pi / 2: every written harmonic is a sine
}

HarmonicSlider::HarmonicSlider()
    : juce::Slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox)
{
    setRange (0.0, 1.0, 0.0);
    // A press must move the fader straight to the pointer, because a sweep presses each fader it
    // enters.
    setSliderSnapsToMousePosition (true);
    setVelocityBasedMode (false);
    // The final false stops modifier keys from switching the slider into velocity mode.
    setVelocityModeParameters (1.0, 1, 0.0, false);
}

//==============================================================================
HarmonicSliderLF::HarmonicSliderLF()
    : blue (ArchiveImageSource::shared().getImage ("Wavetable-3D/screen/harmonic-fader-blue.png")),
      greyed (ArchiveImageSource::shared().getImage ("Wavetable-3D/screen/harmonic-fader-greyed-out.png"))
{
    // Frames are stacked vertically in the strip. The greyed strip is cut with the blue one's
    // frame height, so both images need the same layout; a height of 0 makes drawing stop early.
    frameHeight = blue.isValid() ? blue.getHeight() / numFrames : 0;
    tessel::gui::installFontLookup();   // the framework base took the typeface lookup back
}

void HarmonicSliderLF::drawLinearSlider (juce::Graphics& g, int, int, int, int, float, float, float,
                                         juce::Slider::SliderStyle, juce::Slider& slider)
{
    auto* parent = slider.getParentComponent();
    const bool enabled = slider.isEnabled() && (parent == nullptr || parent->isEnabled());
    const auto& strip = enabled ? blue : greyed;
    if (! strip.isValid() || frameHeight <= 0)
        return;
    // Frames run from 0 to 126, and the product is truncated: a value of 0.5 picks frame 63 and
    // 1.0 picks 126.
    const int frame = (int) ((numFrames - 1) * slider.valueToProportionOfLength (slider.getValue()));
    g.drawImage (strip, 0, 0, slider.getWidth(), slider.getHeight(), 0, frame * frameHeight, strip.getWidth(), frameHeight);
}

//==============================================================================
HarmonicSliderPanel::HarmonicSliderPanel (juce::AudioProcessorValueTreeState& parameterTree)
    : parameters (parameterTree)
{
    // Starts at 1 so that slider index, harmonic and bin number are the same; slot 0 is never
    // shown.
    for (int i = 1; i <= numHarmonics; ++i)
    {
        auto& slider = sliders[(size_t) i];
        slider.harmonic = i;
        slider.setLookAndFeel (&lookAndFeel);
        slider.onValueChange = [this, &slider] { harmonicChanged (slider.harmonic, slider.getValue()); };
        addAndMakeVisible (slider);
    }
}

HarmonicSliderPanel::~HarmonicSliderPanel()
{
    // Detaches the sliders so that none still refers to lookAndFeel while the members are
    // destroyed.
    for (auto& slider : sliders)
        slider.setLookAndFeel (nullptr);
}

double HarmonicSliderPanel::levelToFader (float re, float im) noexcept
{
    const float a = std::hypot (re, im) / fullScale;
    // Zero has no finite logarithm, so it is pinned to -100 dB. A modulus of 25.6 gives a = 0.1,
    // then -20 dB, then a fader value of 0.8.
    const float level = a <= 0.0f ? -100.0f : juce::jlimit (-100.0f, 0.0f, 20.0f * std::log10 (a));
    return (level + 100.0f) / 100.0f;
}

std::complex<float> HarmonicSliderPanel::faderToBin (double value) noexcept
{
    const float level = 100.0f * (float) value - 100.0f;
    // The bottom of the fader gives exact silence, not the modulus of 0.00256 that -100 dB would
    // leave. A value of 0.8 gives 0.1 and so a modulus of 25.6, with the bin at about (0, -25.6).
    const float magnitude = level > -100.0f ? std::pow (10.0f, level / 20.0f) : 0.0f;
    const float modulus = fullScale * magnitude;
    return { modulus * std::cos (sinePhase), modulus * std::sin (sinePhase) };
}

void HarmonicSliderPanel::setSpectrum (const float* bins)
{
    // Reads 512 floats from the caller. Bins without a fader are kept too, since an edit writes
    // the whole spectrum back.
    std::copy (bins, bins + 2 * numBins, spectrum.begin());
    // Silent, because a notification would reach harmonicChanged(), which would replace the phases
    // and rebuild the table merely for showing a frame.
    for (int k = 1; k <= numHarmonics; ++k)
        sliders[(size_t) k].setValue (levelToFader (spectrum[(size_t) (2 * k)], spectrum[(size_t) (2 * k + 1)]),
                                      juce::dontSendNotification);
    repaint();
}

void HarmonicSliderPanel::setFramePosition (int newPosition)
{
    position = juce::jlimit (0, TableBase::numFrames - 1, newPosition);
    if (table == nullptr)
        return;

    // Starts at zero, so a missing frame drops all faders to the bottom. spectrumFloats must not
    // exceed the 512 floats held here.
    std::array<float, 2 * numBins> shown {};
    if (const float* frame = table->getFrameSpectrum (position))
        std::copy (frame, frame + tessel::TableFFT::spectrumFloats, shown.begin());
    setSpectrum (shown.data());

    bool found = false;
    for (auto* source : table->getSources())
        found = found || source->getPosition() == position;

    // Acts only when the state flips; the initial false matches sliders that start out enabled.
    if (noKeyFrame != ! found)
    {
        for (auto& slider : sliders)
        {
            slider.setInterceptsMouseClicks (true, true);
            slider.setEnabled (found);
        }
        repaint();
        noKeyFrame = ! found;
    }
}

void HarmonicSliderPanel::harmonicChanged (int harmonic, double value)
{
    if (harmonic < 1 || harmonic > numHarmonics)
        return;
    const auto bin = faderToBin (value);
    // Real and imaginary parts alternate, so harmonic 3 sits at floats 6 and 7. The spectrum is
    // updated even when no key frame takes the edit.
    spectrum[(size_t) (2 * harmonic)] = bin.real();
    spectrum[(size_t) (2 * harmonic + 1)] = bin.imag();

    if (table == nullptr)
        return;
    WaveSource* keyFrame = nullptr;
    // Only an exact position match counts, and a source that is not a WaveSource leaves keyFrame
    // null, which ends the edit.
    for (auto* source : table->getSources())
        if (source->getPosition() == position)
            keyFrame = dynamic_cast<WaveSource*> (source);
    if (keyFrame == nullptr)
        return;

    // The order matters: the key frame's wave is remade from the new spectrum before the table is
    // rebuilt, and listeners are told last so that they find the finished table.
    std::copy (spectrum.begin(), spectrum.end(), keyFrame->getSpectrum());
    keyFrame->updateWaveFromHarmonics();
    table->rebuildTable();
    sendChangeMessage();
}

void HarmonicSliderPanel::resized()
{
    DragDistributionContainer::resized();
    int x = 0;
    const int height = juce::jmin (getHeight(), faderHeight);
    for (int i = 1; i <= numHarmonics; ++i)
    {
        // Faders are 27 wide with a gap of 8 after every fourth: fader 4 starts at 81 and fader 5
        // at 116. In a narrow panel they shrink to the width left, down to zero.
        const int width = juce::jmin (juce::jmax (getWidth() - x, 0), faderWidth);
        sliders[(size_t) i].setBounds (x, 0, width, height);
        x += width;
        if (i % 4 == 0)
            x += juce::jmin (juce::jmax (getWidth() - x, 0), groupGap);
    }
}
}
