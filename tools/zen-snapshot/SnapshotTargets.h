#pragma once

// The views zen-snapshot can draw. A view is a function that returns the picture for a
// request; a file under targets/ adds one with a static SnapshotTarget::Registration, so
// a new view needs no change anywhere else.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Zentrova3AudioProcessor;

namespace tessel::snapshot
{
struct Request
{
    juce::String what;
    juce::File output;
    std::optional<juce::Rectangle<int>> size;   // the picture's size; else the view's own
    juce::File skin;                            // a skin archive, or none for the installed one
};

// What the views share for one run: the instrument, built on first use.
class Session
{
public:
    explicit Session (Request request);
    ~Session();

    const Request& getRequest() const noexcept { return request; }
    // The instrument, built on first use (SessionProcessor.cpp): views that draw only
    // toolkit pieces never build it.
    Zentrova3AudioProcessor& processor();

    // Runs the message loop for a while (timers, asynchronous updates, worker polls).
    static void pump (int milliseconds);

private:
    Request request;
    std::shared_ptr<Zentrova3AudioProcessor> instrument;
};

struct SnapshotTarget
{
    using Draw = std::function<juce::Image (Session&)>;

    juce::String name;
    juce::String description;
    Draw draw;

    // Adds the target to the list at start-up.
    struct Registration
    {
        explicit Registration (SnapshotTarget target);
    };
};

const std::vector<SnapshotTarget>& registeredTargets();
const SnapshotTarget* findTarget (const juce::String& name);

// Draws the component as it would appear on screen into a software image, scaled from its
// own size to the requested size when there is one (keeping its proportions, centred).
juce::Image drawComponent (juce::Component& component, const Request& request,
                           juce::Colour background = juce::Colours::black);
}
