#pragma once

// The MIDI-learn layer of a front-panel control.
//
// A control mixes this in and passes itself as the owner. While the MIDI-controller
// manager is in learn mode an invisible overlay covers the control and catches its
// clicks: a click makes the control's parameter the learn target (the manager binds it to
// the next controller it receives), a double-click removes the control's mapping. The
// control's paint calls paintOverlay while learning, which shows the mapped controller
// number (or "--") over a translucent grey, in blue on the learn target.
//
// The control's parameter identifier is its component name. Message thread only; the
// manager must outlive the control.

#include "model/midicc/MidiCCManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessel::gui
{
class MidiMappable_GUI_Base : public juce::ComponentListener,
                              public tessel::MidiCCManager::Listener
{
public:
    explicit MidiMappable_GUI_Base (juce::Component& owner);
    ~MidiMappable_GUI_Base() override;

    // Keeps the overlay over the owner's whole area.
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    // Registers with the manager and reads the controller mapped to the owner's parameter.
    virtual void setMidiCCManager (tessel::MidiCCManager* manager);
    // Asks the manager to remove the owner's mapping (an undoable step of its own).
    virtual void clearMapping();
    // The learn-mode face: the controller number (or "--") centred in the area on grey at
    // the overlay's opacity. The font starts at fontHeight and shrinks in 0.1 steps until
    // the number fits the width.
    virtual void paintOverlay (juce::Graphics&, juce::Rectangle<float> area, float fontHeight);

    void learnModeChanged (bool learning) override;
    void learnTargetChanged (const juce::String& parameterIdentifier) override;
    void mappingChanged (const juce::String& parameterIdentifier, int controller) override;
    void mappingAdded (const juce::String& parameterIdentifier, int controller) override;
    void mappingRemoved (const juce::String& parameterIdentifier) override;

    // Catches the owner's clicks while learning; paints nothing itself.
    class Overlay : public juce::Component
    {
    public:
        explicit Overlay (MidiMappable_GUI_Base& base);

        void mouseDoubleClick (const juce::MouseEvent&) override;
        void focusGained (FocusChangeType cause) override;
        void focusLost (FocusChangeType cause) override;

        MidiMappable_GUI_Base* base;
        bool isLearnTarget = false;
        float overlayOpacity = 0.5f;
    };

    // The grey's alpha for an opacity: 0 at or below 0, 255 at or above 1, else the
    // nearest whole number to opacity x 255.
    static juce::uint8 overlayAlpha (float opacity);
    // The number's font: a plain font of the start height, lowered in 0.1 steps while
    // the text (its width taken up to the next whole number) is wider than the width;
    // never below the framework's smallest height of 0.1.
    static juce::Font overlayFont (const juce::String& text, float width, float startHeight);

    // The manager is in learn mode: the owner paints the learn face.
    bool isLearning() const noexcept { return manager != nullptr && manager->isLearning(); }

    int mappedController = -1;
    juce::Component& owner;
    tessel::MidiCCManager* manager = nullptr;
    Overlay overlay;
};
}
