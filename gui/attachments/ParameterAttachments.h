#pragma once

// Ties a control to a host parameter in both directions.
//
// The control takes the parameter's range, default (double-click), texts and value.
// Control to parameter: a drag is one host change gesture and one undo transaction; any
// other change is sent as a complete gesture of its own, and only when it differs from the
// parameter's value. Parameter to control: every change reaches the control on the
// message thread (at once there, otherwise through an asynchronous update) without
// notifying it, so a value never travels back; while the parameter is locked by its lock
// group the control is left alone.
//
// The two-way traffic goes through the framework's parameter attachment, owned here. An
// attachment must go before its parameter tree and its control. Message thread only; the
// parameter may be changed from any thread.

#include <juce_audio_processors/juce_audio_processors.h>

namespace tessel::gui
{
class SliderAttachment : public juce::Slider::Listener
{
public:
    // Also names the slider after the parameter's identifier. The undo manager may be null.
    SliderAttachment (juce::RangedAudioParameter* parameter, juce::Slider& slider, juce::UndoManager* undoManager);
    ~SliderAttachment() override;

    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    // A value in the parameter's own range, shown on the slider unless locked.
    virtual void setValue (float value);
    virtual bool isParameterLocked();
    // Sets the parameter's current value on the slider with an asynchronous notification.
    virtual void refreshFromParameter();

protected:
    // Name, range, double-click value, text conversions and value, from the parameter.
    void applyParameterToSlider();

    juce::Slider& slider;
    juce::ParameterAttachment attachment;
    juce::RangedAudioParameter* parameter;
    juce::UndoManager* undoManager;
    bool updating = false;
    bool inGesture = false;
};

class ButtonAttachment : public juce::Button::Listener
{
public:
    // Also names the button after the parameter's identifier. The undo manager may be null.
    ButtonAttachment (juce::RangedAudioParameter* parameter, juce::Button& button, juce::UndoManager* undoManager);
    ~ButtonAttachment() override;

    // Sends 1 when the button is on, 0 when off, as a complete gesture.
    void buttonClicked (juce::Button*) override;
    void buttonStateChanged (juce::Button*) override {}

    // On at 0.5 and above, unless locked.
    virtual void setValue (float value);
    virtual bool isParameterLocked();
    // Sets the toggle state from the parameter, notifying the button's listeners at once.
    virtual void refreshFromParameter();

protected:
    juce::Button& button;
    juce::ParameterAttachment attachment;
    juce::RangedAudioParameter* parameter;
    juce::UndoManager* undoManager;
    bool updating = false;
    bool inGesture = false;
};
}
