#include "gui/widgets/PopupDisplay.h"

namespace tessel::gui
{
void PopupDisplay::showPopup (std::function<void (int)> callback)
{
    // getLookAndFeel() walks up to the nearest ancestor with a look-and-feel and falls back
    // to the default one.
    menu.setLookAndFeel (&getLookAndFeel());
    menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition().withStandardItemHeight (itemHeight),
                        [callback = std::move (callback)] (int result) {
                            if (callback)
                                callback (result);
                        });
}
}
