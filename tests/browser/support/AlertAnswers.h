#pragma once

// Reads and answers the alerts a browser panel shows through its alert manager.

#include "gui/alerts/AlertManager.h"

#include <gtest/gtest.h>

namespace tessel::test::browser
{
// The newest open alert with buttons, or nullptr.
inline tessel::gui::AlertWithButtons* lastAlert (tessel::gui::AlertManager& alerts)
{
    return alerts.getAlerts().isEmpty() ? nullptr
                                        : dynamic_cast<tessel::gui::AlertWithButtons*> (alerts.getAlerts().getLast());
}

inline juce::String lastAlertMessage (tessel::gui::AlertManager& alerts)
{
    auto* alert = lastAlert (alerts);
    return alert != nullptr ? alert->message : juce::String();
}

// Clicks the newest alert's button with the label, as a click does.
inline void answer (tessel::gui::AlertManager& alerts, const juce::String& label)
{
    auto* alert = lastAlert (alerts);
    ASSERT_NE (alert, nullptr) << "no alert to answer with " << label;
    for (auto* button : alert->buttons)
        if (button->getName() == label)
        {
            button->onClick();
            return;
        }
    FAIL() << "the alert has no button " << label;
}

// Closes every open alert without answering.
inline void dismissAll (tessel::gui::AlertManager& alerts)
{
    while (! alerts.getAlerts().isEmpty())
        alerts.removeAlert (alerts.getAlerts().getLast());
}
}
