#pragma once

// The text field in the middle of the editor's header: the current patch's name, a
// timed message ("Patch Quick Saved"), or a parameter's name and value, which the user
// may retype. A timer returns to the patch name.
//
// Threads: parameterChanged may arrive on any thread (host automation); it only stores
// the parameter and its value atomically and hands over to the message thread. All the
// rest runs on the message thread.

#include "patches/manager/PatchManagerListener.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdlib>

namespace tessel::gui
{
class Parameter_Display : public juce::Component,
                          public tessel::upb::PatchManagerListener,
                          public juce::ValueTree::Listener,
                          public juce::AudioProcessorValueTreeState::Listener,
                          public juce::AsyncUpdater,
                          public juce::Timer
{
public:
    explicit Parameter_Display (juce::AudioProcessorValueTreeState& parameterTree);
    ~Parameter_Display() override;

    virtual void startListening() {}
    virtual void stopListening() {}
    virtual void showPatchName() {}
    virtual void showSliderValue (juce::Slider&) {}

    // Shows a message (no parameter value) until something else is shown.
    void showText (const juce::String& text);

    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void patchQuickSaved (tessel::upb::PatchManager&) override;
    void resized() override;
    void handleAsyncUpdate() override;
    void timerCallback() override { stopTimer(); }

    // The value typed into the value label: applied to the shown parameter when its
    // digits read as one number, otherwise the shown value comes back.
    void applyTypedValue (const juce::String& text);
    // Letters removed and trimmed, the text must read as one number to its end.
    static bool isValidValueText (const juce::String& text);

    class ParamValueLabel : public juce::Label
    {
    public:
        explicit ParamValueLabel (Parameter_Display& owner);
        std::function<void()> onTextEdited;

    protected:
        void textWasEdited() override;
        void editorShown (juce::TextEditor*) override;
        void editorAboutToBeHidden (juce::TextEditor*) override;

    private:
        Parameter_Display& owner;
    };

    juce::Label& getNameLabel() noexcept { return nameLabel; }
    ParamValueLabel& getValueLabel() noexcept { return valueLabel; }
    const juce::String& getMessageText() const noexcept { return messageText; }
    int getMessageTime() const noexcept { return messageTime; }
    bool isUpdating() const noexcept { return updating.load(); }

protected:
    // Sets `updating` for its lifetime and restores the earlier value after.
    struct UpdatingScope
    {
        explicit UpdatingScope (std::atomic<bool>& f) : flag (f), previous (f.exchange (true)) {}
        ~UpdatingScope() { flag.store (previous); }
        std::atomic<bool>& flag;
        bool previous;
    };

    juce::AudioProcessorValueTreeState* parameterTree;
    juce::Label nameLabel;
    std::atomic<bool> updating { false };
    std::atomic<juce::RangedAudioParameter*> currentParameter { nullptr };
    std::atomic<double> currentValue { 0.0 };
    juce::String messageText;
    juce::Font font;
    int messageTime = 4000;
    ParamValueLabel valueLabel;

    JUCE_DECLARE_NON_COPYABLE (Parameter_Display)
};
}
