#pragma once

// The two LFOs (wave screens, rate, intro, sync, retrigger, table positions) and the dual
// filter. A clocked LFO's rate knob puts the value 8 at the middle of its travel.

#include "editor/frontpanel/Zen_GUI_Base.h"
#include "editor/frontpanel/Zen_WaveDisplay.h"
#include "editor/frontpanel/sections/PanelControls.h"

class Zen_Filter_LFO_Panel : public Zen_GUI_Base
{
public:
    Zen_Filter_LFO_Panel (tessel::InstrumentContext&, juce::Component* frontPanel);
    void resized() override;

    // The controls of one LFO (children of the section).
    struct LFO
    {
        LFO (const juce::StringArray& ids, tessel::ParameterTree&);

        juce::StringArray parameterIDs;   // waveform, rate, intro, sync, retrigger
        Zen_Knob rate, intro;
        Zen_GUI_Helpers::LFO_Sync_Display sync;
        Zen_GUI_Helpers::LFO_Retrigger_Switch retrigger;
        LFO_Waveform_Display waveScreen;
        tessel::AsyncAudioParameterListener syncListener;
    };

    // The rate knob's response for a sync value: clocked (above 1) puts 8 at mid travel,
    // free is linear. The value and the parameter's own range stay as they are.
    static void setRateResponse (Zen_Knob& rate, float syncValue);

    LFO lfo1, lfo2;
    Zen_Knob lfoToFilter;
    Zen_GUI_Helpers::Filter_Type_Display filterType;
    Zen_Knob filterSeparation, resonance, frequency, keyboardTracking, drive, lfoToFilterSource, lfo1TablePosition,
        lfo2TablePosition;

    // Shorter names the tests and the front panel use.
    LFO_Waveform_Display& lfo1Screen = lfo1.waveScreen;
    LFO_Waveform_Display& lfo2Screen = lfo2.waveScreen;
};
