#pragma once

// The timeline of a table page: one draggable window per key source along the table's
// 256 positions, the transport bound to the table-position parameter, an invisible strip
// that adds a key frame where the user double-clicks, and a plus or minus button beside
// the transport's pointer that adds or removes the key frame there.
//
// Two key sources never share a position: a window dragged onto a taken position moves
// to the nearest free one, so the table's morph never spans a zero-length segment and a
// removal by position always takes the source the user meant.
//
// Message thread only; key-source positions are written through the table model, which
// re-sorts and re-renders the frames the engine reads.

#include "gui/widgets/ImageButton.h"
#include "tableeditor/timeline/FramePositionSlider.h"

#include <juce_audio_processors/juce_audio_processors.h>

class TableBase;

namespace tessel::tables
{
class WavetableFrameTimeline : public juce::Component,
                               public juce::ChangeListener
{
public:
    explicit WavetableFrameTimeline (juce::AudioProcessorValueTreeState& parameters);
    ~WavetableFrameTimeline() override;

    // Rebuilds the windows from the table's key sources and binds the transport to the
    // table's position parameter.
    void setTable (TableBase* table);
    TableBase* getTable() const noexcept { return table; }

    // Moves the transport and shows the plus button (no key frame there) or the minus
    // button (a key frame there); neither at the end positions.
    void setPosition (int position);

    // The window for one key source, inserted at its sorted place.
    FramePositionSlider* initFrameSelector (SourceBase* source);

    // The position nearest to wanted that no key source other than moving holds; ties
    // go upward (the way a window is pushed on). Returns wanted when it is free.
    static int nearestFreePosition (const TableBase& table, const SourceBase* moving, int wanted);

    int getNumFrameSliders() const noexcept { return frameSliders.size(); }
    FramePositionSlider* getFrameSlider (int index) const noexcept { return frameSliders[index]; }
    TransportSlider& getTransport() noexcept { return transport; }
    AddFrameSlider& getAddFrameSlider() noexcept { return addFrameSlider; }
    juce::Button& getPlusButton() noexcept { return plusButton; }
    juce::Button& getMinusButton() noexcept { return minusButton; }

    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    void frameValueChanged (FramePositionSlider& slider);

    juce::AudioProcessorValueTreeState& parameters;
    TransportSlider transport;
    AddFrameSlider addFrameSlider;
    juce::OwnedArray<FramePositionSlider> frameSliders;
    TableBase* table = nullptr;
    tessel::gui::ImageButton plusButton, minusButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WavetableFrameTimeline)
};
}
