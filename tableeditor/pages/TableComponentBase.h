#pragma once

// What the four table pages share: the grid over the display area, the timeline, the
// frame at the current table position (a copy the page draws from), the 2D/3D switch
// with the stack view, the frame image, and the page's knobs for the table's
// parameters. A page edits the engine's table in place through the table model; every
// edit ends in the table's rebuild, which the engine hears on its next block.
//
// The page never changes table data while drawing: the displayed frame is a copy, and
// any rescaling for display happens in a further copy. Message thread only.

#include "model/listeners/AsyncAudioParameterListener.h"
#include "tableeditor/timeline/GridComponent.h"
#include "tableeditor/timeline/WavetableFrameTimeline.h"
#include "tableeditor/visualiser/Visualiser.h"

#include <array>
#include <memory>
#include <vector>

class TableBase;
class Zen_Switch_Non_CC;

namespace tessel::tables
{
class TableComponentBase : public GridComponent,
                           public juce::ChangeListener
{
public:
    static constexpr int numSamples = 256;
    // The display area in the editor's design coordinates.
    static constexpr int displayX = 327, displayY = 378, displayW = 1375, displayH = 451;

    explicit TableComponentBase (juce::AudioProcessorValueTreeState& parameters);
    ~TableComponentBase() override;

    virtual void positionChanged (float position) = 0;
    virtual void updateFrameEditors() = 0;
    virtual void clearFrameEditors() = 0;
    virtual void setTable (TableBase* table);
    // Back to the table's stored state (the last patch load, file load or save).
    virtual void revert();

    // Copies the frame at the current position into the display buffer and repaints.
    void refreshDisplayedFrame();

    TableBase* getTable() const noexcept { return table; }
    int getCurrentPosition() const noexcept { return currentPosition; }
    int getViewMode() const noexcept { return viewMode; }
    const std::array<float, numSamples>& getDisplayBuffer() const noexcept { return displayBuffer; }
    juce::Rectangle<float> getDisplayArea() const noexcept { return displayArea; }

    WavetableFrameTimeline& getTimeline() noexcept { return timeline; }
    Visualiser& getVisualiser() noexcept { return visualiser; }
    Zen_Switch_Non_CC& getViewSwitch() noexcept { return *viewSwitch; }
    // The page's knobs and switches, in control order.
    const std::vector<std::unique_ptr<juce::Component>>& getControls() const noexcept { return controls; }

    void paint (juce::Graphics&) override;
    void resized() override;
    // Placed by design rectangles: a new place in the editor lays the page out again.
    void parentHierarchyChanged() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

protected:
    // The page's controls for its table (knobs and switches), created anew.
    virtual void createControls() = 0;
    virtual void viewModeChanged (int mode) = 0;
    void layOutControls();
    void addKnob (const juce::String& parameterID);
    juce::Rectangle<int> design (juce::Rectangle<int> area) const { return fromEditor (area); }
    juce::Rectangle<int> fromEditor (juce::Rectangle<int> area) const;
    void setRedraw() noexcept { redraw = true; }
    bool takeRedraw() noexcept { return std::exchange (redraw, false); }

    juce::AudioProcessorValueTreeState& parameters;
    TableBase* table = nullptr;
    std::array<float, numSamples> displayBuffer {};
    int samplesDrawn = 0;
    int currentPosition = 0;
    juce::Rectangle<float> displayArea;
    WavetableFrameTimeline timeline;
    tessel::AsyncAudioParameterListener positionListener;
    juce::Path framePath;
    int viewMode = 0;
    std::unique_ptr<Zen_Switch_Non_CC> viewSwitch;
    Visualiser visualiser;
    juce::Image frameImage;
    std::vector<std::unique_ptr<juce::Component>> controls;

private:
    bool redraw = false;
};
}
