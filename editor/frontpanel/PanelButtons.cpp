/*
 * Creates the section buttons from skin images and returns each one owned by the caller, who still
 * has to parent it, place it and connect its click.
 */
#include "editor/frontpanel/PanelButtons.h"

#include "gui/skin/ArchiveImageSource.h"
#include "gui/widgets/ImageButton.h"

std::unique_ptr<juce::Button> makeStateButton (const juce::String& parameterID)
{
    auto button = std::make_unique<tessel::gui::ImageButton> (tessel::ArchiveImageSource::shared().getImage ("3D/misc/led.png"));
    button->setName (parameterID);
    return button;
}

std::unique_ptr<juce::Button> makeLockButton()
{
    auto button = std::make_unique<tessel::gui::ImageButton> (
        tessel::ArchiveImageSource::shared().getImage ("3D/misc/lock_icon.png"));
    button->setName ("lock");
    return button;
}
