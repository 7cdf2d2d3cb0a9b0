/*
 * Wires three front-panel sections to their parameters and lays them out. The envelope panel is
 * fixed wiring, one control for one parameter. In the expression panel the two amount knobs change
 * parameter: when VelocityDest or ExpressionDest changes, a Rebinding callback hands the knob, its
 * destination table and the new value to rebindToDestination. The performance panel also sets how
 * its two wheels react to the mouse.
 */
#include "editor/frontpanel/sections/EnvelopeSections.h"

#include "editor/frontpanel/sections/OscillatorSections.h"

Zen_Env_Panel::Zen_Env_Panel (tessel::InstrumentContext& context, juce::Component* frontPanel)
    : Zen_GUI_Base (context, frontPanel),
      triggering ("Triggering", parameters),
      repeatRate ("EnvRepeatRate", parameters),
      gateTime ("GateTime", parameters),
      voiceMode ("Function", parameters),
      envToFilter ("EnvToFilter", parameters),
      ampAttack ("AmpAttack", parameters),
      ampDecay ("AmpDecay", parameters),
      ampSustain ("AmpSustain", parameters),
      ampRelease ("AmpRelease", parameters),
      filterDelay ("FilterDelay", parameters),
      filterAttack ("FilterAttack", parameters),
      filterDecay ("FilterDecay", parameters),
      filterSustain ("FilterSustain", parameters),
      filterRelease ("FilterRelease", parameters),
      unisonMode ("UnisonMode", parameters),
      unisonDetune ("UnisonDetune", parameters),
      unisonSpread ("UnisonSpread", parameters),
      glideSpread ("GlideSpread", parameters),
      filterEnvSource ("FilterEnvSource", parameters)
{
    // A new control needs a member, an initialiser, an entry here and bounds in resized(); without
    // bounds it keeps zero size and is not seen.
    for (auto* c : std::initializer_list<juce::Component*> {
             &triggering, &repeatRate, &gateTime, &voiceMode, &envToFilter, &ampAttack, &ampDecay, &ampSustain,
             &ampRelease, &filterDelay, &filterAttack, &filterDecay, &filterSustain, &filterRelease, &unisonMode,
             &unisonDetune, &unisonSpread, &glideSpread, &filterEnvSource })
        addAndMakeVisible (c);
}

void Zen_Env_Panel::resized()
{
    triggering.setBounds (displayArea ({ 1551, 250 }));
    repeatRate.setBounds (knobArea ({ 1662, 250 }));
    gateTime.setBounds (knobArea ({ 1774, 250 }));
    voiceMode.setBounds (displayArea ({ 1885, 250 }));

    // The arrays are matched by index so that equal envelope stages share a column. Index 0 pairs
    // envToFilter with filterDelay, which have no counterpart; index 1 puts ampAttack above
    // filterAttack, and so on to the two releases at index 4.
    Zen_Knob* amp[] = { &envToFilter, &ampAttack, &ampDecay, &ampSustain, &ampRelease };
    Zen_Knob* filter[] = { &filterDelay, &filterAttack, &filterDecay, &filterSustain, &filterRelease };
    for (int i = 0; i < 5; ++i)
    {
        // The loop uses columns 12 to 16, so columnX needs at least 17 entries. For i = 2, column
        // 14 holds ampDecay at y = 391 and filterDecay at y = 532.
        const auto x = columnX[static_cast<size_t> (12 + i)];
        amp[i]->setBounds (knobArea ({ x, 391 }));
        filter[i]->setBounds (knobArea ({ x, 532 }));
    }

    unisonMode.setBounds (displayArea ({ 1996, 109 }));
    unisonDetune.setBounds (knobArea ({ 1996, 250 }));
    unisonSpread.setBounds (knobArea ({ 1996, 391 }));
    // The switch supplies its own frame size, so a switch with another frame size needs no new
    // width or height here.
    glideSpread.setBounds (switchArea (1950, 521, glideSpread.getFrameWidth(), glideSpread.getFrameHeight()));
    filterEnvSource.setBounds (switchArea (1391, 450, filterEnvSource.getFrameWidth(), filterEnvSource.getFrameHeight()));
}

//==============================================================================
Zen_Expression_Panel::Zen_Expression_Panel (tessel::InstrumentContext& context, juce::Component* frontPanel)
    : Zen_GUI_Base (context, frontPanel),
      velocityDestination (parameters),
      velocityAmount ("VelocityDriveAmount", parameters),
      expressionDestination (parameters),
      expressionAmount ("ExpressionDriveAmount", parameters),
      panMode (parameters),
      panSpread ("PanSpread", parameters)
{
    for (auto* c : std::initializer_list<juce::Component*> { &panMode, &panSpread, &velocityDestination, &velocityAmount,
                                                             &expressionDestination, &expressionAmount })
        addAndMakeVisible (c);

    // These are the two knobs whose parameter changes with a destination; panSpread has a fixed
    // parameter and is left as it is.
    velocityAmount.disableMacroFeatures();
    expressionAmount.disableMacroFeatures();

    namespace destinations = tessel::gui::destinations;
    // The parameter IDs in the initialiser list are only a starting point: the callback points the
    // knob at the parameter that belongs to destination v.
    expression.attach (parameters, "ExpressionDest",
                       [this] (float v) { tessel::rebindToDestination (expressionAmount, destinations::expression, v); });
    velocity.attach (parameters, "VelocityDest",
                     [this] (float v) { tessel::rebindToDestination (velocityAmount, destinations::velocity, v); });

    // The velocity display's own menu (with its legacy section) replaces the base's.
    velocityDestination.buildMenu();
}

void Zen_Expression_Panel::resized()
{
    velocityDestination.setBounds (displayArea ({ 1440, 672 }));
    velocityAmount.setBounds (knobArea ({ 1551, 672 }));
    expressionDestination.setBounds (displayArea ({ 1662, 672 }));
    expressionAmount.setBounds (knobArea ({ 1774, 672 }));
    panMode.setBounds (displayArea ({ 1885, 672 }));
    panSpread.setBounds (knobArea ({ 1996, 672 }));
}

//==============================================================================
Zen_Performance_Panel::Zen_Performance_Panel (tessel::InstrumentContext& context, juce::Component* frontPanel)
    : Zen_GUI_Base (context, frontPanel),
      volume ("Volume", parameters),
      hold ("KeyboardHold", parameters),
      octaveShift ("MasterOctave", parameters),
      pitchBend (parameters),
      modWheel (parameters)
{
    for (auto* c : std::initializer_list<juce::Component*> { &volume, &hold, &octaveShift, &pitchBend, &modWheel })
        addAndMakeVisible (c);

    // Wheels move relative to where a drag starts; a click does not jump.
    for (auto* wheel : std::initializer_list<juce::Slider*> { &pitchBend, &modWheel })
    {
        wheel->setSliderStyle (juce::Slider::LinearVertical);
        wheel->setSliderSnapsToMousePosition (false);
    }
}

void Zen_Performance_Panel::resized()
{
    volume.setBounds (knobArea ({ 316, 940 }));
    hold.setBounds (imageButtonArea (276, 1096, hold));
    octaveShift.setBounds (switchArea (270, 1011, octaveShift.getFrameWidth(), octaveShift.getFrameHeight()));
    // Both wheels are 79 by 224 design units. The first ends at 65 + 79 = 144, which leaves 9
    // units before the second at 153.
    pitchBend.setBounds (designArea (65, 907, 79, 224));
    modWheel.setBounds (designArea (153, 907, 79, 224));
}
