#pragma once

// The instrument's header bar: the generic header over this instrument's patch-name
// display and patch browser, whose Settings button opens the settings dialog.

#include "browser/Zen_PatchBrowser.h"
#include "editor/header/PluginHeaderComponent.h"
#include "editor/header/Zen_Parameter_Display.h"

class Zen_PluginHeaderComponent : public tessel::gui::PluginHeaderComponent<Zen_Parameter_Display, Zen_PatchBrowser>
{
public:
    explicit Zen_PluginHeaderComponent (tessel::InstrumentContext& context);
    ~Zen_PluginHeaderComponent() override;

    // Opens the settings dialog, or hides it when it is shown.
    void showSettingsDialogue();

private:
    tessel::InstrumentContext& context;
};
