#pragma once

// A display that owns a popup menu. The menu is shown at the mouse, asynchronously, with
// the look-and-feel of the nearest ancestor that has one; the callback receives the
// chosen item id (0 when the menu was dismissed).

#include "gui/widgets/Display.h"

#include <functional>

namespace tessel::gui
{
class PopupDisplay : public Display
{
public:
    virtual void showPopup (std::function<void (int)> callback);

    juce::PopupMenu& getMenu() noexcept { return menu; }
    int itemHeight = 30;

protected:
    juce::PopupMenu menu;
};
}
