/*
 * Binds the delay, chorus and reverb controls to their parameters and places them. Chorus is plain
 * wiring. The delay also reacts to two parameters: DelaySync swaps the parameters behind the
 * length knobs, and DelayLink lets left and right knobs copy each other through their value
 * callbacks. The reverb preset takes another path: from the per-instance settings into the display
 * once, at construction, and from the display back to the settings when it changes.
 */
#include "editor/frontpanel/sections/EffectsSections.h"

#include "model/StoredNumbers.h"
#include "model/settings/SettingsIds.h"

namespace ids = tessel::settings::ids;

Zen_Delay_Panel::Zen_Delay_Panel (tessel::InstrumentContext& context, juce::Component* frontPanel)
    : Zen_GUI_Base (context, frontPanel),
      Zen_Lockable_Panel_Base (this, ids::delayLock, "DelayState"),
      sync (tessel::makeSectionButton (*this, parameters, "3D/buttons/delay_sync_button.png", "DelaySync", "Sync",
                                       tessel::gui::symbols::note)),
      crossfeed (tessel::makeSectionButton (*this, parameters, "3D/buttons/delay_crossfeed_button.png", "DelayFeedbackMode",
                                            "Crossfeed", tessel::gui::symbols::cross)),
      link (tessel::makeSectionButton (*this, parameters, "3D/buttons/delay_link_button.png", "DelayLink", "Link",
                                       tessel::gui::symbols::link)),
      ducking ("DelayDucking", parameters),
      lengthLeft ("DelayLengthLeft", parameters),
      lengthRight ("DelayLengthRight", parameters),
      highpass ("DelayHighpass", parameters),
      feedbackLeft ("DelayFeedbackLeft", parameters),
      feedbackRight ("DelayFeedbackRight", parameters),
      lowpass ("DelayLowpass", parameters),
      mixLeft ("DelayMixLeft", parameters),
      mixRight ("DelayMixRight", parameters)
{
    // The three buttons are not in this list: makeSectionButton was handed the panel itself when
    // it created them.
    for (auto* c : std::initializer_list<juce::Component*> { &ducking, &lengthLeft, &lengthRight, &highpass, &feedbackLeft,
                                                             &feedbackRight, &lowpass, &mixLeft, &mixRight })
        addAndMakeVisible (c);

    // Both listeners are declared after the knobs, so they are destroyed first and their callbacks
    // cannot reach a knob that is gone.
    linkListener.attach (parameters, "DelayLink", [this] (float v) { setLink (v != 0.0f); });
    syncListener.attach (parameters, "DelaySync", [this] (float v)
    {
        // Any non-zero value counts as synced. Both length knobs switch together, so a linked pair
        // copies between parameters of the same kind.
        const bool synced = v != 0.0f;
        lengthLeft.setParameterID (synced ? "DelayLengthLeftSync" : "DelayLengthLeft");
        lengthRight.setParameterID (synced ? "DelayLengthRightSync" : "DelayLengthRight");
    });
}

// Installs the copying callbacks, replacing any onValueChange the six knobs had. The callbacks
// read isLinked when a knob moves, so switching the link off needs no removal. Switching it on
// does not align a pair: with left at 0.3 and right at 0.7, both stay put until one is moved.
void Zen_Delay_Panel::setLink (bool linked)
{
    isLinked = linked;
    const std::pair<Zen_Knob*, Zen_Knob*> pairs[] = { { &lengthLeft, &lengthRight },
                                                      { &feedbackLeft, &feedbackRight },
                                                      { &mixLeft, &mixRight } };
    for (const auto& [a, b] : pairs)
    {
        // The returned lambda refers to the member knobs, not to the local array, so it stays
        // valid after setLink returns.
        auto follow = [this] (Zen_Knob& from, Zen_Knob& to)
        {
            return [this, &from, &to]
            {
                // The inequality test ends the exchange: moving left to 0.5 sets right to 0.5,
                // then right's callback finds both equal and does nothing. With the async
                // notification that second callback runs later from the message loop, not nested
                // in this one.
                if (isLinked && to.getValue() != from.getValue())
                    to.setValue (from.getValue(), juce::sendNotificationAsync);
            };
        };
        a->onValueChange = follow (*a, *b);
        b->onValueChange = follow (*b, *a);
    }
}

void Zen_Delay_Panel::resized()
{
    highpass.setBounds (knobArea ({ 2270, 109 }));
    lowpass.setBounds (knobArea ({ 2270, 250 }));
    ducking.setBounds (knobArea ({ 2270, 391 }));
    lengthLeft.setBounds (knobArea ({ 2380, 109 }));
    lengthRight.setBounds (knobArea ({ 2491, 109 }));
    feedbackLeft.setBounds (knobArea ({ 2380, 250 }));
    feedbackRight.setBounds (knobArea ({ 2491, 250 }));
    mixLeft.setBounds (knobArea ({ 2380, 391 }));
    mixRight.setBounds (knobArea ({ 2491, 391 }));
    // The three buttons share the row y = 179, 23 design units apart.
    sync->setBounds (imageButtonArea (2402, 179, *sync));
    crossfeed->setBounds (imageButtonArea (2425, 179, *crossfeed));
    link->setBounds (imageButtonArea (2448, 179, *link));
    placeLockButtons ({ 2220, 33 }, { 2519, 34 });
}

//==============================================================================
Zen_Chorus_Panel::Zen_Chorus_Panel (tessel::InstrumentContext& context, juce::Component* frontPanel)
    : Zen_GUI_Base (context, frontPanel),
      Zen_Lockable_Panel_Base (this, ids::chorusLock, "ChorusState"),
      depth ("ChorusDepth", parameters),
      rate ("ChorusRate", parameters),
      level ("ChorusLevel", parameters),
      mode ("ChorusMode", parameters)
{
    for (auto* c : std::initializer_list<juce::Component*> { &depth, &rate, &level, &mode })
        addAndMakeVisible (c);
}

void Zen_Chorus_Panel::resized()
{
    depth.setBounds (knobArea ({ 2159, 109 }));
    rate.setBounds (knobArea ({ 2159, 250 }));
    level.setBounds (knobArea ({ 2159, 391 }));
    mode.setBounds (switchArea (2113, 170, mode.getFrameWidth(), mode.getFrameHeight()));
    placeLockButtons ({ 2105, 33 }, { 2198, 33 });
}

//==============================================================================
Zen_ReverbPresetDisplay::Zen_ReverbPresetDisplay()
    : Zen_Display (tessel::skinImage ("3D/displays/zentrova3_display_reverb_preset.png"))
{
    range = { 0.0f, 4.0f };
    // An interval of 0.0 means no snapping, so the value may lie between presets; buildMenu and
    // the panel's callback therefore round it.
    setRange (0.0, 4.0, 0.0);
    setValue (0.0, juce::sendNotificationAsync);
    setName ("reverbPreset");
    buildMenu();
}

// Rebuilds the whole list so that the tick matches the rounded value. Item IDs start at 1 because
// a JUCE popup menu reports 0 when nothing is chosen, so an ID is the value plus one: a value of 2
// ticks item 3, "3 (Medium)".
void Zen_ReverbPresetDisplay::buildMenu()
{
    menu.clear();
    const char* const names[] = { "1 (Slapback)", "2 (Small)", "3 (Medium)", "4 (Large)", "5 (Huge)" };
    const int current = juce::roundToInt (getValue());
    for (int i = 0; i < 5; ++i)
        menu.addItem (i + 1, names[i], true, current == i);
}

Zen_Reverb_Panel::Zen_Reverb_Panel (tessel::InstrumentContext& context, juce::Component* frontPanel)
    : Zen_GUI_Base (context, frontPanel),
      Zen_Lockable_Panel_Base (this, ids::reverbLock, "ReverbState"),
      preDelay ("ReverbPredelay", parameters),
      size ("ReverbSize", parameters),
      decay ("ReverbDecay", parameters),
      modRate ("ReverbModFreq", parameters),
      modDepth ("ReverbModDepth", parameters),
      damping ("ReverbDamping", parameters),
      mix ("ReverbMix", parameters)
{
    for (auto* c : std::initializer_list<juce::Component*> { &preDelay, &size, &decay, &preset, &modRate, &modDepth,
                                                             &damping, &mix })
        addAndMakeVisible (c);

    // Read once: the display does not follow later changes of the setting.
    preset.setValue (tessel::storedInt (getPerInstanceSettings().getProperty (ids::reverbPreset, 0), 0),
                     juce::dontSendNotification);
    // The silent setValue above triggers no callback, so the tick has to be refreshed by hand.
    preset.buildMenu();
    // Rebuilding moves the tick to the new choice; the preset is then stored as a whole number,
    // through the undo manager.
    preset.onValueChange = [this]
    {
        preset.buildMenu();
        getPerInstanceSettings().setProperty (ids::reverbPreset, juce::roundToInt (preset.getValue()),
                                              parameters.undoManager);
    };
}

void Zen_Reverb_Panel::resized()
{
    preDelay.setBounds (knobArea ({ 2159, 532 }));
    size.setBounds (knobArea ({ 2270, 532 }));
    decay.setBounds (knobArea ({ 2380, 532 }));
    preset.setBounds (displayArea ({ 2491, 532 }));
    modRate.setBounds (knobArea ({ 2159, 672 }));
    modDepth.setBounds (knobArea ({ 2270, 672 }));
    damping.setBounds (knobArea ({ 2380, 672 }));
    mix.setBounds (knobArea ({ 2491, 672 }));
    placeLockButtons ({ 2106, 764 }, { 2525, 764 });
}
