#pragma once

// The bottom bar's audition control: a toggle that switches auditioning on and off (the
// bottom bar wires its click) and a note selector, dragged up and down or picked from a
// menu of octaves, that sets the note the patch manager's audition plays. Message thread.

#include "browser/widgets/BrowserWidgets.h"

namespace tessel::upb
{
class AuditionProcessor;

class AuditionComponent : public GUI_Base, public juce::Component
{
public:
    explicit AuditionComponent (AuditionProcessor* audition);

    AuditionProcessor* audition;
    juce::ToggleButton auditionButton;
    DraggableButton noteSelector;

    // "C4" for 60, "C-1" for 0, sharps for black keys; empty from 128 up.
    static juce::String noteName (int note);

    void updateFonts() override { repaint(); }
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void chooseNote (int id);
};
}
