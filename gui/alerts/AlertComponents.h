#pragma once

// The alert boxes that an AlertManager shows inside a window: a message with buttons, the
// same with a one-line text field, and a progress box whose job runs on a worker thread.
// They are drawn by the manager's GlobalLookAndFeel (panel face, logo, orange outline,
// title and message). Also the two overlays: the invisible one that keeps the mouse away
// from everything behind open alerts, and a plain dimming layer for panels.
//
// Message thread, except a worker alert's job. An alert never deletes itself: a clicked
// button hides its alert and a finished worker tells its listeners; the manager removes
// the alert later, from the message loop.

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>

namespace tessel::gui
{
class GlobalLookAndFeel;

class AlertComponentBase : public juce::Component
{
public:
    AlertComponentBase (juce::String title, juce::String message);
    ~AlertComponentBase() override;

    // The alert box with the default title and message bands.
    void paint (juce::Graphics&) override;

    GlobalLookAndFeel* lookAndFeel = nullptr;   // the manager's, set when presented
    juce::String title;
    juce::String message;
};

class AlertWithButtons : public AlertComponentBase
{
public:
    using Callback = std::function<void (AlertWithButtons*, juce::TextButton*)>;

    // One button per label, left to right; a button's text and name are its label. A click
    // calls the callback (when set) and then hides the alert.
    AlertWithButtons (juce::String title, juce::String message, Callback callback, const juce::StringArray& buttonLabels);

    // The buttons as one centred row, each in a slot of 17.5% of the width, at 80% of the height.
    void resized() override;

    juce::OwnedArray<juce::TextButton> buttons;
    juce::StringArray buttonNames;
    Callback callback;

protected:
    void initialiseCallback();
    void layOutButtons();
};

class AlertWithTextbox : public AlertWithButtons
{
public:
    AlertWithTextbox (juce::String title, juce::String message, Callback callback, const juce::StringArray& buttonLabels);

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::TextEditor textEditor;
};

class AlertWithProgressBar : public AlertComponentBase
{
public:
    // The bar shows the value as a percentage; it is read on the message thread only.
    AlertWithProgressBar (juce::String title, double& progress);

    void resized() override;

    juce::ProgressBar progressBar;
};

namespace detail
{
    // The value a worker alert's bar shows; a base so it exists before the bar is built.
    struct ShownProgress
    {
        double shownProgress = 0.0;
    };
}

class AlertWithThread : private detail::ShownProgress,
                        public AlertWithProgressBar,
                        public juce::Thread,
                        private juce::Timer
{
public:
    using Job = std::function<void (AlertWithThread*)>;

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void alertThreadStarted (AlertWithThread*) = 0;
        // The worker has ended and the alert's onFinished has run (message thread).
        virtual void alertThreadFinished (AlertWithThread*) = 0;
    };

    // The job runs on the thread "TS_AlertWithThread"; it reports progress through
    // `progress` and should return soon after threadShouldExit() turns true, between
    // units of work. onFinished runs on the message thread after the job has returned.
    AlertWithThread (juce::String title, Job job, std::function<void()> onFinished);
    // Asks the job to stop and waits for it: the thread is never killed, so a job is never
    // cut short in the middle of a write.
    ~AlertWithThread() override;

    void run() override;

    // Starts the worker and the 100 ms poll that mirrors progress into the bar and
    // notices the end of the job.
    void startJob();

    void addListener (Listener* listener)    { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    // Written by the job (0..1), any thread.
    std::atomic<double> progress { 0.0 };
    // What the bar currently shows (message thread).
    double getShownProgress() const noexcept { return shownProgress; }

    static constexpr int stopTimeoutMs = 3000;
    static constexpr int pollIntervalMs = 100;

private:
    void timerCallback() override;

    Job job;
    std::function<void()> onFinished;
    juce::ListenerList<Listener> listeners;
};

// The listener side of notification alerts (no notification alert kind exists yet).
struct NotificationAlert
{
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void notificationAlertShown (AlertComponentBase*) = 0;
        virtual void notificationAlertFinished (AlertComponentBase*) = 0;
    };
};

// Covers the parent while alerts are open: black at its opacity (0 by default, so only
// the mouse is held back).
class AlertOverlayComponent : public juce::Component
{
public:
    void paint (juce::Graphics&) override;
    static juce::uint8 alphaFor (float opacity);

    float opacity = 0.0f;
};

// A black rounded layer at its opacity, to dim a panel.
class TranslucentOverlay : public juce::Component
{
public:
    void paint (juce::Graphics&) override;

    float opacity = 0.4f;
    float cornerSize = 33.0f;
};
}
