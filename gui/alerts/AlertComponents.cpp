/*
 * Lays out, paints and runs the alert boxes and the dimming layers. A click on an alert's button
 * runs its callback and then hides the alert, which is the sign that it can be removed. A worker
 * alert involves two threads: the job writes an atomic progress value, and a message-thread timer
 * copies it for the bar, notices the thread's end, runs onFinished and then tells the listeners.
 */
#include "gui/alerts/AlertComponents.h"

#include "gui/fonts/FontLookup.h"
#include "gui/lookandfeel/GlobalLookAndFeel.h"
#include "gui/lookandfeel/Palette.h"

#include <iostream>

namespace tessel::gui
{
AlertComponentBase::AlertComponentBase (juce::String titleToUse, juce::String messageToUse)
    : title (std::move (titleToUse)), message (std::move (messageToUse))
{
}

AlertComponentBase::~AlertComponentBase()
{
    setLookAndFeel (nullptr);
}

void AlertComponentBase::paint (juce::Graphics& g)
{
    if (lookAndFeel != nullptr)
        lookAndFeel->drawTextPair (g, getLocalBounds(), title, message, {}, {});
}

//==============================================================================
AlertWithButtons::AlertWithButtons (juce::String titleToUse, juce::String messageToUse, Callback callbackToUse,
                                    const juce::StringArray& buttonLabels)
    : AlertComponentBase (std::move (titleToUse), std::move (messageToUse)),
      buttonNames (buttonLabels),
      callback (std::move (callbackToUse))
{
    for (const auto& label : buttonLabels)
    {
        auto* button = buttons.add (new juce::TextButton (label));
        addAndMakeVisible (button);
    }
    initialiseCallback();
}

void AlertWithButtons::initialiseCallback()
{
    for (auto* button : buttons)
        button->onClick = [this, button] {
            // The alert is used again after the callback returns, so the callback must not delete
            // it. Hiding comes last, which lets the callback read the alert as the user left it.
            if (callback)
                callback (this, button);
            setVisible (false);   // the manager removes the alert once this handler has returned
        };
}

void AlertWithButtons::resized()
{
    layOutButtons();
}

void AlertWithButtons::layOutButtons()
{
    const int w = getWidth(), h = getHeight();
    const int n = buttons.size();
    const int slot = roundHalfEven (0.175 * w);
    const int pad = roundHalfEven (0.025 * w);
    // With a width of 400 and two buttons, a slot is 70, the padding 10 and the row starts at 130;
    // the buttons are 50 wide, at 140 and 210. From six buttons on, the start is negative.
    int left = std::min (w, roundHalfEven ((0.5 - n * 0.175 * 0.5) * w));
    int remaining = w - left;

    for (auto* button : buttons)
    {
        button->setBounds (left + pad, roundHalfEven (0.8 * h), std::max (0, int (0.175 * w) - 2 * pad),
                           std::max (0, int (0.15 * h)));
        // left + remaining stays equal to w, so slots that no longer fit start at the right edge.
        const int step = std::min (remaining, slot);
        left += step;
        remaining -= step;
    }
}

//==============================================================================
AlertWithTextbox::AlertWithTextbox (juce::String titleToUse, juce::String messageToUse, Callback callbackToUse,
                                    const juce::StringArray& buttonLabels)
    : AlertWithButtons (std::move (titleToUse), std::move (messageToUse), std::move (callbackToUse), buttonLabels)
{
    textEditor.setJustification (juce::Justification::centredLeft);
    addAndMakeVisible (textEditor);
}

void AlertWithTextbox::paint (juce::Graphics& g)
{
    if (lookAndFeel != nullptr)
        lookAndFeel->drawTextPairForTextbox (g, getLocalBounds(), title, message);
}

void AlertWithTextbox::resized()
{
    const int w = getWidth(), h = getHeight();
    const int x = std::min (w, roundHalfEven (0.2 * w));
    textEditor.setBounds (x, roundHalfEven (0.55 * h), std::min (w - x, roundHalfEven (0.6 * w)),
                          h - std::min (h, roundHalfEven (0.85 * h)));
    const auto font = familyFont ("Sintony", float (textEditor.getHeight()) * 0.5f);
    // setFont covers text added later; applyFontToAllText restyles what is already typed.
    textEditor.setFont (font);
    textEditor.applyFontToAllText (font);
    layOutButtons();
}

//==============================================================================
AlertWithProgressBar::AlertWithProgressBar (juce::String titleToUse, double& progress)
    : AlertComponentBase (std::move (titleToUse), {}), progressBar (progress)
{
    addAndMakeVisible (progressBar);
}

void AlertWithProgressBar::resized()
{
    const int w = getWidth(), h = getHeight();
    const int x = std::min (w, roundHalfEven (0.2 * w));
    progressBar.setBounds (x, roundHalfEven (0.6 * h), std::min (w - x, roundHalfEven (0.6 * w)),
                           h - std::min (h, roundHalfEven (0.85 * h)));
}

//==============================================================================
AlertWithThread::AlertWithThread (juce::String titleToUse, Job jobToRun, std::function<void()> whenFinished)
    : AlertWithProgressBar (std::move (titleToUse), shownProgress),
      juce::Thread ("TS_AlertWithThread"),
      job (std::move (jobToRun)),
      onFinished (std::move (whenFinished))
{
}

AlertWithThread::~AlertWithThread()
{
    // The thread must have ended before the members go, because the job uses them. A job that
    // outlasts the first 3 seconds is logged and then waited for without limit.
    stopTimer();
    signalThreadShouldExit();
    if (! waitForThreadToExit (stopTimeoutMs))
    {
        std::cerr << "Zentrova3: waiting for the job of \"" << title << "\" to stop\n";
        waitForThreadToExit (-1);
    }
}

void AlertWithThread::run()
{
    if (job)
        job (this);
}

void AlertWithThread::startJob()
{
    // timerCallback takes a thread that is not running for a finished one, so the thread starts
    // before the poll.
    startThread();
    startTimer (pollIntervalMs);
}

void AlertWithThread::timerCallback()
{
    shownProgress = juce::jlimit (0.0, 1.0, progress.load());
    if (isThreadRunning())
        return;

    // Stopped before the handlers run, so the end is reported once even if onFinished runs a
    // message loop of its own.
    stopTimer();
    waitForThreadToExit (stopTimeoutMs);   // it has ended already
    // onFinished may delete this alert, so the listeners are called only if it is still there; the
    // checker ends that loop if a listener deletes it.
    const juce::Component::SafePointer<AlertWithThread> alive (this);
    if (onFinished)
        onFinished();
    if (alive != nullptr)
        listeners.callChecked (juce::Component::BailOutChecker (this),
                               [this] (Listener& l) { l.alertThreadFinished (this); });
}

//==============================================================================
juce::uint8 AlertOverlayComponent::alphaFor (float value)
{
    // Written as a negation so that NaN also gives 0 instead of reaching the integer conversion.
    // An opacity of 0.4 gives 102.
    if (! (value > 0.0f))
        return 0;
    if (value >= 1.0f)
        return 255;
    return juce::uint8 (roundHalfEven (value * 255.0));
}

void AlertOverlayComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (alphaFor (opacity)));
}

void TranslucentOverlay::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff000000));
    // setColour resets the opacity, so setOpacity has to follow it.
    g.setOpacity (opacity);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), cornerSize);
}
}
