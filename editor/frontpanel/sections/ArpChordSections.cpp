/*
 * Builds and lays out the arpeggiator and chord panels: the constructors tie controls to
 * parameters by ID and make them visible children, and resized() places them from design
 * coordinates. The lock buttons come from Zen_Lockable_Panel_Base, which receives the panel and
 * its lock ID. Neither panel keeps a copy of a parameter value.
 */
#include "editor/frontpanel/sections/ArpChordSections.h"

#include "model/settings/SettingsIds.h"

namespace ids = tessel::settings::ids;

Zen_Arp_Panel::Zen_Arp_Panel (tessel::InstrumentContext& context, juce::Component* frontPanel)
    : Zen_GUI_Base (context, frontPanel),
      Zen_Lockable_Panel_Base (this, ids::arpLock, {}),
      mode ("Arpeggio", parameters),
      order ("ArpeggioOrder", parameters),
      octaveDirection ("ArpeggioOctDir", parameters),
      octaveMinus1 ("-1", "ArpeggioOctM1", parameters),
      octavePlus1 ("+1", "ArpeggioOctP1", parameters),
      octavePlus2 ("+2", "ArpeggioOctP2", parameters),
      rate ("ArpeggioRate", parameters)
{
    // The list turns differently typed members into juce::Component pointers, so one loop can add
    // them; a control left out would have no parent and not be drawn.
    for (auto* c : std::initializer_list<juce::Component*> { &mode, &order, &octaveDirection, &octaveMinus1, &octavePlus1,
                                                             &octavePlus2, &rate })
        addAndMakeVisible (c);
}

void Zen_Arp_Panel::resized()
{
    mode.setBounds (displayArea ({ 329, 391 }));
    order.setBounds (switchArea (280, 450, order.getFrameWidth(), order.getFrameHeight()));
    octaveDirection.setBounds (displayArea ({ 329, 532 }));
    // The three range buttons stand 25 design units apart, at x = 290, 315 and 340.
    octaveMinus1.setBounds (imageButtonArea (290, 593, octaveMinus1));
    octavePlus1.setBounds (imageButtonArea (315, 593, octavePlus1));
    octavePlus2.setBounds (imageButtonArea (340, 593, octavePlus2));
    rate.setBounds (knobArea ({ 329, 672 }));
    // The first position is empty to match the empty third argument given to the lockable base.
    placeLockButtons ({}, { 367, 765 });
}

Zen_Chord_Panel::Zen_Chord_Panel (tessel::InstrumentContext& context, juce::Component* frontPanel)
    : Zen_GUI_Base (context, frontPanel),
      Zen_Lockable_Panel_Base (this, ids::chordLock, {}),
      memory ("ChordMemory", parameters),
      mode ("ChordMode", parameters),
      key ("ChordKey", parameters)
{
    for (auto* c : std::initializer_list<juce::Component*> { &memory, &mode, &key })
        addAndMakeVisible (c);
}

void Zen_Chord_Panel::resized()
{
    memory.setBounds (imageButtonArea (392, 639, memory));
    mode.setBounds (imageButtonArea (392, 683, mode));
    key.setBounds (displayArea ({ 552, 700 }));
    placeLockButtons ({}, { 585, 765 });
}
