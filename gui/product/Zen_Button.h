#pragma once

// A two-state image button of the front panel: normal image when up, down image when
// pressed or toggled on. Built from a skin entry (a two-state strip: upper half normal,
// lower half down), from a strip plus the parameter it toggles, or from two images. A
// button bound to a parameter toggles on every click. Without images it draws a labelled
// box, lit when on (the toolkit button's stand-in); one built from a skin entry then keeps
// the size the skin gives that entry.

#include "gui/attachments/Zen_Attachments.h"
#include "gui/midilearn/MidiMappable_GUI_Base.h"
#include "gui/widgets/ImageButton.h"

class Zen_Button : public tessel::gui::ImageButton,
                   public tessel::gui::MidiMappable_GUI_Base
{
public:
    // A skin entry such as "3D/buttons/hold_button.png".
    explicit Zen_Button (const juce::String& imagePath);
    Zen_Button (const juce::Image& strip, const juce::String& parameterID, juce::AudioProcessorValueTreeState& parameters);
    Zen_Button (const juce::Image& down, const juce::Image& normal);
    ~Zen_Button() override;

    // Binds the button to the parameter (it then toggles on every click); with a parent,
    // the button is added to it and shown. Replaces an earlier binding.
    void attachToParameter (juce::Component* parent, juce::AudioProcessorValueTreeState& parameters,
                            const juce::String& parameterID);

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    const juce::String& getParameterID() const noexcept { return parameterID; }
    Zen_ButtonAttachment* getAttachment() const noexcept { return attachment.get(); }

protected:
    juce::String parameterID;
    std::unique_ptr<Zen_ButtonAttachment> attachment;
};

namespace Zen_GUI_Helpers
{
// A button no MIDI controller can be mapped to (lock toggles, the table editor's buttons).
class Zen_Button_Non_CC : public Zen_Button
{
public:
    explicit Zen_Button_Non_CC (const juce::String& imagePath) : Zen_Button (imagePath) {}
    Zen_Button_Non_CC (const juce::Image& down, const juce::Image& normal) : Zen_Button (down, normal) {}
    void setMidiCCManager (tessel::MidiCCManager*) override {}
};
}
