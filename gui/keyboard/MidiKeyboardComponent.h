#pragma once

// The playable on-screen keyboard. It has the framework keyboard's interface, colour ids,
// drawing and mouse and computer-key handling, but plays on the instrument's own keyboard
// state, which feeds the notes into the audio thread's MIDI buffer.
//
// Threads: the state's note callbacks may arrive on the audio thread; they only clear an
// atomic flag and ask the shared message-thread poller for a pass (atomics only), and that
// pass repaints the keys whose drawn state differs from the state's within one poll
// (10 ms). With no notes changing, nothing runs. Everything else runs on the message thread.

#include "model/MessageThreadPoller.h"
#include "model/MidiKeyboardState.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>

namespace tessel::gui
{
class MidiKeyboardComponent : public juce::KeyboardComponentBase,
                              public tessel::MidiKeyboardState::Listener,
                              private tessel::MessageThreadPoller::Client
{
public:
    // The framework keyboard's colour ids.
    enum ColourIds
    {
        whiteNoteColourId = juce::MidiKeyboardComponent::whiteNoteColourId,
        blackNoteColourId = juce::MidiKeyboardComponent::blackNoteColourId,
        keySeparatorLineColourId = juce::MidiKeyboardComponent::keySeparatorLineColourId,
        mouseOverKeyOverlayColourId = juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId,
        keyDownOverlayColourId = juce::MidiKeyboardComponent::keyDownOverlayColourId,
        textLabelColourId = juce::MidiKeyboardComponent::textLabelColourId,
        shadowColourId = juce::MidiKeyboardComponent::shadowColourId,
    };

    MidiKeyboardComponent (tessel::MidiKeyboardState& state, Orientation orientation);
    ~MidiKeyboardComponent() override;

    void setVelocity (float velocity, bool useMousePositionForVelocity);
    int getMidiChannel() const noexcept { return midiChannel; }
    // The channel the keys play on (1 to 16). Keys held at the change are let go on the
    // channel they started on, so no note hangs.
    void setMidiChannel (int midiChannelNumber);
    void setMidiChannelsToDisplay (int midiChannelMask);
    void setKeyPressForNote (const juce::KeyPress& key, int midiNoteOffsetFromC);
    void removeKeyPressForNote (int midiNoteOffsetFromC);
    void setKeyPressBaseOctave (int newOctaveNumber);
    void resetAnyKeysInUse();
    void repaintNote (int midiNoteNumber);

    // The note and velocity a press at the position would play (velocity from the position
    // along the key, scaled by the keyboard's velocity when that is on).
    std::pair<int, float> noteAndVelocityAt (juce::Point<float> position);

    virtual void drawWhiteNote (int note, juce::Graphics&, juce::Rectangle<float> area, bool isDown, bool isOver,
                                juce::Colour lineColour, juce::Colour textColour);
    virtual void drawBlackNote (int note, juce::Graphics&, juce::Rectangle<float> area, bool isDown, bool isOver,
                                juce::Colour noteFillColour);
    virtual bool mouseDownOnKey (int note, const juce::MouseEvent&) { juce::ignoreUnused (note); return true; }
    virtual bool mouseDraggedToKey (int note, const juce::MouseEvent&) { juce::ignoreUnused (note); return true; }
    virtual void mouseUpOnKey (int note, const juce::MouseEvent&) { juce::ignoreUnused (note); }
    virtual juce::String getWhiteNoteText (int note);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    bool keyStateChanged (bool isKeyDown) override;
    bool keyPressed (const juce::KeyPress&) override;
    void focusLost (FocusChangeType) override;
    void colourChanged() override;

    void drawKeyboardBackground (juce::Graphics&, juce::Rectangle<float> area) override;
    void drawWhiteKey (int note, juce::Graphics&, juce::Rectangle<float> area) override;
    void drawBlackKey (int note, juce::Graphics&, juce::Rectangle<float> area) override;

    void handleNoteOn (tessel::MidiKeyboardState*, int channel, int note, float velocity) override;
    void handleNoteOff (tessel::MidiKeyboardState*, int channel, int note, float velocity) override;

    // One pass of the redraw poll (the poller calls it after a note changed).
    void updateDrawnKeys();
    // Whether the key is drawn down now.
    bool isNoteDrawnDown (int note) const noexcept { return keysCurrentlyDrawnDown[note]; }

    // Moves one mouse or touch source (finger) to the position, pressing or not.
    void updateNoteUnderMouse (juce::Point<float> position, bool isDown, int finger);

protected:
    // Whether the key is held down now; the test rigs answer for the real keyboard.
    virtual bool isKeyDown (const juce::KeyPress& key) const { return key.isCurrentlyDown(); }

    tessel::MidiKeyboardState& state;

private:
    void handlePendingWork() override { updateDrawnKeys(); }
    void keysNeedRedraw() noexcept;
    void releaseComputerKeys();
    void releasePointerKeys();
    void updateNoteUnderMouse (const juce::MouseEvent&, bool isDown);

    int midiChannel = 1, midiInChannelMask = 0xffff;
    int keyMappingOctave = 6;
    float velocity = 1.0f;
    bool useMousePositionForVelocity = true;
    juce::BigInteger keysPressed, keysCurrentlyDrawnDown;
    juce::Array<int> mouseOverNotes, mouseDownNotes;
    juce::Array<juce::KeyPress> keyPresses;
    juce::Array<int> keyPressNotes;
    std::atomic<bool> noPendingUpdates { true };
};

// The keyboard drawn from four key images (white and black, up and down), the key images
// scaled into each key. 22 white keys fill the width unless a subclass lays out otherwise.
class Image_Keyboard : public MidiKeyboardComponent
{
public:
    Image_Keyboard (tessel::MidiKeyboardState& state, Orientation orientation, juce::Image whiteKeyUp,
                    juce::Image whiteKeyDown, juce::Image blackKeyUp, juce::Image blackKeyDown);

    void drawWhiteNote (int note, juce::Graphics&, juce::Rectangle<float> area, bool isDown, bool isOver,
                        juce::Colour lineColour, juce::Colour textColour) override;
    void drawBlackNote (int note, juce::Graphics&, juce::Rectangle<float> area, bool isDown, bool isOver,
                        juce::Colour noteFillColour) override;
    void resized() override;

protected:
    juce::Image whiteKeyUp, whiteKeyDown, blackKeyUp, blackKeyDown;
};
}
