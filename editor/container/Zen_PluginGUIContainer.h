#pragma once

// Everything the editor shows, laid out once in the 2600 x 1313 design: the frame with
// the header and the footer, the front panel between them, and, while the per-instance
// setting "isBrowserVisible" is on, a translucent overlay and the patch browser above
// the front panel. The alert manager shows the footer's alerts over all of it.
//
// The container keeps its design bounds for its whole life; the editor scales it with
// one transform. Message thread only.

#include "browser/Zen_PatchBrowser.h"
#include "editor/footer/Zen_PluginFooterComponent.h"
#include "editor/frontpanel/Zen_GUI.h"
#include "editor/header/PluginFrameComponent.h"
#include "editor/header/Zen_PluginHeaderComponent.h"
#include "gui/alerts/AlertManager.h"

class Zen_PluginGUIContainer : public juce::Component,
                               public juce::ValueTree::Listener
{
public:
    using Frame = tessel::gui::PluginFrameComponent<Zen_PluginHeaderComponent, Zen_PluginFooterComponent>;

    // The patch browser's size in the design, placed under the header.
    static constexpr int browserWidth = 2494, browserHeight = 1092;

    explicit Zen_PluginGUIContainer (tessel::InstrumentContext& context);
    ~Zen_PluginGUIContainer() override;

    void resized() override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

    // The editor's transform changed: the browser and every popup display follow it.
    void onTransformChanged();

    tessel::gui::AlertManager& getAlertManager() noexcept { return alertManager; }
    Zen_GUI& getFrontPanel() noexcept { return gui; }
    Frame& getFrame() noexcept { return frame; }
    Zen_PluginHeaderComponent& getHeader() noexcept { return frame.header; }
    Zen_PluginFooterComponent& getFooter() noexcept { return frame.footer; }
    tessel::gui::TranslucentOverlay& getBrowserOverlay() noexcept { return browserOverlay; }
    Zen_PatchBrowser& getBrowser() noexcept { return browser; }

private:
    tessel::InstrumentContext& context;
    tessel::gui::AlertManager alertManager;
    Zen_GUI gui;
    Frame frame;
    juce::ValueTree perInstanceSettings;
    tessel::gui::TranslucentOverlay browserOverlay;
    Zen_PatchBrowser browser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Zen_PluginGUIContainer)
};
