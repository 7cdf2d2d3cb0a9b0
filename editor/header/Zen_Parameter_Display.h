#pragma once

// The header's text field in this instrument: the current patch's name ("Welcome to
// Zentrova3" before any patch is named), "Patch Quick Saved" after a quick save. It
// follows the patch manager, the current patch tree and the user settings (the message
// time). Message thread only.

#include "editor/header/Parameter_Display.h"
#include "gui/slider/Slider.h"
#include "processor/plugin/InstrumentContext.h"

class Zen_PatchManager;

class Zen_Parameter_Display : public tessel::gui::Parameter_Display,
                              public tessel::gui::Slider::Listener
{
public:
    explicit Zen_Parameter_Display (tessel::InstrumentContext& context);
    ~Zen_Parameter_Display() override;

    static constexpr const char* welcomeText = "Welcome to Zentrova3";

    void startListening() override;
    void stopListening() override;
    void showPatchName() override;
    void showSliderValue (juce::Slider&) override {}

    void patchChanged (tessel::upb::PatchManager&) override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void handleAsyncUpdate() override { Parameter_Display::handleAsyncUpdate(); }
    void timerCallback() override;

private:
    Zen_PatchManager* processorPatchManager;
    std::shared_ptr<juce::ValueTree> userSettings;
};
