// The "controls" view: every control class of the front panel in several states, drawn
// with the skin (knobs along their travel and driven by macros, wheels, switches, buttons
// off and on, choice and destination displays with their menus, macro displays and handles,
// the keyboard), each beside its stand-in drawing for a missing skin image (the front
// panel's own buttons, built while the skin cannot be read), and the toolkit pieces they
// are built on.

#include "gui/keyboard/MidiKeyboardComponent.h"
#include "gui/lookandfeel/Zen_LookAndFeel.h"
#include "gui/macros/MacroGuiStateIds.h"
#include "gui/product/ModulationDestinations.h"
#include "gui/product/Zen_Button.h"
#include "gui/product/Zen_Display.h"
#include "gui/product/Zen_Knob.h"
#include "gui/product/Zen_Slider.h"
#include "gui/product/Zen_Switch.h"
#include "editor/frontpanel/sections/PanelControls.h"
#include "gui/skin/ArchiveImageSource.h"
#include "gui/skin/SkinFrameSizes.h"
#include "gui/widgets/DrawableButton.h"
#include "gui/widgets/MacroDraggable.h"
#include "model/MidiKeyboardState.h"
#include "model/midicc/MidiCCManager.h"
#include "model/parameters/MacroProcessorParameter.h"
#include "testkit/ParameterLayoutHost.h"
#include "tools/zen-snapshot/SheetPieces.h"
#include "tools/zen-snapshot/SnapshotTargets.h"

#include <cstring>

namespace tessel::snapshot
{
namespace
{
// The entry name is a path inside the skin archive, such as "3D/keys/white_key_up.png". Pieces
// shown without the skin don't come through here: they are handed an empty juce::Image or built
// while no archive is in use.
juce::Image skinImage (const char* name)
{
    return ArchiveImageSource::shared().getImage (name);
}

// Sets a parameter of a host to a value in its own units.
void setPlain (tessel::ParameterLayoutHost& host, const char* id, float value)
{
    // The id has to be a parameter that the host's layout declares, because the pointer is used as
    // it comes, with no check for null.
    auto* p = host.state.getParameter (id);
    // setValueNotifyingHost takes a position from 0 to 1, so the plain value goes through the
    // parameter's own range first. On a linear range of 0 to 24, for example, 12 would go in as
    // 0.5.
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

// Kept as a terminated string, so addToolkitPieces can pass its length with strlen, which leaves
// the terminator out.
const char* const lockIcon = R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">
  <rect x="5" y="11" width="14" height="10" rx="2" fill="#000000"/>
  <path d="M8 11 V8 a4 4 0 0 1 8 0 V11" fill="none" stroke="#000000" stroke-width="2"/></svg>)";

// Lays out live controls at fixed sheet coordinates and paints the panels, backdrops and captions
// behind them. Controls that show one parameter at different values are bound to different hosts,
// since a host holds one value per parameter. When adding a control, check which hosts already use
// its parameter, or an earlier control may change with it.
class ControlsSheet : public juce::Component
{
public:
    // The order matters: the hosts come first because the controls and the MIDI learn manager are
    // built on their state, and the manager comes before addKnobs and addDisplays, which hand it
    // to a control each.
    ControlsSheet()
    {
        // The size must be set before addToolkitPieces, which stretches the shadow component over
        // the sheet's bounds. The sections end at x 1880 and y 1500, which leaves a margin of 20
        // at the right and the bottom.
        setSize (1900, 1520);
        for (auto& h : hosts)
        {
            h = std::make_unique<tessel::ParameterLayoutHost>();
            for (auto* p : h->getParameters())   // as a fresh patch has them
                p->setValueNotifyingHost (p->getDefaultValue());
        }
        // Gives the manager a unique path in the temporary folder. The destructor deletes whatever
        // is there at the end.
        learnFile = juce::File::createTempFile ("tessel");
        learn = std::make_unique<Zen_MidiCCManager> (hosts[0]->state, learnFile.getFullPathName(), "Volume");

        addKnobs();
        addWheels();
        addSwitchesAndButtons();
        addDisplays();
        addMacrosAndKeyboard();
        addToolkitPieces();

        // Comes last, so that the Volume knob and the FilterType display, which were given the
        // manager, already exist when learn mode starts.
        learn->setLearnMode (true);
    }

    // Takes things down in order of dependence: learn mode ends while the controls still exist,
    // the controls go before the manager they point to, and the manager goes before the file whose
    // path it was given.
    ~ControlsSheet() override
    {
        learn->setLearnMode (false);
        // JUCE expects no component to be using a look-and-feel when that object is destroyed, so
        // the children let go of theirs before the members are torn down.
        for (auto* c : getChildren())
            c->setLookAndFeel (nullptr);
        // This detaches the children without deleting them; the controls are deleted by
        // owned.clear() below. The shadow is a child too, but it belongs to its own member
        // pointer.
        removeAllChildren();
        owned.clear();
        learn.reset();
        learnFile.deleteFile();
    }

    // JUCE paints a component before its children, so what is drawn here lies under the controls.
    // Within it the order counts as well: section panels first, then the backdrops on top of them,
    // then the captions, which would be covered if they came before the backdrops.
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff1f201f));
        for (const auto& s : sections)
        {
            g.setColour (juce::Colour (0xff2b2929));
            g.fillRoundedRectangle (s.area.toFloat(), 8.0f);
            // The title starts 16 in from the panel's left edge, and the width is cut by 32 to
            // leave the same 16 on the right.
            drawSectionTitle (g, s.title, s.area.getX() + 16, s.area.getY() + 8, s.area.getWidth() - 32);
        }
        // Stand-in drawings sit on a bare backdrop, as they would with no panel image.
        for (const auto& b : backdrops)
        {
            g.setColour (juce::Colour (0xff141414));
            g.fillRoundedRectangle (b.toFloat(), 6.0f);
        }
        for (const auto& c : captions)
        {
            g.setColour (captionColour);
            g.setFont (gui::familyFont ("Sintony", 13.0f));
            // Long captions wrap to at most two lines and are squeezed to fit. The empty caption
            // that placeMenu passes draws nothing.
            g.drawFittedText (c.text, c.area, juce::Justification::centredTop, 2);
        }
    }

private:
    struct Section { juce::String title; juce::Rectangle<int> area; };
    struct Caption { juce::String text; juce::Rectangle<int> area; };

    // Takes ownership of the control, shows it and records a caption 140 wide, centred 4 below it.
    // Bounds of { 40, 66, 90, 103 } have their centre at x 85 and their bottom at 169, so the
    // caption lands at { 15, 173, 140, 34 }. The caption is recorded from the bounds given here,
    // so moving the control later leaves it behind.
    template <typename Control>
    Control& place (std::unique_ptr<Control> control, juce::Rectangle<int> bounds, const juce::String& caption)
    {
        auto& c = *control;
        c.setBounds (bounds);
        addAndMakeVisible (c);
        captions.push_back ({ caption, { bounds.getCentreX() - 70, bounds.getBottom() + 4, 140, 34 } });
        // Ownership passes to the array as a plain pointer and the object itself doesn't move, so
        // the returned reference stays valid until the destructor clears the array.
        owned.add (control.release());
        return c;
    }

    // Shows a still picture of a menu's items with no caption. The width is fixed at 240 and the
    // height is whatever the preview has given itself. The default highlightedID of 0 is not an ID
    // that a selectable JUCE menu item can have.
    MenuPreview& placeMenu (const juce::PopupMenu& menu, juce::Point<int> topLeft, int highlightedID = 0)
    {
        auto preview = std::make_unique<MenuPreview> (menuLookAndFeel, previewItemsOf (menu, highlightedID), 240);
        // Read before the call to place: the order in which arguments are set up is not fixed, so
        // asking for the height inside that call could reach a pointer that has already been moved
        // from.
        const auto height = preview->getHeight();
        return place (std::move (preview), { topLeft.x, topLeft.y, 240, height }, {});
    }

    // A control drawn without its skin image, on a bare backdrop.
    template <typename Control>
    Control& placeBare (std::unique_ptr<Control> control, juce::Rectangle<int> bounds, const juce::String& caption)
    {
        // The backdrop reaches 8 beyond the control on three sides and 40 below it, so that it
        // also covers the caption. For a knob with its bottom at 169 it ends at 209, while the
        // caption runs from 173 to 207.
        backdrops.push_back (bounds.expanded (8).withBottom (bounds.getBottom() + 40));
        return place (std::move (control), bounds, caption);
    }

    // Only records the panel; paint draws it. The controls are placed by sheet coordinates, so
    // moving a section's area means moving its controls as well.
    void section (const juce::String& title, juce::Rectangle<int> area) { sections.push_back ({ title, area }); }

    // Looks up a macro by its parameter ID, so macro (0, 2) is "macro2" of the first host. The
    // result is a reference into the host, and mappings added through it stay for whatever is
    // built on that host later.
    tessel::MacroProcessorParameter& macro (int host, int number)
    {
        return hosts[(size_t) host]->get<tessel::MacroProcessorParameter> (("macro" + juce::String (number)).toRawUTF8());
    }

    //==============================================================================
    void addKnobs()
    {
        section ("Knobs", { 20, 20, 1240, 200 });
        // Eleven knobs follow in steps of 110. The last one starts at 1140 and its backdrop ends
        // at 1238, inside the section's right edge at 1260, so another knob would not fit in this
        // row.
        int x = 40;
        const double positions[] = { 0.0, 0.25, 0.5, 0.75, 1.0 };
        for (size_t i = 0; i < std::size (positions); ++i)
        {
            // The five positions need five hosts, because each knob is bound to FilterFreq and
            // would follow the others if they shared a state.
            auto& knob = place (std::make_unique<Zen_Knob> ("FilterFreq", hosts[i]->state), { x, 66, 90, 103 },
                                juce::String (juce::roundToInt (positions[i] * 100)) + "%");
            // The position is a share of the knob's travel, not of its value range:
            // proportionOfLengthToValue applies the slider's skew, so 0.5 puts the knob at mid
            // travel even where that is not the middle value.
            knob.setValue (knob.proportionOfLengthToValue (positions[i]), juce::sendNotificationSync);
            x += 110;
        }

        // Driven by macros, coronas shown: +30 % and -45 %, and a drop flashing.
        const std::pair<float, const char*> driven[] = { { 0.3f, "macro +30%" }, { -0.45f, "macro -45%" } };
        for (int i = 0; i < 2; ++i)
        {
            auto& host = *hosts[(size_t) i];
            auto& knob = place (std::make_unique<Zen_Knob> ("FilterQ", host.state), { x, 66, 90, 103 }, driven[i].second);
            // Each of the two knobs has its own tree, so a property set for one does not reach the
            // other. The trees are members of the sheet and outlive the knobs, which the
            // destructor deletes.
            knob.setCoronaTree (&coronas[(size_t) i]);
            knob.setValue (knob.proportionOfLengthToValue (0.5), juce::sendNotificationSync);
            // The mapping is added before its amount is set, because the amount is addressed by
            // the ID of the mapped parameter.
            macro (i, 2).addMapping ("FilterQ");
            macro (i, 2).setMappingAmount ("FilterQ", driven[i].first);
            coronas[(size_t) i].setProperty (tessel::gui::macroids::coronasAreVisible, 2, nullptr);
            x += 110;
        }

        auto& learning = place (std::make_unique<Zen_Knob> ("Volume", hosts[0]->state), { x, 66, 90, 103 }, "MIDI learn");
        learning.setValue (learning.proportionOfLengthToValue (0.7), juce::sendNotificationSync);
        // assignMapping is given no parameter name, so the target has to be chosen before it.
        learn->setLearnTarget ("Volume");
        learn->assignMapping (7);
        learning.setMidiCCManager (learn.get());
        x += 110;

        auto& other = place (std::make_unique<Zen_Knob> ("ReverbSize", hosts[0]->state), { x, 66, 90, 103 }, "octave inset 0.19");
        other.getKnobLookAndFeel().stripInset = 0.19f;
        other.setValue (other.getMinimum(), juce::sendNotificationSync);
        x += 110;

        for (const double p : { 0.2, 0.8 })
        {
            // Uses hosts 1 and 2, since the knob before these has put ReverbSize at its minimum on
            // host 0.
            auto& bare = placeBare (std::make_unique<Zen_Knob> ("ReverbSize", hosts[p < 0.5 ? 1 : 2]->state), { x, 66, 90, 103 },
                                "no skin, " + juce::String (juce::roundToInt (p * 100)) + "%");
            // The constructor takes no image, so the skin is removed afterwards. The knob image
            // and the look-and-feel's pointer strip are set separately, and both have to be
            // emptied.
            bare.setKnobImage ({});
            bare.getKnobLookAndFeel().pointerStrip = {};
            bare.setValue (bare.proportionOfLengthToValue (p), juce::sendNotificationSync);
            x += 110;
        }
    }

    void addWheels()
    {
        section ("Wheels", { 1280, 20, 600, 330 });
        int x = 1300;
        const std::pair<float, const char*> bends[] = { { -16384.0f, "bend down" }, { 0.0f, "bend centre" }, { 16382.0f, "bend up" } };
        for (size_t i = 0; i < 3; ++i)
        {
            auto& wheel = place (std::make_unique<Zen_GUI_Helpers::Pitch_Bend_Slider> (hosts[i]->state, "PitchBend",
                                                                                        skinImage ("3D/wheels/zentrova3_wheel_bend.png")),
                                 { x, 66, 79, 224 }, bends[i].second);
            wheel.setValue (bends[i].first, juce::sendNotificationSync);
            x += 95;
        }
        for (const double p : { 0.0, 1.0 })
        {
            // The four ModWheelInput sliders, two with the skin and two without, sit on hosts 0,
            // 1, 3 and 2 in that order, so none of them moves another.
            auto& wheel = place (std::make_unique<Zen_GUI_Helpers::Zen_Slider> (hosts[p < 0.5 ? 0 : 1]->state, "ModWheelInput",
                                                                                 skinImage ("3D/wheels/zentrova3_wheel_mod.png")),
                                 { x, 66, 79, 224 }, p < 0.5 ? "mod 0" : "mod full");
            wheel.setValue (wheel.proportionOfLengthToValue (p), juce::sendNotificationSync);
            x += 95;
        }
        // Without the skin: at 0 the bar still shows its edge.
        for (const double p : { 0.0, 0.6 })
        {
            // The step of 46 is smaller than the 52 of a 36 wide slider with its backdrop, so the
            // two backdrops overlap by 6 and read as one panel.
            auto& bare = placeBare (std::make_unique<Zen_GUI_Helpers::Zen_Slider> (hosts[p < 0.5 ? 3 : 2]->state, "ModWheelInput",
                                                                                   juce::Image()),
                                    { x + 4, 66, 36, 224 }, p < 0.5 ? "bare 0" : "bare 60%");
            bare.setSliderStyle (juce::Slider::LinearVertical);
            bare.setValue (bare.proportionOfLengthToValue (p), juce::sendNotificationSync);
            x += 46;
        }
    }

    void addSwitchesAndButtons()
    {
        section ("Switches", { 20, 240, 1240, 150 });
        struct SwitchRow { const char* entry; const char* id; };
        const SwitchRow switches[] = {
            { "3D/buttons/off-mild-wild-button.png", "GlideSpread" },
            { "3D/buttons/ringmod_button.png", "RingModulation" },
            { "3D/buttons/noise_colour_button.png", "NoiseType" },
            { "3D/buttons/chorus_mode_button.png", "ChorusMode" },
            { "3D/buttons/arp_mode_button.png", "ArpeggioOrder" },
        };
        int x = 40;
        for (size_t i = 0; i < std::size (switches); ++i)
        {
            const auto& s = switches[i];
            const auto size = skin::frameSizeOf (s.entry);
            // Counts both ends of the range, so 0 to 2 gives 3 positions. This holds for
            // parameters that move in whole steps.
            const int positions = [&] {
                const auto r = hosts[0]->state.getParameter (s.id)->getNormalisableRange();
                return (int) (r.end - r.start) + 1;
            }();
            // Draws the first and the last position only: a range of 0 to 2 shows 0 and 2 and
            // leaves out 1. A parameter with a single position is drawn once.
            for (int state = 0; state < std::min (2, positions); ++state)
            {
                // Even rows use hosts 0 and 1, odd rows hosts 2 and 3: row 3 in its second state
                // gets 1 + 2, host 3. The two states of a switch are thus never on one host, and
                // host 4 stays free for the GlideSpread switch without a skin below.
                auto& host = *hosts[(size_t) state + (i % 2) * 2];
                const auto r = host.state.getParameter (s.id)->getNormalisableRange();
                const float value = state == 0 ? r.start : r.end;
                setPlain (host, s.id, value);
                place (std::make_unique<Zen_Switch> (skinImage (s.entry), s.id, host.state), { x, 290, size.x, size.y },
                       juce::String (s.id) + " " + juce::String ((int) value));
                x += size.x + 14;
            }
        }
        setPlain (*hosts[4], "GlideSpread", 1.0f);
        placeBare (std::make_unique<Zen_Switch> (juce::Image(), "GlideSpread", hosts[4]->state), { x + 20, 290, 130, 30 }, "no skin");

        section ("Buttons", { 20, 410, 1240, 230 });
        const char* const buttons[] = { "3D/buttons/hold_button.png", "3D/buttons/chord_button.png",
                                        "3D/buttons/retrigger_button.png", "3D/buttons/delay_sync_button.png",
                                        "3D/buttons/oct_mode_button_+1.png", "3D/buttons/lfo_edit_button_v2.png" };
        x = 40;
        for (const auto* entry : buttons)
            for (const bool on : { false, true })
            {
                const auto size = skin::frameSizeOf (entry);
                // Makes the caption from the file name: "3D/buttons/lfo_edit_button_v2.png"
                // becomes "lfo_edit_button_v2.png", then "lfo_edit", then "lfo edit".
                const auto name = juce::String (entry).fromLastOccurrenceOf ("/", false, false).upToLastOccurrenceOf ("_button", false, false)
                                      .replaceCharacter ('_', ' ');
                auto& button = place (std::make_unique<Zen_Button> (entry), { x, 460, size.x, size.y }, on ? "on" : name);
                button.setClickingTogglesState (true);
                button.setToggleState (on, juce::dontSendNotification);
                // A narrow button still takes up 60, which leaves room for its caption: one 30
                // wide moves the next by 74, one 80 wide by 94.
                x += std::max (size.x, 60) + 14;
            }

        // The front panel's buttons as they stand in for their images, at the skin's sizes.
        auto& tree = hosts[0]->state;
        // The captions do double duty: the loop that places these buttons also reads from them
        // whether a button is drawn on.
        std::vector<std::pair<std::unique_ptr<Zen_Button>, const char*>> bare;
        {
            // The archive in use is shared by the whole program, so it is taken away just while
            // these buttons are built and then put back. Without the last step of this block, the
            // displays, macros and keyboard added later would lose their images too. An early
            // return in between would do the same.
            const auto archive = ArchiveImageSource::currentArchive();
            ArchiveImageSource::useArchive ({});
            using namespace Zen_GUI_Helpers;
            const auto symbolButton = [&] (const char* entry, const char* id, std::function<juce::Path (juce::Rectangle<float>)> symbol)
            { return tessel::makeSectionButton (*this, tree, entry, id, {}, std::move (symbol)); };
            bare.emplace_back (std::make_unique<Hold_Switch> ("KeyboardHold", tree), "hold");
            bare.emplace_back (std::make_unique<Hold_Switch> ("KeyboardHold", tree), "on");
            bare.emplace_back (std::make_unique<Chord_Mode_Button> ("ChordMode", tree), "chord mode");
            bare.emplace_back (std::make_unique<Chord_Mode_Button> ("ChordMode", tree), "on");
            bare.emplace_back (std::make_unique<Mod_Sum_Switch> ("AuxModSum", tree), "sum on");
            bare.emplace_back (std::make_unique<Arp_Octave_Range_Button> ("+1", "ArpeggioOctP1", tree), "+1");
            bare.emplace_back (std::make_unique<Arp_Octave_Range_Button> ("+1", "ArpeggioOctP1", tree), "on");
            bare.emplace_back (symbolButton ("3D/buttons/delay_sync_button.png", "DelaySync", gui::symbols::note), "sync");
            bare.emplace_back (symbolButton ("3D/buttons/delay_crossfeed_button.png", "DelayFeedbackMode", gui::symbols::cross), "cross");
            bare.emplace_back (symbolButton ("3D/buttons/delay_link_button.png", "DelayLink", gui::symbols::link), "link on");
            bare.emplace_back (std::make_unique<LFO_Retrigger_Switch> ("LFO1Retrigger", tree), "retrig on");
            bare.emplace_back (std::make_unique<FX_State_Button>(), "led");
            bare.emplace_back (std::make_unique<FX_State_Button>(), "on");
            bare.emplace_back (std::make_unique<Zen_Lock_Button>(), "lock");
            bare.emplace_back (std::make_unique<Zen_Lock_Button>(), "on");
            ArchiveImageSource::useArchive (archive);
        }
        x = 40;
        for (auto& [button, caption] : bare)
        {
            const auto size = button->getNaturalSize();
            // The state comes from the last two letters of the caption: "on", "sum on" and "retrig
            // on" are drawn on, "hold" and "chord mode" off. A new caption that happens to end in
            // "on", such as "button", would switch its button on.
            const bool on = juce::String (caption).endsWith ("on");
            // Set without a notification because buttons here share a parameter on one host:
            // KeyboardHold, for instance, is shown both off and on.
            button->setToggleState (on, juce::dontSendNotification);
            // The pointer moves out of the list here, so the size and the state have to be dealt
            // with before this line.
            placeBare (std::move (button), { x, 560, size.x, size.y }, caption);
            x += std::max (size.x, 40) + 18;
        }
    }

    void addDisplays()
    {
        section ("Displays", { 20, 660, 1240, 620 });
        struct DisplayRow { const char* entry; const char* id; float value; };
        const DisplayRow displays[] = {
            { "3D/displays/zentrova3_display_filter_type.png", "FilterType", 0.0f },
            { "3D/displays/zentrova3_display_filter_type.png", "FilterType", 6.0f },
            { "3D/displays/zentrova3_display_osc_1_2_waveform.png", "Osc1Waveform", 1.0f },
            { "3D/displays/zentrova3_display_lfo_1_2_waveform.png", "LFO1Waveform", 4.0f },
            { "3D/displays/zentrova3_display_chord_key.png", "ChordKey", 14.0f },
            { "3D/displays/zentrova3_display_arp_mode.png", "Arpeggio", 3.0f },
            { "3D/displays/zentrova3_display_polyphony.png", "Function", 3.0f },
            { "3D/displays/zentrova3_display_unison_mode.png", "UnisonMode", 2.0f },
            { "3D/displays/zentrova3_display_bend_up_down.png", "BendRangeUp", 12.0f },
            { "3D/displays/zentrova3_display_pan_mode.png", "PanMode", 2.0f },
        };
        int x = 40;
        for (size_t i = 0; i < std::size (displays); ++i)
        {
            const auto& d = displays[i];
            // Going round the hosts by row puts the two FilterType rows on hosts 0 and 1, where
            // they can hold 0 and 6 at once. Rows five apart share a host, so they must not show
            // the same parameter.
            auto& host = *hosts[i % hosts.size()];
            setPlain (host, d.id, d.value);
            auto& display = place (std::make_unique<Zen_Display> (skinImage (d.entry), d.id, host.state), { x, 710, 85, 62 },
                                   d.id);
            display.setValue (d.value, juce::dontSendNotification);
            x += 120;
        }

        // Destination displays and their menus with each destination's amount.
        auto& host = *hosts[0];
        // The destination and its amounts are set before the menu is fetched for the preview,
        // which is a picture of the menu at that moment and is not built again.
        setPlain (host, "ModWheelDest", 1.0f);
        setPlain (host, "ModWheelFilterFreqAmount", 50.0f);
        setPlain (host, "ModWheelLFO1Rate", -25.0f);
        auto& modWheel = place (std::make_unique<Zen_Mod_Dest_Display> (skinImage ("3D/displays/zentrova3_display_modwheel_dest.png"),
                                                                         "ModWheelDest", host.state, gui::destinations::modWheel),
                                { 40, 820, 85, 62 }, "mod wheel dest");
        modWheel.setValue (1.0, juce::dontSendNotification);
        placeMenu (modWheel.getMenu(), { 150, 820 }, 9);

        // Takes the top of the parameter's own range, so no number here has to match the layout.
        setPlain (*hosts[1], "KbdVelToAttack", hosts[1]->state.getParameter ("KbdVelToAttack")->getNormalisableRange().end);
        auto& velocity = place (std::make_unique<Zen_GUI_Helpers::Velocity_Dest_Display> (hosts[1]->state), { 420, 820, 85, 62 },
                                "velocity dest");
        placeMenu (velocity.getMenu(), { 530, 820 });

        for (const float v : { 0.0f, 4.0f })
        {
            // FilterType is already in use on hosts 0 and 1, so these two take 2 and 3, and the
            // MIDI learn display below takes 4. That uses up the hosts for this parameter.
            auto& h = *hosts[v == 0.0f ? 2 : 3];
            setPlain (h, "FilterType", v);
            placeBare (std::make_unique<Zen_Display> (juce::Image(), "FilterType", h.state), { v == 0.0f ? 800 : 910, 820, 85, 62 },
                   v == 0.0f ? "no skin, first" : "no skin");
        }
        auto& learning = place (std::make_unique<Zen_Display> (skinImage ("3D/displays/zentrova3_display_filter_type.png"),
                                                               "FilterType", hosts[4]->state),
                                { 1020, 820, 85, 62 }, "MIDI learn");
        learning.setMidiCCManager (learn.get());
    }

    void addMacrosAndKeyboard()
    {
        section ("Macros", { 1280, 370, 600, 190 });
        int x = 1300;
        const std::pair<int, int> counts[] = { { 0, 2 }, { 1, 3 }, { 5, 4 } };   // links, host
        for (const auto& [count, hostIndex] : counts)
        {
            auto& host = *hosts[(size_t) hostIndex];
            auto& m = macro (hostIndex, 3);
            const char* targets[] = { "FilterFreq", "FilterQ", "Volume", "ReverbSize", "Osc1Pitch" };
            // The count must not go beyond the five names in targets, which the last entry of
            // counts uses in full.
            for (int i = 0; i < count; ++i)
                m.addMapping (targets[i]);
            place (std::make_unique<Zen_GUI_Helpers::Zen_Macro_Display> (host.state, m, nullptr,
                                                                         skinImage ("3D/displays/zentrova3_display_macro.png")),
                   { x, 430, 71, 27 }, juce::String (count) + (count == 1 ? " link" : " links"));
            x += 100;
        }
        auto& handle = place (std::make_unique<gui::MacroDraggable>(), { x, 420, 50, 45 }, "macro handle");
        handle.colour = juce::Colour (0xfffe5000);
        x += 90;
        // This is the same macro as in the "1 link" display above, so it already carries its
        // FilterFreq mapping.
        placeBare (std::make_unique<Zen_GUI_Helpers::Zen_Macro_Display> (hosts[3]->state, macro (3, 3), nullptr, juce::Image()),
                   { x, 430, 71, 27 }, "no skin");

        section ("Keyboard", { 1280, 580, 600, 620 });
        // Both keyboards are built on this one state, so the chord is entered once and held on
        // each. It has to exist before either of them is made.
        keyboardState = std::make_unique<tessel::MidiKeyboardState>();
        auto& keys = place (std::make_unique<gui::Image_Keyboard> (*keyboardState, juce::KeyboardComponentBase::horizontalKeyboard,
                                                                   skinImage ("3D/keys/white_key_up.png"),
                                                                   skinImage ("3D/keys/white_key_down.png"),
                                                                   skinImage ("3D/keys/black_key_up.png"),
                                                                   skinImage ("3D/keys/black_key_down.png")),
                            { 1300, 630, 550, 150 }, "C7 chord held");
        keys.setAvailableRange (36, 72);   // 22 white keys, as wide as the front panel draws them
        // C, E, G and B flat from middle C up, all inside the range of 36 to 72 set above.
        for (int note : { 60, 64, 67, 70 })
            keyboardState->noteOn (1, note, 1.0f);

        auto& bareKeys = placeBare (std::make_unique<gui::Image_Keyboard> (*keyboardState, juce::KeyboardComponentBase::horizontalKeyboard,
                                                                           juce::Image(), juce::Image(), juce::Image(), juce::Image()),
                                    { 1300, 850, 550, 150 }, "no skin");
        bareKeys.setAvailableRange (36, 72);
    }

    void addToolkitPieces()
    {
        section ("Toolkit pieces", { 20, 1300, 1860, 200 });
        auto& slider = place (std::make_unique<gui::Slider>(), { 40, 1350, 30, 110 }, "slider");
        slider.setValue (7.0);

        auto& strip = place (std::make_unique<gui::FilmStripImage> (skinImage ("3D/knobs/zentrova3_knob_v4.png"), 127),
                             { 120, 1350, 90, 103 }, "film strip");
        strip.setRange (0.0, 1.0);
        strip.setValue (0.35);

        auto& display = place (std::make_unique<gui::Display>(), { 250, 1360, 90, 44 }, "value display");
        display.setRange (0.0, 99.0, 1.0);
        display.setValue (42.0);
        display.setColour (juce::Label::backgroundColourId, juce::Colour (0xff120c09));
        display.setColour (juce::Label::textColourId, juce::Colour (0xfffe5000));
        display.glowColour = juce::Colour (0xfffe5000);

        auto& image = place (std::make_unique<gui::ImageButton> (skinImage ("3D/buttons/wt_edit_button_v2.png")),
                             { 380, 1365, 88, 29 }, "image button");
        image.setClickingTogglesState (true);

        for (const bool on : { false, true })
        {
            auto& icon = place (std::make_unique<gui::DrawableButton> (lockIcon, std::strlen (lockIcon), juce::Colour (0xfffe5000),
                                                                       juce::Colour (0xfff8ee9b), juce::Colour (0xff9d958b)),
                                { on ? 560 : 500, 1365, 28, 28 }, on ? "on" : "icon button");
            icon.setClickingTogglesState (true);
            icon.setToggleState (on, juce::dontSendNotification);
        }

        // A card with the drop shadow that follows it.
        auto& card = place (std::make_unique<juce::Component>(), { 660, 1350, 200, 100 }, "shadow under a panel");
        // The shadow is a sibling of the card, not its child. Covering the whole sheet gives it
        // the sheet's coordinates, the same ones the card's bounds are in. As it is added after
        // the card it would lie on top, so it is then moved behind.
        shadow = std::make_unique<gui::ShadowImageComponent> (card);
        addAndMakeVisible (*shadow);
        shadow->setBounds (getLocalBounds());
        shadow->toBehind (&card);
        // Called by hand because the card got its bounds before the shadow existed, and no later
        // move would set this off.
        shadow->componentMovedOrResized (card, true, true);   // draws the shadow for where the card is
        card.setOpaque (false);
        cardPainter.setBounds (card.getLocalBounds());
        // The card is a plain component that paints nothing, so a child fills it. The painter is a
        // member of the sheet: deleting the card detaches it but does not delete it.
        card.addAndMakeVisible (cardPainter);
    }

    struct CardPainter : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            g.setColour (juce::Colour (0xff3a3636));
            g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);
        }
    };

    // Declared first and therefore destroyed last, after the manager and the controls that refer
    // to the hosts' state. Five is also the number of knob positions, which index this array
    // directly.
    std::array<std::unique_ptr<tessel::ParameterLayoutHost>, 5> hosts;
    // Two trees built separately: copies of a juce::ValueTree share their data, so a copied one
    // would show both knobs the same state.
    std::array<juce::ValueTree, 2> coronas { juce::ValueTree ("MacroGUIState"), juce::ValueTree ("MacroGUIState") };
    juce::File learnFile;
    std::unique_ptr<Zen_MidiCCManager> learn;
    std::unique_ptr<tessel::MidiKeyboardState> keyboardState;
    std::unique_ptr<gui::ShadowImageComponent> shadow;
    CardPainter cardPainter;
    Zen_LookAndFeel menuLookAndFeel;
    // Owns what place was given. It is declared after menuLookAndFeel, which the menu previews
    // use.
    juce::OwnedArray<juce::Component> owned;
    std::vector<Section> sections;
    std::vector<Caption> captions;
    std::vector<juce::Rectangle<int>> backdrops;
};

// Constructing this object at program start registers the view; the sheet itself is built when the
// view is drawn.
const SnapshotTarget::Registration registration ({
    "controls",
    "every front-panel control in several states, with the skin and without it",
    [] (Session& session) {
        // Lives for one drawing. The image is made before the sheet goes out of scope, and its
        // destructor then removes the temporary file.
        ControlsSheet sheet;
        Session::pump (200);   // keys drawn down, asynchronous values
        return drawComponent (sheet, session.getRequest(), juce::Colour (0xff1f201f));
    },
});
}
}
