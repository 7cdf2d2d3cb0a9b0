/*
 * Keeps the open alerts in a list, oldest first, as children of one parent with a shared overlay
 * beneath them. The show methods append an alert and then call presentAlert, which works on the
 * last entry. When an alert turns invisible or its worker reports the end, removeAlertLater queues
 * a call to removeAlert. Focus changes reach keepFocusOnAlerts, which can hand the focus back to
 * the newest alert's field.
 */
#include "gui/alerts/AlertManager.h"

namespace tessel::gui
{
AlertManager::AlertManager (juce::Component& parentToUse)
    : lookAndFeel (std::make_unique<GlobalLookAndFeel>()), parent (&parentToUse)
{
    attachTo (parentToUse);
}

AlertManager::~AlertManager()
{
    // The parent is a plain pointer used here, so it must outlive the manager.
    parent->removeComponentListener (this);
    deleteAllAlerts();
    overlay.setVisible (false);
}

void AlertManager::attachTo (juce::Component& newParent)
{
    parent = &newParent;
    parent->addComponentListener (this);
    parent->addChildComponent (overlay);
    overlay.setBounds (0, 0, parent->getWidth(), parent->getHeight());
}

void AlertManager::deleteAllAlerts()
{
    // Unlinked first, so nothing reacts to their going.
    for (auto* alert : alerts)
    {
        alert->removeComponentListener (this);
        if (auto* worker = dynamic_cast<AlertWithThread*> (alert))
            worker->removeListener (this);
        parent->removeChildComponent (alert);
    }
    alerts.clear();   // a worker alert stops its job as it goes
    overlay.setVisible (false);
}

AlertWithButtons* AlertManager::showAlert (const juce::String& title, const juce::String& message,
                                           AlertWithButtons::Callback callback, const juce::StringArray& buttonLabels)
{
    auto* alert = new AlertWithButtons (title, message, std::move (callback), buttonLabels);
    alerts.add (alert);
    presentAlert();
    return alert;
}

AlertWithTextbox* AlertManager::showAlertWithTextbox (const juce::String& title, const juce::String& message,
                                                      AlertWithButtons::Callback callback,
                                                      const juce::StringArray& buttonLabels)
{
    auto* alert = new AlertWithTextbox (title, message, std::move (callback), buttonLabels);
    alerts.add (alert);
    presentAlert();
    // Comes after presentAlert, because focusNewestTextField passes over a field that is not on
    // screen.
    focusNewestTextField();
    return alert;
}

AlertWithThread* AlertManager::showAlertWithThread (const juce::String& title, AlertWithThread::Job job,
                                                    std::function<void()> onFinished)
{
    auto* alert = new AlertWithThread (title, std::move (job), std::move (onFinished));
    alerts.add (alert);
    presentAlert();
    // Registered before the job starts. The alert does not announce its own start, so the manager
    // makes that call itself.
    alert->addListener (this);
    alertThreadStarted (alert);
    alert->startJob();
    return alert;
}

void AlertManager::presentAlert()
{
    auto* alert = alerts.getLast();
    if (alert == nullptr)
        return;

    alert->addComponentListener (this);
    alert->setBounds (getAlertBounds());
    alert->lookAndFeel = lookAndFeel.get();
    // paint uses the typed pointer above; setLookAndFeel is what the child buttons, text field and
    // bar inherit.
    alert->setLookAndFeel (lookAndFeel.get());
    overlay.setVisible (true);
    alert->setVisible (true);
    parent->addAndMakeVisible (alert);
    // From back to front the order becomes content, overlay, oldest alert, newest alert.
    overlay.toBehind (alerts.getFirst());
}

void AlertManager::removeAlert (AlertComponentBase* alert)
{
    if (! alerts.contains (alert))
        return;
    alert->removeComponentListener (this);
    parent->removeChildComponent (alert);
    alerts.removeObject (alert);
    if (alerts.isEmpty())
        overlay.setVisible (false);
}

void AlertManager::removeAlertLater (AlertComponentBase* alert)
{
    // A handler of the alert may still be on the stack, so the deletion waits for a later message.
    // If two removals are queued, the second finds target null.
    juce::MessageManager::callAsync (
        [manager = juce::WeakReference<AlertManager> (this), target = juce::Component::SafePointer<AlertComponentBase> (alert)] {
            if (manager != nullptr && target != nullptr)
                manager->removeAlert (target.getComponent());
        });
}

void AlertManager::setParentComponent (juce::Component& newParent)
{
    if (&newParent == parent)
        return;
    parent->removeComponentListener (this);
    // Done while parent is still the old one, since the alerts are removed from it.
    deleteAllAlerts();
    attachTo (newParent);
}

juce::Rectangle<int> AlertManager::getAlertBounds()
{
    const int pw = parent->getWidth(), ph = parent->getHeight();
    // A parent of 1000 by 400 gives a box of 500 by 140 at 250, 130.
    const int w = int (pw * 0.5), h = int (ph * 0.35);
    return { (pw - w) / 2, (ph - h) / 2, w, h };
}

juce::Rectangle<int> AlertManager::getNotificationBounds()
{
    const int pw = parent->getWidth(), ph = parent->getHeight();
    return { int (pw * 0.73), int (ph * 0.02), int (pw * 0.25), int (ph * 0.15) };
}

void AlertManager::componentMovedOrResized (juce::Component& component, bool, bool)
{
    if (&component == parent)
        overlay.setBounds (0, 0, parent->getWidth(), parent->getHeight());
}

void AlertManager::componentVisibilityChanged (juce::Component& component)
{
    // The parent's own visibility changes arrive here too and fail the cast; an alert being shown
    // is passed over because it is visible.
    if (auto* alert = dynamic_cast<AlertComponentBase*> (&component); alert != nullptr && ! alert->isVisible())
        removeAlertLater (alert);
}

void AlertManager::keepFocusOnAlerts (juce::Component* focused)
{
    if (focused == nullptr || alerts.isEmpty() || ! parent->isParentOf (focused))
        return;
    for (auto* alert : alerts)
        if (alert == focused || alert->isParentOf (focused))
            return;
    // The field's own focus change leads back here and is accepted by the loop above, so this does
    // not repeat.
    focusNewestTextField();
}

void AlertManager::focusNewestTextField()
{
    // The cast gives null for an empty list and for a newest alert without a field, even when an
    // older alert has one.
    auto* alert = dynamic_cast<AlertWithTextbox*> (alerts.getLast());
    if (alert != nullptr && alert->isVisible() && alert->textEditor.isShowing() && ! alert->textEditor.hasKeyboardFocus (false))
        alert->textEditor.grabKeyboardFocus();
}

void AlertManager::alertThreadFinished (AlertWithThread* alert)
{
    alert->removeListener (this);
    removeAlertLater (alert);
}

void AlertManager::notificationAlertFinished (AlertComponentBase* alert)
{
    removeAlertLater (alert);
}
}
