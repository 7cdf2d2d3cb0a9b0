#pragma once

// An LFO's table page: one LineSourceEditor per key shape (the one at the current
// position shows in 2D), the frame's curve, and a white marker that follows the LFO's
// current table position. The marker's timer runs while the page is visible and reads
// the position from the engine's display snapshot (through positionSource), never from
// audio-thread fields. Key shapes cannot be added or removed here. Message thread only.

#include "tableeditor/lineeditor/LineSourceEditor.h"
#include "tableeditor/pages/FrameEditorSet.h"
#include "tableeditor/pages/TableComponentBase.h"

#include <functional>

namespace tessel::tables
{
class LFOTableComponent : public TableComponentBase,
                          private juce::Timer
{
public:
    static constexpr int markerIntervalMs = 30;

    explicit LFOTableComponent (juce::AudioProcessorValueTreeState& parameters);
    ~LFOTableComponent() override;

    void positionChanged (float position) override;
    void updateFrameEditors() override;
    void clearFrameEditors() override;

    // The LFO's current table position, 0..255.
    void setPositionSource (std::function<int()> source) { positionSource = std::move (source); }
    // One timer step: moves the marker when the LFO's position changed.
    void timerCallback() override;
    bool isMarkerRunning() const { return isTimerRunning(); }
    float getShownPosition() const noexcept { return shownPosition; }
    // The marker's centre on the curve, for the shown position.
    juce::Point<float> getMarkerPoint() const;

    int getNumFrameEditors() const noexcept { return frameEditors.size(); }
    LineSourceEditor* getFrameEditor (int index) const noexcept { return frameEditors[index]; }

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

private:
    void createControls() override;
    void viewModeChanged (int mode) override;
    void rebuildPath();
    void updateTimer();

    FrameEditorSet<LineSourceEditor> frameEditors;
    std::function<int()> positionSource;
    float shownPosition = -1.0f;
    juce::Path markerPath;
};
}
