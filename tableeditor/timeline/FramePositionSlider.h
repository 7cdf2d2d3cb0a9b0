#pragma once

// The timeline's sliders (all horizontal, 0..255 in steps of 1, 1330 pixels of mouse
// travel for the whole range):
//  - FramePositionSlider: one per key source, drawn as a window (one frame of a
//    256-frame strip, one per timeline position) with the key source's shape inside.
//    Only its window is hit; elsewhere the mouse passes to what lies beneath. Releasing
//    it moves the key source (the table re-sorts and re-renders) and tells the timeline.
//  - AddFrameSlider: an invisible strip whose faint window follows the pointer; a
//    double-click adds a key frame there.
//  - TransportSlider: bound to the table-position parameter.
// Message thread only.

#include "gui/attachments/ParameterAttachments.h"

#include <functional>
#include <memory>

class SourceBase;

namespace tessel::tables
{
// Shared set-up of the timeline's horizontal 0..255 sliders.
void setUpTimelineSlider (juce::Slider& slider);

// The key-frame window strip (256 frames, one per timeline position).
juce::Image windowStrip();

class FramePositionSlider : public juce::Slider,
                            public juce::ChangeBroadcaster
{
public:
    class LookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        static constexpr int thumbRadius = 58;

        LookAndFeel();
        void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                               float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                               juce::Slider&) override;
        int getSliderThumbRadius (juce::Slider&) override { return thumbRadius; }

    private:
        juce::Image strip;
    };

    explicit FramePositionSlider (SourceBase* source);
    ~FramePositionSlider() override;

    SourceBase* getSource() const noexcept { return source; }

    void setDraggable (bool shouldDrag) noexcept { draggable = shouldDrag; }
    bool isDraggable() const noexcept { return draggable; }

    // The window around the value: only this area is hit.
    void refreshHitArea();
    juce::Rectangle<int> getHitArea() const noexcept { return hitArea; }

    bool hitTest (int x, int y) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    std::function<void()> onDoubleClick;

private:
    SourceBase* source;
    // One look-and-feel for every key-frame window: they all draw the same strip.
    juce::SharedResourcePointer<LookAndFeel> lookAndFeel;
    bool draggable = true;
    juce::Rectangle<int> hitArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FramePositionSlider)
};

class AddFrameSlider : public juce::Slider,
                       public juce::ChangeBroadcaster
{
public:
    class LookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        LookAndFeel();
        void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                               float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                               juce::Slider&) override;
        int getSliderThumbRadius (juce::Slider&) override { return FramePositionSlider::LookAndFeel::thumbRadius; }

    private:
        juce::Image strip;
    };

    AddFrameSlider();
    ~AddFrameSlider() override;

    bool isHovering() const noexcept { return hover; }
    void refreshHitArea();
    juce::Rectangle<int> getHitArea() const noexcept { return hitArea; }

    // The strip also hears the timeline's own mouse events; positions are taken in the
    // strip's coordinates whichever component they landed on.
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    std::function<void()> onDoubleClick;

private:
    LookAndFeel lookAndFeel;
    bool hover = false;
    juce::Rectangle<int> hitArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AddFrameSlider)
};

class TransportSlider : public juce::Slider
{
public:
    TransportSlider();
    ~TransportSlider() override;

    // Binds the slider to the parameter (replacing and deleting any previous binding).
    void attach (juce::RangedAudioParameter* parameter, juce::UndoManager* undoManager);

private:
    std::unique_ptr<tessel::gui::SliderAttachment> attachment;
};
}
