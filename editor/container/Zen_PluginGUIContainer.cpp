/*
 * Builds the editor's content, connects the header and footer to the browser, settings and
 * managers, and lays everything out in design coordinates. The browser's visibility is driven by
 * the per-instance setting: a write to it, from wherever it comes, reaches
 * valueTreePropertyChanged, which shows or hides browser and overlay together. Scaling arrives
 * separately through onTransformChanged.
 */
#include "editor/container/Zen_PluginGUIContainer.h"

#include "patches/manager/Zen_PatchManager.h"
#include "model/midicc/MidiCCManager.h"
#include "model/settings/SettingsIds.h"

namespace ids = tessel::settings::ids;

Zen_PluginGUIContainer::Zen_PluginGUIContainer (tessel::InstrumentContext& c)
    : context (c),
      alertManager (*this),
      gui (c),
      frame (c),
      perInstanceSettings (c.perInstanceSettings),
      browser (c)
{
    browserOverlay.opacity = 0.4f;
    browserOverlay.cornerSize = 33.0f;
    perInstanceSettings.addListener (this);

    auto& header = frame.header;
    // The context's tree is passed because the member copy is declared after frame and so is
    // destroyed before the header.
    header.setInstanceSettings (&context.perInstanceSettings);   // outlives the header
    header.setUserSettings (context.userSettings.get());
    header.setPatchBrowser (&browser);
    header.setPatchManager (&context.patchManager);

    gui.addMouseListener (&header, true);
    frame.footer.setMidiCCManager (&context.midiCC, &alertManager);

    // Later children lie on top, so the overlay covers the front panel and the browser covers the
    // overlay. Both start hidden.
    addAndMakeVisible (frame);
    addAndMakeVisible (gui);
    addChildComponent (browserOverlay);
    addChildComponent (browser);
}

Zen_PluginGUIContainer::~Zen_PluginGUIContainer()
{
    // Written while still listening, so an open browser is hidden through the usual path before
    // the members go.
    perInstanceSettings.setProperty (ids::isBrowserVisible, false, nullptr);
    perInstanceSettings.removeListener (this);
    gui.removeMouseListener (&frame.header);
}

void Zen_PluginGUIContainer::resized()
{
    const auto w = getWidth(), h = getHeight();
    frame.setBounds (0, 0, w, h);
    // Clamping the header first and the footer to what remains keeps the front panel's height from
    // going negative when the container is very low.
    const auto headerHeight = juce::jmin (frame.getHeight(), frame.getHeaderHeight());
    const auto footerHeight = juce::jmin (h - headerHeight, frame.getFooterHeight());
    gui.setBounds (0, headerHeight, w, h - headerHeight - footerHeight);
    browserOverlay.setBounds (gui.getBounds());
    browser.setBounds (52, frame.getHeaderHeight() + 30, browserWidth, browserHeight);
}

void Zen_PluginGUIContainer::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (property != ids::isBrowserVisible)
        return;
    const bool visible = tree[property];
    browser.setVisible (visible);
    browserOverlay.setVisible (visible);
}

void Zen_PluginGUIContainer::onTransformChanged()
{
    // The transform must already be set on this component, as it is read back here and not passed
    // in.
    const auto transform = getTransform();
    browser.setBrowserFont (transform);
    gui.transformChanged (transform);
    tessel::forEachDescendant<Zen_GUI_Base> (gui, [&transform] (Zen_GUI_Base& section) { section.transformChanged (transform); });
}
