#pragma once

// Shows alerts inside one parent component (the editor's content, or the patch browser).
//
// Every alert is shown at once, centred over the parent, the newest on top; a transparent
// overlay behind the oldest alert keeps the mouse away from everything else while any
// alert is open. Alerts go away on their own (a button click hides one, a worker alert
// finishes) in any order; the overlay goes with the last one.
//
// An alert is never deleted inside its own handler (a button's click or the worker's
// finish notification): the manager deletes it afterwards from the message loop, and
// skips it when it has gone in the meantime.
//
// The keyboard belongs to the newest alert as the mouse does: an alert with a text field
// opens with the field focused, and focus that lands on anything the overlay covers while
// it is open goes back to that field. (A window that becomes active again hands the focus
// to whatever held it when the window went inactive: after a menu, which is a window of
// its own, that is the list row the menu came from, even when a click has put the focus
// in the field since. Typed keys would then go to the list behind the alert.)
//
// Shared by its owners through shared pointers; message thread only.

#include "gui/alerts/AlertComponents.h"
#include "gui/lookandfeel/GlobalLookAndFeel.h"

#include <memory>

namespace tessel::gui
{
class AlertManager : public juce::ComponentListener,
                     public NotificationAlert::Listener,
                     public AlertWithThread::Listener
{
public:
    explicit AlertManager (juce::Component& parent);
    ~AlertManager() override;

    // The callback may be empty: then any button only closes the alert.
    AlertWithButtons* showAlert (const juce::String& title, const juce::String& message,
                                 AlertWithButtons::Callback callback, const juce::StringArray& buttonLabels);
    // The callback reads the entered text from the alert's textEditor.
    AlertWithTextbox* showAlertWithTextbox (const juce::String& title, const juce::String& message,
                                            AlertWithButtons::Callback callback, const juce::StringArray& buttonLabels);
    // Runs the job on the alert's worker thread behind a progress bar; onFinished runs on
    // the message thread after the job has returned, and the alert then goes.
    AlertWithThread* showAlertWithThread (const juce::String& title, AlertWithThread::Job job,
                                          std::function<void()> onFinished);

    // Shows the newest alert.
    void presentAlert();
    // Removes and deletes the alert now; hides the overlay when it was the last.
    void removeAlert (AlertComponentBase* alert);
    // Moves to another parent; open alerts are deleted.
    void setParentComponent (juce::Component& newParent);

    // Half the parent's width and 35% of its height, centred.
    virtual juce::Rectangle<int> getAlertBounds();
    // A box near the parent's top-right corner.
    virtual juce::Rectangle<int> getNotificationBounds();

    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void componentVisibilityChanged (juce::Component&) override;

    void alertThreadStarted (AlertWithThread*) override {}
    void alertThreadFinished (AlertWithThread*) override;
    void notificationAlertShown (AlertComponentBase*) override {}
    void notificationAlertFinished (AlertComponentBase*) override;

    const juce::OwnedArray<AlertComponentBase>& getAlerts() const noexcept { return alerts; }
    AlertOverlayComponent& getOverlay() noexcept { return overlay; }
    GlobalLookAndFeel& getLookAndFeel() noexcept { return *lookAndFeel; }

private:
    // Removes the alert from the message loop, unless it or this manager has gone by then.
    void removeAlertLater (AlertComponentBase* alert);
    // Gives the keyboard focus to the newest alert's text field, when it has one on screen.
    void focusNewestTextField();
    // Called whenever the keyboard focus moves anywhere: takes it back to the newest
    // alert's field when it landed on something the overlay covers.
    void keepFocusOnAlerts (juce::Component* focused);
    void attachTo (juce::Component& newParent);
    void deleteAllAlerts();

    std::unique_ptr<GlobalLookAndFeel> lookAndFeel;
    juce::OwnedArray<AlertComponentBase> alerts;
    juce::Component* parent;
    AlertOverlayComponent overlay;

    // Hears every focus change for the manager, from construction to destruction.
    struct FocusWatch : juce::FocusChangeListener
    {
        explicit FocusWatch (AlertManager& m) : manager (m) { juce::Desktop::getInstance().addFocusChangeListener (this); }
        ~FocusWatch() override { juce::Desktop::getInstance().removeFocusChangeListener (this); }
        void globalFocusChanged (juce::Component* focused) override { manager.keepFocusOnAlerts (focused); }
        AlertManager& manager;
    };
    FocusWatch focusWatch { *this };

    JUCE_DECLARE_WEAK_REFERENCEABLE (AlertManager)
    JUCE_DECLARE_NON_COPYABLE (AlertManager)
};
}
