#pragma once

// An oscillator's wavetable page: one WaveSourceEditor per key frame (the one at the
// current position shows in 2D), the harmonic faders of the current frame, the shape
// palette whose shape a press or drag stamps into the hovered grid cell of the key frame,
// the morph switch, key frames added and removed from the timeline, and a WAV file
// dropped on the page turned into nine key frames.
//
// A stamp writes only inside the key frame's 256 samples and only with a hovered cell.
// An audio drop reads just the 2304 samples it uses from the file's first channel.
// Message thread only.

#include "engine/tables/Wavetable.h"
#include "tableeditor/harmonics/HarmonicSliderPanel.h"
#include "tableeditor/harmonics/WaveshapePalette.h"
#include "tableeditor/pages/FrameEditorSet.h"
#include "tableeditor/pages/TableComponentBase.h"
#include "tableeditor/pages/WaveSourceEditor.h"

namespace tessel::tables
{
class WavetableComponent : public TableComponentBase,
                           public juce::FileDragAndDropTarget,
                           private Wavetable::Listener
{
public:
    static constexpr int importKeyFrames = 9;
    static constexpr int importSamples = importKeyFrames * 256;   // 2304

    explicit WavetableComponent (juce::AudioProcessorValueTreeState& parameters);
    ~WavetableComponent() override;

    void positionChanged (float position) override;
    void updateFrameEditors() override;
    void clearFrameEditors() override;
    void setTable (TableBase* table) override;

    // Stamps the palette's shape into the key frame at the hovered grid cell.
    void stampShape (WaveSourceEditor& editor);
    void removeKeyFrame (int position);

    // The first channel's first 2304 samples, or an empty buffer for a file that is not
    // a readable WAV file or is shorter.
    static juce::AudioBuffer<float> readAudioFile (const juce::File& file);
    // Replaces the key frames with the nine cycles of a dropped WAV file; false (and the
    // table unchanged) when the file gives none.
    bool loadAudioKeyFrames (const juce::File& file);

    bool isInterestedInFileDrag (const juce::StringArray&) override { return true; }
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    int getNumFrameEditors() const noexcept { return frameEditors.size(); }
    WaveSourceEditor* getFrameEditor (int index) const noexcept { return frameEditors[index]; }
    // The frame editor shown at the current position, or null.
    WaveSourceEditor* getVisibleFrameEditor() const { return frameEditors.findVisible(); }
    HarmonicSliderPanel& getHarmonicPanel() noexcept { return harmonics; }
    WaveshapePalette& getPalette() noexcept { return palette; }
    Zen_Switch_Non_CC& getMorphSwitch() noexcept { return *morphSwitch; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    void createControls() override;
    void viewModeChanged (int mode) override;
    void wavetableChanged() override;
    void wavetableSourceRemoved() override;
    void showTableInVisualiser();
    Wavetable* wavetable() const noexcept { return static_cast<Wavetable*> (table); }

    FrameEditorSet<WaveSourceEditor> frameEditors;
    HarmonicSliderPanel harmonics;
    WaveshapePalette palette;
    std::unique_ptr<Zen_Switch_Non_CC> morphSwitch;
    Wavetable* listenedTable = nullptr;
};
}
