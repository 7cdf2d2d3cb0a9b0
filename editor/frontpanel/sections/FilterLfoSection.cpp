/*
 * Builds the controls of two LFOs and the filter, and keeps each rate knob's travel in step with
 * its LFO's sync setting. An LFO object groups and owns the controls of one LFO, while the panel
 * is their parent component. When a sync parameter changes, that LFO's listener calls
 * setRateResponse, which reshapes the knob's range if the mode differs and leaves its value alone.
 */
#include "editor/frontpanel/sections/FilterLfoSection.h"

#include <cmath>

// Controls are bound by index, so a list in another order would still compile but connect the
// wrong parameters. If the sync parameter is not found, no listener is attached and the rate knob
// keeps its response.
Zen_Filter_LFO_Panel::LFO::LFO (const juce::StringArray& ids, tessel::ParameterTree& tree)
    : parameterIDs (ids),
      rate (ids[1], tree),
      intro (ids[2], tree),
      sync (ids[3], tree),
      retrigger (ids[4], tree),
      waveScreen (ids[0], tree)
{
    if (auto* parameter = tree.getParameter (ids[3]))
        syncListener.attachToParameter (parameter, [this] (float v) { setRateResponse (rate, v); }, true);
}

void Zen_Filter_LFO_Panel::setRateResponse (Zen_Knob& rate, float syncValue)
{
    const bool clocked = syncValue > 1.0f;
    const auto start = rate.getMinimum(), end = rate.getMaximum();
    const bool linear = static_cast<int> (rate.getSkewFactor()) == 1;
    // Leaves when the knob already has the wanted shape: clocked and skewed, or free and linear.
    // The truncation above counts a skew from 1.0 to just under 2.0 as linear, so a clocked skew
    // is recognised only outside that span.
    if (clocked != linear)
        return;

    const auto value = rate.getValue();
    juce::NormalisableRange<double> range (start, end, 0.0, 1.0, false);
    // Solves ((8 - start) / (end - start)) ^ skew = 0.5. For a range of 0 to 32 the proportion is
    // 0.25, so the skew is log 0.5 / log 0.25 = 0.5. The range must start below 8 and end above
    // it.
    if (clocked)
        range.skew = std::log (0.5) / std::log ((8.0 - start) / (end - start));
    rate.setNormalisableRange (range);
    // Puts back the value read before the range change, silently, so that reshaping the knob is
    // not taken for a user's edit.
    rate.setValue (value, juce::dontSendNotification);
    // The value is unchanged but its place on the dial has moved, so the redraw is requested
    // explicitly.
    rate.repaint();
}

Zen_Filter_LFO_Panel::Zen_Filter_LFO_Panel (tessel::InstrumentContext& context, juce::Component* frontPanel)
    : Zen_GUI_Base (context, frontPanel),
      lfo1 ({ "LFO1Waveform", "LFO1Rate", "LFO1Intro", "LFO1Sync", "LFO1Retrigger" }, parameters),
      lfo2 ({ "LFO2Waveform", "LFO2Rate", "LFO2Intro", "LFO2Sync", "LFO2Retrigger" }, parameters),
      lfoToFilter ("LFOtoFilter", parameters),
      filterType ("FilterType", parameters),
      filterSeparation ("FilterSep", parameters),
      resonance ("FilterQ", parameters),
      frequency ("FilterFreq", parameters),
      keyboardTracking ("KbdPitchToFilter", parameters),
      drive ("FilterDrive", parameters),
      lfoToFilterSource ("LFOtoFilterSource", parameters),
      lfo1TablePosition ("LFO1TablePosition", parameters),
      lfo2TablePosition ("LFO2TablePosition", parameters)
{
    for (auto* lfo : { &lfo1, &lfo2 })
        for (auto* c : std::initializer_list<juce::Component*> { &lfo->rate, &lfo->intro, &lfo->sync, &lfo->waveScreen,
                                                                 &lfo->retrigger })
            addAndMakeVisible (c);

    for (auto* c : std::initializer_list<juce::Component*> { &lfoToFilter, &filterType, &filterSeparation, &resonance,
                                                             &frequency, &keyboardTracking, &drive, &lfoToFilterSource,
                                                             &lfo1TablePosition, &lfo2TablePosition })
        addAndMakeVisible (c);
}

void Zen_Filter_LFO_Panel::resized()
{
    lfo1.waveScreen.setScreenBounds (displayArea ({ 996, 109 }), designArea (952, 171, 88, 29));
    lfo1TablePosition.setBounds (knobArea ({ 996, 250 }));
    lfo1.rate.setBounds (knobArea ({ 996, 391 }));
    lfo1.intro.setBounds (knobArea ({ 996, 532 }));
    lfo1.sync.setBounds (displayArea ({ 996, 672 }));
    lfo1.retrigger.setBounds (imageButtonArea (982, 724, lfo1.retrigger));

    // The second LFO repeats the first one's layout 111 design units to the right: 996 becomes
    // 1107, 982 becomes 1093.
    lfo2.waveScreen.setScreenBounds (displayArea ({ 1107, 109 }), designArea (1063, 171, 89, 29));
    lfo2TablePosition.setBounds (knobArea ({ 1107, 250 }));
    lfo2.rate.setBounds (knobArea ({ 1107, 391 }));
    lfo2.intro.setBounds (knobArea ({ 1107, 532 }));
    lfo2.sync.setBounds (displayArea ({ 1107, 672 }));
    lfo2.retrigger.setBounds (imageButtonArea (1093, 724, lfo2.retrigger));

    lfoToFilterSource.setBounds (knobArea ({ 1218, 109 }));
    lfoToFilter.setBounds (knobArea ({ 1218, 250 }));
    filterSeparation.setBounds (knobArea ({ 1218, 391 }));
    filterType.setBounds (displayArea ({ 1329, 109 }));
    resonance.setBounds (knobArea ({ 1329, 250 }));
    frequency.setBounds (knobArea ({ 1329, 391 }));
    keyboardTracking.setBounds (knobArea ({ 1329, 532 }));
    drive.setBounds (knobArea ({ 1329, 672 }));
}
