#pragma once

// The front panel's named controls: each fixes the skin image (and for the destination
// displays the destination list) of one of the product's controls and adds no behaviour.

#include "gui/product/ImageSwitch.h"
#include "gui/product/ModulationDestinations.h"
#include "gui/product/Zen_Button.h"
#include "gui/product/Zen_Display.h"
#include "gui/product/Zen_Knob.h"
#include "gui/product/Zen_Slider.h"
#include "gui/product/Zen_Switch.h"
#include "gui/skin/SkinFrameSizes.h"
#include "gui/widgets/ButtonSymbols.h"

namespace tessel
{
using ParameterTree = juce::AudioProcessorValueTreeState;

// A front-panel skin image by its entry name.
juce::Image skinImage (const juce::String& entry);

// Stand-ins of buttons drawn without the skin: a caption, the texts of the parameter's two
// states (off, on), or a symbol.
tessel::gui::ImageButton::StandIn captionStandIn (const juce::String& caption);
tessel::gui::ImageButton::StandIn stateTextsStandIn (ParameterTree&, const juce::String& parameterID);
tessel::gui::ImageButton::StandIn symbolStandIn (std::function<juce::Path (juce::Rectangle<float>, bool on)> symbol);
} // namespace tessel

namespace Zen_GUI_Helpers
{
class Image_Display : public Zen_Display
{
public:
    Image_Display (const juce::String& image, const juce::String& id, tessel::ParameterTree& t)
        : Zen_Display (tessel::skinImage (image), id, t) {}
};

class Destination_Display : public Zen_Mod_Dest_Display
{
public:
    Destination_Display (const juce::String& image, const juce::String& id, tessel::ParameterTree& t)
        : Zen_Mod_Dest_Display (tessel::skinImage (image), id, t, tessel::gui::destinations::forParameter (id)) {}
};

// A two-state button bound to a parameter; clicking toggles it. Without the skin it keeps
// the skin's size and shows its stand-in.
class Image_Toggle : public Zen_Button
{
public:
    Image_Toggle (const juce::String& image, const juce::String& id, tessel::ParameterTree& t,
                  tessel::gui::ImageButton::StandIn drawnWithoutSkin)
        : Zen_Button (tessel::skinImage (image), id, t)
    {
        drawnWithoutSkin.size = tessel::skin::frameSizeOf (image);
        setStandIn (std::move (drawnWithoutSkin));
    }
};

#define ZEN_PANEL_CONTROL(Name, Base, image)                                                            \
    struct Name : Base                                                                                   \
    {                                                                                                    \
        Name (const juce::String& id, tessel::ParameterTree& t) : Base (image, id, t) {}                 \
    };

ZEN_PANEL_CONTROL (Ring_Mod_Switch, Image_Switch, "3D/buttons/ringmod_button.png")
ZEN_PANEL_CONTROL (Noise_Type_Switch, Image_Switch, "3D/buttons/noise_colour_button.png")
ZEN_PANEL_CONTROL (Env_Source_Switch, Image_Switch, "3D/buttons/env_1_2_button.png")
ZEN_PANEL_CONTROL (Glide_Spread_Switch, Image_Switch, "3D/buttons/off-mild-wild-button.png")
ZEN_PANEL_CONTROL (Octave_Shift_Switch, Image_Switch, "3D/misc/octave_select_led.png")
ZEN_PANEL_CONTROL (Chorus_Mode_Switch, Image_Switch, "3D/buttons/chorus_mode_button.png")
ZEN_PANEL_CONTROL (Arp_Mode_Switch, Image_Switch, "3D/buttons/arp_mode_button.png")

ZEN_PANEL_CONTROL (Bend_Range_Display, Image_Display, "3D/displays/zentrova3_display_bend_up_down.png")
ZEN_PANEL_CONTROL (Glide_Type_Display, Image_Display, "3D/displays/zentrova3_display_glide_type.png")
ZEN_PANEL_CONTROL (Aux_Mod_Destination, Image_Display, "3D/displays/zentrova3_display_aux_mod_dest.png")
ZEN_PANEL_CONTROL (LFO_Sync_Display, Image_Display, "3D/displays/zentrova3_display_lfo_sync.png")
ZEN_PANEL_CONTROL (Filter_Type_Display, Image_Display, "3D/displays/zentrova3_display_filter_type.png")
ZEN_PANEL_CONTROL (Env_Repeat_Display, Image_Display, "3D/displays/zentrova3_display_triggering.png")
ZEN_PANEL_CONTROL (Polyphony_Display, Image_Display, "3D/displays/zentrova3_display_polyphony.png")
ZEN_PANEL_CONTROL (Unison_Mode_Display, Image_Display, "3D/displays/zentrova3_display_unison_mode.png")
ZEN_PANEL_CONTROL (Arp_Mode_Display, Image_Display, "3D/displays/zentrova3_display_arp_mode.png")
ZEN_PANEL_CONTROL (Arp_Octave_Mode, Image_Display, "3D/displays/zentrova3_display_oct_mode.png")
ZEN_PANEL_CONTROL (Chord_Key_Display, Image_Display, "3D/displays/zentrova3_display_chord_key.png")

#undef ZEN_PANEL_CONTROL

#define ZEN_PANEL_TOGGLE(Name, image, standIn)                                                          \
    struct Name : Image_Toggle                                                                           \
    {                                                                                                    \
        Name (const juce::String& id, tessel::ParameterTree& t) : Image_Toggle (image, id, t, standIn) {} \
    };

ZEN_PANEL_TOGGLE (Mod_Sum_Switch, "3D/buttons/sum-mult-button.png", tessel::stateTextsStandIn (t, id))
ZEN_PANEL_TOGGLE (Hold_Switch, "3D/buttons/hold_button.png", tessel::captionStandIn ("HOLD"))
ZEN_PANEL_TOGGLE (Chord_Switch, "3D/buttons/chord_button.png", tessel::captionStandIn ("CHORD"))
ZEN_PANEL_TOGGLE (Chord_Mode_Button, "3D/buttons/chord_mode_button.png", tessel::stateTextsStandIn (t, id))

#undef ZEN_PANEL_TOGGLE

class LFO_Retrigger_Switch : public Image_Toggle
{
public:
    LFO_Retrigger_Switch (const juce::String& id, tessel::ParameterTree& t)
        : Image_Toggle ("3D/buttons/retrigger_button.png", id, t,
                        tessel::symbolStandIn ([] (juce::Rectangle<float> a, bool) { return tessel::gui::symbols::retrigger (a); }))
    {
        setTooltip ("Retrigger");
    }
};

class Mod_Wheel_Destination : public Destination_Display
{
public:
    explicit Mod_Wheel_Destination (tessel::ParameterTree& t)
        : Destination_Display ("3D/displays/zentrova3_display_modwheel_dest.png", "ModWheelDest", t) {}
};

class Aftertouch_Destination_Display : public Destination_Display
{
public:
    explicit Aftertouch_Destination_Display (tessel::ParameterTree& t)
        : Destination_Display ("3D/displays/zentrova3_display_at_dest.png", "AftertouchDest", t) {}
};

// An arpeggiator octave ("-1", "+1" or "+2"): one two-state button per octave, 25 design
// pixels apart.
class Arp_Octave_Range_Button : public Image_Toggle
{
public:
    Arp_Octave_Range_Button (const juce::String& octave, const juce::String& id, tessel::ParameterTree& t)
        : Image_Toggle ("3D/buttons/oct_mode_button_" + octave + ".png", id, t, tessel::captionStandIn (octave)) {}
};

// A lockable section's on/off LED, bound to the effect's state parameter.
class FX_State_Button : public Zen_Button
{
public:
    FX_State_Button() : Zen_Button (juce::String ("3D/misc/led.png"))
    {
        setClickingTogglesState (true);
        setStandIn (tessel::symbolStandIn ([] (juce::Rectangle<float> a, bool) { return tessel::gui::symbols::lamp (a); }));
    }
};

// A lockable section's lock: not MIDI-mappable; its click handler toggles it.
class Zen_Lock_Button : public Zen_Button_Non_CC
{
public:
    Zen_Lock_Button() : Zen_Button_Non_CC (juce::String ("3D/misc/lock_icon.png"))
    {
        setName ("lock");
        setClickingTogglesState (false);
        setStandIn (tessel::symbolStandIn (tessel::gui::symbols::padlock));
    }
};

class Mod_Wheel_Slider : public Zen_Slider
{
public:
    explicit Mod_Wheel_Slider (tessel::ParameterTree& t)
        : Zen_Slider (t, "ModWheelInput", tessel::skinImage ("3D/wheels/zentrova3_wheel_mod.png")) {}
};

class Bend_Wheel : public Pitch_Bend_Slider
{
public:
    explicit Bend_Wheel (tessel::ParameterTree& t)
        : Pitch_Bend_Slider (t, "PitchBend", tessel::skinImage ("3D/wheels/zentrova3_wheel_bend.png")) {}
};
}

namespace tessel
{
// A bound button (attachToParameter adds it to the section) with a plain tooltip, showing
// the symbol without the skin.
std::unique_ptr<Zen_Button> makeSectionButton (juce::Component& section, ParameterTree&, const juce::String& image,
                                               const juce::String& parameterID, const juce::String& tooltip,
                                               std::function<juce::Path (juce::Rectangle<float>)> symbol);

// Re-binds a knob whenever a destination or mode parameter changes: the callback gets the
// parameter's value (a whole number for stepped parameters) on the message thread.
struct Rebinding
{
    tessel::AsyncAudioParameterListener listener;
    void attach (ParameterTree&, const juce::String& parameterID, std::function<void (float)> callback);
};
} // namespace tessel
