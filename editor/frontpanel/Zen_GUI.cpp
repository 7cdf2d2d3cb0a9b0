/*
 * Builds the instrument panel as one component tree, then walks that tree by type to hand shared
 * services to the controls already in it. Changes in the user and per-instance settings arrive
 * through valueTreePropertyChanged and go on to the tooltip handler or to the sliders. The
 * table-editor window is created by a wave screen but owned here: componentVisibilityChanged gives
 * it the saved GUI state when it shows and takes that state back when it hides. The destructor
 * detaches what the constructor attached before the members go.
 */
#include "editor/frontpanel/Zen_GUI.h"

#include "gui/midilearn/MidiMappable_GUI_Base.h"
#include "gui/skin/ArchiveImageSource.h"
#include "gui/slider/Slider.h"
#include "patches/manager/Zen_PatchManager.h"
#include "model/macros/MacroManager.h"
#include "model/midicc/MidiCCManager.h"
#include "model/settings/SettingsIds.h"

namespace ids = tessel::settings::ids;

// The order binds a rectangle to its child: resized() pairs entry i with entry i of its own array
// and doesn't read the names. Index 3, for instance, is the keyboard, whose right edge lands at
// 432 + 1643 = 2075 and bottom edge at 833 + 361 = 1194, inside the 2600 x 1200 panel.
const std::array<Zen_GUI::Placement, 14> Zen_GUI::placements { {
    { "reverb", { 2104, 477, 447, 305 } },
    { "delay", { 2217, 32, 329, 444 } },
    { "chorus", { 2103, 31, 110, 445 } },
    { "keyboard", { 432, 833, 1643, 361 } },
    { "oscillators", { 56, 29, 215, 746 } },
    { "arpeggiator", { 275, 339, 107, 445 } },
    { "chord", { 387, 621, 217, 164 } },
    { "modulation/glide/mix", { 384, 29, 331, 586 } },
    { "aux/pitch modulation", { 721, 29, 218, 755 } },
    { "filter/LFO", { 942, 29, 447, 754 } },
    { "envelopes", { 1389, 29, 664, 587 } },
    { "expression", { 1390, 620, 661, 163 } },
    { "performance", { 48, 863, 356, 287 } },
    { "macros", { 2101, 866, 446, 282 } },
} };

Zen_GUI::Zen_GUI (tessel::InstrumentContext& contextToUse)
    : Zen_GUI_Base (contextToUse, this),
      backgroundImage (tessel::ArchiveImageSource::shared().getImage (
          "3D/backgrounds/zentrova3_background_lfo_sync_screen_version.jpg")),
      keyboard (contextToUse.keyboardState),
      oscPanel (contextToUse, this),
      modGlideMixPanel (contextToUse, this),
      auxPitchModPanel (contextToUse, this),
      filterLfoPanel (contextToUse, this),
      envPanel (contextToUse, this),
      expressionPanel (contextToUse, this),
      delayPanel (contextToUse, this),
      chorusPanel (contextToUse, this),
      arpPanel (contextToUse, this),
      chordPanel (contextToUse, this),
      reverbPanel (contextToUse, this),
      macroPanel (contextToUse, this),
      performancePanel (contextToUse, this),
      tooltipHandler (*this, contextToUse.parameters, contextToUse.hostParameters),
      userSettings (contextToUse.userSettings),
      perInstanceSettings (contextToUse.perInstanceSettings)
{
    setName ("pluginGUI");
    setLookAndFeel (&lookAndFeel.get());

    for (auto* section : std::initializer_list<juce::Component*> {
             &chorusPanel, &reverbPanel, &delayPanel, &oscPanel, &arpPanel, &chordPanel, &modGlideMixPanel,
             &auxPitchModPanel, &filterLfoPanel, &envPanel, &expressionPanel, &macroPanel, &performancePanel })
        addAndMakeVisible (section);
    addAndMakeVisible (keyboard);

    tooltipHandler.setMacroManager (&context.macros);
    context.patchManager.listeners.add (&tooltipHandler);
    tooltipHandler.registerAllClients();

    // The walks reach only components already parented, so they must follow the addAndMakeVisible
    // calls above. A control added later gets none of these services.
    tessel::forEachDescendant<tessel::gui::MidiMappable_GUI_Base> (*this, [this] (tessel::gui::MidiMappable_GUI_Base& mappable)
    {
        mappable.overlay.overlayOpacity = 0.75f;
        mappable.setMidiCCManager (&context.midiCC);
    });
    tessel::forEachDescendant<Zen_WaveDisplay> (*this, [this] (Zen_WaveDisplay& screen)
    {
        // The screens get the address of the owning pointer, not the window, which doesn't exist
        // yet. Each screen thus sees whichever window any of them opens later.
        screen.setTableEditorWindow (&tableEditorWindow, &context);
    });
    tessel::forEachDescendant<Zen_Knob> (*this, [this] (Zen_Knob& knob) { knob.setCoronaTree (&macroPanel.getGUIState()); });

    // A ValueTree keeps its listeners per handle, so the destructor must remove this one from the
    // same member, not from another handle to the same data.
    perInstanceSettings.addListener (this);
    if (userSettings != nullptr)
        userSettings->addListener (this);

    // Comes last because the size change runs resized() at once, which places all the children.
    setSize (designWidth, designHeight);
}

Zen_GUI::~Zen_GUI()
{
    // The knobs of every section listen to the macro panel's corona state, which goes
    // before the sections built ahead of it.
    tessel::forEachDescendant<Zen_Knob> (*this, [] (Zen_Knob& knob) { knob.setCoronaTree (nullptr); });
    // The look-and-feel member is destroyed before the Component base, so the panel must let go of
    // it here.
    setLookAndFeel (nullptr);
    perInstanceSettings.removeListener (this);
    if (userSettings != nullptr)
        userSettings->removeListener (this);
    context.patchManager.listeners.remove (&tooltipHandler);

    // The window is a member and outlives this body; without this, its deletion would notify a
    // panel that is already being torn down.
    if (tableEditorWindow != nullptr)
        tableEditorWindow->removeComponentListener (this);
}

void Zen_GUI::paint (juce::Graphics& g)
{
    if (backgroundImage.isValid())
        g.drawImage (backgroundImage, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}

void Zen_GUI::resized()
{
    // Must stay in the order of placements, which differs from the construction order of the
    // sections.
    juce::Component* children[] = { &reverbPanel,  &delayPanel,        &chorusPanel,      &keyboard,
                                    &oscPanel,     &arpPanel,          &chordPanel,       &modGlideMixPanel,
                                    &auxPitchModPanel, &filterLfoPanel, &envPanel,        &expressionPanel,
                                    &performancePanel, &macroPanel };
    for (size_t i = 0; i < placements.size(); ++i)
        children[i]->setBounds (designArea (placements[i].bounds));
}

void Zen_GUI::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Both settings trees report here and the tree isn't checked, so a property is recognised by
    // its identifier alone. The value is read before it is known to be of interest, and is unused
    // for other properties.
    const int value = static_cast<int> (tree[property]);

    // The stored value counts from zero: 0 gives 1000 and 4 gives 5000.
    if (property == ids::timeoutLength)
        tooltipHandler.setTimeout ((value + 1) * 1000);
    else if (property == ids::macroAmountAdjustmentModifier)
        tessel::forEachDescendant<tessel::gui::Slider> (*this, [value] (tessel::gui::Slider& s) { s.setMacroAmountModifier (value); });
    else if (property == ids::steppedVcoTuneModifier)
        tessel::forEachDescendant<tessel::gui::Slider> (*this, [value] (tessel::gui::Slider& s) { s.setSteppedModifier (value); });
}

void Zen_GUI::componentVisibilityChanged (juce::Component& component)
{
    if (tableEditorWindow == nullptr || &component != tableEditorWindow.get())
        return;

    if (component.isVisible())
    {
        // A copy, so that what the new window does to its state can't alter the saved one.
        if (tableEditorState.isValid())
            tableEditorWindow->getTableEditor().setGUIState (tableEditorState.createCopy());
        return;
    }

    // Hidden by its own close button: keep its GUI state for the next window. The window is
    // still inside its button's click here, so it is deleted on the next message, never
    // from within its own callback.
    closedTableEditorWindow = std::move (tableEditorWindow);
    closedTableEditorWindow->removeComponentListener (this);
    // The move above has emptied tableEditorWindow, so an edit click before the deletion opens a
    // new window instead of raising this one.
    tableEditorState = closedTableEditorWindow->getTableEditor().getGUIState().createCopy();

    // The panel itself may be deleted before the message runs; the safe pointer is null then, and
    // the closed window has already gone with its owner.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<Zen_GUI> (this)]
    {
        if (safe != nullptr)
            safe->closedTableEditorWindow.reset();
    });
}
