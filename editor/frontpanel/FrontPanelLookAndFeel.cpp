/*
 * Counts the living FrontPanelLookAndFeel objects and keeps a Zen_LookAndFeel as JUCE's default
 * while its Shared holder exists.
 */
#include "editor/frontpanel/FrontPanelLookAndFeel.h"

namespace
{
int userCount = 0;
}

namespace tessel
{
struct FrontPanelLookAndFeel::Shared
{
    Shared() { juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel); }

    ~Shared()
    {
        // Resets the default only if it is still this one, so a default set later by other code
        // stays.
        if (&juce::LookAndFeel::getDefaultLookAndFeel() == &lookAndFeel)
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    Zen_LookAndFeel lookAndFeel;
};

FrontPanelLookAndFeel::FrontPanelLookAndFeel()
{
    ++userCount;
}

FrontPanelLookAndFeel::~FrontPanelLookAndFeel()
{
    --userCount;
}

Zen_LookAndFeel& FrontPanelLookAndFeel::get() const noexcept
{
    return shared->lookAndFeel;
}

int FrontPanelLookAndFeel::users() noexcept
{
    return userCount;
}
} // namespace tessel
