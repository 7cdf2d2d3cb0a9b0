/*
 * Turns pointer and computer-key input into note-on and note-off calls on the shared keyboard
 * state, and paints the keys from that same state. A press does not draw its key down itself: it
 * changes the state, the state calls back, and a later pass repaints the keys that differ from the
 * pass before. Each pointer source has a slot in two arrays, one for the key under it and one for
 * the key it holds, while a bit set records the notes held by computer keys. Note-offs are decided
 * from these records, so they must change together with the notes sent. Image_Keyboard replaces
 * the key painting and the key width and leaves the playing alone.
 */
#include "gui/keyboard/MidiKeyboardComponent.h"

#include "gui/widgets/Fallback.h"

namespace tessel::gui
{
MidiKeyboardComponent::MidiKeyboardComponent (tessel::MidiKeyboardState& s, Orientation orientation)
    : juce::KeyboardComponentBase (orientation), state (s)
{
    state.addListener (this);

    int offset = 0;
    // Seventeen keys get the offsets 0 to 16. With the initial base octave of 6, 'a' plays 72, 'k'
    // (offset 12) plays 84 and ';' plays 88.
    for (const char* c = "awsedftgyhujkolp;"; *c != 0; ++c)
        setKeyPressForNote (juce::KeyPress (*c, 0, 0), offset++);

    // One slot for each of 32 pointer sources; -1 means no key. The arrays keep this size, which
    // the unchecked reads by finger rely on.
    mouseOverNotes.insertMultiple (0, -1, 32);
    mouseDownNotes.insertMultiple (0, -1, 32);
    colourChanged();
    setWantsKeyboardFocus (true);
}

MidiKeyboardComponent::~MidiKeyboardComponent()
{
    // Notes are cut off before the pending work is cancelled. In the other order, a note arriving
    // between the two could request a pass on a component that is being destroyed.
    state.removeListener (this);
    cancelMessageThreadWork();
}

void MidiKeyboardComponent::keysNeedRedraw() noexcept
{
    // The flag goes down before the request. The other way round, the pass could run first, find
    // nothing pending and leave the change undrawn.
    noPendingUpdates = false;
    requestMessageThreadWork();
}

void MidiKeyboardComponent::setVelocity (float v, bool useMousePosition)
{
    velocity = v;
    useMousePositionForVelocity = useMousePosition;
}

void MidiKeyboardComponent::setMidiChannel (int midiChannelNumber)
{
    // Out-of-range channels are clamped, so 0 becomes 1 and 20 becomes 16. Setting the channel
    // already in use returns early and leaves held keys sounding.
    const auto channel = juce::jlimit (1, 16, midiChannelNumber);
    if (channel == midiChannel)
        return;
    // Must come before the assignment, because the note-offs are sent on midiChannel as it stands
    // at that moment.
    resetAnyKeysInUse();
    midiChannel = channel;
}

void MidiKeyboardComponent::setMidiChannelsToDisplay (int mask)
{
    // Another mask can change which notes count as down without any note starting or ending, so a
    // pass has to be requested here.
    midiInChannelMask = mask;
    keysNeedRedraw();
}

void MidiKeyboardComponent::setKeyPressForNote (const juce::KeyPress& key, int offset)
{
    // An offset has at most one key, so its earlier one goes first. keyPressNotes and keyPresses
    // are parallel arrays: the same index must always describe the same mapping.
    removeKeyPressForNote (offset);
    keyPressNotes.add (offset);
    keyPresses.add (key);
}

void MidiKeyboardComponent::removeKeyPressForNote (int offset)
{
    // Runs backwards so that a removal does not shift entries still to be visited.
    for (int i = keyPressNotes.size(); --i >= 0;)
        if (keyPressNotes.getUnchecked (i) == offset)
        {
            keyPressNotes.remove (i);
            keyPresses.remove (i);
        }
}

void MidiKeyboardComponent::setKeyPressBaseOctave (int octave)
{
    // Sets the note of offset 0 to 12 times the octave. At octave 10 that is 120, so offsets above
    // 7 pass 127 and are skipped by keyStateChanged.
    keyMappingOctave = juce::jlimit (0, 10, octave);
}

void MidiKeyboardComponent::resetAnyKeysInUse()
{
    releaseComputerKeys();
    releasePointerKeys();
}

void MidiKeyboardComponent::releaseComputerKeys()
{
    for (int note = 128; --note >= 0;)
        if (keysPressed[note])
            state.noteOff (midiChannel, note, 0.0f);
    keysPressed.clear();
}

void MidiKeyboardComponent::releasePointerKeys()
{
    for (int i = mouseDownNotes.size(); --i >= 0;)
    {
        if (const auto note = mouseDownNotes.getUnchecked (i); note >= 0)
        {
            // The slot is emptied before the search, so the note-off is sent with the last finger
            // on the key. With fingers 0 and 1 both on note 60, clearing finger 1 still finds
            // finger 0 and sends nothing; clearing finger 0 then ends the note.
            mouseDownNotes.set (i, -1);
            if (! mouseDownNotes.contains (note))
                state.noteOff (midiChannel, note, 0.0f);
        }
        mouseOverNotes.set (i, -1);
    }
}

std::pair<int, float> MidiKeyboardComponent::noteAndVelocityAt (juce::Point<float> position)
{
    const auto info = getNoteAndVelocityAtPosition (position);
    // With position velocity on, a press that the layout rates 0.5 on a keyboard set to 0.8 plays
    // at 0.4. With it off, it plays at 0.8 wherever the key is hit.
    return { info.note, useMousePositionForVelocity ? info.velocity * velocity : velocity };
}

void MidiKeyboardComponent::updateNoteUnderMouse (const juce::MouseEvent& e, bool isDown)
{
    // The position is converted because the event may belong to another component. The source
    // index is clamped to the 32 slots, so sources beyond the last one share it.
    updateNoteUnderMouse (e.getEventRelativeTo (this).position, isDown, juce::jlimit (0, 31, e.source.getIndex()));
}

// Compares the key now under the finger with the two keys remembered for it. The hover key follows
// every move; the held key changes on a press, on a drag to another key, or on release. Dragging
// from 60 to 62 ends 60 and then starts 62, while moving about within 60 sends nothing.
void MidiKeyboardComponent::updateNoteUnderMouse (juce::Point<float> position, bool isDown, int finger)
{
    const auto [newNote, eventVelocity] = noteAndVelocityAt (position);
    const auto oldNote = mouseOverNotes.getUnchecked (finger);
    const auto oldNoteDown = mouseDownNotes.getUnchecked (finger);

    if (oldNote != newNote)
    {
        // Both keys need painting, one to lose the highlight and one to gain it.
        repaintNote (oldNote);
        repaintNote (newNote);
        mouseOverNotes.set (finger, newNote);
    }

    if (isDown)
    {
        if (newNote != oldNoteDown)
        {
            if (oldNoteDown >= 0)
            {
                // Cleared before the search, or the finger would find its own entry and the note
                // would never end.
                mouseDownNotes.set (finger, -1);
                if (! mouseDownNotes.contains (oldNoteDown))
                    state.noteOff (midiChannel, oldNoteDown, eventVelocity);
            }
            // A second finger on a held key sounds nothing new but holds the key too, so the
            // note ends only when the last finger leaves it.
            if (newNote >= 0)
            {
                // Searched before this finger's slot is filled, or it would find itself and the
                // note would never start.
                if (! mouseDownNotes.contains (newNote))
                    state.noteOn (midiChannel, newNote, eventVelocity);
                mouseDownNotes.set (finger, newNote);
            }
        }
    }
    else if (oldNoteDown >= 0)
    {
        // Release, or a move with no button down. The velocity at the release position is passed
        // on as the note-off velocity.
        mouseDownNotes.set (finger, -1);
        if (! mouseDownNotes.contains (oldNoteDown))
            state.noteOff (midiChannel, oldNoteDown, eventVelocity);
    }
}

void MidiKeyboardComponent::repaintNote (int note)
{
    // Also drops the -1 that stands for no key, so callers need not test for it.
    if (getRangeStart() <= note && note <= getRangeEnd())
        repaint (getRectangleForKey (note).getSmallestIntegerContainer());
}

// These three report the pointer as not pressed, so besides moving the highlight they end a note
// this source still holds.
void MidiKeyboardComponent::mouseMove (const juce::MouseEvent& e)  { updateNoteUnderMouse (e, false); }
void MidiKeyboardComponent::mouseEnter (const juce::MouseEvent& e) { updateNoteUnderMouse (e, false); }
void MidiKeyboardComponent::mouseExit (const juce::MouseEvent& e)  { updateNoteUnderMouse (e, false); }

void MidiKeyboardComponent::mouseDrag (const juce::MouseEvent& e)
{
    // A drag off the keys changes nothing: the last key goes on sounding until the pointer reaches
    // another key or is released. A subclass can refuse the key by returning false from
    // mouseDraggedToKey.
    const auto note = getNoteAndVelocityAtPosition (e.position).note;
    if (note >= 0 && mouseDraggedToKey (note, e))
        updateNoteUnderMouse (e, true);
}

void MidiKeyboardComponent::mouseDown (const juce::MouseEvent& e)
{
    const auto note = getNoteAndVelocityAtPosition (e.position).note;
    // A false from mouseDownOnKey keeps the press silent, with neither a note nor a slot filled.
    if (note >= 0 && mouseDownOnKey (note, e))
        updateNoteUnderMouse (e, true);
}

void MidiKeyboardComponent::mouseUp (const juce::MouseEvent& e)
{
    // Runs wherever the pointer is, so a release outside the keys still ends the note.
    // mouseUpOnKey is called afterwards, and only when there is a key at that point.
    updateNoteUnderMouse (e, false);
    if (const auto note = getNoteAndVelocityAtPosition (e.position).note; note >= 0)
        mouseUpOnKey (note, e);
}

void MidiKeyboardComponent::updateDrawnKeys()
{
    // Takes the request and marks it as served in one step, before the keys are read. A note that
    // changes during the loop lowers the flag again and so gets a pass of its own.
    if (noPendingUpdates.exchange (true))
        return;
    for (auto note = getRangeStart(); note <= getRangeEnd(); ++note)
    {
        const bool on = state.isNoteOnForChannels (midiInChannelMask, note);
        // Repaints on a difference only, so a note that started and ended between two passes costs
        // no painting.
        if (keysCurrentlyDrawnDown[note] != on)
        {
            keysCurrentlyDrawnDown.setBit (note, on);
            repaintNote (note);
        }
    }
}

// Finds presses and releases by comparing each mapped key's present state with keysPressed, since
// the framework's call does not say which key changed. Returns true only if a note was started or
// ended, which leaves other keys to other components.
bool MidiKeyboardComponent::keyStateChanged (bool)
{
    bool used = false;
    for (int i = keyPresses.size(); --i >= 0;)
    {
        // Base octave 6 and offset 4 give 12 * 6 + 4 = 76.
        const auto note = 12 * keyMappingOctave + keyPressNotes.getUnchecked (i);
        if (note < 0 || note > 127)
            continue;
        if (isKeyDown (keyPresses.getReference (i)))
        {
            // A key that stays down already has its bit set, so key repeat does not start the note
            // again.
            if (! keysPressed[note])
            {
                keysPressed.setBit (note);
                state.noteOn (midiChannel, note, velocity);
                used = true;
            }
        }
        else if (keysPressed[note])
        {
            keysPressed.clearBit (note);
            state.noteOff (midiChannel, note, 0.0f);
            used = true;
        }
    }
    return used;
}

bool MidiKeyboardComponent::keyPressed (const juce::KeyPress& key)
{
    // Claims the mapped keys so that they are not offered to other components as shortcuts; the
    // notes themselves come from keyStateChanged.
    return keyPresses.contains (key);
}

void MidiKeyboardComponent::focusLost (FocusChangeType)
{
    // Keys held on the computer keyboard end here: their key-up goes to whatever has the
    // focus now. A key held with the pointer stays down while a button is: its release
    // comes back to this component wherever the focus went. (A window that becomes active
    // hands the focus back to its previous holder just after the click that activated it,
    // and that must not end the note the click started.)
    releaseComputerKeys();
    if (! juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
        releasePointerKeys();
}

void MidiKeyboardComponent::colourChanged()
{
    // An opaque component lets the framework skip what lies behind it, so a translucent white-key
    // colour has to turn this off.
    setOpaque (findColour (whiteNoteColourId).isOpaque());
    repaint();
}

// The arguments are ignored because the pass compares the whole range with the state, so several
// changes can share one pass.
void MidiKeyboardComponent::handleNoteOn (tessel::MidiKeyboardState*, int, int, float)  { keysNeedRedraw(); }
void MidiKeyboardComponent::handleNoteOff (tessel::MidiKeyboardState*, int, int, float) { keysNeedRedraw(); }

void MidiKeyboardComponent::drawKeyboardBackground (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.fillAll (juce::Colour (0xff000000));
    const float width = area.getWidth();
    const auto keyboardLength = getRectangleForKey (getRangeEnd()).getRight();
    const auto orientation = getOrientation();

    if (const auto shadow = findColour (shadowColourId); ! shadow.isTransparent())
    {
        // The shadow fades over 5 pixels from the edge where the keys begin. Facing left, that is
        // the right edge: a width of 100 runs from x 99 to x 95. Coordinates not set here stay 0.
        juce::Point<float> from, to;
        if (orientation == verticalKeyboardFacingLeft) { from.x = width - 1.0f; to.x = width - 5.0f; }
        else if (orientation == verticalKeyboardFacingRight) { to.x = 5.0f; }
        else { to.y = 5.0f; }
        g.setGradientFill ({ shadow, from, shadow.withAlpha (0.0f), to, false });
        if (orientation == horizontalKeyboard)              g.fillRect (0.0f, 0.0f, keyboardLength, 5.0f);
        else if (orientation == verticalKeyboardFacingLeft) g.fillRect (width - 5.0f, 0.0f, 5.0f, keyboardLength);
        else                                                g.fillRect (0.0f, 0.0f, 5.0f, keyboardLength);
    }
    if (const auto line = findColour (keySeparatorLineColourId); ! line.isTransparent())
    {
        // A one-pixel line along the edge opposite the shadow.
        g.setColour (line);
        if (orientation == horizontalKeyboard)              g.fillRect (0.0f, area.getHeight() - 1.0f, keyboardLength, 1.0f);
        else if (orientation == verticalKeyboardFacingLeft) g.fillRect (0.0f, 0.0f, 1.0f, keyboardLength);
        else                                                g.fillRect (width - 1.0f, 0.0f, 1.0f, keyboardLength);
    }
}

void MidiKeyboardComponent::drawWhiteKey (int note, juce::Graphics& g, juce::Rectangle<float> area)
{
    // Asks the state directly instead of keysCurrentlyDrawnDown, so a repaint for another reason,
    // such as hovering, already shows the current notes.
    drawWhiteNote (note, g, area, state.isNoteOnForChannels (midiInChannelMask, note), mouseOverNotes.contains (note),
                   findColour (keySeparatorLineColourId), findColour (textLabelColourId));
}

void MidiKeyboardComponent::drawBlackKey (int note, juce::Graphics& g, juce::Rectangle<float> area)
{
    drawBlackNote (note, g, area, state.isNoteOnForChannels (midiInChannelMask, note), mouseOverNotes.contains (note),
                   findColour (blackNoteColourId));
}

void MidiKeyboardComponent::drawWhiteNote (int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown,
                                           bool isOver, juce::Colour lineColour, juce::Colour textColour)
{
    // An idle key adds nothing to the background. The hover colour is laid over the pressed
    // colour, so a key that is both shows both.
    auto c = juce::Colours::transparentWhite;
    if (isDown)
        c = findColour (keyDownOverlayColourId);
    if (isOver)
        c = c.overlaidWith (findColour (mouseOverKeyOverlayColourId));
    g.setColour (c);
    g.fillRect (area);

    const auto orientation = getOrientation();
    if (const auto text = getWhiteNoteText (note); text.isNotEmpty())
    {
        g.setColour (textColour);
        // The text shrinks with narrow keys: a key width of 10 gives a height of 9, and from about
        // 13.4 upwards it stays at 12.
        g.setFont (juce::Font (juce::jmin (12.0f, getKeyWidth() * 0.9f)).withHorizontalScale (0.8f));
        if (orientation == horizontalKeyboard)
            g.drawText (text, area.withTrimmedLeft (1.0f).withTrimmedBottom (2.0f), juce::Justification::centredBottom, false);
        else
            g.drawText (text, area.reduced (2.0f),
                        orientation == verticalKeyboardFacingLeft ? juce::Justification::centredLeft : juce::Justification::centredRight, false);
    }

    if (! lineColour.isTransparent())
    {
        g.setColour (lineColour);
        // Each key draws the line on its starting edge only, so neighbours do not double it.
        if (orientation == horizontalKeyboard)              g.fillRect (area.withWidth (1.0f));
        else if (orientation == verticalKeyboardFacingLeft) g.fillRect (area.withHeight (1.0f));
        else                                                g.fillRect (area.withTop (area.getBottom() - 1.0f));

        // The last key has no neighbour to close it. The area is widened by a pixel and the outer
        // strip taken: a horizontal key from x 100 to 120 gets its closing line from 120 to 121.
        if (note == getRangeEnd())
        {
            if (orientation == horizontalKeyboard)              g.fillRect (area.expanded (1.0f, 0.0f).removeFromRight (1.0f));
            else if (orientation == verticalKeyboardFacingLeft) g.fillRect (area.expanded (0.0f, 1.0f).removeFromBottom (1.0f));
            else                                                g.fillRect (area.expanded (0.0f, 1.0f).removeFromTop (1.0f));
        }
    }
}

void MidiKeyboardComponent::drawBlackNote (int, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                                           juce::Colour fill)
{
    auto c = fill;
    if (isDown)
        c = c.overlaidWith (findColour (keyDownOverlayColourId));
    if (isOver)
        c = c.overlaidWith (findColour (mouseOverKeyOverlayColourId));
    g.setColour (c);
    g.fillRect (area);

    // A pressed key gets a thin outline in its own colour and skips the lighter face below, which
    // makes idle keys look raised.
    if (isDown)
    {
        g.setColour (fill);
        g.drawRect (area);
        return;
    }
    g.setColour (c.brighter (0.4f));
    // The lighter face leaves an eighth free on both long sides and at the front end. A horizontal
    // key 16 wide and 80 high gets a face 12 wide and 70 high, starting at the top.
    const float w = area.getWidth(), h = area.getHeight();
    switch (getOrientation())
    {
        case horizontalKeyboard:          g.fillRect (area.reduced (w / 8.0f, 0.0f).removeFromTop (h * 7.0f / 8.0f)); break;
        case verticalKeyboardFacingLeft:  g.fillRect (area.reduced (0.0f, h / 8.0f).removeFromRight (w * 7.0f / 8.0f)); break;
        case verticalKeyboardFacingRight: g.fillRect (area.reduced (0.0f, h / 8.0f).removeFromLeft (w * 7.0f / 8.0f)); break;
        default: break;
    }
}

juce::String MidiKeyboardComponent::getWhiteNoteText (int note)
{
    // Only the Cs are labelled: 60 is a multiple of 12 and gets its name, 61 gets an empty text,
    // which drawWhiteNote skips.
    if (note % 12 == 0)
        return juce::MidiMessage::getMidiNoteName (note, true, true, getOctaveForMiddleC());
    return {};
}

//==============================================================================
Image_Keyboard::Image_Keyboard (tessel::MidiKeyboardState& s, Orientation orientation, juce::Image whiteUp,
                                juce::Image whiteDown, juce::Image blackUp, juce::Image blackDown)
    : MidiKeyboardComponent (s, orientation),
      whiteKeyUp (std::move (whiteUp)), whiteKeyDown (std::move (whiteDown)),
      blackKeyUp (std::move (blackUp)), blackKeyDown (std::move (blackDown))
{
    setColour (textLabelColourId, juce::Colour (0xff000000));
    // Without scroll buttons the whole width is left to the keys, which resized() counts on.
    setScrollButtonsVisible (false);
}

void Image_Keyboard::drawWhiteNote (int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool,
                                    juce::Colour, juce::Colour)
{
    // The black fill shows through in the one-pixel column left of the image and separates the
    // keys. A key 20 wide gets an image 19 wide.
    g.setColour (juce::Colour (0xff000000));
    g.fillRect (area);
    const auto target = juce::Rectangle<float> (area.getX() + 1.0f, area.getY(), area.getWidth() - 1.0f, area.getHeight());
    const auto& image = isDown ? whiteKeyDown : whiteKeyUp;
    // An image that is missing or failed to load leaves a drawn key instead of a gap.
    if (image.isValid())
        g.drawImage (image, target, juce::RectanglePlacement::stretchToFit);
    else
        fallback::drawKey (g, target, false, isDown);

    if (note == getRangeEnd())
    {
        g.setColour (juce::Colour (0xff000000));
        // Closes the right end with a bar that straddles the key's edge: a key ending at x 120
        // gets it from 119 to 121.
        g.fillRect (area.getX() + area.getWidth() - 1.0f, area.getY(), 2.0f, area.getHeight());
    }
}

void Image_Keyboard::drawBlackNote (int, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool, juce::Colour)
{
    // The same one-pixel inset as the white keys, but without a fill, so whatever was painted
    // below stays visible in that column.
    const auto target = juce::Rectangle<float> (area.getX() + 1.0f, area.getY(), area.getWidth() - 1.0f, area.getHeight());
    const auto& image = isDown ? blackKeyDown : blackKeyUp;
    if (image.isValid())
        g.drawImage (image, target, juce::RectanglePlacement::stretchToFit);
    else
        fallback::drawKey (g, target, true, isDown);
}

void Image_Keyboard::resized()
{
    // Whole pixels only: a width of 450 gives keys of 20 and leaves 10 pixels over. Below 22
    // pixels the division gives 0 and the previous key width is kept.
    if (const int width = getWidth() / 22; width > 0)
        setKeyWidth ((float) width);
    MidiKeyboardComponent::resized();
}
}
