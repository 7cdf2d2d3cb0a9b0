#pragma once

// The instrument's attachments: the lock flag is read from the instrument's parameter
// class, and a slider follows its parameter when the parameter announces that its
// presentation changed (a modal parameter's range, unit and default change with its mode).

#include "gui/attachments/ParameterAttachments.h"

class ZentrovaParameter;

class Zen_SliderAttachment : public tessel::gui::SliderAttachment,
                             public juce::ChangeListener
{
public:
    Zen_SliderAttachment (juce::RangedAudioParameter* parameter, juce::Slider& slider, juce::UndoManager* undoManager);
    ~Zen_SliderAttachment() override;

    bool isParameterLocked() override;
    // Re-applies name, range, double-click value, texts and value from the parameter.
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    ZentrovaParameter* const instrumentParameter;
};

class Zen_ButtonAttachment : public tessel::gui::ButtonAttachment
{
public:
    using tessel::gui::ButtonAttachment::ButtonAttachment;

    bool isParameterLocked() override;
};
