#pragma once

// The instrument's footer: the generic bar without its tuning controls, with the tempo
// box bound to "Tempo" and, in the plug-ins, the clock-source switch ("TempoExternal")
// and its "int"/"ext" label. While the host's clock drives the tempo the box is hidden.

#include "editor/footer/PluginFooterComponent.h"
#include "gui/attachments/ParameterAttachments.h"
#include "gui/widgets/MouseListener.h"
#include "model/listeners/AsyncAudioParameterListener.h"
#include "processor/plugin/InstrumentContext.h"

class Zen_PluginFooterComponent : public tessel::gui::PluginFooterComponent
{
public:
    explicit Zen_PluginFooterComponent (tessel::InstrumentContext& context);
    ~Zen_PluginFooterComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    class LF : public tessel::gui::HeaderComponent_LookAndFeel
    {
    public:
        juce::MouseCursor getMouseCursorFor (juce::Component&) override;
        void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float position, float startAngle,
                               float endAngle, juce::Slider&) override;
        // The tempo's text: at most three characters, then "bpm".
        juce::String getTempoText() const;

        juce::RangedAudioParameter* tempoParameter = nullptr;
    };

    tessel::gui::DrawableButton& getClockButton() noexcept { return *clockButton; }
    juce::Label& getClockLabel() noexcept { return clockLabel; }
    bool isStandaloneFooter() const noexcept { return isStandalone; }

private:
    void tempoSourceChanged (float value);

    LF footerLookAndFeel;
    tessel::gui::SliderAttachment tempoAttachment;
    std::unique_ptr<tessel::gui::DrawableButton> clockButton;
    juce::Label clockLabel;
    tessel::gui::ButtonAttachment clockAttachment;
    tessel::AsyncAudioParameterListener clockListener;
    tessel::MouseListener labelMouseListener;
    bool isStandalone;
};
