/*
 * Keeps a rotary slider, its octave menu and the note of the AuditionProcessor in step. Dragging
 * goes through onValueChange to the processor; a menu choice goes through chooseNote, which also
 * moves the slider. Menu ids are the note plus one, and a null processor leaves the control
 * working without effect.
 */
#include "browser/widgets/AuditionComponent.h"

#include "browser/lookandfeel/BrowserLookAndFeel.h"
#include "patches/manager/AuditionProcessor.h"

namespace tessel::upb
{
namespace
{
const char* const noteNames[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
}

// Integer division finds the octave: 61 has remainder 1 and quotient 5, so it gives "C#4"; 127
// gives "G9".
juce::String AuditionComponent::noteName (int note)
{
    if (note < 0 || note > 127)
        return {};
    return juce::String (noteNames[note % 12]) + juce::String (note / 12 - 1);
}

AuditionComponent::AuditionComponent (AuditionProcessor* auditionToUse) : audition (auditionToUse)
{
    auditionButton.setClickingTogglesState (true);
    addAndMakeVisible (auditionButton);
    addAndMakeVisible (noteSelector);

    noteSelector.setRange (0.0, 127.0, 1.0);
    noteSelector.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    noteSelector.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    noteSelector.setVelocityModeParameters (1.0, 0, 0.0, true, juce::ModifierKeys::shiftModifier);
    noteSelector.setDoubleClickReturnValue (true, 60.0, juce::ModifierKeys::altModifier);
    noteSelector.textFunction = [] (double value) { return noteName (static_cast<int> (value)); };

    for (int octave = -1; octave <= 9; ++octave)
    {
        juce::PopupMenu notes;
        // Ids start at 1 because a menu reports 0 when it is dismissed. The last octave stops at
        // note 127, so it has 8 entries and not 12.
        for (int note = 12 * (octave + 1); note < juce::jmin (128, 12 * (octave + 2)); ++note)
            notes.addItem (note + 1, noteNames[note % 12]);
        noteSelector.popup.menu.addSubMenu ("Octave " + juce::String (octave), notes);
    }
    noteSelector.popup.target = this;
    noteSelector.onPopupItemChosen = [this] (int id) { chooseNote (id); };
    noteSelector.onValueChange = [this] {
        if (audition != nullptr)
            audition->note = static_cast<int> (noteSelector.getValue());
    };

    // Goes through chooseNote so that the slider and the menu's marked item both start at the
    // processor's note, or at 60 without one.
    chooseNote ((audition != nullptr ? audition->note : 60) + 1);
}

void AuditionComponent::chooseNote (int id)
{
    // A dismissed menu changes nothing.
    if (id < 1)
        return;
    if (noteSelector.popup.getNumItems() > 0)
        noteSelector.popup.selectedId = id;
    noteSelector.setValue (id - 1, juce::sendNotificationSync);
    // The slider reports only a changed value, so the note is also written directly.
    if (audition != nullptr)
        audition->note = id - 1;
}

void AuditionComponent::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.setColour (juce::Colours::white);
    if (browserLookAndFeel != nullptr)
        g.setFont (browserLookAndFeel->getSizedButtonFont ((float) h));
    g.drawText ("Audition", 0, 0, juce::jmin (w, w / 2), h, juce::Justification::centredRight, true);
}

void AuditionComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    const int c = juce::jmin (w, w / 2);
    const int d = juce::roundToInt (0.15 * h);
    const int a = juce::jmax (0, h - 2 * d);
    // At 200 by 40 the caption has the left 100, the selector is 49 by 28 at x 151, and the toggle
    // is a square of 28 at x 116, which leaves a gap of 7. The limits keep sizes from going
    // negative in a narrow bar.
    const int e = juce::jmin (w - c, static_cast<int> (1.75 * a));
    noteSelector.setBounds (w - e, d, e, a);

    int b = w - c - e;
    b -= juce::jmin (b, static_cast<int> (0.25 * a));
    const int side = juce::jmin (b, a);
    auditionButton.setBounds (c + b - side, d, side, a);
}
}
