#pragma once

// The wavetable page's harmonic faders: harmonics 1 to 48 of the frame at the current
// table position, as levels from -100 dB (fader at the bottom) to 0 dB (modulus 256).
// While a key frame sits at that position, moving a fader writes its harmonic into the
// key frame's spectrum with a sine phase, resynthesises the key frame and re-renders the
// table; between key frames the faders only show the morphed frame, greyed out. One
// sweep of the mouse sets every fader it passes (DragDistributionContainer).
//
// Message thread only; the engine hears an edit through the table's frame rebuild.

#include "tableeditor/harmonics/DragDistributionContainer.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <complex>
#include <memory>

class TableBase;

namespace tessel::tables
{
class HarmonicSlider : public juce::Slider
{
public:
    HarmonicSlider();

    int harmonic = -1;
};

class HarmonicSliderLF : public juce::LookAndFeel_V4
{
public:
    static constexpr int numFrames = 127;

    HarmonicSliderLF();

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                           juce::Slider&) override;

private:
    juce::Image blue, greyed;
    int frameHeight = 0;
};

class HarmonicSliderPanel : public DragDistributionContainer,
                            public juce::ChangeBroadcaster
{
public:
    static constexpr int numHarmonics = 48;
    static constexpr int numBins = 256;
    static constexpr int faderWidth = 27, faderHeight = 178, groupGap = 8;

    explicit HarmonicSliderPanel (juce::AudioProcessorValueTreeState& parameters);
    ~HarmonicSliderPanel() override;

    void setTable (TableBase* table) noexcept { this->table = table; }
    TableBase* getTable() const noexcept { return table; }

    // Shows the table's frame there; the faders edit only when a key frame sits there.
    void setFramePosition (int position);
    int getFramePosition() const noexcept { return position; }
    bool hasNoKeyFrame() const noexcept { return noKeyFrame; }

    // 256 complex bins (real, imaginary): the spectrum the faders show and edit.
    void setSpectrum (const float* bins);
    const float* getSpectrum() const noexcept { return spectrum.data(); }

    // Writes the fader's level into the spectrum and, with a key frame at the position,
    // into that key frame; then tells listeners.
    void harmonicChanged (int harmonic, double value);

    HarmonicSlider& getSlider (int harmonic) noexcept { return sliders[(size_t) harmonic]; }

    // Fader value (0..1) for a bin, and the bin for a fader value.
    static double levelToFader (float re, float im) noexcept;
    static std::complex<float> faderToBin (double value) noexcept;

    void resized() override;

private:
    [[maybe_unused]] juce::AudioProcessorValueTreeState& parameters;
    TableBase* table = nullptr;
    std::array<float, 2 * numBins> spectrum {};
    int position = 0;
    bool noKeyFrame = false;
    HarmonicSliderLF lookAndFeel;
    std::array<HarmonicSlider, numHarmonics + 1> sliders;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HarmonicSliderPanel)
};
}
